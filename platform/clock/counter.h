// The high-resolution counters of the process, in place of the performance
// counter and the processor's time-stamp counter: a monotonic nanosecond
// count with its fixed frequency, and the raw time-stamp counter.
#pragma once

#include <cstdint>

namespace platform {

// Nanoseconds of the monotonic clock; never goes back.
uint64_t ReadPerformanceCounter();
// Counts per second of ReadPerformanceCounter.
uint64_t GetPerformanceCounterFrequency();
// The processor's time-stamp counter.
uint64_t ReadTimeStampCounter();
// Sleeps at least `ms` milliseconds (restarted after signals).
void SleepMilliseconds(uint32_t ms);

}  // namespace platform
