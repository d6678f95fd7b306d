// Calibration of the stopwatch's counters: the cycle frequency (taken from
// the performance counter when that counts cycles, measured over a quarter
// of a second otherwise), the unit factors of both counters and the cost of
// one read of each. Runs once at library load, on the loading thread, at
// the thread's and the process's own priority.
#include <atomic>

#include "engine/stdc/stopwatch/stopwatch.h"
#include "engine/stdc/stopwatch/stopwatch_calibration.h"
#include "engine/stdc/stopwatch/stopwatch_counters.h"
#include "platform/clock/counter.h"

namespace qv::core::stdc {
namespace detail {

StopwatchCalibration gCalibration;

}  // namespace detail

namespace {

const StopwatchCounters kPlatformCounters = {platform::ReadPerformanceCounter, platform::GetPerformanceCounterFrequency,
                                             platform::ReadTimeStampCounter, platform::SleepMilliseconds};
std::atomic<const StopwatchCounters*> gCounters{&kPlatformCounters};
StopwatchCounters gReplacement;

// Units per count for nanoseconds, microseconds, milliseconds, seconds and
// minutes, as the single-precision values the conversions use.
constexpr double kUnitsPerSecond[detail::kTimeUnitCount] = {1e9, 1e6, 1000.0, 1.0, 0.016666668f};

void FillFactors(uint64_t frequency, float (&unitsPerCount)[detail::kTimeUnitCount],
                 float (&countsPerUnit)[detail::kTimeUnitCount]) {
    for (int i = 0; i < detail::kTimeUnitCount; ++i) {
        // Without a frequency there is nothing to convert with: the factors
        // stay 0 rather than dividing by zero.
        unitsPerCount[i] = frequency != 0 ? static_cast<float>(kUnitsPerSecond[i] / static_cast<double>(frequency)) : 0.0f;
        countsPerUnit[i] = unitsPerCount[i] != 0.0f ? 1.0f / unitsPerCount[i] : 0.0f;
    }
}

uint64_t SmallestReadDifference(uint64_t (*read)()) {
    uint64_t smallest = ~uint64_t(0);
    for (int i = 0; i < 8; ++i) {
        const uint64_t first = read();
        const uint64_t second = read();
        if (second - first < smallest) smallest = second - first;
    }
    return smallest;
}

uint64_t MeasureCycleFrequency(const StopwatchCounters& counters) {
    // A performance counter that runs with the processor's cycles gives the
    // answer directly.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const uint64_t performance = counters.readPerformanceCounter();
        const uint64_t cycles = counters.readCycleCounter();
        if (performance == 0) continue;
        const double ratio = static_cast<double>(cycles) / static_cast<double>(performance);
        if (ratio > 0.98 && ratio < 1.02) return counters.performanceCounterFrequency();
    }
    const uint64_t frequency = counters.performanceCounterFrequency();
    if (frequency == 0) return 0;  // nothing to measure against
    const uint64_t performanceStart = counters.readPerformanceCounter();
    const uint64_t cycleStart = counters.readCycleCounter();
    double elapsed = 0.0;
    uint64_t cycles = cycleStart;
    while (elapsed < 0.25) {
        counters.sleepMilliseconds(50);
        const uint64_t performance = counters.readPerformanceCounter();
        cycles = counters.readCycleCounter();
        elapsed = static_cast<double>(performance - performanceStart) / static_cast<double>(frequency);
    }
    return static_cast<uint64_t>(static_cast<double>(cycles - cycleStart) / elapsed);
}

}  // namespace

void SetStopwatchCounters(const StopwatchCounters* counters) {
    if (counters == nullptr) {
        gCounters.store(&kPlatformCounters);
        return;
    }
    gReplacement = *counters;
    gCounters.store(&gReplacement);
}

const StopwatchCounters& GetStopwatchCounters() { return *gCounters.load(std::memory_order_relaxed); }

void Stopwatch::Calibrate() {
    const StopwatchCounters& counters = GetStopwatchCounters();
    detail::StopwatchCalibration& record = detail::gCalibration;
    record.cycleFrequency = MeasureCycleFrequency(counters);
    record.performanceFrequency = counters.performanceCounterFrequency();
    FillFactors(record.performanceFrequency, record.unitsPerCount, record.countsPerUnit);
    FillFactors(record.cycleFrequency, record.unitsPerCycle, record.cyclesPerUnit);
    record.performanceOverhead = SmallestReadDifference(counters.readPerformanceCounter);
    record.cycleOverhead = SmallestReadDifference(counters.readCycleCounter);
    record.calibrated = true;
}

void Stopwatch::EnsureCalibrated() {
    if (!detail::gCalibration.calibrated) Calibrate();
}

namespace {
// Calibrates at library load, before any stopwatch runs.
const bool kCalibratedAtLoad = (Stopwatch::EnsureCalibrated(), true);
}  // namespace

}  // namespace qv::core::stdc
