// The movie clock: it follows the audio renderer's position while that is
// 0 or more and falls back on its stopwatch otherwise; pausing holds it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/movie/movieplayer/movie_timer.h"
#include "tests/engine/movie/support/movie_mocks.h"
#include "tests/engine/movie/support/movie_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::movie::MovieTimer;
using ::testing::Return;

// Compares the clock with real sleeps and a mocked audio renderer. GetTime asks an attached
// renderer for its position first and uses the stopwatch when that is negative or no renderer is
// attached. Lower bounds sit at or below the time slept, so a slow machine does not break them.
TEST(MovieTimerTest, FollowsTheAudioOnlyWhileItPlays) {
    movietest::TestAllocator alloc;
    {
        MovieTimer timer(&alloc);
        EXPECT_EQ(alloc.LiveNamed("Stopwatch object"), 1u);
        movietest::MockAudioRenderer audio;
        timer.SetAudioRenderer(&audio);
        timer.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Exactly two queries are allowed, one for each of the next two GetTime calls; a third
        // would fail the test.
        EXPECT_CALL(audio, GetRenderingPosition()).WillOnce(Return(-1.0f)).WillOnce(Return(1500.0f));
        const float before = timer.GetTime();
        EXPECT_GE(before, 15.0f);
        EXPECT_LT(before, 1500.0f);
        EXPECT_EQ(timer.GetTime(), 1500.0f);
        // Detached before the mock goes out of scope, and the next GetTime must not query it
        // again.
        timer.SetAudioRenderer(nullptr);
        EXPECT_GE(timer.GetTime(), before);
    }
    EXPECT_EQ(alloc.Live(), 0u);
}

TEST(MovieTimerTest, PauseHoldsTheStopwatchTime) {
    movietest::TestAllocator alloc;
    MovieTimer timer(&alloc);
    EXPECT_EQ(timer.GetTime(), 0.0f);  // not started
    timer.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    timer.Pause();
    const float held = timer.GetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exact equality is right here, since a paused stopwatch does not advance during the sleep.
    EXPECT_EQ(timer.GetTime(), held);
    timer.UnPause();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(timer.GetTime(), held);
}

TEST(MovieTimerTest, MissingStopwatchIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    movietest::TestAllocator alloc;
    movietest::AssertCapture asserts;
    alloc.Refuse("Stopwatch object");
    MovieTimer timer(&alloc);
    EXPECT_TRUE(asserts.Has("MovieTimer::MovieTimer: Unable to create mStopwatch\n"));
    // Without its stopwatch the timer still accepts Start, and its time stays at 0.
    timer.Start();
    EXPECT_EQ(timer.GetTime(), 0.0f);
}

}  // namespace
