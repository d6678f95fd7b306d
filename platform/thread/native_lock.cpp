// Recursive pthread mutexes placed in caller storage.
#include "platform/thread/native_lock.h"

#include <pthread.h>

#include <new>

namespace platform {

static_assert(sizeof(pthread_mutex_t) == kNativeLockSize, "lock storage holds one pthread mutex");
static_assert(alignof(pthread_mutex_t) <= alignof(NativeLockStorage), "lock storage alignment");

namespace {
pthread_mutex_t* AsMutex(NativeLockStorage* lock) { return reinterpret_cast<pthread_mutex_t*>(lock->bytes); }

// A contended lock is watched for this many processor pauses (a few
// microseconds in all) before the caller sleeps. The engine's locks
// are mostly held for well under a microsecond, while a waiter that sleeps
// costs the holder a system call to wake it at the unlock and itself the
// wake-up: on a virtual machine each runs to several microseconds.
constexpr int kPausesBeforeSleeping = 100;
}  // namespace

void InitNativeLock(NativeLockStorage* lock) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (lock->bytes) pthread_mutex_t, &attr);
    pthread_mutexattr_destroy(&attr);
}

void DestroyNativeLock(NativeLockStorage* lock) { pthread_mutex_destroy(AsMutex(lock)); }

void LockNativeLock(NativeLockStorage* lock) {
    pthread_mutex_t* mutex = AsMutex(lock);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer learns the order of locks only from locks that block
    // (a try cannot deadlock): under it every lock blocks, so that an
    // inversion is reported even when no two threads ever met in it.
    pthread_mutex_lock(mutex);
#else
    // Free, or already this thread's.
    if (pthread_mutex_trylock(mutex) == 0) return;
    // Tries again only once the lock word shows it free: a waiter that keeps
    // claiming the word's cache line would slow the holder down.
    for (int tries = 0; tries < kPausesBeforeSleeping; ++tries) {
        __builtin_ia32_pause();
        if (__atomic_load_n(&mutex->__data.__lock, __ATOMIC_RELAXED) == 0 && pthread_mutex_trylock(mutex) == 0)
            return;
    }
    pthread_mutex_lock(mutex);
#endif
}

bool TryLockNativeLock(NativeLockStorage* lock) { return pthread_mutex_trylock(AsMutex(lock)) == 0; }
void UnlockNativeLock(NativeLockStorage* lock) { pthread_mutex_unlock(AsMutex(lock)); }

}  // namespace platform
