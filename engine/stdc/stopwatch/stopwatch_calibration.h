// The process-wide calibration record that every stopwatch reads. Internal
// to the stopwatch.
#pragma once

#include <cstdint>

namespace qv::core::stdc::detail {

// Factors for the units nanoseconds .. minutes, indexed by units - 2.
constexpr int kTimeUnitCount = 5;

struct StopwatchCalibration {
    bool calibrated = false;
    // Counts per second; 0 when the platform has no performance counter, in
    // which case every time-unit factor is 0 and time-outs expire at once.
    uint64_t performanceFrequency = 0;
    uint64_t cycleFrequency = 0;
    float unitsPerCount[kTimeUnitCount] = {};
    float countsPerUnit[kTimeUnitCount] = {};
    float unitsPerCycle[kTimeUnitCount] = {};
    float cyclesPerUnit[kTimeUnitCount] = {};
    uint64_t performanceOverhead = 0;
    uint64_t cycleOverhead = 0;
};

extern StopwatchCalibration gCalibration;

}  // namespace qv::core::stdc::detail
