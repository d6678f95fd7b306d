// Render items: revisions, links, visibility and drawing.
#include "kiv/movie/render/kiv_render_item.h"

#include <new>
#include <utility>

#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/movie/render/kiv_render_ticks.h"
#include "kiv/movie/render/kiv_render_tree.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/natives/media/kiv_media_objects.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

namespace {

// Raised by both constructors and lowered by the destructor. It is only a tally that orders no
// other data, so relaxed operations are enough.
std::atomic<int32_t> sLiveItems{0};
// The superseded revisions whose links have not gone yet (render-item lock).
KivRenderItem* sListed = nullptr;

// Copies a value into a block of the general pool. The result is null when the pool has no block
// to give, and FreeBlock must return it with the same type, since the size comes from T.
template <typename T>
T* NewBlock(const T& value) {
    void* block = KivGetGeneralPool()->Allocate(sizeof(T));
    return block != nullptr ? new (block) T(value) : nullptr;
}

// Takes the pointer by reference and clears it, so a second call does nothing. The destructor can
// therefore call it for each optional block, made or not.
template <typename T>
void FreeBlock(T*& block) {
    if (block == nullptr) return;
    block->~T();
    KivGetGeneralPool()->Deallocate(block, sizeof(T));
    block = nullptr;
}

// Follows revisions to the last one and passes null through, which lets loops over children and
// siblings end naturally. Its callers hold the render-item lock.
KivRenderItem* NewestOf(KivRenderItem* item) { return item != nullptr ? item->Newest() : nullptr; }

// Releases the lock on every way out of a scope, including the early returns taken when a revision
// can't be allocated.
struct ScopedRenderItemLock {
    ScopedRenderItemLock() { KivRenderItemLock(); }
    ~ScopedRenderItemLock() { KivRenderItemUnlock(); }
};

}  // namespace

// Being noexcept matters: when the pool returns null, the new expression skips the constructor and
// yields null, and the revision makers test for exactly that.
void* KivRenderItem::operator new(size_t size) noexcept { return KivGetGeneralPool()->Allocate(size); }
void KivRenderItem::operator delete(void* block, size_t size) { KivGetGeneralPool()->Deallocate(block, size); }

int32_t KivRenderItem::GetLiveCount() { return sLiveItems.load(std::memory_order_relaxed); }

// Picks the class that can draw the character. Sprites, buttons and animations share one class and
// differ only in the type bits. An item without a character is a plain generic one, and an unknown
// character type asserts and gives null.
KivRenderItem* KivRenderItem::Create(KivCharacter* character, int32_t tick) {
    if (character == nullptr) return new KivRenderItemGeneric(nullptr, tick);
    switch (character->GetType()) {
        case KivCharacterType_Sprite: return new KivRenderItemSprite(character, tick, Type_Sprite);
        case KivCharacterType_Button: return new KivRenderItemSprite(character, tick, Type_Button);
        case KivCharacterType_Animation: return new KivRenderItemSprite(character, tick, Type_Animation);
        case KivCharacterType_Text: return new KivRenderItemDynamicText(character, tick);
        case KivCharacterType_StaticText: return new KivRenderItemStaticText(character, tick);
        case KivCharacterType_Shape: return new KivRenderItemShape(character, tick);
        case KivCharacterType_Morph: return new KivRenderItemMorph(character, tick);
        default:
            KIV_ASSERT_AS(false, "NOT_REACHED");
            return nullptr;
    }
}

KivRenderItem::KivRenderItem(KivCharacter* character, int32_t tick, int32_t type)
    : mpCharacter(character), mnCreatedOnTick(tick) {
    if (mpCharacter != nullptr) mpCharacter->AddRef();
    // The flags word also carries the type, in the six bits from bit 8 up: type 5 is stored as
    // 0x500. SetType and the revision constructor rely on the same place.
    mFlags.store(kVisible | (static_cast<uint32_t>(type & 0x3F) << 8) | (mpCharacter != nullptr ? kHoldsCharacter : 0),
                 std::memory_order_relaxed);
    sLiveItems.fetch_add(1, std::memory_order_relaxed);
}

KivRenderItem::KivRenderItem(const KivRenderItem& old, int32_t tick, bool copyLinks)
    : mpCharacter(old.mpCharacter), mnCreatedOnTick(tick) {
    uint32_t hold = 0;
    if (mpCharacter != nullptr) {
        hold = kHoldsCharacter;
        // The revision being made holds what the old one held: it takes
        // over the old one's hold (the old one holds the new one, so the
        // hold outlives it).
        std::atomic<uint32_t>& oldWord = const_cast<KivRenderItem&>(old).mFlags;
        // fetch_and returns the word as it was before, so testing and clearing the hold is one
        // step. If the old revision had already given its hold away, for instance to an earlier
        // successor, this one takes a new count on the character.
        if ((oldWord.fetch_and(~kHoldsCharacter, std::memory_order_relaxed) & kHoldsCharacter) != 0) {
            hold |= kHoldFromOlder;
        } else {
            mpCharacter->AddRef();
        }
    }
    // Each revision gets its own copies of the blocks. Sharing them would let a write to the new
    // revision change what the render thread is still drawing from the old one.
    if (old.mpMatrix != nullptr) mpMatrix = NewBlock(*old.mpMatrix);
    if (old.mpCXForm != nullptr) mpCXForm = NewBlock(*old.mpCXForm);
    if (old.mp3D != nullptr) mp3D = NewBlock(*old.mp3D);
    const uint32_t oldFlags = old.mFlags.load(std::memory_order_relaxed);
    // What a bare revision keeps besides its transforms and character: the type and the
    // created-dynamic mark. It starts visible, with no links, no mask and no depths taken from the
    // old one.
    uint32_t flags = kVisible | (oldFlags & (0x3Fu << 8)) | (oldFlags & kCreatedDynamic);
    if (copyLinks) {
        mnDepth = old.mnDepth;
        mnClipDepth = old.mnClipDepth;
        const uint32_t kept = kVisible | kIsMask | kHasMask | kDeletionMark | kHiddenBySelf;
        // The default visible bit is removed first, because otherwise an invisible item would turn
        // visible in its next full revision.
        flags = (flags & ~kVisible) | (oldFlags & kept);
        if (old.mpMaskMatrix != nullptr) mpMaskMatrix = NewBlock(*old.mpMaskMatrix);
        // The old links may point to revisions that have since been superseded. The new revision
        // starts from the newest ones, so the simulation goes on from the current state of each
        // neighbour.
        mpMask = NewestOf(old.mpMask);
        mpNextSibling = NewestOf(old.mpNextSibling);
        mpFirstChild = NewestOf(old.mpFirstChild);
        // Each copied link owns a count, which the destructor or a later replacement of the link
        // gives back.
        for (KivRenderItem* link : {mpMask.load(), mpNextSibling.load(), mpFirstChild.load()}) {
            if (link != nullptr) link->AddRef();
        }
        KIV_ASSERT_AS((oldFlags & kHiddenByTree) == 0, "pObj->mbIsHiddenByTree == 0");
        // Hiding takes effect in two steps. The old revision was only marked hidden by its parent
        // and can still be drawn for earlier ticks; its successor becomes hidden by the tree,
        // which makes it unrenderable and writable at any tick.
        if ((oldFlags & kHiddenByParent) != 0) flags |= kHiddenByTree;
    }
    // A relaxed store is enough here, since no other thread can reach the item until it is linked
    // as a next revision.
    mFlags.store(flags | hold, std::memory_order_relaxed);
    sLiveItems.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Releases a chain without recursing along it: items only the chain holds
// are taken apart here, one after another.
void ReleaseChain(KivRenderItem* item, KivRenderItem* (KivRenderItem::*next)() const,
                  void (*detach)(KivRenderItem*)) {
    while (item != nullptr) {
        // Somebody else also holds this item, so the rest of the chain belongs to it as well. In a
        // chain A, B, C with B held elsewhere, A is deleted, B loses one count and C is not
        // touched.
        if (item->GetRefCount() > 1) {
            item->Release();
            return;
        }
        // The next item must be read before detach clears the link. With the link cleared, the
        // item's destructor finds nothing to follow, so a long chain can't use up the stack.
        KivRenderItem* following = (item->*next)();
        detach(item);
        delete item;
        item = following;
    }
}

}  // namespace

// Friends of the chain walk: detach one link without releasing it.
struct KivRenderItemChains {
    static void DetachRevision(KivRenderItem* item) { item->mpNextRevision.store(nullptr); }
    static void DetachSibling(KivRenderItem* item) { item->mpNextSibling.store(nullptr); }
    static void DetachChild(KivRenderItem* item) { item->mpFirstChild.store(nullptr); }
};

KivRenderItem::~KivRenderItem() {
    // The list of superseded revisions holds plain pointers without counts, so a listed item has
    // to leave it before its memory goes.
    if (Flag(kListed)) {
        ScopedRenderItemLock lock;
        UnlistLocked();
    }
    ReleaseChain(mpNextRevision.exchange(nullptr), &KivRenderItem::Manager_GetNextRevision,
                 KivRenderItemChains::DetachRevision);
    ReleaseChain(mpNextSibling.exchange(nullptr), &KivRenderItem::Manager_GetNextSibling,
                 KivRenderItemChains::DetachSibling);
    ReleaseChain(mpFirstChild.exchange(nullptr), &KivRenderItem::Manager_GetFirstChild,
                 KivRenderItemChains::DetachChild);
    // A revision that passed its hold to a newer one has this flag cleared. Releasing here
    // regardless would take the same count off the character twice.
    if (Flag(kHoldsCharacter)) mpCharacter->Release();
    if (KivRenderItem* mask = mpMask.exchange(nullptr)) mask->Release();
    FreeBlock(mpMaskMatrix);
    FreeBlock(mpMatrix);
    FreeBlock(mpCXForm);
    FreeBlock(mp3D);
    sLiveItems.fetch_sub(1, std::memory_order_relaxed);
}

void KivRenderItem::AddRef() { mnReferenceCount.fetch_add(1, std::memory_order_relaxed); }

void KivRenderItem::Release() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder. The
    // acquire-release order lets the deleting thread see what other holders wrote before they let
    // go.
    if (mnReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// Revisions from earlier ticks may be in use by the render thread and need a successor before a
// change. One hidden by the tree is passed over when rendering, so it can be changed in place
// whatever its tick.
bool KivRenderItem::IsWritableForThisTick(int32_t tick) const {
    return tick == mnCreatedOnTick || Flag(kHiddenByTree);
}

bool KivRenderItem::IsRenderableForThisTick(int32_t tick) const {
    // The subtraction is done unsigned and read as signed, so the order survives a wrap of the
    // tick counter. Created at 10, the item is not renderable at 9 (-1) but is at 10 (0); created
    // at 0x7FFFFFFF, it is renderable one tick later (1).
    return static_cast<int32_t>(static_cast<uint32_t>(tick) - static_cast<uint32_t>(mnCreatedOnTick)) >= 0 &&
           !Flag(kHiddenByTree);
}

// Reports a write outside the item's own tick and returns the answer, so that a setter such as
// SetDepth can leave the item unchanged.
bool KivRenderItem::CheckWritable() const {
    const bool writable = IsWritableForThisTick(KivGetUpdateTick());
    KIV_ASSERT_AS(writable, "IsWritableForThisTick(gnCurrUpdateTick)");
    return writable;
}

// Takes no lock itself. The walk reads links that the simulation replaces, so callers that need a
// stable chain hold the render-item lock around it.
KivRenderItem* KivRenderItem::Newest() {
    KivRenderItem* item = this;
    for (KivRenderItem* next = item->mpNextRevision; next != nullptr; next = next->mpNextRevision) item = next;
    return item;
}

// The lock covers only the lookup. The returned pointer has no count of its own and relies on the
// links that hold the child.
KivRenderItem* KivRenderItem::NewestFirstChild() const {
    ScopedRenderItemLock lock;
    return NewestOf(mpFirstChild);
}

KivRenderItem* KivRenderItem::NewestNextSibling() const {
    ScopedRenderItemLock lock;
    return NewestOf(mpNextSibling);
}

// Makes the copy the simulation may change during this tick, with links, depths and mask state
// included. The revision is returned without a count for the caller, since the link from this item
// keeps it alive. If allocation fails the result is null and this item is unchanged.
KivRenderItem* KivRenderItem::CreateFullRevision(int32_t tick) {
    KivRenderItem* revision = nullptr;
    KivRenderItem* old = nullptr;
    {
        ScopedRenderItemLock lock;
        KIV_ASSERT_AS(mnCreatedOnTick != tick, "mnCreatedOnTick != nTick && \"Kiv Render Item Creating a revision "
                                               "that already exists!\"");
        revision = CreateRevision(tick, true);
        if (revision == nullptr) return nullptr;
        // This count belongs to the next-revision link set below.
        revision->AddRef();
        // From now on this item is superseded. Listing it lets ReleaseDeadRevisionLinks find it
        // and drop its links once the renderer has moved past it.
        ListSupersededLocked();
        old = mpNextRevision.exchange(revision);
    }
    // A successor made earlier is replaced, and released only after the lock is gone: its
    // destructor may free whole chains and may need the lock itself.
    if (old != nullptr) old->Release();
    return revision;
}

// Works like CreateFullRevision but copies no links, depths or mask, leaving the caller to build
// those anew. The transforms and the character are still taken over. An item marked as deleted
// must not be given such a successor.
KivRenderItem* KivRenderItem::CreateEmptyRevision(int32_t tick) {
    KivRenderItem* revision = nullptr;
    KivRenderItem* old = nullptr;
    {
        ScopedRenderItemLock lock;
        KIV_ASSERT_AS(!Flag(kDeletionMark), "!mbIsDeletionMark");
        revision = CreateRevision(tick, false);
        if (revision == nullptr) return nullptr;
        revision->AddRef();
        ListSupersededLocked();
        old = mpNextRevision.exchange(revision);
    }
    if (old != nullptr) old->Release();
    return revision;
}

// Turns a clip into a custom control by giving it a successor of another class, which its own
// CreateRevision could not do. It returns null for a null sprite, for one that already has a
// successor, or when allocation fails.
KivRenderItem* KivRenderItem::CreateCustomControlRevision(KivRenderItemSprite* sprite, int32_t tick, bool copyLinks) {
    if (sprite == nullptr) return nullptr;
    ScopedRenderItemLock lock;
    KIV_ASSERT_AS(sprite->mpNextRevision == nullptr, "Why would I create a new Revision if I already have one?");
    // Replacing an existing successor would discard what was already changed in it, so the chain
    // is left as it is even after the assertion has reported it.
    if (sprite->mpNextRevision != nullptr) return nullptr;
    KivRenderItem* control = new KivRenderItemCustomControl(*sprite, tick, copyLinks);
    if (control == nullptr) return nullptr;
    control->AddRef();
    sprite->ListSupersededLocked();
    sprite->mpNextRevision = control;
    return control;
}

// Puts the item at the front of the list without taking a count. The flag keeps it from being
// entered twice when it is given a second successor, which would make the list loop.
void KivRenderItem::ListSupersededLocked() {
    if (Flag(kListed)) return;
    SetFlag(kListed, true);
    mpPreviousListed = nullptr;
    mpNextListed = sListed;
    if (sListed != nullptr) sListed->mpPreviousListed = this;
    sListed = this;
}

void KivRenderItem::UnlistLocked() {
    if (!Flag(kListed)) return;
    SetFlag(kListed, false);
    // Without a previous entry the item is the head, so the list itself has to move on to the next
    // one.
    if (mpPreviousListed != nullptr) {
        mpPreviousListed->mpNextListed = mpNextListed;
    } else {
        sListed = mpNextListed;
    }
    if (mpNextListed != nullptr) mpNextListed->mpPreviousListed = mpPreviousListed;
    mpNextListed = mpPreviousListed = nullptr;
}

// Takes a count through a pointer that doesn't own one, as in the list of superseded revisions. A
// count of 0 means the item is already being destroyed and must not be revived. A failed exchange
// reloads count, so each round tests a fresh value.
bool KivRenderItem::TryAddRef() {
    int32_t count = mnReferenceCount.load(std::memory_order_relaxed);
    while (count > 0) {
        if (mnReferenceCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed)) return true;
    }
    return false;
}

// Old revisions keep counts on children, siblings and masks, and so keep whole trees alive. A
// revision is dead once its successor can be rendered: with revisions from ticks 3 and 7, the
// first still matters at render tick 6 and is dead at 7. The link to the successor is kept, so a
// holder of the old item can still reach the newer one.
void KivRenderItem::ReleaseRevisionLinks(bool all, int32_t renderTick) {
    const auto dead = [renderTick](const KivRenderItem& item) {
        const KivRenderItem* next = item.mpNextRevision.load();
        return next != nullptr && next->IsRenderableForThisTick(renderTick);
    };
    // Each dead revision is held for its releases; one whose count reached
    // 0 is dying and leaves the list itself.
    KivRenderItem* dropped = nullptr;
    {
        ScopedRenderItemLock lock;
        for (KivRenderItem* item = sListed; item != nullptr;) {
            // Read ahead, because dropping the item reuses its list link.
            KivRenderItem* next = item->mpNextListed;
            if ((all || dead(*item)) && item->TryAddRef()) {
                item->UnlistLocked();
                // Once off the shared list, the same field chains the item into a private one, so
                // collecting needs no allocation under the lock.
                item->mpNextListed = dropped;
                dropped = item;
            }
            item = next;
        }
    }
    // Nothing reads a dead revision's links any more: the releases may free
    // whole chains, outside the lock.
    while (dropped != nullptr) {
        KivRenderItem* item = dropped;
        dropped = item->mpNextListed;
        item->mpNextListed = nullptr;
        // The render-side setters are used because they make no writability check, which a
        // revision from an earlier tick would fail.
        item->Manager_SetMask(nullptr);
        item->Manager_SetNextSibling(nullptr);
        item->Manager_SetFirstChild(nullptr);
        // Gives back the count from TryAddRef, which may be the last one and delete the item.
        item->Release();
    }
}

void KivRenderItem::ReleaseDeadRevisionLinks(int32_t renderTick) { ReleaseRevisionLinks(false, renderTick); }
// The tick is not looked at when all is true, so 0 is only a filler.
void KivRenderItem::ReleaseAllRevisionLinks() { ReleaseRevisionLinks(true, 0); }

void KivRenderItem::SetType(int32_t type) {
    const uint32_t bits = static_cast<uint32_t>(type & 0x3F) << 8;
    uint32_t flags = mFlags.load(std::memory_order_relaxed);
    // Only the six type bits are replaced. The loop is needed because other bits of the word may
    // change in between, and a plain load and store would undo such a change; a failed exchange
    // reloads flags.
    while (!mFlags.compare_exchange_weak(flags, (flags & ~(0x3Fu << 8)) | bits, std::memory_order_relaxed)) {
    }
}

KivRenderItem* KivRenderItem::GetRevisionForRender(KivRenderItem* item, int32_t tick) {
    if (item == nullptr) return nullptr;
    // The simulation links new revisions under the same lock.
    ScopedRenderItemLock lock;
    // Moves forward from whichever revision the link names and stops at the first one that is too
    // new or hidden by the tree. With revisions from ticks 3, 7 and 9, render tick 8 gets the one
    // from 7.
    KivRenderItem* current = item;
    for (KivRenderItem* next = current->mpNextRevision; next != nullptr && next->IsRenderableForThisTick(tick);
         next = next->mpNextRevision) {
        current = next;
    }
    KIV_ASSERT_AS(current->IsRenderableForThisTick(tick), "pCurrentRevision->IsRenderableForThisTick(nCurrentRenderTick)");
    return current;
}

// Returns the shared identity itself, not a copy, when the item has no matrix. KivMatrixConcat
// knows it by address and skips the arithmetic.
const KivMatrix& KivRenderItem::GetMatrixConst() const { return mpMatrix != nullptr ? *mpMatrix : kKivIdentityMatrix; }
const KivCXForm& KivRenderItem::GetCXFormConst() const {
    return mpCXForm != nullptr ? *mpCXForm : kKivIdentityCXForm;
}

// Hands over the item's own blocks, null where none was made, so the item must outlive the use of
// the result. The 3D placement is copied and stays at its defaults when the item has none.
KivItemTransform KivRenderItem::GetTransform() const {
    KivItemTransform t;
    t.matrix = mpMatrix;
    t.cxform = mpCXForm;
    t.maskMatrix = mpMaskMatrix;
    if (mp3D != nullptr) t.placement = *mp3D;
    return t;
}

// --- write side ----------------------------------------------------------------

void KivRenderItem::SetDepth(int16_t depth) {
    if (CheckWritable()) mnDepth = depth;
}
void KivRenderItem::SetClipDepth(int16_t depth) {
    if (CheckWritable()) mnClipDepth = depth;
}
void KivRenderItem::SetCreatedDynamic(bool on) {
    if (CheckWritable()) SetFlag(kCreatedDynamic, on);
}

void KivRenderItem::SetCharacter(KivCharacter* character) {
    KIV_ASSERT_AS(KivGetUpdateTick() == mnCreatedOnTick, "gnCurrUpdateTick == mnCreatedOnTick");
    // The new character is counted before the old one is released, so setting the same character
    // again can't destroy it in between.
    if (character != nullptr) character->AddRef();
    KivCharacter* old = std::exchange(mpCharacter, character);
    // A hold taken over from an older revision stays with the character
    // that revision still shows.
    if (old != nullptr && Flag(kHoldsCharacter) && !Flag(kHoldFromOlder)) old->Release();
    SetFlag(kHoldFromOlder, false);
    SetFlag(kHoldsCharacter, character != nullptr);
}

KivMatrix& KivRenderItem::GetMatrixWritable() {
    CheckWritable();
    // The block is made at the first write. Until then the item costs no memory for a matrix and
    // GetMatrixConst answers with the shared identity.
    if (mpMatrix == nullptr) mpMatrix = NewBlock(KivMatrix{});
    return *mpMatrix;
}

KivCXForm& KivRenderItem::GetCXFormWritable() {
    CheckWritable();
    // Starts from the identity, so a caller that changes only the multiply or only the add part
    // leaves the other without effect.
    if (mpCXForm == nullptr) mpCXForm = NewBlock(kKivIdentityCXForm);
    return *mpCXForm;
}

KivItem3D& KivRenderItem::Writable3D() {
    CheckWritable();
    // Starts with all three values at zero, so setting one leaves the others neutral:
    // KivItemMatrix skips a rotation of 0.
    if (mp3D == nullptr) mp3D = NewBlock(KivItem3D{});
    return *mp3D;
}
void KivRenderItem::SetZPosition(float z) { Writable3D().z = z; }
void KivRenderItem::SetXRotation(float degrees) { Writable3D().xRotation = degrees; }
void KivRenderItem::SetYRotation(float degrees) { Writable3D().yRotation = degrees; }

// Takes over matrix, colour transform, clip depth and visibility. Links, character and 3D
// placement stay as they are. Where the other item has no block, an existing one here is reset to
// its default instead of being freed.
void KivRenderItem::CopyRevisionData(const KivRenderItem& other) {
    if (other.mpMatrix != nullptr) {
        GetMatrixWritable() = *other.mpMatrix;
    } else if (mpMatrix != nullptr) {
        *mpMatrix = KivMatrix{};
    }
    if (other.mpCXForm != nullptr) {
        GetCXFormWritable() = *other.mpCXForm;
    } else if (mpCXForm != nullptr) {
        *mpCXForm = kKivIdentityCXForm;
    }
    mnClipDepth = other.mnClipDepth;
    // The bit is set directly, not through SetIsVisible, so the hidden state of the children is
    // not changed.
    SetFlag(kVisible, other.Flag(kVisible));
}

void KivRenderItem::SetHidden(bool hidden) {
    if (hidden) {
        // Only the parent mark is set, so this revision can still be drawn for its own ticks. The
        // next full revision turns the mark into the tree one. Showing clears both, since either
        // would keep the item hidden.
        SetFlag(kHiddenByParent, true);
    } else {
        SetFlag(kHiddenByParent, false);
        SetFlag(kHiddenByTree, false);
    }
}

// Takes the lock once for the whole walk; the recursion stays in the locked variant.
void KivRenderItem::PropagateHiddenByTree(bool shown) {
    ScopedRenderItemLock lock;
    PropagateHiddenByTreeLocked(shown);
}

void KivRenderItem::PropagateHiddenByTreeLocked(bool shown) {
    if (KivRenderItem* own = mpMask.load()) {
        KivRenderItem* mask = own->Newest();
        mask->SetHidden(!shown);
        mask->PropagateHiddenByTreeLocked(shown);
    }
    // Steps through the newest revisions, so the state lands where the simulation works, not on
    // revisions the renderer may be drawing.
    for (KivRenderItem* child = NewestOf(mpFirstChild); child != nullptr; child = NewestOf(child->mpNextSibling)) {
        // A mask gets its state through the item that uses it, so it is passed over as a child.
        if (child->GetIsMask()) continue;
        if (shown) {
            if (!child->GetIsVisible()) {
                // An invisible child of a shown parent hides its own subtree. The mark records
                // this, so that SetIsVisible knows it has to show the subtree later. Its children
                // are already hidden and need no walk.
                child->SetFlag(kHiddenBySelf, true);
                child->SetHidden(false);
            } else if (child->IsHidden()) {
                child->SetHidden(false);
                child->PropagateHiddenByTreeLocked(true);
            }
        } else {
            if (!child->GetIsVisible()) {
                // With the parent hidden too, the child is no longer the reason its subtree is
                // hidden. Making it visible now must not show the children, and without the mark
                // SetIsVisible leaves them alone.
                child->SetFlag(kHiddenBySelf, false);
                child->SetFlag(kHiddenByParent, true);
            } else if (!child->IsHidden()) {
                // The walk goes down only where the state changes, since a child that is already
                // hidden has a hidden subtree.
                child->SetHidden(true);
                child->PropagateHiddenByTreeLocked(false);
            }
        }
        if (child->GetHasMask()) {
            KivRenderItem* mask = child->mpMask.load()->Newest();
            mask->SetHidden(!shown);
            mask->PropagateHiddenByTreeLocked(shown);
        }
    }
}

void KivRenderItem::SetIsVisible(bool visible) {
    if (!CheckWritable() || visible == GetIsVisible()) return;
    if (visible) {
        // The mark says that only this item's own invisibility hid the subtree. Under a hidden
        // parent it is not set, and then just the visible bit changes until the parent is shown.
        if (Flag(kHiddenBySelf)) {
            SetFlag(kHiddenBySelf, false);
            if (!GetIsMask()) PropagateHiddenByTree(true);
        }
    } else if (!IsHidden()) {
        // The item now hides its subtree itself, so the marks left by a parent are cleared. If it
        // was already hidden, the subtree is too, and there is nothing to pass down.
        SetFlag(kHiddenBySelf, true);
        SetHidden(false);
        if (!GetIsMask()) PropagateHiddenByTree(false);
    }
    SetFlag(kVisible, visible);
}

// Gives a newly linked item the hidden state `shown` says, propagating only
// when its state changes.
void KivRenderItem::HandDown(KivRenderItem* item, bool shown) {
    // An invisible item gets the same two marks as in the propagation: hidden by itself under a
    // shown parent, hidden by the parent otherwise. Neither case walks its children.
    if (item->GetIsVisible()) {
        item->SetFlag(kHiddenBySelf, false);
        const bool wasHidden = item->IsHidden();
        item->SetHidden(!shown);
        if (wasHidden != item->IsHidden()) item->PropagateHiddenByTree(shown);
    } else if (!shown) {
        item->SetFlag(kHiddenBySelf, false);
        item->SetHidden(true);
    } else {
        item->SetFlag(kHiddenBySelf, true);
        item->SetHidden(false);
    }
}

// Takes over a count the caller has already added for the new item. The exchange is done under the
// lock because walkers read the links under it. The old item is released afterwards, since that
// may run destructors that take the lock.
void KivRenderItem::ReplaceLink(Link& link, KivRenderItem* item) {
    KivRenderItem* old = nullptr;
    {
        ScopedRenderItemLock lock;
        old = link.exchange(item);
    }
    if (old != nullptr) old->Release();
}

void KivRenderItem::SetFirstChild(KivRenderItem* item) {
    if (!CheckWritable()) return;
    KIV_ASSERT_AS(item != this, "pNew != this");
    if (item == this) return;
    if (item != nullptr) {
        // Counted before the old link is released, so linking the current first child once more
        // doesn't drop it to zero on the way.
        item->AddRef();
        // Children are shown only when this item is both visible and not hidden from above.
        HandDown(item, GetIsVisible() && !IsHidden());
    }
    ReplaceLink(mpFirstChild, item);
}

void KivRenderItem::SetNextSibling(KivRenderItem* item) {
    if (!CheckWritable()) return;
    KIV_ASSERT_AS(item == nullptr || !item->Flag(kDeletionMark), "pNew == NULL || !pNew->mbIsDeletionMark");
    KIV_ASSERT_AS(item == nullptr || item->IsHighestRevisionItem(), "pNew == NULL || pNew->IsHighestRevisionItem()");
    KIV_ASSERT_AS(item != this, "pNew != this");
    if (item == this) return;
    if (item != nullptr) {
        item->AddRef();
        // Unlike for children, this item's own invisibility doesn't matter: an invisible item
        // hides its subtree but not its siblings.
        HandDown(item, !IsHidden());
    }
    ReplaceLink(mpNextSibling, item);
}

void KivRenderItem::SetHasMask(bool hasMask, KivRenderItem* mask) {
    if (!CheckWritable()) return;
    SetFlag(kHasMask, hasMask);
    // Setting the mask already in place changes no counts and no hidden states.
    if (mask != mpMask) {
        if (mask != nullptr) {
            mask->AddRef();
            mask->SetFlag(kHiddenBySelf, false);
            // A mask is shown exactly when the item it masks is, so it follows this item's state
            // and passes it on to its own subtree.
            const bool shown = GetIsVisible() && !IsHidden();
            mask->SetHidden(!shown);
            mask->PropagateHiddenByTree(shown);
        }
        ReplaceLink(mpMask, mask);
    }
    // The flag can't stay set without an item: a null mask clears it even when hasMask is true,
    // because the propagation follows the mask of a flagged child without a null test.
    if (mask == nullptr) SetFlag(kHasMask, false);
    KIV_ASSERT_AS(!Flag(kHasMask) || mpMask != nullptr,
                  "!mbHasMask || mpMask && \"How can I say I have a mask, but not really have one?\"");
}

void KivRenderItem::SetIsMask(bool isMask, const KivMatrix* matrix) {
    if (!CheckWritable()) return;
    if (isMask && matrix != nullptr) {
        // An existing block is overwritten instead of being replaced. An item that is no mask, or
        // comes without a matrix, keeps no block at all.
        if (mpMaskMatrix == nullptr) {
            mpMaskMatrix = NewBlock(*matrix);
        } else {
            *mpMaskMatrix = *matrix;
        }
    } else {
        FreeBlock(mpMaskMatrix);
    }
    SetFlag(kIsMask, isMask);
}

void KivRenderItem::SetDeletionMark(bool mark) {
    // A marked item only stands for an absence, so it lets go of all it links to. Clearing the
    // mark later does not bring the links back.
    if (mark) {
        ReplaceLink(mpFirstChild, nullptr);
        ReplaceLink(mpNextSibling, nullptr);
        ReplaceLink(mpNextRevision, nullptr);
        ReplaceLink(mpMask, nullptr);
    }
    SetFlag(kDeletionMark, mark);
}

// --- render side ---------------------------------------------------------------

namespace {
void ManagerReplace(std::atomic<KivRenderItem*>& link, KivRenderItem* item) {
    // A deletion mark ends here: the link gets null instead of the marked item, so the renderer
    // never follows one set through this function.
    if (item != nullptr && item->Manager_IsDeletionMark()) item = nullptr;
    KivRenderItem* old = nullptr;
    KivRenderItemLock();
    // Unlike ReplaceLink, this takes the count for the new item itself, and only if the link
    // really changes; an unchanged link keeps the count it has.
    if (link != item) {
        if (item != nullptr) item->AddRef();
        old = link.exchange(item);
    }
    KivRenderItemUnlock();
    if (old != nullptr) old->Release();
}
}  // namespace

void KivRenderItem::Manager_SetNextRevision(KivRenderItem* item) {
    KIV_ASSERT_AS(item != nullptr, "pNextRevision != NULL");
    ManagerReplace(mpNextRevision, item);
}
void KivRenderItem::Manager_SetNextSibling(KivRenderItem* item) { ManagerReplace(mpNextSibling, item); }
void KivRenderItem::Manager_SetFirstChild(KivRenderItem* item) { ManagerReplace(mpFirstChild, item); }
void KivRenderItem::Manager_SetMask(KivRenderItem* item) { ManagerReplace(mpMask, item); }

// --- drawing ---------------------------------------------------------------------

void KivRenderItem::BeginChildren(KivRenderingContext&, int32_t, int32_t) {
    KIV_ASSERT_AS(false, "false && \"Attempting to render children of an object with none!\"");
}
void KivRenderItem::BeginMaskChildren(KivRenderingContext&) {
    KIV_ASSERT_AS(false, "false && \"Attempting to render children of an object with none!\"");
}
void KivRenderItem::EndChildren(KivRenderingContext&, int32_t, int32_t) {
    KIV_ASSERT_AS(false, "false && \"Attempting to render children of an object with none!\"");
}
// An item that doesn't override this draws nothing of its own.
void KivRenderItem::Render(KivRenderingContext&, int32_t, int32_t) {}

// Each item class overrides this so that a revision has the same class and copies that class's own
// data. CreateFullRevision and CreateEmptyRevision call it with the lock held and do the linking
// themselves.
KivRenderItem* KivRenderItemGeneric::CreateRevision(int32_t tick, bool copyLinks) const {
    return new KivRenderItemGeneric(*this, tick, copyLinks);
}

KivRenderItem* KivRenderItemShape::CreateRevision(int32_t tick, bool copyLinks) const {
    return new KivRenderItemShape(*this, tick, copyLinks);
}

void KivRenderItemShape::Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) {
    // The transform is pushed and popped even without a character, so the context's stack stays
    // balanced either way.
    context.PushItemTransform(GetTransform());
    if (GetCharacterConst() != nullptr) GetCharacterConst()->Render(maskOp, maskLevel);
    context.PopItemTransform();
}

KivRenderItem* KivRenderItemSprite::CreateRevision(int32_t tick, bool copyLinks) const {
    return new KivRenderItemSprite(*this, tick, copyLinks);
}

void KivRenderItemSprite::SetRenderPropertiesStr(const VyStringC& text) {
    if (CheckWritable()) mRenderProperties = text;
}

// An item without render properties makes no call to the host. PopRenderFlags tests the same
// string, so each push has its matching pop.
void KivRenderItemSprite::PushRenderFlags() const {
    KIV_ASSERT_AS(gKivFuncs.pfnPushRenderFlags != nullptr,
                  "gKivFuncs.pfnPushRenderFlags && \"pfnPushRenderFlags callback not set\"");
    if (!mRenderProperties.IsEmpty() && gKivFuncs.pfnPushRenderFlags != nullptr) {
        gKivFuncs.pfnPushRenderFlags(mRenderProperties.c_str());
    }
}

void KivRenderItemSprite::PopRenderFlags() const {
    KIV_ASSERT_AS(gKivFuncs.pfnPopRenderFlags != nullptr,
                  "gKivFuncs.pfnPopRenderFlags && \"pfnPopRenderFlags callback not set\"");
    if (!mRenderProperties.IsEmpty() && gKivFuncs.pfnPopRenderFlags != nullptr) {
        gKivFuncs.pfnPopRenderFlags(mRenderProperties.c_str());
    }
}

// The render flags go first and the transform second; EndChildren takes them off in the opposite
// order.
void KivRenderItemSprite::BeginChildren(KivRenderingContext& context, int32_t, int32_t) {
    PushRenderFlags();
    context.PushItemTransform(GetTransform());
}

void KivRenderItemSprite::BeginMaskChildren(KivRenderingContext& context) {
    PushRenderFlags();
    // The same transform record is used, but as a mask transform, since the record also carries
    // the matrix stored by SetIsMask.
    context.PushMaskTransform(GetTransform());
}

void KivRenderItemSprite::EndChildren(KivRenderingContext& context, int32_t, int32_t) {
    context.PopItemTransform();
    PopRenderFlags();
}

// --- custom controls -------------------------------------------------------------

namespace {
// One switch for all controls: whether the host works with control objects, passed by pointer, or
// only with the strings of each control.
std::atomic<bool> sControlObjects{false};
}  // namespace

KivRenderItemCustomControl::KivRenderItemCustomControl(const KivRenderItemSprite& sprite, int32_t tick, bool copyLinks)
    : KivRenderItemSprite(sprite, tick, copyLinks) {
    // The base constructor has copied the type bits of the sprite, so they have to be overwritten.
    SetType(Type_CustomControl);
}

// Revisions share the control object: the host keeps one control for as
// long as the clip is one, and the render thread may still draw it through
// an older revision. The last revision holding it frees it.
KivRenderItemCustomControl::KivRenderItemCustomControl(const KivRenderItemCustomControl& old, int32_t tick,
                                                       bool copyLinks)
    : KivRenderItemSprite(old, tick, copyLinks),
      mType(old.mType),
      mTarget(old.mTarget),
      mCustomProperties(old.mCustomProperties),
      mpZId(old.mpZId.load()),
      mbSharedWithOlder(old.mpZId.load() != nullptr) {
    SetType(Type_CustomControl);
}

KivRenderItemCustomControl::~KivRenderItemCustomControl() {
    // This runs before the base destructor lets go of the next revision, so the chain can still be
    // walked. If A, B and C share a control, A's end makes B its owner, B's end makes C its owner,
    // and C frees it.
    void* control = mpZId.load();
    if (control == nullptr) return;
    bool handedOn = false;
    {
        ScopedRenderItemLock lock;
        for (KivRenderItem* next = Manager_GetNextRevision(); next != nullptr; next = next->Manager_GetNextRevision()) {
            // The type has to be tested before the cast, because only this class has a control
            // pointer to compare.
            if (next->GetType() != Type_CustomControl) continue;
            auto* newer = static_cast<KivRenderItemCustomControl*>(next);
            if (newer->mpZId.load() == control) {
                newer->mbSharedWithOlder = false;
                handedOn = true;
                break;
            }
        }
    }
    // The host is called after the lock has been released.
    if (!handedOn) FreeControl(control);
}

void KivRenderItemCustomControl::FreeControl(void* control) {
    if (control != nullptr && UsesControlObjects() && gKivFuncs.pfnFreeCustomControlZid != nullptr) {
        gKivFuncs.pfnFreeCustomControlZid(control);
    }
}

void KivRenderItemCustomControl::SetControlObjects(bool on) { sControlObjects.store(on, std::memory_order_relaxed); }
bool KivRenderItemCustomControl::UsesControlObjects() { return sControlObjects.load(std::memory_order_relaxed); }

void KivRenderItemCustomControl::SetTypeStr(const VyStringC& text) {
    if (CheckWritable()) mType = text;
}
void KivRenderItemCustomControl::SetTargetStr(const VyStringC& text) {
    if (CheckWritable()) mTarget = text;
}
void KivRenderItemCustomControl::SetCustomPropertiesStr(const VyStringC& text) {
    if (CheckWritable()) mCustomProperties = text;
}
void KivRenderItemCustomControl::SetZId(void* control) {
    // Setting the current control again must do nothing, since the code below would otherwise free
    // the one still in use.
    if (!CheckWritable() || control == mpZId.load()) return;
    void* old = nullptr;
    bool shared = false;
    {
        ScopedRenderItemLock lock;
        // The pointer and the shared mark change together under the lock, because an older
        // revision's destructor reads the one and clears the other to hand the control on. The new
        // control is shared with nobody yet.
        old = mpZId.exchange(control);
        shared = mbSharedWithOlder.exchange(false);
    }
    // An older revision still holding the old control frees it itself.
    if (!shared) FreeControl(old);
}

KivRenderItem* KivRenderItemCustomControl::CreateRevision(int32_t tick, bool copyLinks) const {
    return new KivRenderItemCustomControl(*this, tick, copyLinks);
}

// No transform is pushed for the children: Render pushes the control's own, and these functions
// only keep the render flags in pairs.
void KivRenderItemCustomControl::BeginChildren(KivRenderingContext&, int32_t, int32_t) { PushRenderFlags(); }
void KivRenderItemCustomControl::BeginMaskChildren(KivRenderingContext&) { PushRenderFlags(); }
void KivRenderItemCustomControl::EndChildren(KivRenderingContext&, int32_t, int32_t) { PopRenderFlags(); }

// The host draws the control into its rectangle, the first child's shape.
void KivRenderItemCustomControl::Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) {
    KivRenderItem* rectangle = KivRenderTreeManager::GetFirstChildForRender(this, KivGetRenderTick());
    // Without a first child there is no rectangle to draw into. Leaving before the first push
    // keeps the transform stack balanced.
    if (rectangle == nullptr) return;
    KivCharacter* shape = rectangle->GetCharacterConst();
    void* hostData = shape != nullptr ? shape->GetHandle() : nullptr;
    // The rectangle is placed inside the control, so its transform goes on top; both are popped at
    // the end.
    context.PushItemTransform(GetTransform());
    context.PushItemTransform(rectangle->GetTransform());
    // A control without a type string is addressed by its object. One with a type goes to the host
    // as type, target and property strings, even when control objects are switched on.
    if (UsesControlObjects() && mType.IsEmpty()) {
        if (gKivFuncs.pfnCustomControlUpdate != nullptr) {
            gKivFuncs.pfnCustomControlUpdate(mpZId.load(), hostData, static_cast<float>(maskOp), static_cast<float>(maskLevel));
        }
    } else if (gKivFuncs.pfnCustomControlRender != nullptr) {
        gKivFuncs.pfnCustomControlRender(mType.c_str(), mTarget.c_str(), hostData, mCustomProperties.c_str(), maskOp,
                                         maskLevel);
    }
    context.PopItemTransform();
    context.PopItemTransform();
}

KivRenderItem* KivRenderItemMorph::CreateRevision(int32_t tick, bool copyLinks) const {
    return new KivRenderItemMorph(*this, tick, copyLinks);
}

void KivRenderItemMorph::SetRatio(float ratio) {
    if (CheckWritable()) mRatio = ratio;
}

void KivRenderItemMorph::Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) {
    const KivCharacter* morph = GetCharacterConst();
    if (morph == nullptr) return;
    KivMovieImage* movie = morph->GetParentAnim();
    // The morph stores the ids of its two shapes, which are looked up in the movie it belongs to.
    // A missing shape is left out and the other is still drawn.
    KivCharacter* start = movie->GetCharacter(static_cast<int32_t>(morph->Field32(KivLayout::kMorphStart)));
    KivCharacter* end = movie->GetCharacter(static_cast<int32_t>(morph->Field32(KivLayout::kMorphEnd)));
    context.PushCXForm();
    // The morph is drawn as a cross-fade of two whole shapes, not by moving their points. At a
    // ratio of 0.25 the start gets an alpha of 191.25 and the end 63.75.
    context.SetAlphaMultiply(255.0f - mRatio * 255.0f);
    if (start != nullptr) start->Render(maskOp, maskLevel);
    context.SetAlphaMultiply(mRatio * 255.0f);
    if (end != nullptr) end->Render(maskOp, maskLevel);
    context.PopCXForm();
}

KivRenderItem* KivRenderItemStaticText::CreateRevision(int32_t tick, bool copyLinks) const {
    return new KivRenderItemStaticText(*this, tick, copyLinks);
}

void KivRenderItemStaticText::Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) {
    using namespace KivLayout;
    const KivCharacter* text = GetCharacterConst();
    if (text == nullptr) return;
    KivMovieImage* movie = text->GetParentAnim();
    const KivMovieBytes& bytes = movie->Bytes();
    const uint64_t at = text->GetOffset();
    const KivMatrix textMatrix = KivReadMatrix(bytes, static_cast<uint32_t>(at + kStaticTextMatrix));
    const bool stackMode = context.IsTransformStackMode();
    context.PushItemTransform(GetTransform());
    context.PushVertexMatrix();
    // The text's own matrix applies to all its glyphs and stays in place until the final pop.
    context.MultVertexMatrix(KivMatrix4::From2D(textMatrix));
    // The last position starts far from normal coordinates, so the first record counts as a new
    // position.
    float lastX = -1e8f, lastY = -1e8f, pen = 0, scale = 1;
    const uint32_t count = bytes.U32(at + kStaticTextRecordCount);
    const uint32_t records = bytes.U32(at + kStaticTextRecords);
    // The record array is checked against the movie's bytes before the first read; if it doesn't
    // fit, no record is drawn and the pushes above are still undone.
    for (uint32_t r = 0; bytes.Array(records, count, kTextRecordSize) && r < count; ++r) {
        const uint64_t record = records + uint64_t{kTextRecordSize} * r;
        float colours[8];
        // A record starts with the font id at 0, then eight colour floats from 4 to 35, then x at
        // 36, y at 40 and the scale at 44.
        for (int i = 0; i < 8; ++i) colours[i] = bytes.F32(record + 4 + 4ull * i);
        const KivCXForm cxform(colours);
        context.PushCXForm();
        context.ConcatCXForm(cxform);
        const KivCharacter* font = movie->GetCharacter(bytes.I32(record));
        const bool fontOk = font != nullptr && font->GetType() == KivCharacterType_Font;
        KIV_ASSERT_AS(fontOk, "pFont->eType == KivCharacterType_Font");
        const float x = bytes.F32(record + 36), y = bytes.F32(record + 40);
        // Records with the same position continue one line in another style. If the first record
        // moved the pen by 20, the second starts 20 further on; a new position starts again at 0.
        if (x != lastX || y != lastY) pen = 0;
        lastX = x;
        lastY = y;
        scale = bytes.F32(record + 44);
        const uint32_t glyphCount = bytes.U32(record + kTextRecordGlyphCount);
        const uint32_t glyphs = bytes.U32(record + kTextRecordGlyphs);
        // Glyph entries are read from the text's movie, but the glyph table comes from the font's
        // bytes, which may be another movie's.
        const KivMovieBytes& fontBytes = fontOk ? font->Bytes() : bytes;
        const uint32_t fontGlyphCount = fontOk ? font->Field32(kFontGlyphCount) : 0;
        const uint32_t fontGlyphs = fontOk ? font->Field32(kFontGlyphs) : 0;
        KIV_ASSERT_AS(!fontOk || fontGlyphs != 0, "pFont->font.apGlyphs");
        for (uint32_t g = 0; fontOk && bytes.Array(glyphs, glyphCount, kGlyphEntrySize) && g < glyphCount; ++g) {
            // An entry is four bytes: a signed glyph index and a signed advance. The sign of the
            // index is tested below before it is compared as an unsigned number.
            const auto index = static_cast<int16_t>(bytes.U16(glyphs + 4ull * g));
            const auto advance = static_cast<int16_t>(bytes.U16(glyphs + 4ull * g + 2));
            const bool indexOk = index >= 0 && static_cast<uint32_t>(index) < fontGlyphCount &&
                                 fontBytes.Array(fontGlyphs, fontGlyphCount, 4);
            KIV_ASSERT_AS(indexOk, "pGlyphEntry->nIndex < pFont->font.nGlyphs");
            if (indexOk) {
                KivMatrix glyph;
                glyph.a = glyph.d = scale;
                glyph.tx = lastX + pen;
                glyph.ty = lastY;
                if (stackMode) {
                    // The host reads only the stack: the text's own matrix
                    // goes into every glyph's entry.
                    KivMatrix placed;
                    KivMatrixConcat(textMatrix, glyph, placed);
                    context.PushGlyphTransform(placed, cxform);
                }
                context.PushVertexMatrix();
                context.MultVertexMatrix(KivMatrix4::From2D(glyph));
                // The glyph table holds character ids that count in the font's movie, so the shape
                // is looked up there and not in the text's movie.
                const int32_t shape = fontBytes.I32(fontGlyphs + 4ull * static_cast<uint32_t>(index));
                if (KivCharacter* c = font->GetParentAnim()->GetCharacter(shape)) c->Render(maskOp, maskLevel);
                context.PopVertexMatrix();
                // Takes off the entry from PushGlyphTransform, which is there only in stack mode.
                if (stackMode) context.PopItemTransform();
            }
            // Advances are stored in twentieths, so 240 moves the pen by 12. The pen moves even
            // when the glyph couldn't be drawn, which keeps the following ones in place.
            pen += static_cast<float>(advance) / 20.0f;
        }
        context.PopCXForm();
    }
    context.PopVertexMatrix();
    context.PopItemTransform();
}

KivRenderItemDynamicText::KivRenderItemDynamicText(KivCharacter* character, int32_t tick)
    : KivRenderItem(character, tick, Type_DynamicText) {
    using namespace KivLayout;
    // Without a character there is no definition to read, and the state keeps its defaults.
    if (character == nullptr) return;
    mState.bounds = KivReadRect(character->Bytes(), character->GetOffset() + kTextBounds);
    mState.fontId = static_cast<int32_t>(character->Field32(kTextFont));
    // Only the low four bits of the field are the alignment.
    mState.alignment = static_cast<int32_t>(character->Field32(kTextAlign) & 0xF);
    mState.textColor = character->Field32(kTextColour);
    mState.fontSize = character->FieldFloat(kTextHeight);
    mState.mouseWheelEnabled = sDefaultMouseWheel;
}

KivRenderItemDynamicText::KivRenderItemDynamicText(const KivRenderItemDynamicText& old, int32_t tick, bool copyLinks)
    : KivRenderItem(old, tick, copyLinks), mState(old.mState) {
    // The laid-out text belongs to the old revision, which gives it back to the host in its
    // destructor. Keeping the pointer here would release it twice, so the new revision starts
    // without one.
    mState.zid = nullptr;
    mState.stateFlags = 4;
    // The state was copied as a whole, pointer included. The format needs a block of its own,
    // because each revision frees the one it has.
    mState.textFormat = old.mState.textFormat != nullptr ? NewBlock(*old.mState.textFormat) : nullptr;
}

KivRenderItemDynamicText::~KivRenderItemDynamicText() {
    // Setting null is what hands the laid-out text back to the host.
    SetZID(nullptr);
    FreeBlock(mState.textFormat);
}

KivTextFormatRecord* KivRenderItemDynamicText::GetTextFormatWritable() {
    CheckWritable();
    if (mState.textFormat == nullptr) mState.textFormat = NewBlock(KivTextFormatRecord{});
    return mState.textFormat;
}

KivTextFieldState& KivRenderItemDynamicText::GetStateWritable() {
    CheckWritable();
    return mState;
}

void KivRenderItemDynamicText::SetZID(void* text) {
    void* old = std::exchange(mState.zid, text);
    // Setting the same text again must not release it, as it stays in use.
    if (old != nullptr && old != text && gKivFuncs.pfnDeallocateString != nullptr) {
        gKivFuncs.pfnDeallocateString(old, 2);
    }
}

void KivRenderItemDynamicText::TakeLaidOutZID(void* text, bool hostReleasedPrevious) {
    void* old = std::exchange(mState.zid, text);
    // When the host has already released the previous text during the layout, releasing it here
    // would be a second time. Otherwise this item still owns it and gives it back.
    if (!hostReleasedPrevious && old != nullptr && gKivFuncs.pfnDeallocateString != nullptr) {
        gKivFuncs.pfnDeallocateString(old, 2);
    }
}

KivRenderItem* KivRenderItemDynamicText::CreateRevision(int32_t tick, bool copyLinks) const {
    return new KivRenderItemDynamicText(*this, tick, copyLinks);
}

void KivRenderItemDynamicText::Render(KivRenderingContext& context, int32_t maskOp, int32_t maskLevel) {
    // Nothing is drawn until a laid-out text has been set, which is also the state of each new
    // revision.
    if (mState.zid == nullptr) return;
    context.PushItemTransform(GetTransform());
    if (gKivFuncs.pfnDrawString != nullptr) gKivFuncs.pfnDrawString(mState.zid, maskOp, maskLevel);
    context.PopItemTransform();
}
