// The telemetry entry point's sink swap: it waits only for the calls that
// may still hold the old sink, so a sink that swaps from inside its own
// LogEvent and steady logging from other threads never keep it waiting, and
// no call reaches a sink after the swap that removed it has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "quib/core/base/telemetry_event.h"

namespace {

using namespace Quib;

// Runs `body` on a thread of its own; false when it has not ended within
// the time (the thread is then left to itself).
template <typename Body>
bool EndsWithin(std::chrono::seconds limit, Body body) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([done, body] {
        body();
        done->store(true);
    });
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done->load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done->load()) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}

// Removes itself from inside its first event.
struct SelfRemovingSink final : TelemetrySink {
    void LogEvent(uint32_t, uint32_t, const char*) override {
        ++events;
        SetTelemetrySink(nullptr);
    }
    std::atomic<int> events{0};
};

TEST(TelemetrySink, ASinkMaySwapItselfOutFromInsideItsEvent) {
    // Static: a swap that never ends leaves its thread holding it.
    static SelfRemovingSink sink;
    sink.events.store(0);
    const bool ended = EndsWithin(std::chrono::seconds(10), [] {
        SetTelemetrySink(&sink);
        LogTelemetryEvent(1, 2, "first");
        LogTelemetryEvent(1, 2, "second");
    });
    ASSERT_TRUE(ended) << "the swap inside LogEvent waited for its own call";
    EXPECT_EQ(sink.events.load(), 1);
    EXPECT_EQ(GetTelemetrySink(), nullptr);
}

// Counts its events; any event after its removal is a fault.
struct CountingSink final : TelemetrySink {
    void LogEvent(uint32_t, uint32_t, const char*) override {
        if (removed.load()) lateEvents.fetch_add(1);
        events.fetch_add(1);
    }
    std::atomic<bool> removed{false};
    std::atomic<int> events{0};
    std::atomic<int> lateEvents{0};
};

TEST(TelemetrySink, SwapsEndWhileOtherThreadsLogWithoutPauseAndTheOldSinkHearsNothingAfter) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int i = 0; i < 4; ++i)
        loggers.emplace_back([&] {
            while (!stop.load()) LogTelemetryEvent(1, 2, "steady");
        });
    std::vector<CountingSink> sinks(50);
    const bool ended = EndsWithin(std::chrono::seconds(60), [&] {
        for (CountingSink& sink : sinks) {
            SetTelemetrySink(&sink);
            while (sink.events.load() == 0) std::this_thread::yield();
            SetTelemetrySink(nullptr);
            sink.removed.store(true);
        }
    });
    stop.store(true);
    for (std::thread& logger : loggers) logger.join();
    ASSERT_TRUE(ended) << "a swap waited for ever under steady logging";
    for (const CountingSink& sink : sinks) EXPECT_EQ(sink.lateEvents.load(), 0);
}

}  // namespace
