// The login's smaller parts: the slot's identifier and invitation notice,
// the server address, the names of contexts and statuses, and the alert
// table.
#include "quib/core/base/debug_report.h"
#include "quib/login/login_strategy_info.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class InviteRecorder final : public LoginSlotObserver {
  public:
    void InviteAccepted(LoginSlot*, const char* session, bool) override { sessions.push_back(session); }
    std::vector<std::string> sessions;
};

TEST_F(LoginTest, TheIdentifierOfAnEmptyNameIsTheHashBasis) {
    uint32_t uid = 0;
    EXPECT_EQ(Slot()->GetUID(&uid), 0x811C9DC5u);
    EXPECT_EQ(uid, 0x811C9DC5u);
    EXPECT_TRUE(Slot()->IsSameUID(0x811C9DC5u));
    EXPECT_EQ(Slot()->GetLoginState(), LOGIN_STATE_NETWORK);
}

TEST_F(LoginTest, AnAcceptedInvitationIsAnnouncedOncePerSessionOnlyToObserversInTheFrontEnd) {
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
    login->ContinuePostLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer0"));
    login->ContinuePostLogin();
    ASSERT_TRUE(PumpUntilEvent("Success"));
    Slot()->SetInviteSessionId("game-1");
    Frame();
    InviteRecorder invites;
    Slot()->AddLoginSlotObserver(&invites);
    Frame();
    Frame();
    EXPECT_EQ(invites.sessions, (std::vector<std::string>{"game-1"}));
    Slot()->SetInviteSessionId("game-2");
    Frame();
    EXPECT_EQ(invites.sessions, (std::vector<std::string>{"game-1", "game-2"}));
    Slot()->RemoveLoginSlotObserver(&invites);
}

TEST_F(LoginTest, ALoginThroughAnInvitationSkipsBothPostLoginScreens) {
    Slot()->SetInviteSessionId("game-1");
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("Success"));
    EXPECT_FALSE(recorder.Saw("WebOffer1"));
    EXPECT_FALSE(recorder.Saw("WebOffer0"));
}

TEST_F(LoginTest, TheServerAddressCarriesTheSecureMarkExactlyWhenSecure) {
    struct Case {
        const char* address;
        uint8_t secure;
        const char* expected;
    };
    const Case cases[] = {
        {"127.0.0.1", 1, "*127.0.0.1"},
        {"*127.0.0.1", 1, "*127.0.0.1"},
        {"*127.0.0.1", 0, "127.0.0.1"},
        {"127.0.0.1", 0, "127.0.0.1"},
    };
    LoginStrategyInfoConcrete info;
    for (const Case& c : cases) {
        facade->GetCoreGameParameters()->m_Client.m_pLoginParametersServerAddress = c.address;
        facade->GetCoreGameParameters()->m_Client.m_bGameParametersIsSecure = c.secure;
        char buffer[LoginStrategyInfo::kServerAddressSize];
        info.GetServerAddress(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.expected) << c.address << " " << int(c.secure);
    }
}

TEST_F(LoginTest, ContextNamesAndTheUnknownOnes) {
    EXPECT_STREQ(LoginStrategyInfo::GetContextString(4096), "LOBBYLOGIN_CONTEXT_PREVIOUS");
    EXPECT_STREQ(LoginStrategyInfo::GetContextString(-1), "LOBBYLOGIN_CONTEXT_INVALID");
    EXPECT_STREQ(LoginStrategyInfo::GetStatusString(3), "LOBBYLOGIN_STATUS_GOTO");
    game.debug.Clear();
    EXPECT_STREQ(LoginStrategyInfo::GetContextString(99), "<UNKNOWN>");
    EXPECT_EQ(game.debug.Count("Could not find context [99] in context string map."), 1);
    EXPECT_STREQ(LoginStrategyInfo::GetStatusString(9), "<UNKNOWN>");
    EXPECT_EQ(game.debug.reports.size(), 2u);
}

TEST_F(LoginTest, TheAlertTableDescribesEveryAlertNumberInOrder) {
    const LobbyLoginAlertT* table = LoginStrategyInfo::GetAlertTable();
    for (int32_t i = 0; i < LOBBYLOGIN_NUMALERTS; ++i) {
        EXPECT_EQ(table[i].iCode, i);
        EXPECT_STREQ(table[i].pText, "");
    }
    EXPECT_STREQ(table[13].pMessage, "QUIB_LOST_CON_TO_VY");
    EXPECT_STREQ(table[23].pCategory, "QUIB_VY_ACCT_EMAIL_SENT");
}

TEST_F(LoginTest, AnInvalidEmailWhileLoggingInIsFatal) {
    // The same alert number that a form takes is fatal outside the forms.
    Script("CMD=auth ALERT=20");
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return recorder.lastAlert != nullptr; }));
    EXPECT_STREQ(recorder.lastAlert->GetBody()->GetString(), "QUIB_A_R9");
    recorder.lastAlert->GetButtonList()->GetElementAt(0)->PerformAction();
    ASSERT_TRUE(PumpUntilEvent("Aborted"));
}

// The real slot's locale: four letters ("enUS") or none, which falls back to
// the game's locality; anything else, and a null text, is refused with a
// report and leaves the locale as it was. A login takes the slot's locale as
// the game's locality.
TEST_F(LoginTest, TheSlotsLocaleIsFourLettersOrNone) {
    Quib::LoginSlot* slot = facade->GetLoginSlot(0);
    ASSERT_NE(slot, nullptr);
    const std::string gameLocality = facade->GetCoreGameParameters()->m_Client.m_pGameParametersLocality != nullptr
                                         ? facade->GetCoreGameParameters()->m_Client.m_pGameParametersLocality
                                         : "";
    slot->SetLocale("");
    EXPECT_EQ(slot->GetLocale(), gameLocality) << "none: the game's locality";
    slot->SetLocale("frFR");
    EXPECT_STREQ(slot->GetLocale(), "frFR");
    const int formBefore = game.debug.Count("Locale should be in the form \"enUS\"");
    for (const char* refused : {"fr", "frF", "frFRx", "english"}) {
        slot->SetLocale(refused);
        EXPECT_STREQ(slot->GetLocale(), "frFR") << refused;
    }
    EXPECT_EQ(game.debug.Count("Locale should be in the form \"enUS\""), formBefore + 4);
    const int nullBefore = game.debug.Count(Quib::kNullObjectMessage);
    slot->SetLocale(nullptr);
    EXPECT_EQ(game.debug.Count(Quib::kNullObjectMessage), nullBefore + 1);
    EXPECT_STREQ(slot->GetLocale(), "frFR");

    StartLogin();
    EXPECT_STREQ(facade->GetCoreGameParameters()->m_Client.m_pGameParametersLocality, "frFR")
        << "the login in progress speaks the slot's locale";
    login->Abort();
}

}  // namespace
}  // namespace QuibTest
