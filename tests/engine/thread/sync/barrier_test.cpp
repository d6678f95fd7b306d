// Barriers: a cycle holds its first arrivals until the last, exactly one
// thread per cycle is primary, cycles repeat, and a waiter that times out
// leaves the count of its cycle.
#include "engine/thread/sync/barrier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/engine/thread/thread_test_support.h"

namespace {

using namespace Vy::Thread;
using thread_test::After;
using thread_test::AssertionRecorder;
using thread_test::kGenerousMs;

TEST(Barrier, ThreeThreadsPassTogetherWithExactlyOnePrimary) {
    Barrier barrier(3);
    std::atomic<int> passed{0};
    // Wait gives 0 to the primary, 1 to the others and -2 on a time-out, so a slot still at -9
    // shows a thread that never stored its result.
    int results[3] = {-9, -9, -9};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            results[i] = barrier.Wait(After(kGenerousMs));
            passed.fetch_add(1);
        });
    }
    // Two of three arrivals must not complete the cycle. The test thread then arrives as the third
    // and releases them.
    EXPECT_TRUE(thread_test::StaysFalse([&] { return passed.load() != 0; }, 30));
    results[2] = barrier.Wait(After(kGenerousMs));
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::count(results, results + 3, 0), 1);
    EXPECT_EQ(std::count(results, results + 3, 1), 2);
}

TEST(Barrier, CyclesRepeatWithOnePrimaryEach) {
    constexpr int kHeight = 4;
    constexpr int kCycles = 100;
    // The height equals the number of threads, so each cycle needs one Wait from every thread. The
    // 400 calls make 100 cycles, and a thread that comes round early has to count towards the next
    // one.
    Barrier barrier(kHeight);
    std::atomic<int> primaries{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kHeight; ++t) {
        threads.emplace_back([&] {
            for (int cycle = 0; cycle < kCycles; ++cycle) {
                const int result = barrier.Wait(After(kGenerousMs));
                if (result == 0) primaries.fetch_add(1);
                if (result < 0) failures.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(primaries.load(), kCycles);
}

TEST(Barrier, AWaiterThatTimesOutLeavesItsCycle) {
    Barrier barrier(2);
    EXPECT_EQ(barrier.Wait(After(20)), -2);
    // Had the first arrival stayed counted, this one would pass alone.
    EXPECT_EQ(barrier.Wait(After(20)), -2);
    int other = -9;
    std::thread partner([&] { other = barrier.Wait(After(kGenerousMs)); });
    const int mine = barrier.Wait(After(kGenerousMs));
    partner.join();
    // Only 0 and 1 add up to 1 here. Two primaries give 0, two secondaries give 2, and a time-out
    // makes the sum negative.
    EXPECT_EQ(mine + other, 1) << "one primary, one secondary";
}

TEST(Barrier, InitNeedsParametersAndHappensOnce) {
    // Passing false leaves the barrier without a height, so the first Init with parameters can
    // succeed.
    Barrier unset(nullptr, false);
    EXPECT_FALSE(unset.Init(nullptr));
    const BarrierParameters one(1);
    EXPECT_TRUE(unset.Init(&one));
    // The single arrival is also the last, so it completes the cycle as primary even with an
    // immediate time-out.
    EXPECT_EQ(unset.Wait(kTimeoutImmediate), 0) << "a height of one never waits";
    AssertionRecorder reports;
    // The height is already 1, so the check that it is still 0 fails, and Init reports that and
    // returns false.
    EXPECT_FALSE(unset.Init(&one));
    EXPECT_EQ(reports.Count("(mBarrierData.mnHeight == 0) && (mBarrierData.mnCurrent == 0)"), 1);
}

}  // namespace
