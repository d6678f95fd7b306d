// Private semaphores are a count under a pthread mutex with a condition on
// CLOCK_MONOTONIC; named ones are sem_open semaphores under "/zq.<name>",
// waited on with sem_timedwait against the real-time clock.
#include "platform/thread/native_semaphore.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

namespace platform {

struct NativeSemaphore {
    sem_t* named;  // null for a private semaphore
    pthread_mutex_t lock;
    pthread_cond_t available;
    int count;  // guarded by lock
    int maximum;
};

namespace {

timespec DeadlineAfter(clockid_t clock, uint32_t relativeMs) {
    timespec at{};
    clock_gettime(clock, &at);
    at.tv_sec += relativeMs / 1000u;
    at.tv_nsec += static_cast<long>(relativeMs % 1000u) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

bool SystemName(const char* name, char (&out)[64]) {
    return snprintf(out, sizeof out, "/zq.%s", name) < static_cast<int>(sizeof out);
}

int WaitNamed(sem_t* sem, uint32_t relativeMs) {
    int rc;
    if (relativeMs == kWaitInfinite) {
        while ((rc = sem_wait(sem)) != 0 && errno == EINTR) {
        }
    } else if (relativeMs == 0) {
        rc = sem_trywait(sem);
        if (rc != 0 && errno == EAGAIN) return kNativeWaitTimeout;
    } else {
        const timespec at = DeadlineAfter(CLOCK_REALTIME, relativeMs);
        while ((rc = sem_timedwait(sem, &at)) != 0 && errno == EINTR) {
        }
    }
    if (rc == 0) return kNativeWaitDone;
    return errno == ETIMEDOUT ? kNativeWaitTimeout : kNativeWaitFailed;
}

}  // namespace

NativeSemaphore* CreateNativeSemaphore(int initialCount, int maximumCount, const char* name) {
    if (initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount) return nullptr;
    void* memory = malloc(sizeof(NativeSemaphore));
    if (memory == nullptr) return nullptr;
    NativeSemaphore* semaphore = new (memory) NativeSemaphore{};
    semaphore->count = initialCount;
    semaphore->maximum = maximumCount;
    if (name != nullptr && name[0] != '\0') {
        char systemName[64];
        if (SystemName(name, systemName)) {
            semaphore->named = sem_open(systemName, O_CREAT, 0600, static_cast<unsigned>(initialCount));
        }
        if (semaphore->named == nullptr || semaphore->named == SEM_FAILED) {
            free(memory);
            return nullptr;
        }
        return semaphore;
    }
    pthread_mutex_init(&semaphore->lock, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&semaphore->available, &attr);
    pthread_condattr_destroy(&attr);
    return semaphore;
}

void CloseNativeSemaphore(NativeSemaphore* semaphore) {
    if (semaphore == nullptr) return;
    if (semaphore->named != nullptr) {
        sem_close(semaphore->named);
    } else {
        pthread_cond_destroy(&semaphore->available);
        pthread_mutex_destroy(&semaphore->lock);
    }
    free(semaphore);
}

int WaitNativeSemaphore(NativeSemaphore* semaphore, uint32_t relativeMs) {
    if (semaphore == nullptr) return kNativeWaitFailed;
    if (semaphore->named != nullptr) return WaitNamed(semaphore->named, relativeMs);
    const timespec at = DeadlineAfter(CLOCK_MONOTONIC, relativeMs);
    int result = kNativeWaitDone;
    pthread_mutex_lock(&semaphore->lock);
    while (semaphore->count == 0) {
        if (relativeMs == 0) {
            result = kNativeWaitTimeout;
            break;
        }
        const int rc = relativeMs == kWaitInfinite
                           ? pthread_cond_wait(&semaphore->available, &semaphore->lock)
                           : pthread_cond_timedwait(&semaphore->available, &semaphore->lock, &at);
        if (rc == ETIMEDOUT && semaphore->count == 0) {
            result = kNativeWaitTimeout;
            break;
        }
        if (rc != 0 && rc != ETIMEDOUT) {
            result = kNativeWaitFailed;
            break;
        }
    }
    if (result == kNativeWaitDone) --semaphore->count;
    pthread_mutex_unlock(&semaphore->lock);
    return result;
}

bool ReleaseNativeSemaphore(NativeSemaphore* semaphore, int count) {
    if (semaphore == nullptr || count <= 0) return false;
    if (semaphore->named != nullptr) {
        for (int i = 0; i < count; ++i) {
            if (sem_post(semaphore->named) != 0) return false;
        }
        return true;
    }
    pthread_mutex_lock(&semaphore->lock);
    const bool fits = count <= semaphore->maximum - semaphore->count;
    if (fits) {
        semaphore->count += count;
        if (count == 1) {
            pthread_cond_signal(&semaphore->available);
        } else {
            pthread_cond_broadcast(&semaphore->available);
        }
    }
    pthread_mutex_unlock(&semaphore->lock);
    return fits;
}

bool RemoveNativeSemaphoreName(const char* name) {
    char systemName[64];
    if (name == nullptr || !SystemName(name, systemName)) return false;
    return sem_unlink(systemName) == 0;
}

}  // namespace platform
