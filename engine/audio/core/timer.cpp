// Timer stages and their execution.
#include "engine/audio/core/timer.h"

#include "engine/audio/core/system.h"
#include "platform/clock/counter.h"

namespace qv::audio::core {

// Runs per-frame callbacks from two collections, one for each side of the frame's commands, and
// lets a callback disable its own timer while the walk still stands on it. AddTimer ties a handle
// to a node of its stage, RemoveTimer undoes that, and ExecuteTimers completes a removal that had
// to wait for the callback to return. TimerIterator reads the same collections for display or
// inspection. The lock must be held throughout, and a handle must be disabled before it is
// destroyed.
TimerHandle::~TimerHandle() {
    QVA_CHECK(nullptr, mStage == TIMERSTAGE_NONE, "mStage == TIMERSTAGE_NONE",
              "qv::audio::core::System::Enable - This timer client was destroyed while enabled!");
}

TimerManager::TimerManager(System* system) : mpSystem(system) {
    mStages[0].SetSystem(system);
    mStages[1].SetSystem(system);
}

bool TimerManager::AddTimer(TimerHandle* handle, TimerCallback callback, void* userData, const char* name, int stage,
                            uint8_t hidden) {
    if (!mpSystem->IsLocked()) ReportNotInsideLock("qv::audio::core::TimerManager::AddTimer", __FILE__, __LINE__, mpSystem);
    // Stages 0 and 1 pass. The check below merely reports, so the return after it is what keeps a
    // bad stage from indexing mStages.
    const bool stageOk = TIMERSTAGE_BEFORECOMMANDS <= stage && stage < TIMERSTAGE_MAX;
    QVA_CHECK(mpSystem, stageOk, "TIMERSTAGE_BEFORECOMMANDS <= timerStage && timerStage < TIMERSTAGE_MAX",
              "qv::audio::core::System::AddTimer() - invalid timerStage");
    if (!stageOk) return true;
    const bool idle = handle->mStage == TIMERSTAGE_NONE && handle->mItemHandle.pNode == nullptr;
    QVA_CHECK(mpSystem, idle, "pTimerHandle->mStage == TIMERSTAGE_NONE && pTimerHandle->mItemHandle.pNode == 0",
              "qv::audio::core::System::AddTimer() - This timer is already enabled");
    if (!idle) return true;
    Collection& collection = mStages[stage];
    // A stage gets its first nodes when its first timer arrives; an unused stage costs no block.
    if (collection.GetCapacity() == 0 && collection.AddCapacity(74)) return true;
    // The handle's own fields are written after this point, so a failure leaves it disabled and
    // free to be added again.
    if (collection.AddItem(&handle->mItemHandle)) return true;
    handle->callback = callback;
    handle->userData = userData;
    // The pointer is kept, not the text, so the string must live as long as the handle can be
    // read.
    handle->name = name;
    handle->mStage = uint8_t(stage);
    handle->hidden = hidden;
    handle->lastCycles = 0;
    return false;
}

// A handle that is not enabled may be passed: its stage is 3, which fails the range test, and just
// the two resets at the end take effect.
void TimerManager::RemoveTimer(TimerHandle* handle) {
    if (handle == mpCurrent && handle->mItemHandle.pNode != nullptr) {
        // Removed from inside its own callback: the node goes back after the
        // callback returns, so the walk can still step past it.
        mDeferredStage = handle->mStage;
        mpDeferredRemovalNode = mStages[handle->mStage].RemoveItem(&handle->mItemHandle);
    } else if (handle->mStage < TIMERSTAGE_MAX && handle->mItemHandle.pNode != nullptr) {
        mStages[handle->mStage].Remove(&handle->mItemHandle);
    }
    // Reset last, because both branches above still index mStages with it.
    handle->mStage = TIMERSTAGE_NONE;
    handle->lastCycles = 0;
}

void TimerManager::ExecuteTimers(int stage) {
    QVA_CHECK(mpSystem, mpSystem->IsLocked(), "System::GetInstance()->IsLocked()",
              "qv::audio::core::System::ExecuteTimers() - Zuro mutex must be held when executing timers");
    Collection& collection = mStages[stage];
    CollectionNode* node = collection.FirstUsed();
    while (node != nullptr) {
        const uint64_t start = platform::ReadTimeStampCounter();
        QVA_CHECK(mpSystem, node->pHandle != nullptr, "pNode->pHandle", "qv::audio::core::TimerManager::ExecuteTimers() - node does not reference a timer");
        CollectionNode* lastNode = node;
        TimerHandle* handle = node->pHandle != nullptr ? TimerHandle::FromItem(node->pHandle) : nullptr;
        // Cleared before each callback, so a node found here afterwards means that this very
        // callback removed its own timer.
        mpDeferredRemovalNode = nullptr;
        if (handle != nullptr) {
            mpCurrent = handle;
            // Timers receive the manager's frame duration, which is -1 until SetFrameDuration is
            // called, while timer clients receive the System's.
            handle->callback(handle->userData, mFrameDuration);
            mpCurrent = nullptr;
        }
        QVA_CHECK(mpSystem, mpSystem->IsLocked(), "System::GetInstance()->IsLocked()",
                  "qv::audio::core::System::ExecuteTimers() - Zuro mutex was not restored by a timer client");
        // Fetched after the callback, so the walk follows the list as the callback left it, and
        // before RemoveNode gives up the node it steps from.
        node = Collection::NextUsed(lastNode);
        if (mpDeferredRemovalNode != nullptr) {
            QVA_CHECK(mpSystem, mpDeferredRemovalNode == lastNode, "mpDeferredRemovalNode == pLastNode",
                      "qv::audio::core::TimerManager::ExecuteTimers() - deffered node does not match iterator node");
            // The stage comes from mDeferredStage, as the handle's own is already TIMERSTAGE_NONE.
            mStages[mDeferredStage].RemoveNode(mpDeferredRemovalNode);
            mpDeferredRemovalNode = nullptr;
        } else if (handle != nullptr) {
            // Reached when the timer is still enabled; after a removal the handle is left alone,
            // since the callback may have destroyed its owner.
            handle->lastCycles = uint32_t(platform::ReadTimeStampCounter() - start);
        }
    }
}

// ProcessFrame calls this after the second walk, when no cursor points at a node that might move.
void TimerManager::Compact() {
    mStages[0].Compact();
    mStages[1].Compact();
}

void TimerManager::Destroy() {
    for (Collection& c : mStages) {
        // Handles can outlive the manager, and their destructor reports any stage other than
        // TIMERSTAGE_NONE, so they are marked before the nodes go.
        for (CollectionNode* n = c.FirstUsed(); n != nullptr; n = Collection::NextUsed(n))
            if (n->pHandle != nullptr) TimerHandle::FromItem(n->pHandle)->mStage = TIMERSTAGE_NONE;
        c.FreeAll();
    }
}

TimerIterator::TimerIterator(System* system) : mpSystem(system) { SkipToVisible(); }

// Starting from stage -1 and no node, the loop enters stage 0 by itself. If stage 0 is empty and
// stage 1 holds a hidden and a visible timer, it moves to stage 1, skips the first and stops at
// the second.
void TimerIterator::SkipToVisible() {
    for (;;) {
        if (mpCurrentNode == nullptr) {
            if (++mStage >= TIMERSTAGE_MAX) return;
            mpCurrentNode = mpSystem->GetTimerManager().GetStage(mStage).FirstUsed();
            continue;
        }
        if (mpCurrentNode->pHandle != nullptr && !TimerHandle::FromItem(mpCurrentNode->pHandle)->hidden) return;
        mpCurrentNode = Collection::NextUsed(mpCurrentNode);
    }
}

TimerHandle* TimerIterator::Get() const {
    return mpCurrentNode != nullptr ? TimerHandle::FromItem(mpCurrentNode->pHandle) : nullptr;
}

// Moves on first and returns the timer it lands on, so the first one is read through Get. The
// current node must still be in use when this is called.
TimerHandle* TimerIterator::Next() {
    QVA_CHECK(mpSystem, mpCurrentNode != nullptr, "mpCurrentNode",
              "qv::audio::core::TimerIterator::Next() - Attempted iteration past end of list.");
    if (mpCurrentNode == nullptr) return nullptr;
    mpCurrentNode = Collection::NextUsed(mpCurrentNode);
    SkipToVisible();
    return Get();
}

}  // namespace qv::audio::core
