// Mark and sweep over the value pool, and clean-all.
#include "kiv/script/gc/kiv_gc.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/gc/kiv_collector_print.h"
#include "kiv/script/gc/kiv_mark_stack.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value.h"
#include "kiv/script/value/kiv_value_runtime.h"

namespace {

KivRootWalker sRootWalkers[kKivMaxRootWalkers] = {};
bool sCollectRequested = false;

// Marks what each reported slot holds and queues it for its own walk. Only
// collected values carry marks: the others live outside the value pool, the
// sweep never sees them, and they hold no references.
class MarkingVisitor final : public KivReferenceVisitor {
  public:
    explicit MarkingVisitor(KivMarkStack& stack) : mStack(stack) {}
    void Visit(KivValue** reference, const VyStringC&) override { Reach(*reference); }
    void Visit(KivValue** reference, const char*) override { Reach(*reference); }

    void Reach(KivValue* value) {
        if (value == nullptr || !value->IsGarbageCollected() || value->getGCMark()) return;
        KIV_ASSERT_AS(value->IsAllocated(),
                      "!pToRef->IsGarbageCollected() || pToRef->mValueBitfield.mbIsAllocated && \"Reached "
                      "deallocated item in Garbage Collection list!\"");
        if (!value->IsAllocated()) return;  // a freed block holds no references to follow
        value->setGCMark(true);
        mStack.Push(value);
    }

    void Drain() {
        for (;;) {
            while (KivValue* value = mStack.Pop()) value->TraverseReferences(*this);
            if (!mStack.TakeOverflow()) return;
            // Some marked values were never walked: walk every marked one again;
            // what they reach that is still unmarked gets queued.
            KivValueGCAllocator* pool = KivGetValuePool();
            for (void* block = pool->GetFirstAllocated(); block != nullptr; block = pool->GetNextAllocated(block)) {
                auto* value = static_cast<KivValue*>(block);
                if (value->getGCMark()) value->TraverseReferences(*this);
                while (KivValue* queued = mStack.Pop()) queued->TraverseReferences(*this);
            }
        }
    }

  private:
    KivMarkStack& mStack;
};

void PurgeRecycledLists() {
    KivInteger::PurgeFreeList();
    KivFloat::PurgeFreeList();
    KivString::PurgeFreeList();
}

// Every live value, copied so the sweep may free blocks while it walks.
struct LiveValues {
    LiveValues() { values = KivGetValuePool()->CopyAllocatedToArray(&count); }
    ~LiveValues() {
        if (values != nullptr) KivGetValuePool()->FreeAllocatedArray(values, count);
    }
    KivValue* at(uint32_t i) const { return static_cast<KivValue*>(values[i]); }
    void** values = nullptr;
    uint32_t count = 0;
};

// Drops the references every unmarked (or, for clean-all, every) value
// holds; collected values released to zero meanwhile are left to the sweep.
int32_t DropReferences(const LiveValues& live, bool all) {
    int32_t dropped = 0;
    KivSetCollectorSweeping(true);
    for (uint32_t i = 0; i < live.count; ++i) {
        KivValue* value = live.at(i);
        if (!all && value->getGCMark()) continue;
        value->PreDestroy();
        value->DestroyGCPointers();
        ++dropped;
    }
    KivSetCollectorSweeping(false);
    return dropped;
}

// When no snapshot could be made, the pool is walked in place. Dropping a
// value's references may free other values, so each walk starts again from
// the first value after every change; the mark tells values already done.
int32_t DropAllReferencesInPlace(KivValueGCAllocator& pool) {
    int32_t dropped = 0;
    KivSetCollectorSweeping(true);
    for (void* block = pool.GetFirstAllocated(); block != nullptr;) {
        auto* value = static_cast<KivValue*>(block);
        if (value->getGCMark()) {
            block = pool.GetNextAllocated(block);
            continue;
        }
        value->setGCMark(true);
        value->PreDestroy();
        value->DestroyGCPointers();
        ++dropped;
        block = pool.GetFirstAllocated();
    }
    KivSetCollectorSweeping(false);
    return dropped;
}

void DeleteAllInPlace(KivValueGCAllocator& pool) {
    for (void* block = pool.GetFirstAllocated(); block != nullptr;) {
        auto* value = static_cast<KivValue*>(block);
        if (value->IsReleaseAtEnd()) {
            block = pool.GetNextAllocated(block);
            continue;
        }
        value->setGCMark(false);
        value->SetDestroyedGC();
        value->Delete();
        block = pool.GetFirstAllocated();
    }
}

void ClearMarksInPlace(KivValueGCAllocator& pool) {
    for (void* block = pool.GetFirstAllocated(); block != nullptr; block = pool.GetNextAllocated(block))
        static_cast<KivValue*>(block)->setGCMark(false);
}

}  // namespace

bool KivAddRootWalker(KivRootWalker walker) {
    for (KivRootWalker existing : sRootWalkers) {
        if (existing == walker) return true;
    }
    for (KivRootWalker& slot : sRootWalkers) {
        if (slot == nullptr) {
            slot = walker;
            return true;
        }
    }
    KIV_ASSERT_AS(false, "nRootWalkers < kKivMaxRootWalkers");
    return false;
}

void KivRemoveRootWalker(KivRootWalker walker) {
    for (KivRootWalker& slot : sRootWalkers) {
        if (slot == walker) slot = nullptr;
    }
}

void KivTraverseRootReferences(KivReferenceVisitor& visitor) {
    for (KivRootWalker walker : sRootWalkers) {
        if (walker != nullptr) walker(visitor);
    }
}

int32_t KivGarbageCollect() {
    KivValueGCAllocator* pool = KivGetValuePool();
    if (pool == nullptr) return 0;
    KivDelayedRelease::Flush();
    // Recycled values are no live values to walk (and are poisoned).
    PurgeRecycledLists();
    // What the running scripts hold without a count gets one (and a running
    // function its root) even when the flush destroyed nothing: the marks
    // start from counts and roots.
    if (KivIsSimulationThread()) KivDelayedRelease::RunBeforeDestroyHook();

    KivMarkStack stack;
    MarkingVisitor marker(stack);
    for (void* block = pool->GetFirstAllocated(); block != nullptr; block = pool->GetNextAllocated(block)) {
        auto* value = static_cast<KivValue*>(block);
        KIV_ASSERT_AS(value->getRefCount() > 0, "pObject->getRefCount() > 0");
        if (value->getGCRoot() > 0) {
            marker.Reach(value);
            marker.Drain();
        }
    }
    KivTraverseRootReferences(marker);
    marker.Drain();

    int32_t swept = 0;
    {
        LiveValues live;
        if (live.values == nullptr && pool->GetStatistics().itemsAllocated != 0) {
            // No room for the snapshot: nothing is swept this time, and the
            // next frame tries again.
            ClearMarksInPlace(*pool);
            KivRequestGarbageCollect();
            return 0;
        }
        DropReferences(live, false);
        for (uint32_t i = 0; i < live.count; ++i) {
            KivValue* value = live.at(i);
            if (value->getGCMark()) {
                value->setGCMark(false);
            } else if (value->IsReleaseAtEnd()) {
                // Still on the delayed-release vector: its flush destroys it.
                continue;
            } else {
                value->Delete();
                live.values[i] = nullptr;
                ++swept;
            }
        }
        // A value that stays (reached from a root) but whose last count a
        // swept value let go of is held by nothing: its release to zero,
        // left to the sweep meanwhile, ends it at the flush below.
        for (uint32_t i = 0; i < live.count; ++i) {
            KivValue* value = live.at(i);
            if (value != nullptr && value->getRefCount() == 0 && !value->IsReleaseAtEnd()) KivDelayedRelease::Defer(value);
        }
    }
    KivDelayedRelease::Flush();
    if (swept > 0) KivCollectorPrintf(4, "Kiv-GC---------------------- Sweeping of %d objects\n", swept);
    PurgeRecycledLists();
    return swept;
}

int32_t KivGarbageCollectAll() {
    KivValueGCAllocator* pool = KivGetValuePool();
    if (pool == nullptr) return 0;
    KivDelayedRelease::Flush();
    PurgeRecycledLists();
    int32_t cleaned = 0;
    {
        LiveValues live;
        // Without its snapshot every value must still drop its references
        // before any is deleted, or a deleted value is released later.
        cleaned = live.values != nullptr ? DropReferences(live, true) : DropAllReferencesInPlace(*pool);
    }
    KivDelayedRelease::Flush();
    {
        // The flush may have destroyed some; walk what is still live.
        LiveValues live;
        if (live.values == nullptr) DeleteAllInPlace(*pool);
        for (uint32_t i = 0; i < live.count; ++i) {
            KivValue* value = live.at(i);
            if (value->IsReleaseAtEnd()) continue;
            value->SetDestroyedGC();
            value->Delete();
        }
    }
    KivDelayedRelease::Flush();
    if (cleaned > 0) KivCollectorPrintf(4, "Kiv-GC-CleanAll------------- Cleaned %d objects\n", cleaned);
    PurgeRecycledLists();
    return cleaned;
}

void KivRequestGarbageCollect() { sCollectRequested = true; }
bool KivIsGarbageCollectRequested() { return sCollectRequested; }

int32_t KivRunRequestedGarbageCollect() {
    if (!sCollectRequested) return 0;
    sCollectRequested = false;
    return KivGarbageCollect();
}

bool KivPathEqual(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    auto fold = [](char c) {
        if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
        return c == '\\' ? '/' : c;
    };
    size_t i = 0;
    for (; a[i] != '\0' && b[i] != '\0'; ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return a[i] == b[i];
}
