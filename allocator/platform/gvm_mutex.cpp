// GVMMutex on POSIX: a recursive pthread mutex followed by its lock count.
#include "allocator/platform/gvm_mutex.h"

#include <pthread.h>

#include <new>

namespace Vy::Allocator {

struct GVMMutex {
    pthread_mutex_t mMutex;
    int mnLockCount;
};

static_assert(sizeof(GVMMutex) <= kGVMMutexStorageSize, "owners keep kGVMMutexStorageSize bytes");
static_assert(alignof(GVMMutex) <= kGVMMutexStorageAlignment, "owners align the storage to a pointer");

GVMMutex* GVMMutexCreate(void* storage) {
    if (!storage) return nullptr;
    GVMMutex* mutex = new (storage) GVMMutex;
    mutex->mnLockCount = 0;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int result = pthread_mutex_init(&mutex->mMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return result == 0 ? mutex : nullptr;
}

void GVMMutexDestroy(GVMMutex* mutex) {
    if (mutex) pthread_mutex_destroy(&mutex->mMutex);
}

void GVMMutexLock(GVMMutex* mutex) {
    pthread_mutex_lock(&mutex->mMutex);
    ++mutex->mnLockCount;
}

void GVMMutexUnlock(GVMMutex* mutex) {
    --mutex->mnLockCount;
    pthread_mutex_unlock(&mutex->mMutex);
}

int GVMMutexGetLockCount(const GVMMutex* mutex) { return mutex->mnLockCount; }

}  // namespace Vy::Allocator
