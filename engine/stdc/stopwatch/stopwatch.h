// Stopwatch: elapsed time over start/stop intervals, read from the
// performance counter (or the processor's cycle counter for kUnitsCycles)
// and converted to one of seven units, plus a simple time-out.
//
// One process-wide calibration record holds the counter frequencies, the
// conversion factors and the cost of one counter read. It is filled once at
// library load (and by the first constructor if that has not happened) and
// only read afterwards. A stopwatch object has no lock: one thread at a time.
#pragma once

#include <cstdint>

namespace qv::core::stdc {

class Stopwatch {
  public:
    enum Units : int32_t {
        kUnitsCounts = 0,        // performance-counter counts
        kUnitsCycles = 1,        // processor cycles
        kUnitsNanoseconds = 2,
        kUnitsMicroseconds = 3,
        kUnitsMilliseconds = 4,
        kUnitsSeconds = 5,
        kUnitsMinutes = 6,
        kUnitsUserCounts = 1000  // counts with a factor set by SetCountsPerUnit
    };

    explicit Stopwatch(int32_t units = kUnitsCounts, bool startNow = false);
    virtual ~Stopwatch() = default;

    int32_t GetUnits() const { return mnUnits; }
    // Other values than the listed units are stored but keep the factor.
    void SetUnits(int32_t units);
    void SetCountsPerUnit(float counts);

    // A running interval is restarted (its time so far is dropped). Returns
    // the counter value read.
    uint64_t Start();
    void Stop();
    bool IsRunning() const { return mnStartCount != 0; }

    int64_t GetElapsedTime() const;
    float GetElapsedTimeFloat() const;
    void SetElapsedTime(int64_t time);
    void SetElapsedTimeFloat(float time);

    // The time-out always runs on the performance counter, whether or not
    // the stopwatch runs.
    void SetTimeout(uint32_t duration, bool startNow = false);
    bool IsTimedOut() const;
    int64_t GetTimeRemaining() const;

    static float GetCountsPerUnit(int32_t units);
    static float GetCyclesPerUnit(int32_t units);
    static uint64_t GetPerformanceCounterFrequency();
    static uint64_t GetCpuFrequency();
    static uint64_t ReadPerformanceCounter();
    // The smallest cost of one read of each counter, in its own counts.
    static uint64_t GetPerformanceCounterOverhead();
    static uint64_t GetCpuCycleOverhead();

    static void EnsureCalibrated();
    // Measures the frequencies and read costs again (EnsureCalibrated does it
    // only once).
    static void Calibrate();

  private:
    uint64_t ReadCounter() const;
    uint64_t CurrentInterval() const;

    int32_t mnUnits;
    uint64_t mnStartCount;        // 0: not running
    uint64_t mnAccumulatedCount;  // finished intervals, in the stopwatch's counter
    float mfFactor;               // counts to units
    uint64_t mnDeadline;          // performance-counter value of the time-out
};

// The processor's time-stamp counter.
uint64_t ReadCpuCycleCounter();

}  // namespace qv::core::stdc
