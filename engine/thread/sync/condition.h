// A condition variable built from two semaphores and a mutex.
//
// Waiters block on the queue semaphore. A signaller closes the gate
// semaphore while its batch of signals is consumed, and the waiter that
// consumes the last one opens it again; new waiters pass the gate before
// they count themselves as blocked. Waiters that leave on a time-out
// are counted as gone and taken off the blocked count at the next signal.
// Lock order: the caller's mutex is released before the unblock mutex is
// taken and taken again after it is released.
#pragma once

#include "engine/thread/atomic.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/sync/semaphore.h"
#include "engine/thread/sync/sync_parameters.h"

namespace Vy::Thread {

class Condition {
  public:
    enum : int { kResultError = -1, kResultTimeout = -2 };

    explicit Condition(const ConditionParameters* pParameters = nullptr, bool bDefaultParameters = true);
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // True when the semaphores and the mutex were all created.
    bool Init(const ConditionParameters* pParameters);
    // The caller holds pMutex (at any depth; all of it is released while
    // waiting and restored before return). 0 or more when signalled, -2 on
    // time-out, -1 on error or when the caller does not hold pMutex.
    int Wait(Mutex* pMutex, const ThreadTime& timeoutAbsolute = kTimeoutNone);
    // Wakes one waiter, or all with bBroadcast. False only on a lock failure.
    bool Signal(bool bBroadcast = false);

  private:
    AtomicInteger mnBlocked;   // waiters in Wait not yet accounted for
    int mnToUnblock = 0;       // signals issued, not yet consumed; guarded by mUnblockLock
    int mnGone = 0;            // waiters that left without a signal; guarded by mUnblockLock
    Semaphore mQueue;          // where waiters block
    Semaphore mGate;           // one unit while no batch of signals is in progress
    Mutex mUnblockLock;
};

}  // namespace Vy::Thread
