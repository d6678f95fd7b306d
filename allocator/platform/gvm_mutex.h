// The heap mutex of the allocator library: a recursive mutex with a lock count
// that the holding thread can read, built in storage that its owner supplies.
// The count is changed only while the mutex is held, so it is exact for the
// thread that holds it and meaningless for any other.
//
// Most heaps are used by one thread, so the mutex is biased: the first thread
// that takes it (where the system offers a process-wide memory barrier) becomes
// its bias holder and from then on takes and releases it with plain stores,
// announcing itself in mnBiasHeld. The first time any other thread wants it,
// that thread revokes the bias for good: it takes the shared lock word, marks
// the bias revoked, forces a memory barrier on every thread of the process and
// waits until the bias holder is out. After that everyone uses the shared lock
// word: one atomic exchange to take a free mutex, a short spin and then sleep
// on the word when it is held (GVMMutexLockContended), and an unlock with
// sleepers wakes one. No path waits on a timer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Vy::Allocator {

struct GVMMutex {
    std::atomic<uint32_t> mnState;     // shared path: 0 free, 1 held, 2 held with possible sleepers
    std::atomic<uint32_t> mnBiasHeld;  // 1 while the bias holder is inside, 0 otherwise
    std::atomic<uintptr_t> mnOwner;    // the holding thread's tag, 0 when free
    // The bias holder's tag; 0 while nobody holds the bias yet, kGVMMutexBiasRevoked for good after another
    // thread wanted the mutex (or where biasing is not available).
    std::atomic<uintptr_t> mnBiasOwner;
    int mnLockCount;
    bool mbHeldThroughBias;  // how the current holder took it (read and written by the holder only)
};

// Bytes an owner keeps for one GVMMutex (checked against the real size).
inline constexpr size_t kGVMMutexStorageSize = 64;
inline constexpr size_t kGVMMutexStorageAlignment = alignof(void*);
static_assert(sizeof(GVMMutex) <= kGVMMutexStorageSize, "owners keep kGVMMutexStorageSize bytes");
static_assert(alignof(GVMMutex) <= kGVMMutexStorageAlignment, "owners align the storage to a pointer");

// No thread's tag (thread pointers are aligned).
inline constexpr uintptr_t kGVMMutexBiasRevoked = 1;

// Builds the mutex in `storage` (kGVMMutexStorageSize bytes); null storage gives null.
GVMMutex* GVMMutexCreate(void* storage);
// Destroys the mutex; the storage stays with its owner.
void GVMMutexDestroy(GVMMutex* mutex);
// True when this process can bias mutexes (it has the process-wide barrier).
bool GVMMutexBiasAvailable();

// A tag unique to each running thread: its thread pointer.
inline uintptr_t GVMCurrentThreadTag() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }

// What GVMMutexTryLockQuickly leaves to do.
enum GVMMutexQuickLock : int {
    kGVMMutexQuickLockHeld = 0,        // the caller holds the mutex
    kGVMMutexQuickLockNotHeld = 1,     // GVMMutexLockSlowly must take it
    kGVMMutexQuickLockWakeRevoker = 2  // the same, after waking the revoker the caller stepped aside for
};

// The half of GVMMutexLock that makes no call: a lock by the bias holder
// through its bias, or a lock again by the holder. A thread whose tag is the
// bias owner never holds the shared word (GVMMutexLockSlowly hands it back
// when it claims the bias), so the bias holder needs no look at the owner.
inline GVMMutexQuickLock GVMMutexTryLockQuickly(GVMMutex* mutex) {
    const uintptr_t self = GVMCurrentThreadTag();
    if (mutex->mnBiasOwner.load(std::memory_order_relaxed) != self) {
        // Only this thread ever stores its own tag, so a match needs no ordering.
        if (mutex->mnOwner.load(std::memory_order_relaxed) != self) return kGVMMutexQuickLockNotHeld;
        ++mutex->mnLockCount;
        return kGVMMutexQuickLockHeld;
    }
    // Announce, then look again: a revoker stores its mark before its barrier and reads
    // mnBiasHeld after it, so either it sees this store or this load sees its mark.
    mutex->mnBiasHeld.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (mutex->mnBiasOwner.load(std::memory_order_acquire) != self) {
        // Revoked just now. Already held through the bias: a lock again, the revoker waits
        // for the outer release. Otherwise step out of its way and queue on the shared word.
        if (mutex->mnOwner.load(std::memory_order_relaxed) == self) {
            ++mutex->mnLockCount;
            return kGVMMutexQuickLockHeld;
        }
        mutex->mnBiasHeld.store(0, std::memory_order_release);
        return kGVMMutexQuickLockWakeRevoker;
    }
    mutex->mbHeldThroughBias = true;
    mutex->mnOwner.store(self, std::memory_order_relaxed);
    ++mutex->mnLockCount;
    return kGVMMutexQuickLockHeld;
}

// The rest of GVMMutexLock after GVMMutexTryLockQuickly gave `quick`: the shared lock word.
void GVMMutexLockSlowly(GVMMutex* mutex, GVMMutexQuickLock quick);

inline void GVMMutexLock(GVMMutex* mutex) {
    const GVMMutexQuickLock quick = GVMMutexTryLockQuickly(mutex);
    if (quick != kGVMMutexQuickLockHeld) GVMMutexLockSlowly(mutex, quick);
}

// What GVMMutexRelease leaves to do.
enum GVMMutexWakeKind : int { kGVMMutexWakeNone = 0, kGVMMutexWakeRevokerNow = 1, kGVMMutexWakeSleeperNow = 2 };

// The half of GVMMutexUnlock that makes no call; a wake it returns goes to GVMMutexWake.
inline GVMMutexWakeKind GVMMutexRelease(GVMMutex* mutex) {
    if (--mutex->mnLockCount != 0) return kGVMMutexWakeNone;
    mutex->mnOwner.store(0, std::memory_order_relaxed);
    if (mutex->mbHeldThroughBias) {
        mutex->mnBiasHeld.store(0, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        // A revoker waiting for this release is woken (see the lock's note for why one is never missed).
        return mutex->mnBiasOwner.load(std::memory_order_relaxed) == kGVMMutexBiasRevoked ? kGVMMutexWakeRevokerNow
                                                                                          : kGVMMutexWakeNone;
    }
    return mutex->mnState.exchange(0, std::memory_order_release) == 2 ? kGVMMutexWakeSleeperNow : kGVMMutexWakeNone;
}

void GVMMutexWake(GVMMutex* mutex, GVMMutexWakeKind wake);

inline void GVMMutexUnlock(GVMMutex* mutex) {
    if (const GVMMutexWakeKind wake = GVMMutexRelease(mutex)) GVMMutexWake(mutex, wake);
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
