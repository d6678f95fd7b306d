// The root list, render-side link resolution and the masked sibling walk.
#include "kiv/movie/render/kiv_render_tree.h"

#include <new>

#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/render/kiv_render_ticks.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

KivRenderItem* KivRenderTreeManager::CreateRenderItem(KivCharacter* character, int32_t tick) {
    return KivRenderItem::Create(character, tick);
}

// The item passed in must already be the newest revision, since a change made to an older one
// would not carry over to the newer ones. The asserts on the result test for null first, so a
// failed CreateFullRevision is reported without being dereferenced.
KivRenderItem* KivRenderTreeManager::GetWritableRevision(KivRenderItem* item, int32_t tick) {
    KIV_ASSERT_AS(item->IsHighestRevisionItem(), "pItem->IsHighestRevisionItem()");
    KivRenderItem* result = item->IsWritableForThisTick(tick) ? item : item->CreateFullRevision(tick);
    KIV_ASSERT_AS(result != nullptr && result->IsHighestRevisionItem(), "pRetValue->IsHighestRevisionItem()");
    KIV_ASSERT_AS(result != nullptr && result->IsWritableForThisTick(tick),
                  "pRetValue->IsWritableForThisTick(nCurrentUpdateTick)");
    return result;
}

// The root list is the one structure both threads change.
class KivRootListLock {
  public:
    // Spins until the word goes from 0 to 1. The lock is not recursive: a thread that takes it
    // again on the same manager while holding it spins forever.
    explicit KivRootListLock(KivRenderTreeManager& manager) : mWord(manager.mRootLock) {
        int32_t expected = 0;
        while (!mWord.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
    }
    // The release store pairs with the acquire in the constructor, so the next holder sees the
    // list changes made under this lock.
    ~KivRootListLock() { mWord.exchange(0, std::memory_order_release); }
    KivRootListLock(const KivRootListLock&) = delete;
    KivRootListLock& operator=(const KivRootListLock&) = delete;

  private:
    std::atomic<int32_t>& mWord;
};

void KivRenderTreeManager::AddRoot(KivRenderItem* item) {
    if (item == nullptr) return;
    KivRootListLock lock(*this);
    KivRenderRootNode* tail = mpRootListHead;
    while (tail != nullptr && tail->next != nullptr) tail = tail->next;
    // Only the last root is compared. Appending A, A, B, A therefore gives A, B, A.
    if (tail != nullptr && tail->mpRoot == item) return;
    // The node is allocated before the reference is taken, so when the pool has no room the list
    // and the item's count both stay as they were.
    void* storage = KivGetGeneralPool()->Allocate(sizeof(KivRenderRootNode));
    if (storage == nullptr) return;
    // This reference belongs to the node. GetRootForRender gives it back when it drops or replaces
    // the root, and ReleaseRoots does so for whatever is left.
    item->AddRef();
    auto* node = new (storage) KivRenderRootNode{item, nullptr};
    if (tail == nullptr) {
        mpRootListHead = node;
    } else {
        tail->next = node;
    }
}

void KivRenderTreeManager::AddEmptyRoot(int32_t tick) {
    {
        // The inner block ends the lock before AddRoot is called, because AddRoot takes the same
        // lock and would otherwise spin on it forever.
        KivRootListLock lock(*this);
        KivRenderRootNode* tail = mpRootListHead;
        while (tail != nullptr && tail->next != nullptr) tail = tail->next;
        // An empty list has no root to let go of, and a last root without a character is already
        // an empty one, so repeated calls add nothing.
        if (tail == nullptr || tail->mpRoot->GetCharacterConst() == nullptr) return;
    }
    KivRenderItem* empty = KivRenderItem::Create(nullptr, tick);
    if (empty == nullptr) return;
    // A local reference holds the item across AddRoot. Once it is given back, the one the list
    // took is what keeps the item.
    empty->AddRef();
    AddRoot(empty);
    empty->Release();
}

KivRenderItem* KivRenderTreeManager::GetRootForRender(int32_t tick) {
    KivRootListLock lock(*this);
    if (mpRootListHead == nullptr) return nullptr;
    // A root is dropped only once its successor can be drawn at this tick, so the list never
    // becomes empty here. With roots renderable from ticks 3, 5 and 8, a draw at tick 6 drops the
    // first, keeps the second as head and leaves the third for later.
    while (mpRootListHead->next != nullptr && mpRootListHead->next->mpRoot->IsRenderableForThisTick(tick)) {
        KivRenderRootNode* old = mpRootListHead;
        mpRootListHead = old->next;
        old->mpRoot->Release();
        KivGetGeneralPool()->Deallocate(old, sizeof(KivRenderRootNode));
    }
    KivRenderItem* head = mpRootListHead->mpRoot;
    // The simulation may have appended a root that this tick is too early for. It stays in the
    // list and nothing is drawn from it yet.
    if (!head->IsRenderableForThisTick(tick)) return nullptr;
    KivRenderItem* resolved = KivRenderItem::GetRevisionForRender(head, tick);
    if (resolved != head) {
        // The new revision is referenced before the old head is released, so it cannot go away
        // together with the head that led to it.
        resolved->AddRef();
        head->Release();
        mpRootListHead->mpRoot = resolved;
    }
    KIV_ASSERT_AS(resolved->IsRenderableForThisTick(tick),
                  "pRoot->IsRenderableForThisTick(nTick) && \"ERROR: Trying to render a frame that does not exist "
                  "anymore!\"");
    KIV_ASSERT_AS(!resolved->Manager_IsDeletionMark(),
                  "!pRoot->Manager_IsDeletionMark() && \"ERROR: Trying to render a Deleted object!\"");
    // The caller gets a borrowed pointer: the reference stays with the list node, and a later call
    // here or ReleaseRoots may give it back.
    return resolved;
}

namespace {

using Getter = KivRenderItem* (KivRenderItem::*)() const;
using Setter = void (KivRenderItem::*)(KivRenderItem*);

// Shared body of the three link getters below. The accessor pair selects the child, sibling or
// mask link, and the strings are the messages for the asserts. The link is read, resolved to the
// revision for this tick, written back if that changed it, then read again for the checks. A null
// item or a null link gives null.
KivRenderItem* Resolve(KivRenderItem* item, int32_t tick, bool tolerant, Getter get, Setter set, const char* notNull,
                       const char* notDeleted, const char* notWritable) {
    if (item == nullptr) return nullptr;
    KivRenderItem* link = (item->*get)();
    if (link == nullptr) return nullptr;
    // Tested before resolving, so in the tolerant form a link that is too new is neither followed
    // nor rewritten. The strict form goes on and leaves such a link to the asserts.
    if (tolerant && !link->IsRenderableForThisTick(tick)) return nullptr;
    KivRenderItem* resolved = KivRenderItem::GetRevisionForRender(link, tick);
    // Written only when the revision differs. A later walk over the same link then starts at the
    // resolved revision and does not step through the older ones again.
    if (resolved != link) (item->*set)(resolved);
    KivRenderItem* result = (item->*get)();
    KIV_ASSERT_AS(result == nullptr || result->IsRenderableForThisTick(tick), notNull);
    KIV_ASSERT_AS(result == nullptr || !result->Manager_IsDeletionMark(), notDeleted);
    // What is drawn must no longer be writable at the update tick, or the simulation could change
    // it in the middle of the draw.
    if (!tolerant) KIV_ASSERT_AS(result == nullptr || !result->IsWritableForThisTick(KivGetUpdateTick()), notWritable);
    return result;
}

}  // namespace

KivRenderItem* KivRenderTreeManager::GetFirstChildForRender(KivRenderItem* item, int32_t tick, bool tolerant) {
    return Resolve(item, tick, tolerant, &KivRenderItem::Manager_GetFirstChild, &KivRenderItem::Manager_SetFirstChild,
                   "pChild == NULL || pChild->IsRenderableForThisTick(nTick)",
                   "pChild == NULL || !pChild->Manager_IsDeletionMark()",
                   "pChild == NULL || pChild->IsWritableForThisTick(gnCurrUpdateTick) == false");
}

KivRenderItem* KivRenderTreeManager::GetNextSiblingForRender(KivRenderItem* item, int32_t tick, bool tolerant) {
    return Resolve(item, tick, tolerant, &KivRenderItem::Manager_GetNextSibling,
                   &KivRenderItem::Manager_SetNextSibling, "pSibling == NULL || pSibling->IsRenderableForThisTick(nTick)",
                   "pSibling == NULL || !pSibling->Manager_IsDeletionMark()",
                   "pSibling == NULL || pSibling->IsWritableForThisTick(gnCurrUpdateTick) == false");
}

KivRenderItem* KivRenderTreeManager::GetMaskForRender(KivRenderItem* item, int32_t tick, bool tolerant) {
    return Resolve(item, tick, tolerant, &KivRenderItem::Manager_GetMask, &KivRenderItem::Manager_SetMask,
                   "pMask == NULL || pMask->IsRenderableForThisTick(nTick)",
                   "pMask == NULL || !pMask->Manager_IsDeletionMark()",
                   "pMask == NULL || pMask->IsWritableForThisTick(gnCurrUpdateTick) == false");
}

void KivRenderTreeManager::ReleaseRoots() {
    KivRootListLock lock(*this);
    while (mpRootListHead != nullptr) {
        KivRenderRootNode* node = mpRootListHead;
        // The head moves on before the node is freed, since its next pointer cannot be read
        // afterwards.
        mpRootListHead = node->next;
        node->mpRoot->Release();
        KivGetGeneralPool()->Deallocate(node, sizeof(KivRenderRootNode));
    }
}

int32_t KivRenderTreeManager::GetRootCount() const {
    // Locking writes the lock word, hence the cast in a const method. The count may be out of date
    // as soon as the lock is let go.
    KivRootListLock lock(const_cast<KivRenderTreeManager&>(*this));
    int32_t n = 0;
    for (const KivRenderRootNode* node = mpRootListHead; node != nullptr; node = node->next) ++n;
    return n;
}

// --- the masked sibling walk -------------------------------------------------

namespace {

bool HasChildren(const KivRenderItem* item) {
    const int32_t type = item->GetType();
    return type == KivRenderItem::Type_Sprite || type == KivRenderItem::Type_Button ||
           type == KivRenderItem::Type_Animation;
}

// Draws one item with its subtree.
void DrawItem(KivRenderItem* item, int32_t tick, KivRenderingContext& context, int32_t maskOp, int32_t level) {
    if (item->GetType() == KivRenderItem::Type_CustomControl) {
        // Its own begin and end: its render flags around the host's drawing
        // of its area (its first child), which is all of it that is drawn.
        item->BeginChildren(context, maskOp, level);
        item->Render(context, maskOp, level);
        item->EndChildren(context, maskOp, level);
        return;
    }
    // These types have no child list to walk, so a single Render call draws them without the begin
    // and end calls.
    if (!HasChildren(item)) {
        item->Render(context, maskOp, level);
        return;
    }
    item->BeginChildren(context, maskOp, level);
    item->Render(context, maskOp, level);
    // Children start with the level mask off, so a filter on the outer list applies to that list's
    // own items and not to their subtrees. They inherit the mask operation and the stencil level
    // unchanged.
    KivRenderSiblings(KivRenderTreeManager::GetFirstChildForRender(item, tick), tick, context, maskOp, level, 0, false);
    item->EndChildren(context, maskOp, level);
}

// Draws a script mask into the stencil (op 1) or out of it (op -1). What
// holds no children, a shape or text a script made a mask, is only drawn.
void DrawScriptMask(KivRenderItem* mask, int32_t tick, KivRenderingContext& context, int32_t op, int32_t level) {
    if (!HasChildren(mask) && mask->GetType() != KivRenderItem::Type_CustomControl) {
        mask->Render(context, op, level);
        return;
    }
    // Differs from DrawItem in how it begins: a script mask opens with BeginMaskChildren but
    // closes with the same EndChildren.
    mask->BeginMaskChildren(context);
    mask->Render(context, op, level);
    KivRenderSiblings(KivRenderTreeManager::GetFirstChildForRender(mask, tick), tick, context, op, level, 0, false);
    mask->EndChildren(context, op, level);
}

bool Visited(const KivRenderItem* item, uint32_t levelMask, bool useLevelMask) {
    if (!useLevelMask) return true;
    const int32_t depth = item->GetDepth();
    // Depths 32 apart share a bit: depth 35 tests bit 3, as depths 3 and 67 do. A set bit can
    // therefore let through more items than the one it was set for.
    return (levelMask & (1u << (static_cast<uint32_t>(depth) % 32u))) != 0;
}

}  // namespace

void KivRenderSiblings(KivRenderItem* first, int32_t tick, KivRenderingContext& context, int32_t maskOp,
                       int32_t stencilLevel, uint32_t levelMask, bool useLevelMask) {
    // Number of masks in force for the next item. A mask is written at the current level, its
    // content is drawn one level higher, and it is removed at the level it was written at.
    int32_t level = stencilLevel;
    KivRenderItem* maskStart = nullptr;  // the open clip-depth range
    KivRenderItem* maskEnd = nullptr;
    auto closeRange = [&] {
        // Lowered before drawing so that the removal uses the level of the writing: masks written
        // at level 0 have content at level 1 and are taken out again at level 0.
        --level;
        for (KivRenderItem* m = maskStart; m != nullptr; m = KivRenderTreeManager::GetNextSiblingForRender(m, tick)) {
            DrawItem(m, tick, context, -1, level);
            if (m == maskEnd) break;
        }
        maskStart = maskEnd = nullptr;
    };
    // While a mask is drawn the host sets or clears its bit wherever a shape
    // covers, whatever the other bits hold: a mask inside its content cannot
    // narrow it, and applying one there would draw its subtree twice more
    // for every mask nested around it. Such masks are passed over, and the
    // items they would mask are drawn into the mask as the rest of it is.
    const bool intoMask = maskOp != 0;
    for (KivRenderItem* item = first; item != nullptr;
         item = KivRenderTreeManager::GetNextSiblingForRender(item, tick)) {
        if (!Visited(item, levelMask, useLevelMask)) continue;
        if (intoMask) {
            // Clip-depth masks, script masks and invisible items add nothing to the mask being
            // drawn.
            if (item->GetClipDepth() < 0 && !item->GetIsMask() && item->GetIsVisible()) {
                DrawItem(item, tick, context, maskOp, level);
            }
            continue;
        }
        // The clip depth is inclusive. A mask at depth 5 with clip depth 10 covers depths 6 to 10,
        // and an item at depth 11 closes the range. Closing comes first so that this item, if it
        // is a mask itself, can open a range of its own.
        if (maskStart != nullptr && item->GetDepth() > maskStart->GetClipDepth()) closeRange();
        if (item->GetClipDepth() >= 0 && maskStart == nullptr) {
            DrawItem(item, tick, context, 1, level);
            maskStart = maskEnd = item;
            // An empty range directly followed by another mask: that mask
            // goes into the same range.
            for (KivRenderItem* next = KivRenderTreeManager::GetNextSiblingForRender(item, tick);
                 next != nullptr && next->GetDepth() > maskStart->GetClipDepth() && next->GetClipDepth() >= 0;
                 next = KivRenderTreeManager::GetNextSiblingForRender(next, tick)) {
                DrawItem(next, tick, context, 1, level);
                // Moving item as well makes the outer loop go on after the last mask taken in, and
                // maskEnd tells closeRange where to stop.
                maskEnd = item = next;
            }
            KIV_ASSERT_AS(maskEnd != nullptr, "pMaskRenderItemEnd != NULL");
            // Raised once for the whole range, however many masks were written into it, to match
            // the single decrement in closeRange.
            ++level;
            continue;
        }
        // Visibility is tested after the clip-depth branch, so an invisible clip-depth mask still
        // opens its range.
        if (!item->GetIsVisible()) continue;
        KivRenderItem* scriptMask = item->GetHasMask() ? KivRenderTreeManager::GetMaskForRender(item, tick) : nullptr;
        if (scriptMask != nullptr) {
            KIV_ASSERT_AS(scriptMask->GetIsMask(), "pMask->GetIsMask() == true");
            DrawScriptMask(scriptMask, tick, context, 1, level);
            ++level;
        }
        // An item that serves as a script mask is not drawn as content here; it is drawn through
        // the mask link of the item it masks.
        if (!item->GetIsMask()) DrawItem(item, tick, context, maskOp, level);
        if (scriptMask != nullptr) {
            --level;
            DrawScriptMask(scriptMask, tick, context, -1, level);
        }
    }
    // A range that reaches the end of the list has no later item to close it, and its masks would
    // stay in the stencil.
    if (maskStart != nullptr) closeRange();
}
