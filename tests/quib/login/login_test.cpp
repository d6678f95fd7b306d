// A login driven end to end against a lobby server on a loopback port: the
// stages from the HUD to the post-login screens, server alerts, dialogues,
// dropped connections, cancels and answers given in the wrong stage.
#include "pellnet/netconn.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

TEST_F(LoginTest, AFullLoginWalksEveryStageToTheFrontEnd) {
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_FRONT_END);
    EXPECT_EQ(ReadyNewsFiles::starts, 1);
    login->ContinuePostLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer0"));
    login->ContinuePostLogin();
    ASSERT_TRUE(PumpUntilEvent("Success"));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"ConnectedToNetwork", "ConnectingToLobby", "WebOffer1",
                                                         "WebOffer0", "Success"}));
    EXPECT_STREQ(Slot()->GetLoginName(), "Alice");
    EXPECT_EQ(Slot()->GetLoginState(), LOGIN_STATE_LOBBY);
    EXPECT_FALSE(facade->IsLoginInProgress());
    EXPECT_FALSE(Slot()->AreInvitationsHeld());
    ExpectPasswordNeverPrinted();
}

TEST_F(LoginTest, ALoginWhileAlreadyInTheLobbySucceedsAfterTheHudStage) {
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
    login->ContinuePostLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer0"));
    login->ContinuePostLogin();
    ASSERT_TRUE(PumpUntilEvent("Success"));
    recorder.events.clear();
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("Success"));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"Success"}));
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_FRONT_END);
}

TEST_F(LoginTest, AWrongPasswordRaisesAFatalAlertWhoseActionAbortsTheLogin) {
    facade->SetUserNamePasswordPersona("alice", "wrong", "Alice", "enUS");
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return recorder.lastAlert != nullptr; }));
    EXPECT_STREQ(recorder.lastAlert->GetBody()->GetString(), "QUIB_EMAIL_PSWD_MISMATCH");
    ASSERT_EQ(recorder.lastAlert->GetButtonList()->GetNumberOfElements(), 1u);
    Action* action = recorder.lastAlert->GetButtonList()->GetElementAt(0);
    EXPECT_STREQ(action->GetName(), "QUIB_OK");
    action->PerformAction();
    ASSERT_TRUE(PumpUntil([&] { return !facade->IsLoginInProgress(); }));
    EXPECT_TRUE(recorder.Saw("Aborted"));
    EXPECT_FALSE(recorder.Saw("Success"));
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
    // The action of an ended login does nothing more.
    recorder.events.clear();
    action->PerformAction();
    EXPECT_TRUE(recorder.events.empty());
}

// A name or password the game gave longer than its buffer is never cut:
// the login stops before it connects, with an alert that says which, and
// its one action aborts the login.
TEST_F(LoginTest, ANameOrPasswordThatDoesNotFitIsRefusedInWordsBeforeConnecting) {
    const std::string tooLong(FacadeConcrete::kUserNameSize, 'a');
    const struct {
        std::string name, password;
        const char* body;
    } cases[] = {
        {tooLong, kPassword, "QUIB_NAME_TOO_LONG"},
        {"alice", std::string(FacadeConcrete::kPasswordSize, 'p'), "QUIB_PASSWORD_TOO_LONG"},
    };
    for (const auto& c : cases) {
        facade->SetUserNamePasswordPersona(c.name.c_str(), c.password.c_str(), "Alice", "enUS");
        recorder.events.clear();
        recorder.lastAlert = nullptr;
        StartLogin();
        ASSERT_TRUE(PumpUntil([&] { return recorder.lastAlert != nullptr; })) << c.body;
        EXPECT_STREQ(recorder.lastAlert->GetHeader()->GetString(), "QUIB_ACC_ERR");
        EXPECT_STREQ(recorder.lastAlert->GetBody()->GetString(), c.body);
        EXPECT_EQ(LobbyApiStatus(facade->GetLobbyApi(), PELL_FOURCC('c', 'o', 'n', 'n'), nullptr, 0),
                  int32_t(NETCONN_DISCONNECTED));
        recorder.lastAlert->GetButtonList()->GetElementAt(0)->PerformAction();
        ASSERT_TRUE(PumpUntil([&] { return !facade->IsLoginInProgress(); }));
        EXPECT_TRUE(recorder.Saw("Aborted"));
        EXPECT_FALSE(recorder.Saw("Success"));
    }
    // Once they fit, the same login signs in.
    facade->SetUserNamePasswordPersona("alice", kPassword, "Alice", "enUS");
    recorder.events.clear();
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
}

TEST_F(LoginTest, ADroppedConnectionDuringTheCredentialsIsTheLostConnectionAlert) {
    Script("CMD=auth DROP=1");
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return recorder.lastAlert != nullptr; }));
    EXPECT_STREQ(recorder.lastAlert->GetBody()->GetString(), "QUIB_LOST_CON_TO_VY");
    recorder.lastAlert->GetButtonList()->GetElementAt(0)->PerformAction();
    ASSERT_TRUE(PumpUntil([&] { return !facade->IsLoginInProgress(); }));
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
}

TEST_F(LoginTest, ADelayedAnswerKeepsTheLoginWaitingAndThenCompletes) {
    Script("CMD=auth DELAY=300");
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
    EXPECT_EQ(recorder.events.front(), "ConnectedToNetwork");
}

TEST_F(LoginTest, TermsAcceptedContinueTheLoginAndDeclinedEndIt) {
    struct Case {
        bool accept;
        const char* expected;
    };
    // Declined first: an accepted login ends in the lobby, where no dialogue comes.
    for (Case c : {Case{false, "Failure1/0"}, Case{true, "WebOffer1"}}) {
        SCOPED_TRACE(c.accept);
        recorder.events.clear();
        Script("CMD=auth GOTO=5");
        StartLogin();
        ASSERT_TRUE(PumpUntilEvent("TOS"));
        game.debug.Clear();
        login->AcceptProductUpdate();  // wrong stage: reported, nothing changes
        EXPECT_EQ(game.debug.Count("Product Update Accepted while not in a ProductUpdate login state!"), 1);
        if (c.accept) {
            login->AcceptTOS();
            login->AcceptTOS();  // twice: reported, still accepted
            EXPECT_EQ(game.debug.Count("TOS accepted while not waiting for an accept decline!"), 1);
        } else {
            login->DeclineTOS();
        }
        ASSERT_TRUE(PumpUntilEvent(c.expected));
        if (!c.accept) {
            ASSERT_TRUE(PumpUntil([&] { return !facade->IsLoginInProgress(); }));
            EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
        }
    }
}

TEST_F(LoginTest, AnAccountCreatedInTheDialogueLogsIn) {
    Script("CMD=auth GOTO=2");
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("AccountCreation"));
    login->SetAccountEmail("new@example.org");
    login->SetAccountPassword("another-s3cret");
    login->ContinueKernovaLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
    EXPECT_STREQ(Slot()->GetLoginName(), "new");
    for (const std::string& p : game.debugManager.logLines) EXPECT_EQ(p.find("another-s3cret"), std::string::npos) << p;
}

TEST_F(LoginTest, AnInvalidEmailInTheCreateFormIsANonFatalAlertThatReturnsToTheForm) {
    Script("CMD=auth GOTO=2");
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("AccountCreation"));
    Script("CMD=ctxs ALERT=20");
    login->SetAccountEmail("bad");
    login->SetAccountPassword("pw");
    login->ContinueKernovaLogin();
    ASSERT_TRUE(PumpUntil([&] { return recorder.lastAlert != nullptr; }));
    EXPECT_STREQ(recorder.lastAlert->GetBody()->GetString(), "QUIB_A_R9");
    recorder.events.clear();
    recorder.lastAlert->GetButtonList()->GetElementAt(0)->PerformAction();
    ASSERT_TRUE(PumpUntilEvent("AccountCreation"));
}

TEST_F(LoginTest, AContextNoStageHandlesIsAFailureNotASuccess) {
    Script("CMD=auth GOTO=10");
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return !facade->IsLoginInProgress(); }));
    EXPECT_EQ(game.debug.Count("LoginStageFactory: Unknown login context [10]."), 1);
    EXPECT_TRUE(recorder.Saw("Failure1/0"));
    EXPECT_FALSE(recorder.Saw("Success"));
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
}

TEST_F(LoginTest, RestartInADialogueStartsAgainWithANewLobbyLogin) {
    Script("CMD=auth GOTO=5");
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("TOS"));
    recorder.events.clear();
    login->Restart();
    ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
    EXPECT_EQ(recorder.events.front(), "ConnectingToLobby");
}

TEST_F(LoginTest, CancellingTheLoginPutsTheSdkBackToDisconnected) {
    ReadyNewsFiles::ready = false;
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return ReadyNewsFiles::starts == 1; }));
    Frame();
    EXPECT_GE(facade->GetQuibState(), QUIB_STATE_CONNECTING_TO_LOBBY);
    login->Cancel();
    EXPECT_EQ(ReadyNewsFiles::cancels, 1);
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
    EXPECT_FALSE(facade->IsLoginInProgress());
    EXPECT_TRUE(recorder.events == (std::vector<std::string>{"ConnectedToNetwork", "ConnectingToLobby"}));
}

// The binding layer cancels a login as the state falls back to
// Disconnected, and with it drops the last reference to the login's
// strategy, inside the state change of the strategy's own abort: the abort
// ends, the strategy is no longer called, and the next login works.
TEST_F(LoginTest, AnAbortWhoseStateChangeDropsTheLoginEndsItAndTheNextLoginWorks) {
    class DropsTheLogin final : public QuibStateChangeObserver {
      public:
        explicit DropsTheLogin(RefPtr<Login>* held) : m_pHeld(held) {}
        void StateChanging(int32_t, int32_t newState) override {
            if (newState != QUIB_STATE_DISCONNECTED || *m_pHeld == nullptr) return;
            RefPtr<Login> login = *m_pHeld;
            *m_pHeld = nullptr;
            login->Cancel();
        }
        void StateChanged(int32_t, int32_t) override {}

      private:
        RefPtr<Login>* m_pHeld;
    };
    Script("CMD=auth GOTO=2");
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("AccountCreation"));
    auto* drops = new DropsTheLogin(&login);
    facade->AddStateObserver(drops);
    RefPtr<Login> answering = login;
    Login* abortable = answering.Get();
    answering = nullptr;
    abortable->Abort();
    EXPECT_EQ(login, nullptr);
    EXPECT_TRUE(recorder.Saw("Aborted"));
    EXPECT_FALSE(facade->IsLoginInProgress());
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
    for (int i = 0; i < 5; ++i) Frame();
    delete drops;
    recorder.events.clear();
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer1")) << "after an abort, the next login reaches the lobby";
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_FRONT_END);
}

TEST_F(LoginTest, AnUpdateOfferedByTheServerCanBeDeclined) {
    class Host final : public ProductUpdateStrategy {
      public:
        bool IsCurrentVersion(const char* version) override { return std::string(version) == "1.0"; }
    } host;
    game.productUpdate = &host;
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() >= QUIB_STATE_SUSPENDED; }));
    auto* collection = static_cast<DictionaryCollection*>(facade->GetDictionaryCollection());
    DictionaryConcrete* server = DictionaryConcrete::CreateFromText(64, "QUIB_PRODUCTUPDATE_VERSION=1.1", nullptr);
    collection->SetDictionary(PELL_FOURCC('c', 'o', 'r', 'e'), server);
    ASSERT_TRUE(PumpUntilEvent("UpdateRequired"));
    login->DeclineProductUpdate();
    ASSERT_TRUE(PumpUntilEvent("Failure6/0"));
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_DISCONNECTED);
    game.productUpdate = nullptr;
}

}  // namespace
}  // namespace QuibTest
