// The heap mutex of the allocator library: a recursive mutex with a lock count
// that the holding thread can read, built in storage that its owner supplies.
// The count is changed only while the mutex is held, so it is exact for the
// thread that holds it and meaningless for any other.
//
// Taking a free mutex or one the thread already holds is inline and costs one
// atomic exchange at most; a contended lock spins briefly and then sleeps on
// the lock word (GVMMutexLockContended), and an unlock with sleepers wakes one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Vy::Allocator {

struct GVMMutex {
    std::atomic<uint32_t> mnState;     // 0 free, 1 held, 2 held with possible sleepers
    std::atomic<uintptr_t> mnOwner;    // the holding thread's tag, 0 when free
    int mnLockCount;
};

// Bytes an owner keeps for one GVMMutex (checked against the real size).
inline constexpr size_t kGVMMutexStorageSize = 64;
inline constexpr size_t kGVMMutexStorageAlignment = alignof(void*);
static_assert(sizeof(GVMMutex) <= kGVMMutexStorageSize, "owners keep kGVMMutexStorageSize bytes");
static_assert(alignof(GVMMutex) <= kGVMMutexStorageAlignment, "owners align the storage to a pointer");

// Builds the mutex in `storage` (kGVMMutexStorageSize bytes); null storage gives null.
GVMMutex* GVMMutexCreate(void* storage);
// Destroys the mutex; the storage stays with its owner.
void GVMMutexDestroy(GVMMutex* mutex);
// The slow halves of lock and unlock.
void GVMMutexLockContended(GVMMutex* mutex);
void GVMMutexWakeSleeper(GVMMutex* mutex);

// A tag unique to each running thread: its thread pointer.
inline uintptr_t GVMCurrentThreadTag() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }

inline void GVMMutexLock(GVMMutex* mutex) {
    const uintptr_t self = GVMCurrentThreadTag();
    // Only this thread ever stores its own tag, so a match needs no ordering.
    if (mutex->mnOwner.load(std::memory_order_relaxed) != self) {
        uint32_t expected = 0;
        if (!mutex->mnState.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                    std::memory_order_relaxed))
            GVMMutexLockContended(mutex);
        mutex->mnOwner.store(self, std::memory_order_relaxed);
    }
    ++mutex->mnLockCount;
}

inline void GVMMutexUnlock(GVMMutex* mutex) {
    if (--mutex->mnLockCount != 0) return;
    mutex->mnOwner.store(0, std::memory_order_relaxed);
    if (mutex->mnState.exchange(0, std::memory_order_release) == 2) GVMMutexWakeSleeper(mutex);
}

// How often the calling thread holds the mutex (only meaningful for the holder).
inline int GVMMutexGetLockCount(const GVMMutex* mutex) { return mutex->mnLockCount; }

// Locks for its lifetime; a null mutex is allowed and does nothing.
class ScopedMutexLock {
public:
    explicit ScopedMutexLock(GVMMutex* mutex) : mpMutex(mutex) {
        if (mpMutex) GVMMutexLock(mpMutex);
    }
    ~ScopedMutexLock() {
        if (mpMutex) GVMMutexUnlock(mpMutex);
    }
    ScopedMutexLock(const ScopedMutexLock&) = delete;
    ScopedMutexLock& operator=(const ScopedMutexLock&) = delete;

private:
    GVMMutex* mpMutex;
};

}  // namespace Vy::Allocator
