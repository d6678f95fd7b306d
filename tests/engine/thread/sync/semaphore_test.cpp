// Semaphores: counting without waiters, releasing blocked waiters, time-outs
// that give their unit back, the racing time-out, and the named form.
#include "engine/thread/sync/semaphore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/thread/native_semaphore.h"
#include "tests/engine/thread/thread_test_support.h"

namespace {

using namespace Vy::Thread;
using thread_test::After;
using thread_test::AssertionRecorder;
using thread_test::kGenerousMs;

TEST(Semaphore, PostsWithoutWaitersOnlyCount) {
    Semaphore semaphore(0);
    EXPECT_EQ(semaphore.Post(3), 3);
    EXPECT_EQ(semaphore.Post(0), 3) << "no units only reads the count";
    EXPECT_EQ(semaphore.Post(-2), 3);
    // Wait returns the units left after taking one, so the 3 posted are handed out as 2, 1, 0. A
    // result of 0 is therefore a success, and only negative results are failures.
    EXPECT_EQ(semaphore.Wait(kTimeoutImmediate), 2);
    EXPECT_EQ(semaphore.Wait(After(kGenerousMs)), 1);
    EXPECT_EQ(semaphore.Wait(), 0);
    EXPECT_EQ(semaphore.Wait(kTimeoutImmediate), Semaphore::kResultTimeout);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(Semaphore, APostReleasesBlockedWaitersAndKeepsTheRest) {
    Semaphore semaphore(0);
    std::atomic<int> done{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            if (semaphore.Wait(After(kGenerousMs)) < 0) failures.fetch_add(1);
            done.fetch_add(1);
        });
    }
    // Gives both threads time to block. The final count does not depend on it, since a late waiter
    // finds a posted unit and the end is still 5 - 2 = 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(semaphore.GetCount(), 0) << "blocked waiters read as 0";
    semaphore.Post(5);
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(semaphore.GetCount(), 3);
}

TEST(Semaphore, ATimedOutWaiterGivesItsUnitBack) {
    Semaphore semaphore(0);
    EXPECT_EQ(semaphore.Wait(After(20)), Semaphore::kResultTimeout);
    // Returns 1 only if the wait that timed out withdrew its claim. Had it still counted as a
    // waiter, this unit would have been spent on a thread that is no longer there.
    EXPECT_EQ(semaphore.Post(1), 1);
    EXPECT_EQ(semaphore.Wait(kTimeoutImmediate), 0);
    EXPECT_EQ(semaphore.Wait(kTimeoutImmediate), Semaphore::kResultTimeout);
}

// Waiters whose time-out falls as posts arrive: some are released by a post
// they have already given up on. Every unit must still be accounted for:
// the units taken by waiters plus those left equal the units posted.
TEST(Semaphore, UnitsSurviveWaitersTimingOutWhilePostsRelease) {
    Semaphore semaphore(0);
    std::atomic<int> taken{0};
    constexpr int kRounds = 200;
    std::thread poster([&] {
        for (int round = 0; round < kRounds; ++round) {
            semaphore.Post(1);
            // Uneven pacing: the poster pauses 300 microseconds on every third round while each
            // wait lasts about a millisecond, so posts fall before, during and after the moments
            // when waiters give up.
            if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::vector<std::thread> waiters;
    for (int w = 0; w < 3; ++w) {
        waiters.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                // The three threads make 600 waits for 200 units, so at least 400 of them end
                // empty-handed. Each result counts as exactly one unit or none, which is what the
                // sum below relies on.
                if (semaphore.Wait(After(1)) >= 0) taken.fetch_add(1);
            }
        });
    }
    poster.join();
    for (std::thread& waiter : waiters) waiter.join();
    // Drained only after all threads are joined, so nobody else takes or posts units meanwhile. If
    // 180 were taken, 20 must be left here; a lost unit makes the sum smaller and a doubled one
    // larger.
    int left = 0;
    while (semaphore.Wait(kTimeoutImmediate) >= 0) ++left;
    EXPECT_EQ(taken.load() + left, kRounds);
    // Settled: the next post is one unit, and without one a wait times out.
    semaphore.Post(1);
    EXPECT_GE(semaphore.Wait(After(kGenerousMs)), 0);
    EXPECT_EQ(semaphore.Wait(kTimeoutImmediate), Semaphore::kResultTimeout);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(Semaphore, AnAbsoluteTimeoutThatLooksRelativeIsReported) {
    AssertionRecorder reports;
    Semaphore semaphore(1);
    // 5000 is neither immediate nor above 10000, so it is reported as a likely relative time. The
    // report does not refuse the call: a unit is there, and the wait takes it and returns 0.
    EXPECT_EQ(semaphore.Wait(5000), 0);
    EXPECT_EQ(reports.Count("(timeoutAbsolute == kTimeoutImmediate) || (timeoutAbsolute > 10000)"), 1);
}

TEST(Semaphore, InitOnlyOnceAndNegativeCountsStartAtZero) {
    Semaphore later(nullptr, false);
    EXPECT_FALSE(later.Init(nullptr));
    // A starting count below zero is not an error to Init; it succeeds and the count begins at 0.
    const SemaphoreParameters parameters(-4);
    EXPECT_TRUE(later.Init(&parameters));
    EXPECT_FALSE(later.Init(&parameters));
    EXPECT_EQ(later.GetCount(), 0);
}

TEST(Semaphore, NamedInterProcessSemaphoresShareUnits) {
    const std::string name = "zqs" + std::to_string(getpid() % 100000);
    const SemaphoreParameters parameters(1, false, name.c_str());
    {
        Semaphore first(&parameters);
        Semaphore second(&parameters);
        // The starting count of 1 applies once to the shared semaphore. If the second object had
        // added its own, the first one's wait below would find a unit instead of timing out.
        EXPECT_GE(second.Wait(kTimeoutImmediate), 0) << "the unit made by the first";
        EXPECT_EQ(first.Wait(kTimeoutImmediate), Semaphore::kResultTimeout);
        EXPECT_GE(first.Post(2), 0);
        EXPECT_GE(second.Wait(After(kGenerousMs)), 0);
        EXPECT_GE(second.Wait(After(kGenerousMs)), 0);
        EXPECT_EQ(first.Wait(After(20)), Semaphore::kResultTimeout);
    }
    // The prefix here is "s." where a mutex has "m.", so a semaphore and a mutex given the same
    // name do not meet in one native object.
    EXPECT_TRUE(platform::RemoveNativeSemaphoreName(("s." + name).c_str()));
}

}  // namespace
