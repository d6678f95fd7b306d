// Semaphores over POSIX semaphores: private ones are sem_init semaphores
// inside the object, named ones sem_open semaphores under "/zq.<name>".
// Both are waited on with sem_timedwait against the real-time clock.
#include "platform/thread/native_semaphore.h"

#include <fcntl.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

namespace platform {

struct NativeSemaphore {
    sem_t* semaphore;  // &local, or the named semaphore
    sem_t local;
    int maximum;
};

namespace {

timespec DeadlineAfter(uint32_t relativeMs) {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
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

}  // namespace

NativeSemaphore* CreateNativeSemaphore(int initialCount, int maximumCount, const char* name) {
    if (initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount) return nullptr;
    void* memory = malloc(sizeof(NativeSemaphore));
    if (memory == nullptr) return nullptr;
    NativeSemaphore* semaphore = new (memory) NativeSemaphore{};
    semaphore->maximum = maximumCount;
    if (name != nullptr && name[0] != '\0') {
        char systemName[64];
        semaphore->semaphore = SystemName(name, systemName)
                                   ? sem_open(systemName, O_CREAT, 0600, static_cast<unsigned>(initialCount))
                                   : SEM_FAILED;
    } else {
        semaphore->semaphore =
            sem_init(&semaphore->local, 0, static_cast<unsigned>(initialCount)) == 0 ? &semaphore->local : SEM_FAILED;
    }
    if (semaphore->semaphore == SEM_FAILED) {
        free(memory);
        return nullptr;
    }
    return semaphore;
}

void CloseNativeSemaphore(NativeSemaphore* semaphore) {
    if (semaphore == nullptr) return;
    if (semaphore->semaphore == &semaphore->local) {
        sem_destroy(&semaphore->local);
    } else {
        sem_close(semaphore->semaphore);
    }
    free(semaphore);
}

int WaitNativeSemaphore(NativeSemaphore* semaphore, uint32_t relativeMs) {
    if (semaphore == nullptr) return kNativeWaitFailed;
    sem_t* sem = semaphore->semaphore;
    int rc;
    if (relativeMs == kWaitInfinite) {
        while ((rc = sem_wait(sem)) != 0 && errno == EINTR) {
        }
    } else if (relativeMs == 0) {
        rc = sem_trywait(sem);
        if (rc != 0 && errno == EAGAIN) return kNativeWaitTimeout;
    } else {
        const timespec at = DeadlineAfter(relativeMs);
        while ((rc = sem_timedwait(sem, &at)) != 0 && errno == EINTR) {
        }
    }
    if (rc == 0) return kNativeWaitDone;
    return errno == ETIMEDOUT ? kNativeWaitTimeout : kNativeWaitFailed;
}

bool ReleaseNativeSemaphore(NativeSemaphore* semaphore, int count) {
    if (semaphore == nullptr || count <= 0) return false;
    // The maximum is checked against the present value: a best effort, as
    // other holders may take or add units meanwhile.
    int value = 0;
    if (sem_getvalue(semaphore->semaphore, &value) == 0 && count > semaphore->maximum - value) return false;
    for (int i = 0; i < count; ++i) {
        if (sem_post(semaphore->semaphore) != 0) return false;
    }
    return true;
}

bool RemoveNativeSemaphoreName(const char* name) {
    char systemName[64];
    if (name == nullptr || !SystemName(name, systemName)) return false;
    return sem_unlink(systemName) == 0;
}

}  // namespace platform
