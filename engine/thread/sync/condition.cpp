// Condition waits and signals; see condition.h for the counting scheme.
#include "engine/thread/sync/condition.h"

#include "engine/thread/assertion.h"

namespace Vy::Thread {

namespace {
constexpr int kGoneLimit = 0x3FFFFFFF;
}

Condition::Condition(const ConditionParameters* pParameters, bool bDefaultParameters)
    : mQueue(nullptr, false), mGate(nullptr, false), mUnblockLock(nullptr, false) {
    if (pParameters != nullptr) {
        Init(pParameters);
    } else if (bDefaultParameters) {
        const ConditionParameters defaults;
        Init(&defaults);
    }
}

bool Condition::Init(const ConditionParameters* pParameters) {
    if (pParameters == nullptr) return false;
    SemaphoreParameters queue(0, pParameters->mbIntraProcess);
    SemaphoreParameters gate(1, pParameters->mbIntraProcess);
    MutexParameters unblock(pParameters->mbIntraProcess);
    MakePartName(queue.mName, pParameters->mName, ".cq");
    MakePartName(gate.mName, pParameters->mName, ".cg");
    MakePartName(unblock.mName, pParameters->mName, ".cu");
    const bool queueMade = mQueue.Init(&queue);
    const bool gateMade = mGate.Init(&gate);
    const bool lockMade = mUnblockLock.Init(&unblock);
    return queueMade && gateMade && lockMade;
}

int Condition::Wait(Mutex* pMutex, const ThreadTime& timeoutAbsolute) {
    VY_THREAD_CHECK(pMutex);
    if (pMutex == nullptr) return kResultError;
    // Refused (and reported) by Unlock before this waiter is counted.
    if (!pMutex->IsOwnedByCaller()) return pMutex->Unlock();
    // Join only through the gate: while a batch of signals is being consumed
    // a newcomer must not reach the queue, or it could take a wakeup meant
    // for a waiter of that batch and leave that waiter asleep.
    mGate.Wait(kTimeoutNone);
    mnBlocked.Increment();
    mGate.Post(1);
    // Release every level of a recursively held mutex, or waiting here would
    // keep it from the signaller; all levels come back before return.
    const int depth = pMutex->GetLockCount();
    for (int level = 0; level < depth; ++level) {
        const int unlocked = pMutex->Unlock();
        if (unlocked < 0) return unlocked;
    }

    const int result = mQueue.Wait(timeoutAbsolute);
    VY_THREAD_CHECK(result != Vy::Thread::Semaphore::kResultError);

    mUnblockLock.Lock(kTimeoutNone);
    const int signalsLeft = mnToUnblock;
    if (signalsLeft != 0) {
        --mnToUnblock;
    } else if (++mnGone == kGoneLimit) {
        VY_THREAD_CHECK(false);
        mGate.Wait(kTimeoutNone);
        mnBlocked.Subtract(mnGone);
        mGate.Post(1);
        mnGone = 0;
    }
    mUnblockLock.Unlock();
    // The last signal of a batch opens the gate for the next signaller.
    if (signalsLeft == 1) mGate.Post(1);

    for (int level = 0; level < depth; ++level) {
        if (pMutex->Lock(kTimeoutNone) == kResultError) return kResultError;
    }
    return result;
}

bool Condition::Signal(bool bBroadcast) {
    if (mUnblockLock.Lock(kTimeoutNone) < 0) return false;
    int signals = 0;
    if (mnToUnblock != 0) {
        // A batch is in progress and the gate is closed: add to it.
        if (mnBlocked.GetValue() == 0) {
            mUnblockLock.Unlock();
            return true;
        }
        if (bBroadcast) {
            signals = mnBlocked.SetValue(0);
            mnToUnblock += signals;
        } else {
            ++mnToUnblock;
            mnBlocked.Decrement();
            signals = 1;
        }
    } else if (mnBlocked.GetValue() > mnGone) {
        if (mGate.Wait(kTimeoutNone) == Semaphore::kResultError) {
            mUnblockLock.Unlock();
            return false;
        }
        if (mnGone != 0) {
            mnBlocked.Subtract(mnGone);
            mnGone = 0;
        }
        if (bBroadcast) {
            signals = mnBlocked.SetValue(0);
            mnToUnblock = signals;
        } else {
            mnToUnblock = 1;
            mnBlocked.Decrement();
            signals = 1;
        }
    } else {
        mUnblockLock.Unlock();
        return true;
    }
    mUnblockLock.Unlock();
    mQueue.Post(signals);
    return true;
}

}  // namespace Vy::Thread
