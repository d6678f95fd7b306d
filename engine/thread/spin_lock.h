// A spin lock for short critical sections: no owner, not recursive, no
// time-out; a waiter pauses the processor between attempts and never sleeps.
#pragma once

#include "engine/thread/atomic.h"

namespace Vy::Thread {

class SpinLock {
  public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void Lock();
    // Unlocking a free lock is reported and leaves it free.
    void Unlock();
    bool IsLocked() const { return mLock.GetValue() != 0; }

  private:
    AtomicInteger mLock;  // 0 free, 1 taken
};

class ScopedSpinLock {
  public:
    explicit ScopedSpinLock(SpinLock& lock) : mpLock(&lock) { mpLock->Lock(); }
    ~ScopedSpinLock() { mpLock->Unlock(); }
    ScopedSpinLock(const ScopedSpinLock&) = delete;
    ScopedSpinLock& operator=(const ScopedSpinLock&) = delete;

  private:
    SpinLock* mpLock;
};

}  // namespace Vy::Thread
