// The runtime's spin lock: a 32-bit word taken by compare-and-swap from 0 to
// 1 in a busy loop and released by a release-ordered store of 0 (as good as
// an exchange for the next taker, and without a locked instruction).
// Not recursive.
// Held only around a few instructions, never across a call to the host.
#pragma once

#include <atomic>
#include <cstdint>

class KivSpinLock {
  public:
    constexpr KivSpinLock() = default;
    KivSpinLock(const KivSpinLock&) = delete;
    KivSpinLock& operator=(const KivSpinLock&) = delete;

    void Lock() {
        int32_t expected = 0;
        while (!mWord.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            expected = 0;
        }
    }
    void Unlock() { mWord.store(0, std::memory_order_release); }

  private:
    std::atomic<int32_t> mWord{0};
};

// Holds a spin lock for one scope.
class KivSpinLockScope {
  public:
    explicit KivSpinLockScope(KivSpinLock& lock) : mLock(lock) { mLock.Lock(); }
    ~KivSpinLockScope() { mLock.Unlock(); }
    KivSpinLockScope(const KivSpinLockScope&) = delete;
    KivSpinLockScope& operator=(const KivSpinLockScope&) = delete;

  private:
    KivSpinLock& mLock;
};
