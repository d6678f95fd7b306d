// The counters the stopwatch reads, replaceable so that calibration and
// unit conversion can be driven by a counter whose values are known.
// Replace them only while no stopwatch is in use on another thread, and run
// Stopwatch::Calibrate afterwards.
#pragma once

#include <cstdint>

namespace qv::core::stdc {

struct StopwatchCounters {
    uint64_t (*readPerformanceCounter)();
    uint64_t (*performanceCounterFrequency)();  // counts per second; 0 when there is no counter
    uint64_t (*readCycleCounter)();
    void (*sleepMilliseconds)(uint32_t ms);
};

// Null puts the platform's counters back.
void SetStopwatchCounters(const StopwatchCounters* counters);
const StopwatchCounters& GetStopwatchCounters();

}  // namespace qv::core::stdc
