// GVMMutex on Linux: a lock word that waiting threads sleep on with futex
// calls, after a short spin (the critical section's spin count).
#include "allocator/platform/gvm_mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <new>

namespace Vy::Allocator {

namespace {
constexpr int kGVMMutexSpinCount = 10;

// The lock word is a plain 32-bit integer underneath the atomic.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
uint32_t* FutexWord(GVMMutex* mutex) { return reinterpret_cast<uint32_t*>(&mutex->mnState); }
}  // namespace

GVMMutex* GVMMutexCreate(void* storage) {
    if (!storage) return nullptr;
    GVMMutex* mutex = new (storage) GVMMutex;
    mutex->mnState.store(0, std::memory_order_relaxed);
    mutex->mnOwner.store(0, std::memory_order_relaxed);
    mutex->mnLockCount = 0;
    return mutex;
}

void GVMMutexDestroy(GVMMutex* mutex) {
    if (mutex) mutex->~GVMMutex();
}

void GVMMutexLockContended(GVMMutex* mutex) {
    for (int i = 0; i < kGVMMutexSpinCount; ++i) {
        __builtin_ia32_pause();
        uint32_t expected = 0;
        if (mutex->mnState.load(std::memory_order_relaxed) == 0 &&
            mutex->mnState.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // Mark the word "held with sleepers" and sleep until it is handed back free.
    while (mutex->mnState.exchange(2, std::memory_order_acquire) != 0)
        syscall(SYS_futex, FutexWord(mutex), FUTEX_WAIT_PRIVATE, 2u, nullptr, nullptr, 0);
}

void GVMMutexWakeSleeper(GVMMutex* mutex) {
    syscall(SYS_futex, FutexWord(mutex), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace Vy::Allocator
