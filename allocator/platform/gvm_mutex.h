// The heap mutex of the allocator library: a recursive mutex with a lock count
// that the holding thread can read, built in storage that its owner supplies.
// The count is changed only while the mutex is held, so it is exact for the
// thread that holds it and meaningless for any other.
#pragma once

#include <cstddef>

namespace Vy::Allocator {

struct GVMMutex;

// Bytes an owner keeps for one GVMMutex (checked against the real size).
inline constexpr size_t kGVMMutexStorageSize = 64;
inline constexpr size_t kGVMMutexStorageAlignment = alignof(void*);

// Builds the mutex in `storage` (kGVMMutexStorageSize bytes); null storage gives null.
GVMMutex* GVMMutexCreate(void* storage);
// Destroys the mutex; the storage stays with its owner.
void GVMMutexDestroy(GVMMutex* mutex);
void GVMMutexLock(GVMMutex* mutex);
void GVMMutexUnlock(GVMMutex* mutex);
// How often the calling thread holds the mutex (only meaningful for the holder).
int GVMMutexGetLockCount(const GVMMutex* mutex);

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
