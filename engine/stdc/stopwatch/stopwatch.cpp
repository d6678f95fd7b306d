// Stopwatch operations. Start, Stop and the elapsed-time reads take one
// counter read and precomputed factors; the read cost measured at
// calibration is taken out of every interval so that short intervals are
// not inflated, and a finished interval always counts at least one.
#include "engine/stdc/stopwatch/stopwatch.h"

#include "engine/stdc/stopwatch/stopwatch_calibration.h"
#include "engine/stdc/stopwatch/stopwatch_counters.h"

namespace qv::core::stdc {
namespace {

using detail::gCalibration;

// Rounds a converted time to the nearest unit below one half (the constant
// is the single-precision 0.49999).
constexpr double kRounding = 0.49999f;

bool IsTimeUnit(int32_t units) { return units >= Stopwatch::kUnitsNanoseconds && units <= Stopwatch::kUnitsMinutes; }

// Counts to stopwatch counts for a time in units; 0 when the factor is 0
// (no performance counter), where no count can stand for a time.
double UnitsToCounts(double time, float factor) { return factor != 0.0f ? time / factor : 0.0; }

}  // namespace

uint64_t ReadCpuCycleCounter() { return GetStopwatchCounters().readCycleCounter(); }

Stopwatch::Stopwatch(int32_t units, bool startNow)
    : mnUnits(kUnitsCounts), mnStartCount(0), mnAccumulatedCount(0), mfFactor(1.0f), mnDeadline(0) {
    EnsureCalibrated();
    SetUnits(units);
    if (startNow) Start();
}

void Stopwatch::SetUnits(int32_t units) {
    mnUnits = units;
    if (units == kUnitsCounts || units == kUnitsCycles || units == kUnitsUserCounts) {
        mfFactor = 1.0f;
    } else if (IsTimeUnit(units)) {
        mfFactor = gCalibration.unitsPerCount[units - kUnitsNanoseconds];
    }
}

void Stopwatch::SetCountsPerUnit(float counts) { mfFactor = 1.0f / counts; }

uint64_t Stopwatch::ReadCounter() const {
    const StopwatchCounters& counters = GetStopwatchCounters();
    return mnUnits == kUnitsCycles ? counters.readCycleCounter() : counters.readPerformanceCounter();
}

uint64_t Stopwatch::CurrentInterval() const {
    const uint64_t delta = ReadCounter() - mnStartCount;
    const uint64_t overhead = mnUnits == kUnitsCycles ? gCalibration.cycleOverhead : gCalibration.performanceOverhead;
    return delta > overhead ? delta - overhead : 1;
}

uint64_t Stopwatch::Start() {
    mnStartCount = ReadCounter();
    return mnStartCount;
}

void Stopwatch::Stop() {
    if (mnStartCount == 0) return;
    mnAccumulatedCount += CurrentInterval();
    mnStartCount = 0;
}

int64_t Stopwatch::GetElapsedTime() const {
    uint64_t total = mnAccumulatedCount;
    if (mnStartCount != 0) total += CurrentInterval();
    return static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(total)) * mfFactor + kRounding);
}

float Stopwatch::GetElapsedTimeFloat() const {
    uint64_t total = mnAccumulatedCount;
    if (mnStartCount != 0) total += CurrentInterval();
    return static_cast<float>(static_cast<double>(static_cast<int64_t>(total)) * mfFactor);
}

void Stopwatch::SetElapsedTime(int64_t time) {
    mnAccumulatedCount =
        static_cast<uint64_t>(static_cast<int64_t>(UnitsToCounts(static_cast<double>(time), mfFactor) + kRounding));
}

void Stopwatch::SetElapsedTimeFloat(float time) {
    mnAccumulatedCount = static_cast<uint64_t>(static_cast<int64_t>(UnitsToCounts(time, mfFactor)));
}

void Stopwatch::SetTimeout(uint32_t duration, bool startNow) {
    mnDeadline = ReadPerformanceCounter() + static_cast<uint64_t>(UnitsToCounts(duration, mfFactor));
    if (startNow) Start();
}

bool Stopwatch::IsTimedOut() const { return static_cast<int64_t>(mnDeadline - ReadPerformanceCounter()) < 0; }

int64_t Stopwatch::GetTimeRemaining() const {
    const int64_t counts = static_cast<int64_t>(mnDeadline - ReadPerformanceCounter());
    return static_cast<int64_t>(static_cast<double>(counts) * mfFactor);
}

float Stopwatch::GetCountsPerUnit(int32_t units) {
    return IsTimeUnit(units) ? gCalibration.countsPerUnit[units - kUnitsNanoseconds] : 1.0f;
}

float Stopwatch::GetCyclesPerUnit(int32_t units) {
    return IsTimeUnit(units) ? gCalibration.cyclesPerUnit[units - kUnitsNanoseconds] : 1.0f;
}

uint64_t Stopwatch::GetPerformanceCounterFrequency() { return gCalibration.performanceFrequency; }
uint64_t Stopwatch::GetCpuFrequency() { return gCalibration.cycleFrequency; }
uint64_t Stopwatch::ReadPerformanceCounter() { return GetStopwatchCounters().readPerformanceCounter(); }
uint64_t Stopwatch::GetPerformanceCounterOverhead() { return gCalibration.performanceOverhead; }
uint64_t Stopwatch::GetCpuCycleOverhead() { return gCalibration.cycleOverhead; }

}  // namespace qv::core::stdc
