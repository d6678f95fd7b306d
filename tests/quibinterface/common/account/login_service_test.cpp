// The login service against a lobby server on a loopback port: the events of
// a full login, the arbitration between full and silent logins, alerts, the
// account dialogue and the texts of the failure and progress events.
#include "quibinterface/common/c_login.h"
#include "tests/quib/login/login_fixture.h"
#include "tests/quibinterface/common/account/event_log.h"
#include "tests/quibinterface/common/account/fake_collections.h"

namespace QuibTest {
namespace {

using namespace Quib;

class LoginServiceTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        log.Attach(service);
        service.Initialize();
    }
    void TearDown() override {
        service.Terminate();
        service.ClearAdaptor();
        LoginTest::TearDown();
    }
    bool PumpUntilSent(const std::string& entry) {
        return PumpUntil([&] { return log.Saw(entry); });
    }
    // A full login through the service to its end.
    void LogIn() {
        service.StartLogin(0);
        ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_WEB_OFFER:1,true"));
        service.LoginWebOfferContinue();
        ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_WEB_OFFER:0,true"));
        service.LoginWebOfferContinue();
        ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_SUCCESS"));
    }
    SilentSigninManagerConcrete* Silent() {
        return static_cast<SilentSigninManagerConcrete*>(facade->GetSilentSigninManager());
    }

    EventLog log;
    CLogin service;
};

TEST_F(LoginServiceTest, AFullLoginSendsEveryStepAndEndsLoggedIn) {
    LogIn();
    EXPECT_EQ(log.events, (std::vector<std::string>{"EVENT_LOGIN_CONNECTED_TO_NETWORK", "EVENT_LOGIN_CONNECTING_TO_LOBBY",
                                                    "EVENT_LOGIN_WEB_OFFER:1,true", "EVENT_LOGIN_WEB_OFFER:0,true",
                                                    "EVENT_LOGIN_SUCCESS"}));
    EXPECT_TRUE(service.IsLoggedIntoNetwork(0));
    EXPECT_TRUE(service.IsPassivelyLoggedIntoVy(0));
    EXPECT_TRUE(service.IsLoggedIntoVy(0));
    EXPECT_STREQ(service.GetLoginUserName(0), "Alice");
    EXPECT_FALSE(service.HoldsLogin());
    EXPECT_FALSE(service.IsLoginInProgress());
    ExpectPasswordNeverPrinted();
}

TEST_F(LoginServiceTest, TheSlotStateAnswersTheThreeQuestionsAsTheLoginProgresses) {
    // Slot 0 walks 0 -> 4 through a real login: each step answers consistently.
    EXPECT_FALSE(service.IsLoggedIntoVy(0));
    service.StartLogin(0);
    ASSERT_TRUE(PumpUntil([&] { return service.IsPassivelyLoggedIntoVy(0); }));
    EXPECT_TRUE(service.IsLoggedIntoNetwork(0));
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_WEB_OFFER:1,true"));
    EXPECT_EQ(service.GetControllerId(), 0);
    EXPECT_FALSE(service.IsLoggedIntoVy(-1));
}

TEST_F(LoginServiceTest, AStartForAFullyLoggedInSlotLogsInAgainAndSucceeds) {
    LogIn();
    log.Clear();
    game.debug.Clear();
    service.StartLogin(0);
    EXPECT_TRUE(game.debug.Printed(
        "CLogin::StartLogin() - User is already fully logged in. Will send a success event next frame."));
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_SUCCESS"));
    EXPECT_EQ(log.events, std::vector<std::string>{"EVENT_LOGIN_SUCCESS"});
}

TEST_F(LoginServiceTest, ASecondStartWhileTheFullLoginRunsIsIgnored) {
    service.StartLogin(0);
    Frame();
    game.debug.Clear();
    service.StartLogin(0);
    EXPECT_TRUE(game.debug.Printed("CLogin::StartLogin() - User is already fully logging in.  Ignoring."));
    EXPECT_EQ(service.GetQueuedLogin(), CLogin::kNoQueuedLogin);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_WEB_OFFER:1,true"));
    EXPECT_EQ(log.Count("EVENT_LOGIN_CONNECTING_TO_LOBBY"), 1);
}

TEST_F(LoginServiceTest, AFullLoginAskedDuringTheSilentSignInWaitsForItThenStarts) {
    service.StartSilentLogin();
    Frame();
    ASSERT_TRUE(facade->IsLoginInProgress());
    service.StartLogin(0);
    EXPECT_TRUE(game.debug.Printed("CLogin::StartLogin() - User is already silently logging in.  Queuing full login."));
    EXPECT_EQ(service.GetQueuedLogin(), 0);
    ASSERT_TRUE(PumpUntilSent("EVENT_SILENT_LOGIN_SUCCESS"));
    EXPECT_TRUE(game.debug.Printed("CLogin::SilentSigninSuccess() - Starting queued login."));
    EXPECT_EQ(service.GetQueuedLogin(), CLogin::kNoQueuedLogin);
    // Passive already: the queued login ends after its first stage.
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_SUCCESS"));
    EXPECT_EQ(facade->GetQuibState(), QUIB_STATE_FRONT_END);
    service.CancelSilentLogin();
}

TEST_F(LoginServiceTest, CancellingTheSilentSignInDropsTheQueuedLogin) {
    service.StartSilentLogin();
    Frame();
    service.StartLogin(0);
    ASSERT_EQ(service.GetQueuedLogin(), 0);
    service.CancelSilentLogin();
    EXPECT_EQ(service.GetQueuedLogin(), CLogin::kNoQueuedLogin);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(log.Saw("EVENT_SILENT_LOGIN_SUCCESS"));
    EXPECT_FALSE(log.Saw("EVENT_LOGIN_CONNECTING_TO_LOBBY"));
}

TEST_F(LoginServiceTest, ASilentSignInWithoutItsModuleIsReported) {
    // Without a facade there is neither a silent sign-in nor a login slot.
    Quib::Facade::DestroyFacade();
    CLogin orphan;
    orphan.Initialize();
    orphan.StartSilentLogin();
    EXPECT_EQ(game.debug.Count("Trying to silently sign-in before the silent sign-in module is available."), 1);
    EXPECT_EQ(orphan.GetControllerId(), CLogin::kNoQueuedLogin);
    EXPECT_EQ(game.debug.Count("Attempted to get controller ID of the login user but there is no login user."), 1);
    facade = Create();
}

TEST_F(LoginServiceTest, AnAlertIsReadWithItsButtonsAndItsActionEndsTheLogin) {
    facade->SetUserNamePasswordPersona("alice", "wrong", "Alice", "enUS");
    service.StartLogin(0);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_ALERT"));
    RecordingObject alert;
    RecordingObjectVector buttons;
    service.GetAlert(&alert, &buttons);
    EXPECT_EQ(alert.fields["body"], "s:QUIB_EMAIL_PSWD_MISMATCH");
    EXPECT_EQ(alert.fields.count("header"), 1u);
    EXPECT_EQ(alert.fields.count("footer"), 1u);
    ASSERT_EQ(buttons.entries.size(), 1u);
    EXPECT_EQ(buttons.entries[0], (Record{{"buttonName", "s:QUIB_OK"}, {"enabled", "b:1"}}));
    service.ProcessAlert(0);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_ABORTED"));
    EXPECT_TRUE(log.Saw("EVENT_LOGIN_ALERT_ACTION_SUCCESS"));
    EXPECT_FALSE(service.HoldsLogin());
    // The alert was used up: nothing is written any more.
    RecordingObject after;
    RecordingObjectVector noButtons;
    service.GetAlert(&after, &noButtons);
    EXPECT_TRUE(after.fields.empty());
    EXPECT_TRUE(noButtons.entryCounts.empty());
}

TEST_F(LoginServiceTest, AButtonIndexOutsideTheAlertDoesNothing) {
    facade->SetUserNamePasswordPersona("alice", "wrong", "Alice", "enUS");
    service.StartLogin(0);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_ALERT"));
    service.ProcessAlert(1);
    service.ProcessAlert(-1);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(log.Saw("EVENT_LOGIN_ALERT_ACTION_SUCCESS"));
    EXPECT_TRUE(service.HoldsLogin());
    service.ProcessAlert(0);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_ABORTED"));
}

TEST_F(LoginServiceTest, TheTermsAnswerReachesTheLogin) {
    Script("CMD=auth GOTO=5");
    service.StartLogin(0);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_TOS_NOT_ACCEPTED"));
    service.SetTOS(false);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_FAILURE:CANCELLED:QUIB_SIGNIN_REQUIRED"));
    EXPECT_FALSE(service.HoldsLogin());
    // Without a login the answers go nowhere.
    service.SetTOS(true);
    service.SetShareInfo(true, true, true);
    service.ProductUpdateRespond(true);
    service.KernovaWelcomeContinue();
}

TEST_F(LoginServiceTest, TheAccountDialogueReadsTheGivenFieldsAndContinues) {
    Script("CMD=auth GOTO=2");
    service.StartLogin(0);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_KERNOVA_ACCOUNT_CREATION"));
    GivenObject form({{"acct_email", "new@example.org"}, {"acct_pass", "another-s3cret"}});
    service.SetKernovaAccountInfo(&form);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_WEB_OFFER:1,true"));
    EXPECT_STREQ(Slot()->GetLoginName(), "new");
    RecordingObject info;
    service.GetKernovaAccountInfo(&info);
    EXPECT_EQ(info.fields["acct_email"], "s:new@example.org");
    // A key the form did not hold is stored empty.
    EXPECT_EQ(info.fields["acct_pmail"], "s:");
    for (const std::string& p : game.debug.prints) EXPECT_EQ(p.find("another-s3cret"), std::string::npos) << p;
}

TEST_F(LoginServiceTest, FailureCodesBecomeTheirReasonAndMessage) {
    struct Case {
        int32_t code;
        const char* event;
    };
    for (Case c : {Case{4, "EVENT_LOGIN_FAILURE:GUEST:QUIB_LIMIT_MEMB"},
                   Case{5, "EVENT_LOGIN_FAILURE:AGE_RESTRICTED:QUIB_ONLINE_DISABLED_PARENTAL"},
                   Case{6, "EVENT_LOGIN_FAILURE:UPDATE_CANCELLED:QUIB_PRODUCT_UPDATE_CANCELLED"},
                   Case{0, "EVENT_LOGIN_FAILURE:CANCELLED:QUIB_SIGNIN_REQUIRED"},
                   Case{1, "EVENT_LOGIN_FAILURE:CANCELLED:QUIB_SIGNIN_REQUIRED"},
                   Case{9, "EVENT_LOGIN_FAILURE:CANCELLED:QUIB_SIGNIN_REQUIRED"}}) {
        log.Clear();
        service.UserLocalLoginFailure(c.code, 0);
        EXPECT_EQ(log.events, std::vector<std::string>{c.event}) << c.code;
    }
}

TEST_F(LoginServiceTest, ShortParametersAreCutToFifteenCharacters) {
    struct Case {
        void (*send)(CLogin&);
        const char* event;
    };
    for (Case c : {
             Case{[](CLogin& s) { s.UserLocalProductUpdateProgress(1, 2, 3, 4); },
                  "EVENT_LOGIN_PRODUCT_UPDATE_PROGRESS:1,2,3,4"},
             Case{[](CLogin& s) { s.UserLocalProductUpdateProgress(100, 4000000000u, 12345, 6); },
                  "EVENT_LOGIN_PRODUCT_UPDATE_PROGRESS:100,4000000000,"},
             Case{[](CLogin& s) { s.UserLocalWebOffer(7, false); }, "EVENT_LOGIN_WEB_OFFER:7,false"},
             Case{[](CLogin& s) { s.UserLocalWebOffer(-2000000000, true); }, "EVENT_LOGIN_WEB_OFFER:-2000000000,tru"},
             Case{[](CLogin& s) { s.UserLocalWelcomeMessage(1); }, "EVENT_LOGIN_KERNOVA_WELCOME_MESSAGE_ADDED"},
             Case{[](CLogin& s) { s.UserLocalWelcomeMessage(3); }, ""},
         }) {
        log.Clear();
        c.send(service);
        EXPECT_EQ(log.events, std::vector<std::string>{c.event});
    }
}

TEST_F(LoginServiceTest, TerminateCancelsTheRunningLoginWithoutAnEvent) {
    service.StartLogin(0);
    ASSERT_TRUE(PumpUntilSent("EVENT_LOGIN_CONNECTING_TO_LOBBY"));
    log.Clear();
    service.Terminate();
    EXPECT_FALSE(service.IsInitialized());
    EXPECT_FALSE(service.HoldsLogin());
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(log.events.empty());
    service.Terminate();  // twice: harmless
    service.Initialize();
}

}  // namespace
}  // namespace QuibTest
