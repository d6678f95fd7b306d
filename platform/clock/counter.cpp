// Counters on clock_gettime(CLOCK_MONOTONIC) and RDTSC.
#include "platform/clock/counter.h"

#include <x86intrin.h>

#include <cerrno>
#include <ctime>

namespace platform {

// Reads time as seconds times 1000000000 plus nanoseconds, which fixes the frequency below, and
// sleeps through signals.
uint64_t ReadPerformanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t GetPerformanceCounterFrequency() { return 1000000000ull; }

uint64_t ReadTimeStampCounter() { return __rdtsc(); }

void SleepMilliseconds(uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    // nanosleep writes the unslept rest back into left, so a retry continues the wait instead of
    // restarting it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
