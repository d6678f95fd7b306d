// Stopwatch behaviour on counters whose values the test sets, and one
// sanity run on the platform's own counters.
#include "engine/stdc/stopwatch/stopwatch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/stdc/stopwatch/stopwatch_counters.h"
#include "platform/clock/counter.h"

namespace {

using qv::core::stdc::Stopwatch;

// A performance counter at 1 MHz and a cycle counter at 3 GHz. Each read
// costs `readCost` counts of its own counter; a sleep advances both clocks.
struct FakeClock {
    // All state is static because the counters are installed as plain functions, which have no
    // object to keep it in; a change to any of these values therefore lasts until the next SetUp.
    static inline uint64_t performance = 1000;
    static inline uint64_t cycles = 5000;
    static inline uint64_t frequency = 1000000;
    static inline uint64_t cycleHz = 3000000000ull;
    static inline uint64_t performanceReadCost = 2;
    static inline uint64_t cycleReadCost = 30;
    // When set, both counters return the same sequence, as on a machine whose performance counter
    // already counts cycles.
    static inline bool cyclesFollowPerformance = false;
    static inline int sleeps = 0;
    static inline int frequencyReads = 0;

    static uint64_t ReadPerformance() {
        // The value is taken before the cost is added, so two reads in a row differ by exactly the
        // cost: the first gives 1000 and the second 1002.
        const uint64_t value = performance;
        performance += performanceReadCost;
        return value;
    }
    static uint64_t ReadCycles() {
        // This path adds no cost of its own, so a cycle read leaves the performance counter where
        // it was.
        if (cyclesFollowPerformance) return performance;
        const uint64_t value = cycles;
        cycles += cycleReadCost;
        return value;
    }
    static uint64_t Frequency() {
        // Counted so that a test can tell whether a later call calibrated again.
        ++frequencyReads;
        return frequency;
    }
    static void Sleep(uint32_t ms) {
        ++sleeps;
        // Multiplying before dividing keeps precision: 50 ms at 1 MHz is 1000000 * 50 / 1000 =
        // 50000 counts. The cycle counter moves by 3000000 * 50 = 150000000 in the same sleep,
        // which keeps the ratio of the clocks at 3000. With a zero frequency a sleep leaves the
        // performance counter still.
        performance += frequency * ms / 1000;
        cycles += cycleHz / 1000 * ms;
    }
};

class StopwatchTest : public ::testing::Test {
  protected:
    // The fake clock outlives each test, so every value a test may have changed is put back before
    // the next one runs.
    void SetUp() override {
        FakeClock::performance = 1000;
        FakeClock::cycles = 5000;
        FakeClock::frequency = 1000000;
        FakeClock::performanceReadCost = 2;
        FakeClock::cycleReadCost = 30;
        FakeClock::cyclesFollowPerformance = false;
        FakeClock::sleeps = 0;
        FakeClock::frequencyReads = 0;
        // The table is static so that it still exists while the test body runs, after SetUp has
        // returned. Its entries are positional: performance read, frequency, cycle read, sleep.
        static const qv::core::stdc::StopwatchCounters fake = {FakeClock::ReadPerformance, FakeClock::Frequency,
                                                               FakeClock::ReadCycles, FakeClock::Sleep};
        qv::core::stdc::SetStopwatchCounters(&fake);
    }
    // The platform test at the end installs no counters of its own, so the fake table must be
    // withdrawn here.
    void TearDown() override { qv::core::stdc::SetStopwatchCounters(nullptr); }
};

TEST_F(StopwatchTest, CalibrationMeasuresFrequenciesFactorsAndReadCosts) {
    Stopwatch::Calibrate();
    EXPECT_EQ(Stopwatch::GetPerformanceCounterFrequency(), 1000000u);
    // Five 50 ms sleeps reach the quarter second; the reads add a little.
    EXPECT_EQ(FakeClock::sleeps, 5);
    // The tolerance is one part in a thousand, 3 MHz, because the reads around the sleeps move the
    // two counters by amounts that are not in the 3000 to 1 ratio.
    EXPECT_NEAR(static_cast<double>(Stopwatch::GetCpuFrequency()), 3e9, 3e9 * 1e-3);
    // The overheads must equal the fake read costs exactly, since later tests subtract them and
    // compare whole counts.
    EXPECT_EQ(Stopwatch::GetPerformanceCounterOverhead(), 2u);
    EXPECT_EQ(Stopwatch::GetCpuCycleOverhead(), 30u);
    // At 1000000 counts per second a millisecond holds 1000 counts and a second holds 1000000.
    EXPECT_FLOAT_EQ(Stopwatch::GetCountsPerUnit(Stopwatch::kUnitsMilliseconds), 1000.0f);
    EXPECT_FLOAT_EQ(Stopwatch::GetCountsPerUnit(Stopwatch::kUnitsSeconds), 1e6f);
    EXPECT_FLOAT_EQ(Stopwatch::GetCyclesPerUnit(Stopwatch::kUnitsMilliseconds),
                    static_cast<float>(Stopwatch::GetCpuFrequency()) / 1000.0f);
    // Units that are raw counts, and user counts before a factor is set, use factor 1, so no
    // conversion takes place.
    EXPECT_EQ(Stopwatch::GetCountsPerUnit(Stopwatch::kUnitsCounts), 1.0f);
    EXPECT_EQ(Stopwatch::GetCountsPerUnit(Stopwatch::kUnitsCycles), 1.0f);
    EXPECT_EQ(Stopwatch::GetCyclesPerUnit(Stopwatch::kUnitsUserCounts), 1.0f);
}

TEST_F(StopwatchTest, PerformanceCounterThatCountsCyclesNeedsNoMeasurement) {
    // This must be set before Calibrate, which compares the counters. Once they agree, the cycle
    // frequency is taken to be the performance frequency of 1000000 and no sleep is needed.
    FakeClock::cyclesFollowPerformance = true;
    Stopwatch::Calibrate();
    EXPECT_EQ(FakeClock::sleeps, 0);
    EXPECT_EQ(Stopwatch::GetCpuFrequency(), 1000000u);
}

TEST_F(StopwatchTest, IntervalsLoseTheReadCostAndCountAtLeastOne) {
    Stopwatch::Calibrate();
    Stopwatch watch(Stopwatch::kUnitsCounts);
    watch.Stop();  // never started: nothing
    EXPECT_EQ(watch.GetElapsedTime(), 0);
    EXPECT_FALSE(watch.IsRunning());

    // Start reads the counter and moves it on by 2, so Stop sees a difference of 2. Less the
    // overhead of 2 that is 0, which is raised to 1.
    watch.Start();
    watch.Stop();  // only the read cost passed
    EXPECT_EQ(watch.GetElapsedTime(), 1);

    // A stopped watch keeps its total, so this interval adds to the 1 already held.
    watch.Start();
    FakeClock::performance += 500;
    // The difference is 2 + 500, less the overhead of 2, plus the earlier 1. Asking for the time
    // reads the counter too, and so moves it on by another 2.
    EXPECT_EQ(watch.GetElapsedTime(), 1 + 500);  // while running: the time so far
    EXPECT_TRUE(watch.IsRunning());
    FakeClock::performance += 500;
    watch.Stop();  // the whole interval, one read cost taken out
    // The interval spans the read in Start, 500 counts, the read made by GetElapsedTime and 500
    // more: 2 + 500 + 2 + 500 = 1004. Only one read cost is subtracted, leaving 1002 on top of the
    // first interval's 1.
    EXPECT_EQ(watch.GetElapsedTime(), 1 + 1002);
}

TEST_F(StopwatchTest, StartRestartsARunningInterval) {
    Stopwatch::Calibrate();
    // The second argument starts the watch during construction.
    Stopwatch watch(Stopwatch::kUnitsCounts, true);
    FakeClock::performance += 700;
    // Starting a running watch drops the open interval instead of adding it, so the 700 counts are
    // lost and just the 100 that follow are measured.
    watch.Start();
    FakeClock::performance += 100;
    watch.Stop();
    EXPECT_EQ(watch.GetElapsedTime(), 100);
}

TEST_F(StopwatchTest, CycleUnitsReadTheCycleCounterAndItsReadCost) {
    Stopwatch::Calibrate();
    Stopwatch watch(Stopwatch::kUnitsCycles, true);
    // The difference seen by Stop is 30 + 90000, and the cycle overhead of 30 comes off.
    // Subtracting the performance overhead of 2 instead would give 90028.
    FakeClock::cycles += 90000;
    FakeClock::performance += 77;  // not read in cycle units
    watch.Stop();
    EXPECT_EQ(watch.GetElapsedTime(), 90000);
}

TEST_F(StopwatchTest, TimeUnitsConvertWithTheCalibratedFactors) {
    Stopwatch::Calibrate();
    struct Case {
        int32_t units;
        uint64_t counts;
        int64_t expected;
    };
    // One count is a microsecond here, so 3 counts are 3000 ns and 120000000 counts are 2 minutes.
    // The millisecond rows fix the rounding: 5499 and 5500 counts both give 5 while 5501 gives 6,
    // so a value goes to the nearest unit and the exact half goes down.
    const Case cases[] = {
        {Stopwatch::kUnitsNanoseconds, 3, 3000},      {Stopwatch::kUnitsMicroseconds, 2500, 2500},
        {Stopwatch::kUnitsMilliseconds, 5000, 5},     {Stopwatch::kUnitsMilliseconds, 5499, 5},
        {Stopwatch::kUnitsMilliseconds, 5500, 5},
        {Stopwatch::kUnitsMilliseconds, 5501, 6},     {Stopwatch::kUnitsSeconds, 3000000, 3},
        {Stopwatch::kUnitsMinutes, 120000000, 2},     {Stopwatch::kUnitsUserCounts, 1234, 1234},
    };
    for (const Case& c : cases) {
        Stopwatch watch(c.units, true);
        // The read cost is added by the clock and removed again by the stopwatch, so the measured
        // interval is exactly c.counts.
        FakeClock::performance += c.counts;
        watch.Stop();
        EXPECT_EQ(watch.GetElapsedTime(), c.expected) << "units " << c.units << ", counts " << c.counts;
    }
    Stopwatch watch(Stopwatch::kUnitsMilliseconds, true);
    FakeClock::performance += 2500;
    watch.Stop();
    // The float form keeps the fraction that the integer form rounds away.
    EXPECT_FLOAT_EQ(watch.GetElapsedTimeFloat(), 2.5f);
}

TEST_F(StopwatchTest, SetElapsedTimeAndUnitChanges) {
    Stopwatch::Calibrate();
    Stopwatch watch(Stopwatch::kUnitsMilliseconds);
    // Elapsed time is held in counts, so a change of units alters how the same interval is shown,
    // not its length. That is why the 5 ms set here later reads as 5000 in count units.
    watch.SetElapsedTime(5);  // 5000 counts
    watch.SetUnits(7);        // not a unit: the factor stays
    EXPECT_EQ(watch.GetUnits(), 7);
    EXPECT_EQ(watch.GetElapsedTime(), 5);
    watch.SetUnits(Stopwatch::kUnitsCounts);
    EXPECT_EQ(watch.GetElapsedTime(), 5000);
    watch.SetElapsedTimeFloat(0.0f);
    EXPECT_EQ(watch.GetElapsedTime(), 0);

    // An unknown unit leaves the current factor alone, and here there is no earlier unit to
    // inherit one from, so 5 is stored as 5 counts.
    Stopwatch fresh(7);  // a new stopwatch starts from factor 1
    fresh.SetElapsedTime(5);
    fresh.SetUnits(Stopwatch::kUnitsCounts);
    EXPECT_EQ(fresh.GetElapsedTime(), 5);

    Stopwatch user(Stopwatch::kUnitsUserCounts);
    // With 250 counts per unit, 4 units are stored as 1000 counts.
    user.SetCountsPerUnit(250.0f);
    user.SetElapsedTime(4);
    user.SetUnits(Stopwatch::kUnitsCounts);
    EXPECT_EQ(user.GetElapsedTime(), 1000);
}

TEST_F(StopwatchTest, TimeOutExpiresOneCountAfterTheDeadline) {
    // Set before Calibrate so that the measured overhead is 0 as well. The queries below then
    // leave the clock still, and the deadline can be tested to the exact count.
    FakeClock::performanceReadCost = 0;
    Stopwatch::Calibrate();
    Stopwatch watch(Stopwatch::kUnitsCounts);
    watch.SetTimeout(10);
    EXPECT_FALSE(watch.IsRunning());  // the deadline does not start the stopwatch
    EXPECT_EQ(watch.GetTimeRemaining(), 10);
    // At exactly 10 counts the remaining time is 0 but the watch has not timed out; expiry needs
    // the counter to be past the deadline, so it shows at count 11.
    FakeClock::performance += 10;
    EXPECT_FALSE(watch.IsTimedOut());
    EXPECT_EQ(watch.GetTimeRemaining(), 0);
    FakeClock::performance += 1;
    EXPECT_TRUE(watch.IsTimedOut());
    EXPECT_EQ(watch.GetTimeRemaining(), -1);

    Stopwatch millis(Stopwatch::kUnitsMilliseconds);
    // The second argument also starts the watch, unlike the call with one argument above.
    millis.SetTimeout(3, true);
    EXPECT_TRUE(millis.IsRunning());
    // 3 / 0.001f is just below 3000 counts and both conversions truncate.
    EXPECT_EQ(millis.GetTimeRemaining(), 2);
    FakeClock::performance += 3001;
    EXPECT_TRUE(millis.IsTimedOut());
}

TEST_F(StopwatchTest, ANewStopwatchHasADeadlineAlreadyPassed) {
    // The five calibration sleeps move the performance counter beyond 250000 counts. A deadline at
    // count 0 would thus lie about 250 ms back, which stays negative even after truncation to
    // whole milliseconds.
    Stopwatch::Calibrate();
    Stopwatch watch(Stopwatch::kUnitsMilliseconds);
    EXPECT_TRUE(watch.IsTimedOut());
    EXPECT_LT(watch.GetTimeRemaining(), 0);
}

TEST_F(StopwatchTest, ZeroFrequencyCalibratesOnceAndNeverDividesByZero) {
    // With no frequency there is no way to tell how long a sleep took, so calibration does not
    // try, and the time factors become 0.
    FakeClock::frequency = 0;
    Stopwatch::Calibrate();
    EXPECT_EQ(FakeClock::sleeps, 0);
    EXPECT_EQ(Stopwatch::GetPerformanceCounterFrequency(), 0u);
    EXPECT_EQ(Stopwatch::GetCountsPerUnit(Stopwatch::kUnitsMilliseconds), 0.0f);
    // A frequency of 0 must not be mistaken for "not calibrated yet". If it were, each new
    // stopwatch would read the frequency again and this number would grow.
    const int readsAfterCalibration = FakeClock::frequencyReads;

    Stopwatch watch(Stopwatch::kUnitsMilliseconds, true);
    Stopwatch other(Stopwatch::kUnitsSeconds);
    EXPECT_EQ(FakeClock::frequencyReads, readsAfterCalibration);  // no second calibration
    FakeClock::performance += 5000;
    watch.Stop();
    EXPECT_EQ(watch.GetElapsedTime(), 0);
    // With a factor of 0, any time converts to 0 counts and any count converts back to 0.
    watch.SetElapsedTime(12);
    EXPECT_EQ(watch.GetElapsedTime(), 0);
    // The 100 ms also convert to no counts, so the deadline is the present moment and one further
    // count is enough to pass it.
    watch.SetTimeout(100);
    FakeClock::performance += 1;
    EXPECT_TRUE(watch.IsTimedOut());
}

// A plain TEST without the fixture, so no fake table is installed. The expected frequency means
// that the platform counter counts nanoseconds.
TEST(StopwatchPlatformTest, MeasuresASleepOnTheRealCounters) {
    Stopwatch::Calibrate();  // earlier tests in this process calibrated fake counters
    EXPECT_EQ(Stopwatch::GetPerformanceCounterFrequency(), 1000000000u);
    EXPECT_GT(Stopwatch::GetCpuFrequency(), 0u);
    Stopwatch watch(Stopwatch::kUnitsMilliseconds, true);
    platform::SleepMilliseconds(20);
    watch.Stop();
    // Only a lower bound is checked, because the scheduler may hold the thread for much longer
    // than 20 ms.
    EXPECT_GE(watch.GetElapsedTime(), 20);  // a sleep lasts at least as long as asked
    EXPECT_GT(qv::core::stdc::ReadCpuCycleCounter(), 0u);
}

}  // namespace
