// The news ticker through the SDK against the lobby server's ticker: the
// settings come and wait to be loaded, the connection follows on the next
// retry, the categories the server offers become filter options, and
// published messages reach the list and its observers.
#include <string>
#include <vector>

#include "pellnet/nettick.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/content/ticker/ticker.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/social/messenger.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// The library's clock, moved on by the tests to pass the retry delay, and
// held still where a test shows that nothing happens before it passes.
uint32_t gClockOffset = 0;
bool gClockHeld = false;
uint32_t gHeldAt = 0;
uint32_t ShiftedClock(void*) {
    if (!gClockHeld) {
        NetTickSetClock(nullptr, nullptr);
        gHeldAt = NetTick();
        NetTickSetClock(&ShiftedClock, nullptr);
    }
    return gHeldAt + gClockOffset;
}

struct Heard final : TickerObserver {
    void MessageReceived(List<TickerMessage>* messages) override { counts.push_back(messages->GetNumberOfElements()); }
    std::vector<uint32_t> counts;
};

std::string Options(List<TickerFilterOption>* options) {
    std::string text;
    for (uint32_t i = 0; i < options->GetNumberOfElements(); ++i) {
        TickerFilterOption* option = options->GetElementAt(i);
        text += (option->GetType() == 0 ? "[" : "") + std::string(option->GetNameKey()) +
                (option->GetType() == 0 ? "]" : ":" + std::to_string(option->GetBit())) + " ";
    }
    return text;
}

uint64_t Bits(const TickerFilterT& set) { return uint64_t(set.aWords[1]) << 32 | set.aWords[0]; }

// The ticker goes with its module group when the SDK signs out (a lost
// lobby link, say): the tests read it afresh after every state change.
class TickerTest : public LoginTest, private QuibStateChangeObserver {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        InstallTickerModules();
        // The messenger resumes the buddy list that the lobby glue reads.
        InstallSocialModules();
        gClockOffset = 0;
        gClockHeld = false;
        NetTickSetClock(&ShiftedClock, nullptr);
        // The lobby link runs on the same clock: a request in flight while
        // a test moves it by whole retry delays must not age past the
        // link's time-out (the sign-in's, 10 s by default), or the link is
        // given up and the SDK signs out under the test.
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersTransactionTimeout = 60000;
        facade->GetCoreGameParameters()->m_Client.m_uTickerMessageMaxcount = 2;
        facade->GetCoreGameParameters()->m_Client.m_uTickerPollingDelay = 10;
        facade->GetCoreGameParameters()->m_Client.m_pGameParametersLocality = "enGB";
        StartLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer0"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("Success"));
        facade->AddStateObserver(this);
        ticker = CurrentTicker();
        ASSERT_NE(ticker, nullptr);
        ticker->AddObserver(&heard);
        // Where the ticker server is: the lobby server itself.
        const std::string text = "LKEY=key EX-ticker=127.0.0.1:" + std::to_string(server.Port());
        facade->SetLobbyConfiguration(
            DictionaryConcrete::CreateFromText(uint32_t(text.size()) + 1, text.c_str(), &game.persistentHeap));
        ASSERT_TRUE(control.Connect(server.Port()));
    }
    void TearDown() override {
        if (ticker != nullptr) ticker->RemoveObserver(&heard);
        if (facade != nullptr) facade->RemoveStateObserver(this);
        NetTickSetClock(nullptr, nullptr);
        LoginTest::TearDown();
    }

    TickerConcrete* CurrentTicker() {
        return facade->IsTickerAvailable() ? static_cast<TickerConcrete*>(static_cast<Ticker*>(facade->GetTicker()))
                                           : nullptr;
    }
    void StateChanging(int32_t, int32_t) override {}
    void StateChanged(int32_t, int32_t) override { ticker = CurrentTicker(); }

    // Frames until the condition holds; false when it does not in time, or
    // when the ticker has gone meanwhile.
    template <class Condition>
    bool PumpTickerUntil(Condition condition) {
        return PumpUntil([&] { return ticker == nullptr || condition(); }) && ticker != nullptr;
    }

    void Control(uint32_t command, const std::string& text) {
        bool answered = false;
        ASSERT_GT(LobbyApiRequestCB(control.Lobby(), command, text.c_str(),
                                    [](LobbyApiRefT*, const LobbyMsgT*, void* done) { *static_cast<bool*>(done) = true; },
                                    &answered),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return answered; }));
    }
    Setting* Get(const char* name) { return facade->GetSettingManager()->GetSetting(name); }
    // The stored settings arrive, and the retry delay passes.
    void LoadAndConnect() {
        Setting* friends = Get("O_TKfriend");
        ASSERT_NE(friends, nullptr);
        friends->Notify(SETTING_EVENT_LOADED);
        EXPECT_FALSE(ticker->IsConnected());
        gClockOffset += TickerConcrete::RECONNECT_DELAY_MS;
        ASSERT_TRUE(PumpTickerUntil([&] { return ticker->IsConnected(); }));
    }

    TickerConcrete* ticker = nullptr;
    Heard heard;
    pellnet::testing::TestClient control;
};

TEST_F(TickerTest, TheOffersOfTheServerLessTheIgnoredOnesBecomeOptionsUnderTheirHeadings) {
    // Offered: MLB 0, NHL 1, IRL 11 (a racing option), FA cup 18, and the
    // reserved bits. Ignored: 1 and 11, so racing loses its only option.
    Control(PELL_FOURCC('t', 'k', 'o', 'f'), "F0=0x00040803 F1=0xD0000000");
    RefPtr<DictionaryConcrete> ignore = DictionaryConcrete::CreateFromText(
        64, "QUIB_TICKER_OPTIONS_IGNORE=1,11,-1,18", &game.persistentHeap);
    static_cast<DictionaryCollection*>(facade->GetDictionaryCollection())->SetDictionary(PELL_FOURCC('t', 'i', 'c', 'k'), ignore);
    EXPECT_FALSE(ticker->AreFilterOptionsAvailable());
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    EXPECT_TRUE(ticker->AreFilterOptionsAvailable());
    EXPECT_EQ(Options(ticker->GetFilterOptions()),
              "[QUIB_SPORTS_SCORES] QUIB_TICKER_MLB:0 [QUIB_TICKER_ZARN_HEADER] QUIB_TICKER_ZARN_ENGLAND_FA_CUP:18 ");
    EXPECT_EQ(Bits(ticker->GetIgnoreSet()), (1ull << 1) | (1ull << 11));
    EXPECT_STREQ(ticker->GetFilterOptions()->GetElementAt(1)->GetHelpKey(), "QUIB_TICKER_MLB_HELP");
    EXPECT_STREQ(ticker->GetFilterOptions()->GetElementAt(0)->GetHelpKey(), "");
    // Everything offered and not ignored, with the three reserved bits.
    EXPECT_EQ(Bits(ticker->GetFilter()), (1ull << 0) | (1ull << 18) | (1ull << 60) | (1ull << 62) | (1ull << 63));
    EXPECT_STREQ(ticker->GetIdentity().strPersona, "Alice");
    EXPECT_STREQ(ticker->GetIdentity().strPlatform, "Windows");
    EXPECT_EQ(ticker->GetIdentity().uLocality >> 16, uint32_t('e') << 8 | 'n');
}

TEST_F(TickerTest, TheUsersChoicesShapeTheFilter) {
    Control(PELL_FOURCC('t', 'k', 'o', 'f'), "F0=0x00000007 F1=0");
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    auto* sport = static_cast<SettingInteger*>(Get("O_TKsport"));
    auto* friends = static_cast<SettingInteger*>(Get("O_TKfriend"));
    // One category chosen away: the setting keeps both halves as numbers.
    ticker->ClearFilterOption(1);
    EXPECT_STREQ(static_cast<SettingString*>(Get("O_TKfilter"))->GetValue(), "-3,-1");
    EXPECT_FALSE(ticker->IsFilterOptionSet(1));
    EXPECT_TRUE(ticker->IsFilterOptionSet(2));
    friends->Notify(SETTING_EVENT_SAVED);
    EXPECT_EQ(Bits(ticker->GetFilter()), 0b101ull | (1ull << 60) | (1ull << 62) | (1ull << 63));
    // No sports and friends on: only the reserved bits.
    sport->SetValue(0);
    EXPECT_FALSE(Get("O_TKfilter")->IsEnabled());
    friends->Notify(SETTING_EVENT_SAVED);
    EXPECT_EQ(Bits(ticker->GetFilter()), (1ull << 60) | (1ull << 62) | (1ull << 63));
    friends->SetValue(0);
    friends->Notify(SETTING_EVENT_SAVED);
    EXPECT_EQ(Bits(ticker->GetFilter()), (1ull << 60) | (1ull << 62));
    sport->SetValue(1);
    EXPECT_TRUE(Get("O_TKfilter")->IsEnabled());
}

TEST_F(TickerTest, PublishedMessagesArriveUntilTheListIsFull) {
    Control(PELL_FOURCC('t', 'k', 'o', 'f'), "F0=0x00000003 F1=0");
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    Frame();  // the filter goes to the server
    Control(PELL_FOURCC('p', 'i', 'n', 'g'), "");  // and is there before the next request
    Control(PELL_FOURCC('t', 'k', 'p', 'b'), "A=7 B=9 C=3 K0=1 K1=0 S0=FF0000FFGoal S1=\"00FF00FFArsenal 1-0\"");
    ASSERT_TRUE(PumpTickerUntil([&] { return ticker->GetMessages()->GetNumberOfElements() == 1; }));
    TickerMessage* first = ticker->GetMessages()->GetElementAt(0);
    EXPECT_EQ(first->GetWordA(), 7);
    EXPECT_EQ(first->GetWordB(), 9);
    EXPECT_EQ(first->GetByteC(), 3);
    EXPECT_EQ(first->GetKind()[0], 1u);
    ASSERT_EQ(first->GetSections()->GetNumberOfElements(), 2u);
    EXPECT_STREQ(first->GetSections()->GetElementAt(1)->GetText(), "Arsenal 1-0");
    EXPECT_EQ(first->GetSections()->GetElementAt(0)->GetColour()->GetValue(), 0xFF0000FFu);
    EXPECT_EQ(heard.counts, std::vector<uint32_t>{1});

    // Of another category than the filter's: the server keeps it back.
    Control(PELL_FOURCC('t', 'k', 'p', 'b'), "K0=0x100 S0=000000FFhidden");
    // A local message joins the list; then the list is full and polling waits.
    const uint32_t kind[2] = {2, 0};
    RefPtr<TickerMessage> local = ticker->CreateMessage(kind, 1, 2, 3);
    RefPtr<QuibColour> white = AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap) QuibColour(0xFFFFFFFFu));
    local->AddSection(white, "Welcome");
    ticker->AddLocalMessage(local);
    ASSERT_TRUE(PumpTickerUntil([&] { return ticker->GetMessages()->GetNumberOfElements() == 2; }));
    EXPECT_STREQ(ticker->GetMessages()->GetElementAt(1)->GetSections()->GetElementAt(0)->GetText(), "Welcome");
    Control(PELL_FOURCC('t', 'k', 'p', 'b'), "K0=2 S0=000000FFthird");
    for (int i = 0; i < 30; ++i) {
        gClockOffset += 20;
        Frame();
    }
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->GetMessages()->GetNumberOfElements(), 2u);
    ticker->RemoveMessage(ticker->GetMessages()->GetElementAt(0));
    ASSERT_TRUE(PumpTickerUntil([&] { return ticker->GetMessages()->GetNumberOfElements() == 2; }));
    EXPECT_STREQ(ticker->GetMessages()->GetElementAt(1)->GetSections()->GetElementAt(0)->GetText(), "third");
}

// The Suspended group puts the lobby glue beside the ticker, with the
// ticker's words: a friend who signs in or out becomes a friends' message
// of the ticker. Somebody who is no friend does not.
TEST_F(TickerTest, AFriendsSignInAndSignOutReachTheTickerThroughTheLobbyGlue) {
    Control(PELL_FOURCC('t', 'k', 'o', 'f'), "F0=0x00000003 F1=0");
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    facade->GetCoreGameParameters()->m_Client.m_uTickerMessageMaxcount = 2;
    bool listed = false;
    ASSERT_GT(LobbyApiRequestCB(facade->GetLobbyApi(), PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=FRIEND SET=Bob",
                                [](LobbyApiRefT*, const LobbyMsgT*, void* done) { *static_cast<bool*>(done) = true; },
                                &listed),
              0);
    ASSERT_TRUE(PumpUntil([&] { return listed; }));
    ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
    ASSERT_TRUE(server.AddAccount("carol", "pw", "Carol"));
    for (int i = 0; i < 20; ++i) Frame();  // the buddy list is fetched again
    const auto texts = [&] {
        std::string all;
        for (uint32_t i = 0; i < ticker->GetMessages()->GetNumberOfElements(); ++i) {
            TickerMessage* message = ticker->GetMessages()->GetElementAt(i);
            EXPECT_EQ(message->GetKind()[1], 1u << 31) << "the friends' category";
            all += std::string(message->GetSections()->GetElementAt(0)->GetText()) + " ";
        }
        return all;
    };
    {
        pellnet::testing::TestClient carol;
        ASSERT_TRUE(carol.ConnectAndLogin(server.Port(), "carol", "pw"));
        pellnet::testing::TestClient bob;
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));
        ASSERT_TRUE(PumpTickerUntil([&] { return ticker->GetMessages()->GetNumberOfElements() == 1; }));
        EXPECT_EQ(texts(), "Bob|QUIB_HAS_SIGNED_IN ");
    }
    ASSERT_TRUE(PumpTickerUntil([&] { return ticker->GetMessages()->GetNumberOfElements() == 2; }));
    EXPECT_EQ(texts(), "Bob|QUIB_HAS_SIGNED_IN Bob|QUIB_HAS_SIGNED_OUT ");
}

TEST_F(TickerTest, WithoutATickerServerItRetriesEveryFiveSeconds) {
    facade->SetLobbyConfiguration(DictionaryConcrete::CreateFromText(32, "EX-ticker=127.0.0.1:1", &game.persistentHeap));
    Get("O_TKfriend")->Notify(SETTING_EVENT_LOADED);
    const auto tries = [&] { return game.debug.Count("Ticker: Could not get online"); };
    // The clock stands still between the moves, so no try can fall due
    // but the ones the moves bring.
    gClockHeld = true;
    gClockOffset += TickerConcrete::RECONNECT_DELAY_MS;
    ASSERT_TRUE(PumpTickerUntil([&] { return tries() >= 1; }));
    EXPECT_EQ(game.debug.Count("Ticker: Could not get online, returned error [-4]"), 1);
    gClockOffset += TickerConcrete::RECONNECT_DELAY_MS - 1;
    for (int i = 0; i < 5; ++i) Frame();  // not yet: the next try is five seconds away
    EXPECT_EQ(tries(), 1);
    gClockOffset += 1;
    ASSERT_TRUE(PumpTickerUntil([&] { return tries() >= 2; }));
    EXPECT_EQ(tries(), 2);
    EXPECT_FALSE(ticker->IsConnected());
}

TEST_F(TickerTest, SettingsMadeAgainAfterASuspensionAreStillHeard) {
    ASSERT_NE(Get("O_TKsport"), nullptr);
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    facade->SetQuibState(QUIB_STATE_UNSUSPENDING);
    auto* sport = static_cast<SettingInteger*>(Get("O_TKsport"));
    ASSERT_NE(sport, nullptr);
    ASSERT_TRUE(Get("O_TKfilter")->IsEnabled());
    // Turning sports off switches the category choice off.
    sport->SetValue(0);
    EXPECT_FALSE(Get("O_TKfilter")->IsEnabled());
}

TEST(TickerTexts, LocalityErrorsAndBuddyStatus) {
    EXPECT_EQ(TickerConcrete::PackLocality("EN", "gb"), uint32_t('e') << 24 | uint32_t('n') << 16 | 'G' << 8 | 'B');
    EXPECT_EQ(TickerConcrete::PackLocality("fr", "FR"), uint32_t('f') << 24 | uint32_t('r') << 16 | 'F' << 8 | 'R');
    const struct {
        int32_t error;
        const char* text;
    } errors[] = {{0, "no error"},          {-1, "timeout"},
                  {-2, "buffer overflow"},  {-3, "no such message"},
                  {-4, "could not connect to server"}, {-5, "busy processing events, try again later"},
                  {-6, "invalid argument"}, {-9, "unknown ticker error"}};
    for (const auto& e : errors) EXPECT_STREQ(TickerConcrete::GetErrorText(e.error), e.text) << e.error;
    char text[64];
    TickerConcrete::FormatBuddyStatus("Bob", 1, text, sizeof(text));
    EXPECT_STREQ(text, "Bob|QUIB_HAS_SIGNED_IN");
    TickerConcrete::FormatBuddyStatus("Bob", 0, text, sizeof(text));
    EXPECT_STREQ(text, "Bob|QUIB_HAS_SIGNED_OUT");
}

}  // namespace
}  // namespace QuibTest
