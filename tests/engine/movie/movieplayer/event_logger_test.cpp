// The event logger: registration, point and duration entries, the capacity
// limit, stops that match nothing or the wrong kind, the dump's text, and
// logging from several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/movie/movieplayer/event_logger.h"
#include "tests/engine/movie/support/movie_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::movie::Event;
using qv::movie::EventLogger;

// Logs point and duration entries, then compares the dump with expected text, either whole or by
// fragments where timings vary. The dump arrives in pieces through a callback, and this helper
// joins them in a string passed as the context pointer, so the lambda captures nothing. Loggers
// are built with two limits, first events and then entries, and several tests set them low to
// reach the edge. Events live outside the logger, which registers them at their first use or on
// request.
std::string DumpText(EventLogger& logger) {
    std::string text;
    logger.DumpTo([](const char* piece, uint32_t length, void* context) {
        static_cast<std::string*>(context)->append(piece, length);
    }, &text);
    return text;
}

const std::string kTitle = "EVENT LOGGER DUMP " + std::string(34, '-');
const std::string kHyphens(73, '-');

TEST(EventLoggerTest, EmptyDump) {
    movietest::TestAllocator alloc;
    EventLogger logger(&alloc, 4, 8);
    EXPECT_EQ(DumpText(logger), kTitle + "Time (ms): \n" + kTitle);
}

// With room for two entries, the third Log call is dropped rather than overwriting an older one:
// tick0 and tick1 stay, tick2 is absent, and the notice stands between the last kept entry and the
// closing title.
TEST(EventLoggerTest, FullListKeepsTheFirstEntriesAndSaysSo) {
    movietest::TestAllocator alloc;
    EventLogger logger(&alloc, 2, 2);
    Event tick("tick");
    for (int i = 0; i < 3; ++i) logger.Log(tick, i);
    const std::string text = DumpText(logger);
    EXPECT_NE(text.find("tick0\n"), std::string::npos);
    EXPECT_NE(text.find("tick1\n"), std::string::npos);
    EXPECT_EQ(text.find("tick2\n"), std::string::npos);
    EXPECT_NE(text.find("tick1\n**Entries log capacity reached.  Increase number of entries**" + kTitle),
              std::string::npos);
    EXPECT_EQ(text.find("EventTag 0 is not a duration event \n"), 0u);
    EXPECT_NE(text.find(kHyphens + ",tick \n0000, "), std::string::npos);
}

TEST(EventLoggerTest, DurationStatistics) {
    movietest::TestAllocator alloc;
    EventLogger logger(&alloc, 2, 8);
    logger.Start();
    Event frame("frame");
    // Two runs of the same event overlap here and are told apart by their number. They stop in the
    // reverse order, so a stop has to find its own start by event and number.
    logger.LogStart(frame, 1);
    logger.LogStart(frame, 2);
    // Both runs span this pause, so neither can come out with a duration of zero.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    logger.LogStop(frame, 2);
    logger.LogStop(frame, 1);
    const std::string text = DumpText(logger);
    EXPECT_EQ(text.find(kHyphens + "\nEventTag 0 is a duration event\n,frame \nNumberEvents:     2, TotalDuration: "), 0u);
    EXPECT_NE(text.find("Ave: "), std::string::npos);
    EXPECT_NE(text.find(" Hz\nMax: "), std::string::npos);
    EXPECT_NE(text.find(": frame1\n"), std::string::npos);
    EXPECT_NE(text.find("0002, "), std::string::npos);
    EXPECT_EQ(text.find("> =       0.0000: frame"), std::string::npos);  // both stopped later than started
}

TEST(EventLoggerTest, StopsThatMatchNothingOrAPointEntry) {
    movietest::TestAllocator alloc;
    movietest::AssertCapture asserts;
    EventLogger logger(&alloc, 4, 8);
    Event a("a"), b("b");
    logger.LogStop(a, 5);  // never started: registers, changes nothing
    EXPECT_TRUE(a.IsRegistered());
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(asserts.Count(), 0u);
    }
    logger.Log(b, 1);
    // Event and number match the entry above, but Log made it a point entry, so there is nothing
    // to stop.
    logger.LogStop(b, 1);
    EXPECT_EQ(asserts.Has("This tag doesn't correspond to a DurationEvent\n"), zqtest::kDebugChecksCompiled);
    logger.RegisterEvent(b);
    EXPECT_EQ(asserts.Has("event is already registered\n"), zqtest::kDebugChecksCompiled);
}

TEST(EventLoggerTest, TooManyEventsAndUnregisterOnDestruction) {
    movietest::TestAllocator alloc;
    movietest::AssertCapture asserts;
    // Declared outside the logger's scope so that the events outlive it and can be asked whether
    // its destructor unregistered them.
    Event a("a"), b("b");
    {
        EventLogger logger(&alloc, 1, 4);
        logger.RegisterEvent(a);
        logger.RegisterEvent(b);
        EXPECT_EQ(asserts.Has("Exceeded maximum number of loggable events.\n"), zqtest::kDebugChecksCompiled);
        EXPECT_FALSE(b.IsRegistered());
    }
    EXPECT_FALSE(a.IsRegistered());
    EXPECT_EQ(alloc.Live(), 0u);
}

TEST(EventLoggerTest, ThreadsLogTogether) {
    movietest::TestAllocator alloc;
    // Four threads of 250 starts make 1000 runs, well under 4000 entries, so a capacity notice in
    // the dump would be an error.
    EventLogger logger(&alloc, 4, 4000);
    logger.Start();
    Event events[4] = {Event("e0"), Event("e1"), Event("e2"), Event("e3")};
    for (Event& e : events) logger.RegisterEvent(e);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes t while earlier threads are
    // still running.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                logger.LogStart(events[t], i);
                logger.LogStop(events[t], i);
            }
        });
    // Joining first means the dump and the local events are not touched while a thread still logs.
    for (std::thread& t : threads) t.join();
    const std::string text = DumpText(logger);
    for (int t = 0; t < 4; ++t)
        EXPECT_NE(text.find("NumberEvents:   250"), std::string::npos) << t;
    EXPECT_EQ(text.find("capacity reached"), std::string::npos);
}

}  // namespace
