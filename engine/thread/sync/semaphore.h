// A counting semaphore that stays out of the platform when nobody waits.
//
// Intra-process, the count lives in this object: a negative count is the
// number of blocked waiters, and the platform semaphore (created with 0
// units) is waited on or released only for them. A waiter that times out
// gives its unit back; when a poster has already released the platform
// semaphore for it, that stray release is remembered in the cancel count and
// settled at the next post. Inter-process semaphores are named platform
// semaphores; the count here is then this process's view only.
#pragma once

#include "engine/thread/atomic.h"
#include "engine/thread/sync/sync_parameters.h"
#include "engine/thread/thread_types.h"

namespace platform {
struct NativeSemaphore;
}

namespace Vy::Thread {

class Semaphore {
  public:
    enum : int { kResultError = -1, kResultTimeout = -2 };

    explicit Semaphore(const SemaphoreParameters* pParameters = nullptr, bool bDefaultParameters = true);
    explicit Semaphore(int initialCount);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // False without parameters or when already created.
    bool Init(const SemaphoreParameters* pParameters);
    // The count after the wait (0 or more), -2 on time-out, -1 on error.
    int Wait(const ThreadTime& timeoutAbsolute = kTimeoutNone);
    // The count after the post, -1 on error; 0 or fewer units only read it.
    int Post(int count = 1);
    // The count; waiters show as 0.
    int GetCount() const;

  private:
    void CancelWait(int count);

    struct SemaphoreData {
        platform::NativeSemaphore* mhSemaphore = nullptr;
        AtomicInteger mnCount;        // negative: blocked waiters (intra-process)
        AtomicInteger mnCancelCount;  // platform releases made for waiters that had left
        bool mbIntraProcess = true;
    } mSemaphoreData;
};

}  // namespace Vy::Thread
