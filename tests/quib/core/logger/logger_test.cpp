// The telemetry logger: the local buffer and its per-frame drain, the
// host's save and load of the snapshot, the user's switch, and events from
// other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "quib/core/base/facade_link.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/base/telemetry_strategy.h"
#include "quib/core/logger/logger_concrete.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/core/settings/setting_manager_link.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {
namespace {

using namespace Quib;

constexpr uint32_t kTest = PELL_FOURCC('T', 'E', 'S', 'T');
constexpr uint32_t kFill = PELL_FOURCC('F', 'I', 'L', 'L');
// The number of events the LoggerConcrete constructor logs. Another startup event changes this
// value, and with it the snapshot size and the merged count expected further down.
constexpr uint32_t kStartupEvents = 9;

// Counts how often the logger asks the host to save; the data itself is not fetched.
class SaveCounter final : public TelemetryStrategy {
  public:
    void DataReadyForSave() override { ++saves; }
    int saves = 0;
};

class TelemetryGameFacade final : public TestGameFacade {
  public:
    TelemetryStrategy* GetTelemetryStrategy() override { return &telemetry; }
    SaveCounter telemetry;
};

// Each test starts with nine startup events still in the logger's local buffer. Tests that count
// their own events first run a frame and empty the lobby logger.
class LoggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The collector has to be there before the first collected object is created.
        GarbageCollector::Create();
        logger = new (__FILE__, __LINE__, 0, &game.persistentHeap) LoggerConcrete();
        ASSERT_TRUE(logger->IsTelemetryOn());
    }
    void TearDown() override {
        // The order matters: the logger is released first, while the collector and the facade
        // still exist, and the heaps are counted last, when nothing may still hold a block.
        logger = nullptr;
        SetSettingManagerInstance(nullptr);
        GarbageCollector::Destroy();
        EXPECT_EQ(game.persistentHeap.Outstanding(), 0u);
        EXPECT_EQ(game.defaultHeap.Outstanding(), 0u);
    }
    // The texts queued in the lobby logger, oldest first (emptying it).
    std::vector<std::string> Queued() {
        std::vector<std::string> texts;
        LobbyLoggerEntryT entry;
        // Entries come out newest first, so each one is inserted at the front. A text of the full
        // 16 bytes has no terminator, hence the bounded length.
        while (LobbyLoggerPopBack(logger->GetLobbyLogger(), &entry) != nullptr)
            texts.insert(texts.begin(), std::string(entry.strText, strnlen(entry.strText, 16)));
        return texts;
    }

    // Declared before the logger so that it is built first and destroyed last: the logger's memory
    // comes from this facade's heap.
    TelemetryGameFacade game;
    RefPtr<LoggerConcrete> logger;
};

TEST_F(LoggerTest, StartupEventsWaitForTheFirstFrame) {
    // Construction puts events only in the local buffer. ProcessComplete moves them to the lobby
    // logger, where Queued can see them.
    EXPECT_EQ(logger->GetBufferedEventCount(), kStartupEvents);
    logger->ProcessComplete();
    EXPECT_EQ(logger->GetBufferedEventCount(), 0u);
    const std::vector<std::string> queued = Queued();
    ASSERT_EQ(queued.size(), kStartupEvents);
    EXPECT_EQ(queued[0], "Start");
    EXPECT_EQ(queued[1], "5_6_3_0");
    EXPECT_EQ(queued[2], "dev");
    EXPECT_EQ(queued[3].find(' '), std::string::npos);  // the build date without blanks
    EXPECT_EQ(queued[4].find(':'), std::string::npos);
    EXPECT_EQ(queued[7], "STANDARD");
}

TEST_F(LoggerTest, AFrameTakesAtMost24EventsAndTextsAreCutTo16Bytes) {
    // Frees the whole local buffer. With the nine startup events left in it, only 15 of the 24
    // events below would fit.
    logger->ProcessComplete();
    Queued();
    for (int i = 0; i < 24; ++i) LogTelemetryEvent(kTest, kFill, std::to_string(i).c_str());
    LogTelemetryEvent(kTest, kFill, "dropped");
    LogTelemetryEvent(kTest, kFill, "dropped too");
    EXPECT_EQ(game.debug.Count("Local event buffer overflow"), 0) << "reported by the frame, not the logging thread";
    logger->ProcessComplete();
    // Two events were lost but there is one report, so the overflow is remembered as a state until
    // the frame and not reported per event.
    EXPECT_EQ(game.debug.Count("Local event buffer overflow"), 1);
    std::vector<std::string> queued = Queued();
    ASSERT_EQ(queued.size(), 24u);
    // When the buffer is full the new event is dropped and the old ones stay, so "0" to "23"
    // survive in order.
    EXPECT_EQ(queued.front(), "0");
    EXPECT_EQ(queued.back(), "23");

    // The edge cases of the text length: 16 characters fit exactly, the 23 of the next one are cut
    // to "more-than-sixtee", and a null text becomes an empty one.
    LogTelemetryEvent(kTest, kFill, "exactly-16-bytes");
    LogTelemetryEvent(kTest, kFill, "more-than-sixteen-bytes");
    LogTelemetryEvent(kTest, kFill, nullptr);
    logger->ProcessComplete();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"exactly-16-bytes", "more-than-sixtee", ""}));
}

TEST_F(LoggerTest, SavedDataIsMergedOnceBeforeTheCurrentEvents) {
    // A snapshot of an earlier run with two events.
    LobbyLoggerRefT* earlier = LobbyLoggerCreate(4, 0);
    LobbyLoggerEvent(earlier, kTest, kFill, "old1");
    LobbyLoggerEvent(earlier, kTest, kFill, "old2");
    // Room for the 12-byte header and 24 bytes for each of four events, 108 bytes in all; the two
    // events logged need only part of it.
    uint8_t saved[12 + 4 * 24];
    const int32_t size = LobbyLoggerSnapshotSave(earlier, saved, sizeof saved);
    LobbyLoggerDestroy(earlier);

    // The startup events are in the lobby logger before the load, yet the saved ones must still
    // come out ahead of them.
    logger->ProcessComplete();
    EXPECT_TRUE(logger->SetData(saved, uint32_t(size)));
    // The second load is refused. If it were merged again, the queue would hold the two old events
    // twice, 13 entries and not 11.
    EXPECT_FALSE(logger->SetData(saved, uint32_t(size)));
    const std::vector<std::string> queued = Queued();
    ASSERT_EQ(queued.size(), kStartupEvents + 2);
    EXPECT_EQ(queued[0], "old1");
    EXPECT_EQ(queued[1], "old2");
    EXPECT_EQ(queued[2], "Start");
}

TEST_F(LoggerTest, GetDataWithNothingToSaveClearsTheBuffer) {
    // The fill of 0xAB makes it visible that GetData writes zeros even when it returns 0.
    std::vector<uint8_t> buffer(logger->GetMaxDataSize(), 0xAB);
    // The startup events are still in the local buffer at this point, and a snapshot covers only
    // what a frame has already moved to the lobby logger.
    EXPECT_EQ(logger->GetData(buffer.data(), uint32_t(buffer.size())), 0u);
    for (uint8_t b : buffer) ASSERT_EQ(b, 0);
    logger->ProcessComplete();
    // Nine events make 12 + 9 * 24 = 228 bytes.
    EXPECT_EQ(logger->GetData(buffer.data(), uint32_t(buffer.size())), 12u + kStartupEvents * 24u);
    // This function answers with the number of events in the snapshot, 9, and not with its size in
    // bytes.
    EXPECT_EQ(LobbyLoggerSnapshotSize(buffer.data(), int32_t(buffer.size())), int32_t(kStartupEvents));
    EXPECT_EQ(logger->GetData(nullptr, 4), 0u);
    EXPECT_EQ(game.debug.Count("NULL buffer passed in to GetData."), 1);
}

TEST_F(LoggerTest, TheHostIsAskedToSaveAtMostEveryFiveMinutes) {
    logger->SetData(nullptr, 0);
    logger->ProcessComplete();
    EXPECT_EQ(game.telemetry.saves, 1);
    LogTelemetryEvent(kTest, kFill, "later");
    logger->ProcessComplete();
    // The two frames run back to back, so the new event alone does not bring a second request. The
    // end of the interval is not exercised here.
    EXPECT_EQ(game.telemetry.saves, 1);
}

TEST_F(LoggerTest, SwitchingTelemetryOffShutsItDownAtTheNextFrame) {
    RefPtr<SettingManagerConcrete> settings = new (__FILE__, __LINE__, 0, &game.defaultHeap) SettingManagerConcrete(nullptr);
    // The manager has to be installed before the state change, since the TELE_NABL setting looked
    // up below is found through it.
    SetSettingManagerInstance(settings);
    logger->StateChanged(QUIB_STATE_SUSPENDED, QUIB_STATE_UNSUSPENDING);
    auto* enabled = static_cast<SettingInteger*>(settings->GetSetting("TELE_NABL"));
    ASSERT_NE(enabled, nullptr);
    // Loading the setting with its default value must leave telemetry on, also after the next
    // frame.
    enabled->Notify(SETTING_EVENT_LOADED);
    logger->ProcessComplete();
    EXPECT_TRUE(logger->IsTelemetryOn());

    enabled->SetValue(0);
    enabled->Notify(SETTING_EVENT_SAVED);
    // The saved value is only noted here. Shutting down waits for ProcessComplete, so telemetry
    // stays on for the rest of the frame.
    EXPECT_TRUE(logger->IsTelemetryOn());
    logger->ProcessComplete();
    EXPECT_FALSE(logger->IsTelemetryOn());
    LogTelemetryEvent(kTest, kFill, "ignored");
    EXPECT_EQ(logger->GetMaxDataSize(), 4u);

    // Suspending takes the setting out of the manager again, so the pointer in enabled must not be
    // used after this.
    logger->StateChanging(QUIB_STATE_UNSUSPENDING, QUIB_STATE_SUSPENDED);
    EXPECT_EQ(settings->GetSetting("TELE_NABL"), nullptr);
}

TEST_F(LoggerTest, EventsFromOtherThreadsAreBufferedSafely) {
    // Four threads with five events each make 20, which fits the 24 entries only when the startup
    // events are gone.
    logger->ProcessComplete();
    Queued();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 5; ++i) LogTelemetryEvent(kTest, kFill, "thread");
        });
    // All threads are joined before the frame, so each of their events is already in the buffer
    // when it is drained.
    for (std::thread& t : threads) t.join();
    logger->ProcessComplete();
    EXPECT_EQ(Queued().size(), 20u);
}

// Threads keep logging while the game's thread destroys the logger: none of
// them reaches the destroyed logger or its mutex, and a full buffer is never
// reported from their side (the host's debug strategy is the game thread's).
TEST_F(LoggerTest, ShutDownWhileOtherThreadsLog) {
    std::atomic<bool> stop{false};
    std::atomic<int> logged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                LogTelemetryEvent(kTest, kFill, "late");
                logged.fetch_add(1);
            }
        });
    // Waits until the threads have finished that many more calls, which proves that they really
    // logged both before and after the logger's destruction.
    auto waitForMore = [&](int count) {
        const int target = logged.load() + count;
        while (logged.load() < target) std::this_thread::yield();
    };
    // No frame runs in this test, so 200 events are far more than the buffer can take and it is
    // full when the logger goes away.
    waitForMore(200);
    // Drops the fixture's reference and destroys the logger while the four threads are still
    // calling LogTelemetryEvent.
    logger = nullptr;
    EXPECT_EQ(GetTelemetrySink(), nullptr);
    waitForMore(200);
    // The threads use stop and logged by reference, so they must be stopped and joined before
    // these locals go out of scope.
    stop.store(true);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(game.debug.Count("Local event buffer overflow"), 0);
}

TEST(LoggerDisabled, TheClientParametersSwitchTelemetryOffForGood) {
    TestGameFacade game;
    CoreGameParameters parameters;
    parameters.m_Client.m_bTelemetryModuleEnabled = 0;
    // Must come before the logger is created: telemetry is already off when the constructor
    // returns.
    SetCoreGameParameters(&parameters);
    GarbageCollector::Create();
    {
        RefPtr<LoggerConcrete> logger = new (__FILE__, __LINE__, 0, &game.persistentHeap) LoggerConcrete();
        EXPECT_FALSE(logger->IsTelemetryOn());
        // A disabled logger does not register as the sink, so LogTelemetryEvent has nowhere to
        // send events.
        EXPECT_EQ(GetTelemetrySink(), nullptr);
        EXPECT_FALSE(logger->SetData("x", 1));
        char buffer[4];
        EXPECT_EQ(logger->GetData(buffer, sizeof buffer), 0u);
        EXPECT_EQ(logger->GetMaxDataSize(), 4u);
    }
    GarbageCollector::Destroy();
    // The parameters are a local object, so the global pointer to them is cleared before they go
    // out of scope.
    SetCoreGameParameters(nullptr);
}

}  // namespace
}  // namespace QuibTest
