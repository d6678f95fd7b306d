// KivRenderTreeManager: a target's root list of render items and the render
// side's link resolution. The simulation appends roots; the render thread,
// drawing an earlier tick, resolves each followed link to the newest
// revision renderable at that tick and shortens the link to it, so old
// revisions are released. KivRenderSiblings draws a sibling list with
// clip-depth masks and script masks.
#pragma once

#include <atomic>
#include <cstdint>

class KivCharacter;
class KivRenderItem;
class KivRenderingContext;

class KivRenderTreeManager {
  public:
    KivRenderTreeManager() = default;
    ~KivRenderTreeManager() { ReleaseRoots(); }
    KivRenderTreeManager(const KivRenderTreeManager&) = delete;
    KivRenderTreeManager& operator=(const KivRenderTreeManager&) = delete;

    // Simulation side.
    static KivRenderItem* CreateRenderItem(KivCharacter* character, int32_t tick);
    // The item itself when writable at `tick`, else a new full revision.
    static KivRenderItem* GetWritableRevision(KivRenderItem* item, int32_t tick);
    // Appends `item` (referenced) unless it is the last root appended
    // already. The simulation appends while the render side drops older
    // roots: both hold the root list's own lock.
    void AddRoot(KivRenderItem* item);
    // Appends an item that draws nothing (no level draws any more), so the
    // render side lets go of the last root; once is enough.
    void AddEmptyRoot(int32_t tick);

    // Render side.
    KivRenderItem* GetRootForRender(int32_t tick);
    // Resolved links; the tolerant forms leave a link that is not renderable
    // yet alone and answer null.
    static KivRenderItem* GetFirstChildForRender(KivRenderItem* item, int32_t tick, bool tolerant = false);
    static KivRenderItem* GetNextSiblingForRender(KivRenderItem* item, int32_t tick, bool tolerant = false);
    static KivRenderItem* GetMaskForRender(KivRenderItem* item, int32_t tick, bool tolerant = false);
    void ReleaseRoots();
    int32_t GetRootCount() const;

  private:
    struct KivRenderRootNode {
        KivRenderItem* mpRoot;
        KivRenderRootNode* next;
    };
    KivRenderRootNode* mpRootListHead = nullptr;
    std::atomic<int32_t> mRootLock{0};
    friend class KivRootListLock;
};

// Draws the siblings from `first` at render tick `tick`: mask mode 1 writes
// a mask, -1 removes it, 0 draws; the stencil level counts applied masks.
// Masks inside what is drawn into a mask are not applied (their items count
// as the mask's content), so an item is drawn at most twice for each mask
// that holds it, however deep masks nest. With `useLevelMask` only items
// whose depth bit (depth mod 32) is set in `levelMask` are visited.
void KivRenderSiblings(KivRenderItem* first, int32_t tick, KivRenderingContext& context, int32_t maskOp,
                       int32_t stencilLevel, uint32_t levelMask, bool useLevelMask);
