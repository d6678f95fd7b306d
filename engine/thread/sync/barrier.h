// A reusable barrier for a fixed number of threads per cycle. Cycles use
// two semaphores in turn; the last arrival of a cycle releases the others
// and returns 0 (primary), the others return 1.
//
// A waiter that times out leaves the cycle it arrived in, so the cycle
// still needs the full height; if that cycle completed while it was timing
// out, it takes its release after all. The spin lock orders arrivals and
// such departures within a cycle.
#pragma once

#include "engine/thread/atomic.h"
#include "engine/thread/spin_lock.h"
#include "engine/thread/sync/semaphore.h"
#include "engine/thread/sync/sync_parameters.h"
#include "engine/thread/thread_types.h"

namespace Vy::Thread {

class Barrier {
  public:
    explicit Barrier(const BarrierParameters* pParameters = nullptr, bool bDefaultParameters = true);
    explicit Barrier(int height);
    Barrier(const Barrier&) = delete;
    Barrier& operator=(const Barrier&) = delete;

    // False without parameters, or when a height is already set.
    bool Init(const BarrierParameters* pParameters);
    // 0 primary, 1 secondary, -1 error, -2 time-out (this arrival withdrawn).
    int Wait(const ThreadTime& timeoutAbsolute = kTimeoutNone);

  private:
    struct BarrierData {
        AtomicInteger mnCurrent;  // arrivals still missing in this cycle
        int mnHeight = 0;         // threads per cycle
        AtomicInteger mnIndex;    // 0 or 1: the semaphore of this cycle
        unsigned mnCycle = 0;     // completed cycles; guarded by mArrivalLock
        SpinLock mArrivalLock;
        Semaphore mSemaphores[2] = {Semaphore(nullptr, false), Semaphore(nullptr, false)};
    } mBarrierData;
};

}  // namespace Vy::Thread
