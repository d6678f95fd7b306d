// Pulsed events on a mutex, a monotonic condition variable and a pulse
// count: a waiter remembers the count and waits until it changes.
#include "platform/thread/native_event.h"

#include <pthread.h>

#include <cstdlib>
#include <ctime>
#include <new>

namespace platform {

struct NativeEvent {
    pthread_mutex_t lock;
    pthread_cond_t pulsed;
    uint64_t pulses;  // guarded by lock
};

NativeEvent* CreateNativeEvent() {
    void* memory = malloc(sizeof(NativeEvent));
    if (memory == nullptr) return nullptr;
    NativeEvent* event = new (memory) NativeEvent{};
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    const bool created = pthread_mutex_init(&event->lock, nullptr) == 0 &&
                         pthread_cond_init(&event->pulsed, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
    if (!created) {
        free(memory);
        return nullptr;
    }
    return event;
}

void CloseNativeEvent(NativeEvent* event) {
    if (event == nullptr) return;
    pthread_cond_destroy(&event->pulsed);
    pthread_mutex_destroy(&event->lock);
    free(event);
}

bool PulseNativeEvent(NativeEvent* event) {
    if (event == nullptr || pthread_mutex_lock(&event->lock) != 0) return false;
    ++event->pulses;
    const bool woken = pthread_cond_broadcast(&event->pulsed) == 0;
    pthread_mutex_unlock(&event->lock);
    return woken;
}

bool WaitNativeEvent(NativeEvent* event, uint32_t relativeMs) {
    if (event == nullptr) return false;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += relativeMs / 1000u;
    until.tv_nsec += static_cast<long>(relativeMs % 1000u) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&event->lock);
    const uint64_t seen = event->pulses;
    int result = 0;
    while (event->pulses == seen && result == 0) result = pthread_cond_timedwait(&event->pulsed, &event->lock, &until);
    const bool pulsed = event->pulses != seen;
    pthread_mutex_unlock(&event->lock);
    return pulsed;
}

}  // namespace platform
