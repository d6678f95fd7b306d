// KivDisplayList: the children of a sprite, root movie, level or button,
// linked through the handles' own sibling fields and sorted by depth. Each
// item holds one reference to its handle. Every link change is followed by
// the render side's links (the owner's first child, each item's next
// sibling), so the render tree sees the list as it is at the next render.
// Clip events and constructors run at once inside placement, removal,
// clearing and the frame walk, and may change any list: a walk holds the
// item it visits and finds its next one afresh, removal ignores an item that
// has already left, and a list being cleared (or whose owner is gone) takes
// no new items, so a clear always ends. An item that is leaving
// (KivCIH::IsLeaving) is never linked, moved or swapped: every link change
// below checks it. Simulation thread only.
#pragma once

#include <cstdint>

#include "kiv/movie/data/kiv_geometry.h"

class KivCIH;
class KivCharacter;
class KivCXForm;
class KivMovieImage;
class KivValue;
class KivReferenceVisitor;
class VyStringC;

// One placement: of a character, or a move of an existing item.
struct KivPlacement {
    KivCIH* item = nullptr;
    int32_t depth = 0;
    KivCharacter* character = nullptr;
    const char* name = nullptr;
    KivCIH* parent = nullptr;
    bool replace = false;
    int32_t clipDepth = -1;
    const KivCXForm* cxform = nullptr;
    const KivMatrix* matrix = nullptr;
    // Clip actions: the movie whose data holds them and their offset (0 none).
    const KivMovieImage* clipActionMovie = nullptr;
    uint32_t clipActions = 0;
    float ratio = 0;
    KivValue* initObject = nullptr;
};

class KivDisplayList {
  public:
    KivDisplayList() = default;
    ~KivDisplayList();
    KivDisplayList(const KivDisplayList&) = delete;
    KivDisplayList& operator=(const KivDisplayList&) = delete;

    // The owner's list comes to life with the owner (null owner: a target's
    // root list of levels).
    void Create(KivCIH* owner);
    // Asserts that no item is left.
    void Destroy();
    bool HasState() const { return mCreated; }
    KivCIH* GetOwner() const { return mpOwner; }

    // --- list primitives ---------------------------------------------------
    KivCIH* GetFirstItem() const { return mpHead; }
    // With a name, the first undefined item of that instance name; otherwise
    // (or when the name finds nothing) the item at `depth`, and the last item
    // of a smaller depth as `previous`.
    void Find(int32_t depth, const VyStringC* name, KivCIH*& previous, KivCIH*& item) const;
    KivCIH* FindAtDepth(int32_t depth) const;
    // The first defined item of that instance name.
    KivCIH* FindByName(const VyStringC& name) const;
    void Insert(KivCIH* previous, KivCIH* item);
    void InsertAtDepth(int32_t depth, KivCIH* item);
    KivCIH* CreateAtDepth(int32_t depth, KivCharacter* character, KivCIH* parent);
    // Moves and swaps concern items of this list that are not leaving;
    // others are ignored.
    void MoveToDepth(int32_t depth, KivCIH* item);
    void Unlink(KivCIH* item);
    void SwapDepths(KivCIH* a, KivCIH* b);
    int32_t Count() const;
    KivCIH* GetAt(int32_t index) const;
    // Whether `item` is linked into this list (it may have been removed).
    bool Contains(const KivCIH* item) const;
    // The item a walk visits after `item`, which it reached at `depth`: its
    // next sibling while it is still there at that depth, else the first
    // item deeper than `depth` (the visit ran scripts that removed or moved
    // it).
    KivCIH* NextInWalk(const KivCIH* item, int32_t depth) const;
    void TraceReferences(KivReferenceVisitor& visitor);

    // --- timeline and script operations -------------------------------------
    // The placed item, or null when refused or when a script that the
    // placement ran removed it.
    KivCIH* PlaceObject(const KivPlacement& placement);
    // A PlaceObject2 control of the parent's movie.
    void PlaceControl(const KivMovieImage& movie, uint32_t control, KivCIH* parent);
    // An item that is not in the list (already removed) is ignored.
    void RemoveItem(KivCIH* item);
    void RemoveAtDepth(int32_t depth);
    void Clear(bool unload);
    // Runs each sprite's and button's frame; whether any stays dirty.
    bool ProcessFrames(uint32_t levelMask, bool useMask);
    void RegisterInstance(KivCIH* item, bool isNew);
    // Widens `bounds` by every defined item that is neither a level nor a mask.
    void CalculateBounds(const KivMatrix& matrix, KivRect& bounds) const;

    // Brings the render side's links up to the list.
    void Relink();

  private:
    KivCIH* PlaceObjectHeld(const KivPlacement& placement);
    KivCIH* PlaceCharacter(const KivPlacement& placement, bool& isNew);
    // Whether a new item may come in: not while the list is cleared, nor
    // once its owner is leaving (being removed or unloaded, or gone) or
    // shows a kind that holds no children.
    bool TakesNewItems() const;
    // Whether `item` may be moved in this list: linked here and not leaving.
    bool Moves(const KivCIH* item) const;
    void CheckLinks(const KivCIH* item) const;

    KivCIH* mpOwner = nullptr;
    KivCIH* mpHead = nullptr;
    bool mCreated = false;
    bool mClearing = false;
};

// The clip actions stored for a placement: {event mask, key code, stream}.
struct KivClipActionRecord {
    uint32_t events;
    uint32_t keyCode;
    uint32_t stream;
};
int32_t KivClipActionCount(const KivMovieImage& movie, uint32_t clipActions);
KivClipActionRecord KivClipActionAt(const KivMovieImage& movie, uint32_t clipActions, int32_t index);
