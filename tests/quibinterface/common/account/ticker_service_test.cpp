// The ticker service and the online settings' filter options over the SDK's
// news ticker connected to the lobby server's ticker: the scripts take the
// oldest message section by section, and the options the server offers.
#include "pellnet/nettick.h"
#include "quib/content/ticker/ticker.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/settings/setting_manager.h"
#include "quibinterface/common/c_online_settings.h"
#include "quibinterface/common/c_ticker.h"
#include "tests/quibinterface/common/account/front_end_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// The network library's clock, moved on to pass the ticker's retry delay.
uint32_t gClockOffset = 0;
uint32_t ShiftedClock(void*) {
    NetTickSetClock(nullptr, nullptr);
    const uint32_t now = NetTick();
    NetTickSetClock(&ShiftedClock, nullptr);
    return now + gClockOffset;
}

class TickerServiceTest : public FrontEndTest {
  protected:
    void InstallMoreModules() override {
        InstallTickerModules();
        // The lobby link runs on the moved clock too: a request in flight
        // across the move must not age past the link's time-out.
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersTransactionTimeout = 60000;
    }
    void SetUp() override {
        gClockOffset = 0;
        NetTickSetClock(&ShiftedClock, nullptr);
        FrontEndTest::SetUp();
        facade->GetCoreGameParameters()->m_Client.m_uTickerPollingDelay = 10;
        ASSERT_NE(Current(), nullptr);
        const std::string text = "LKEY=key EX-ticker=127.0.0.1:" + std::to_string(server.Port());
        facade->SetLobbyConfiguration(
            DictionaryConcrete::CreateFromText(uint32_t(text.size()) + 1, text.c_str(), &game.persistentHeap));
        ASSERT_TRUE(control.Connect(server.Port()));
        log.Attach(service);
        log.Attach(settings);
    }
    void TearDown() override {
        service.Terminate();
        service.ClearAdaptor();
        settings.Terminate();
        settings.ClearAdaptor();
        NetTickSetClock(nullptr, nullptr);
        FrontEndTest::TearDown();
    }
    void Control(uint32_t command, const std::string& text) {
        bool answered = false;
        ASSERT_GT(LobbyApiRequestCB(control.Lobby(), command, text.c_str(),
                                    [](LobbyApiRefT*, const LobbyMsgT*, void* done) { *static_cast<bool*>(done) = true; },
                                    &answered),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return answered; }));
    }
    void Connect(const std::string& offered) {
        Control(PELL_FOURCC('t', 'k', 'o', 'f'), offered);
        facade->GetSettingManager()->GetSetting("O_TKfriend")->Notify(SETTING_EVENT_LOADED);
        gClockOffset += TickerConcrete::RECONNECT_DELAY_MS;
        ASSERT_TRUE(PumpTickerUntil([](TickerConcrete* ticker) { return ticker->IsConnected(); }));
        Frame();
        Control(PELL_FOURCC('p', 'i', 'n', 'g'), "");
    }

    // The ticker goes with its module group when the SDK signs out: it is
    // read afresh each time.
    TickerConcrete* Current() {
        return facade->IsTickerAvailable() ? static_cast<TickerConcrete*>(static_cast<Ticker*>(facade->GetTicker()))
                                           : nullptr;
    }
    // Frames until the condition holds on the ticker; false when it does
    // not in time, or when the ticker has gone meanwhile.
    template <class Condition>
    bool PumpTickerUntil(Condition condition) {
        return PumpUntil([&] { return Current() == nullptr || condition(Current()); }) && Current() != nullptr;
    }

    pellnet::testing::TestClient control;
    EventLog log;
    CTicker service;
    COnlineSettings settings;
};

TEST_F(TickerServiceTest, TheOldestMessageIsTakenSectionBySection) {
    service.Initialize();
    ASSERT_NO_FATAL_FAILURE(Connect("F0=0x00000003 F1=0"));
    EXPECT_FALSE(service.IsMessageAvailable());
    RecordingObjectVector nothing;
    service.GetLatestMessage(&nothing);
    EXPECT_TRUE(nothing.entryCounts.empty());

    Control(PELL_FOURCC('t', 'k', 'p', 'b'), "K0=1 S0=FF0000FFGoal S1=\"00FF00FFArsenal 1-0\"");
    Control(PELL_FOURCC('t', 'k', 'p', 'b'), "K0=2 S0=0000FFFFsecond");
    ASSERT_TRUE(PumpTickerUntil([](TickerConcrete* ticker) { return ticker->GetMessages()->GetNumberOfElements() == 2; }));
    EXPECT_TRUE(service.IsMessageAvailable());
    EXPECT_TRUE(log.events.empty());  // the scripts poll
    RecordingObjectVector first;
    service.GetLatestMessage(&first);
    ASSERT_EQ(first.entries.size(), 2u);
    EXPECT_EQ(first.entries[0], (Record{{"msgText", "s:Goal"}, {"msgColor", Typed(int32_t(0xFF0000FF))}}));
    EXPECT_EQ(first.entries[1]["msgText"], "s:Arsenal 1-0");
    RecordingObjectVector second;
    service.GetLatestMessage(&second);
    ASSERT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(second.entries[0]["msgText"], "s:second");
    EXPECT_FALSE(service.IsMessageAvailable());
}

TEST_F(TickerServiceTest, BelowThePassiveStateNothingIsTaken) {
    service.Initialize();
    ASSERT_NO_FATAL_FAILURE(Connect("F0=0x00000003 F1=0"));
    Control(PELL_FOURCC('t', 'k', 'p', 'b'), "K0=1 S0=FF0000FFGoal");
    ASSERT_TRUE(PumpUntil([&] { return service.IsMessageAvailable(); }));
    facade->Suspend();
    ASSERT_LT(facade->GetQuibState(), QUIB_STATE_PASSIVE);
    RecordingObjectVector out;
    service.GetLatestMessage(&out);
    EXPECT_TRUE(out.entryCounts.empty());
}

// The service outlives the ticker: the lobby link is lost (the disconnect
// check's own step) with a message waiting, the ticker goes with its group,
// and the scripts' next polls find nothing instead of the freed list.
TEST_F(TickerServiceTest, AfterTheTickerHasGoneNothingIsAvailable) {
    service.Initialize();
    ASSERT_NO_FATAL_FAILURE(Connect("F0=0x00000003 F1=0"));
    Control(PELL_FOURCC('t', 'k', 'p', 'b'), "K0=1 S0=FF0000FFGoal");
    ASSERT_TRUE(PumpUntil([&] { return service.IsMessageAvailable(); }));
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
    ASSERT_EQ(Current(), nullptr);
    EXPECT_FALSE(service.IsMessageAvailable());
    RecordingObjectVector out;
    service.GetLatestMessage(&out);
    EXPECT_TRUE(out.entryCounts.empty());
    service.Terminate();
    EXPECT_FALSE(service.IsInitialized());
}

TEST_F(TickerServiceTest, TheOptionsTheServerOffersAreTheSettingsFilterOptions) {
    EXPECT_FALSE(settings.AreTickerFilterOptionsAvailable());
    ASSERT_NO_FATAL_FAILURE(Connect("F0=0x00040001 F1=0"));
    EXPECT_TRUE(settings.AreTickerFilterOptionsAvailable());
    RecordingObjectVector options;
    settings.GetTickerFilterOptions(&options);
    ASSERT_EQ(options.entries.size(), 4u);
    EXPECT_EQ(options.entries[0], (Record{{"type", "i:0"}, {"value", options.entries[0]["value"]},
                                          {"name", "s:QUIB_SPORTS_SCORES"}, {"help", "s:"}}));
    EXPECT_EQ(options.entries[1], (Record{{"type", "i:1"}, {"value", "i:0"}, {"name", "s:QUIB_TICKER_MLB"},
                                          {"help", "s:QUIB_TICKER_MLB_HELP"}}));
    EXPECT_EQ(options.entries[3]["value"], "i:18");
    EXPECT_TRUE(settings.IsFilterOptionSet(18));
    settings.ClearFilterOption(18);
    EXPECT_FALSE(settings.IsFilterOptionSet(18));
    settings.SetFilterOption(18);
    EXPECT_TRUE(settings.IsFilterOptionSet(18));
}

TEST_F(TickerServiceTest, InitializeJoinsTheTickerOnceAndTerminateLeavesIt) {
    game.debug.Clear();
    service.Initialize();
    service.Initialize();
    EXPECT_TRUE(service.IsInitialized());
    EXPECT_TRUE(game.debug.reports.empty());
    service.Terminate();
    EXPECT_FALSE(service.IsInitialized());
    EXPECT_FALSE(service.IsMessageAvailable());
    service.Terminate();
}

}  // namespace
}  // namespace QuibTest
