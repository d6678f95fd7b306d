// The login adaptor as the screens' scripts call it: its registration states,
// arguments and results, the alert object with its button list, the account
// form, the deprecated methods and the cable-disconnect flag.
#include "quib/core/facade/facade.h"
#include "quibinterface/common/adaptors/i_login.h"
#include "quibinterface/common/adaptors/login_adaptor.h"
#include "quibinterface/trell_api_helper/data_collections.h"
#include "tests/quibinterface/common/account_adaptors/adaptor_fixture.h"

namespace QuibTest {
namespace {

// Drives the login adaptor through script calls and checks what reaches a fake service and what
// the script gets back. Registration itself calls Initialize on the service and unregistration
// calls Terminate, so tests that compare the whole log empty it right after registering. Results
// land in root variables and are read as described text. Two things live outside the fixture
// object and have to be put back after a test: the static quit handler and, for the cable flag,
// the facade.
class FakeLogin final : public ILogin {
  public:
    void Terminate() override { log.Add("Terminate"); }
    void Initialize() override { log.Add("Initialize"); }
    void StartLogin(int32_t slot) override { log.Add("StartLogin(" + std::to_string(slot) + ")"); }
    void CancelLogin() override { log.Add("CancelLogin"); }
    void StartSilentLogin() override { log.Add("StartSilentLogin"); }
    void CancelSilentLogin() override { log.Add("CancelSilentLogin"); }
    // Logs the three flags in parameter order, so mixed values show whether any two were swapped.
    void SetShareInfo(bool a, bool b, bool c) override {
        log.Add("SetShareInfo(" + Flag(a) + "," + Flag(b) + "," + Flag(c) + ")");
    }
    void SetTOS(bool accept) override { log.Add("SetTOS(" + Flag(accept) + ")"); }
    // A negative count stands for no alert: the call is logged and neither output is touched.
    // Otherwise a body and that many buttons are written, and only button 0 is enabled. A count of
    // 2 gives B0 enabled and B1 disabled.
    void GetAlert(ISetDataCollection* alert, ISetDataCollectionVector* buttons) override {
        log.Add("GetAlert");
        if (buttonCount < 0) return;
        alert->SetUTF8String("body", "QUIB_BODY");
        buttons->SetNumEntries(buttonCount);
        for (int32_t i = 0; i < buttonCount; ++i) {
            buttons->SetUTF8String(i, "buttonName", ("B" + std::to_string(i)).c_str());
            buttons->SetBool(i, "enabled", i == 0);
        }
    }
    void ProcessAlert(int32_t button) override { log.Add("ProcessAlert(" + std::to_string(button) + ")"); }
    void ProductUpdateRespond(bool accept) override { log.Add("ProductUpdateRespond(" + Flag(accept) + ")"); }
    void GetKernovaAccountInfo(ISetDataCollection* out) override {
        log.Add("GetKernovaAccountInfo");
        out->SetUTF8String("acct_email", "a@example.org");
    }
    // Logs the address but only the presence of acct_pass, so "false" means that the script's
    // object had no such member. The buffer starts zeroed and thus holds a valid empty string
    // before the read.
    void SetKernovaAccountInfo(IGetDataCollection* in) override {
        char email[64] = {};
        in->GetUTF8String("acct_email", email, sizeof email);
        log.Add(std::string("SetKernovaAccountInfo(") + email + "," + Flag(in->HasValue("acct_pass")) + ")");
    }
    void KernovaPasswordRequest(const char* text) override { log.Add("KernovaPasswordRequest(" + Text(text) + ")"); }
    void KernovaWelcomeContinue() override { log.Add("KernovaWelcomeContinue"); }
    void LoginWebOfferContinue() override { log.Add("LoginWebOfferContinue"); }
    // Only slot 0 counts as logged in, so asking for slots 0 and 1 gives both answers and shows
    // that the slot is passed on.
    bool IsLoggedIntoNetwork(int32_t slot) override {
        log.Add("IsLoggedIntoNetwork(" + std::to_string(slot) + ")");
        return slot == 0;
    }
    // The answer ignores the slot. The slot is visible in the log alone, which is where the test
    // finds out which one was asked for.
    bool IsLoggedIntoVy(int32_t slot) override {
        log.Add("IsLoggedIntoVy(" + std::to_string(slot) + ")");
        return loggedIn;
    }
    bool IsPassivelyLoggedIntoVy(int32_t slot) override {
        log.Add("IsPassivelyLoggedIntoVy(" + std::to_string(slot) + ")");
        return false;
    }
    bool IsLoginInProgress() override { return true; }
    int32_t GetControllerId() override { return 5; }
    const char* GetLoginUserName(int32_t slot) override { return slot == 0 ? "Alice" : ""; }

    CallLog log;
    int32_t buttonCount = 2;
    bool loggedIn = true;
};

class LoginAdaptorTest : public AccountAdaptorTest {
  protected:
    void SetUp() override {
        AccountAdaptorTest::SetUp();
        adaptor = new LoginAdaptor();
        adaptor->SetServiceInterface(&service);
    }
    // Unregistering makes the adaptor call Terminate, so it has to happen before the service is
    // detached. The quit handler is static and would stay set for later tests if it were not
    // cleared.
    void TearDown() override {
        Unregister(adaptor);
        adaptor->ClearServiceInterface();
        LoginAdaptor::SetQuitOnlineHandler(nullptr);
        AccountAdaptorTest::TearDown();
    }
    // Fills in the adaptor's name. This overload hides the base one, so the base has to be named
    // explicitly in the body.
    void Call(const std::string& variable, const std::string& method, const std::vector<std::string>& arguments = {}) {
        AccountAdaptorTest::Call(variable, "QUIB_LoginAdaptor", method, arguments);
    }

    FakeLogin service;
    LoginAdaptor* adaptor = nullptr;
};

TEST_F(LoginAdaptorTest, RegisteredInEveryStateButNoneAndEachRegistrationInitialises) {
    EXPECT_EQ(RegisteredStates(adaptor), "1,2,3,4,5,6,7,8");
    std::vector<std::string> calls = service.log.Take();
    // States 1 to 8 each register once and unregister once, which gives eight of both calls. State
    // 0 does not register and adds none.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Initialize"), 8);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Terminate"), 8);
}

TEST_F(LoginAdaptorTest, ArgumentsAndResultsPassUnchanged) {
    Register(adaptor);
    // Drops the Initialize logged by the registration, so that the comparison below starts with
    // the script's first call.
    service.log.Take();
    Call("a", "StartLogin", {"3"});
    // The last argument is the number 1, not a boolean. The log shows it as true, so the adaptor
    // converts it.
    Call("b", "SetShareInfo", {"true", "false", "1"});
    Call("c", "SetTOS", {"false"});
    Call("d", "ProcessAlert", {"1"});
    Call("e", "ProductUpdateRespond", {"true"});
    Call("f", "KernovaPasswordRequest", {"\"me@example.org\""});
    Call("g", "IsLoggedIntoNetwork", {"0"});
    Call("h", "IsLoggedIntoNetwork", {"1"});
    Call("i", "GetLoginUserName", {"0"});
    Call("j", "GetControllerId");
    Call("k", "IsLoginInProgress");
    Call("l", "CancelLogin");
    EXPECT_EQ(service.log.Take(),
              (std::vector<std::string>{"StartLogin(3)", "SetShareInfo(true,false,true)", "SetTOS(false)",
                                        "ProcessAlert(1)", "ProductUpdateRespond(true)",
                                        "KernovaPasswordRequest(me@example.org)", "IsLoggedIntoNetwork(0)",
                                        "IsLoggedIntoNetwork(1)", "CancelLogin"}));
    // A method without a result leaves undefined in the variable.
    EXPECT_EQ(Root("a"), "undefined");
    EXPECT_EQ(Root("g"), "b:true");
    EXPECT_EQ(Root("h"), "b:false");
    EXPECT_EQ(Root("i"), "s:Alice");
    EXPECT_EQ(Root("j"), "i:5");
    EXPECT_EQ(Root("k"), "b:true");
}

TEST_F(LoginAdaptorTest, TheAnySlotQuestionsAskTheOneSlot) {
    Register(adaptor);
    service.log.Take();
    // Both answers are tried, so a fixed result from the "any" method would fail one pass. Each
    // pass logs IsLoggedIntoVy(0) twice, once per script call, which gives the four entries
    // expected below.
    for (bool loggedIn : {true, false}) {
        service.loggedIn = loggedIn;
        Call("any", "IsAnyLoggedIntoVy");
        Call("one", "IsLoggedIntoVy", {"0"});
        EXPECT_EQ(Root("any"), Root("one"));
    }
    Call("passive", "IsAnyPassivelyLoggedIntoVy");
    EXPECT_EQ(Root("passive"), "b:false");
    EXPECT_EQ(service.log.Take(),
              (std::vector<std::string>{"IsLoggedIntoVy(0)", "IsLoggedIntoVy(0)", "IsLoggedIntoVy(0)",
                                        "IsLoggedIntoVy(0)", "IsPassivelyLoggedIntoVy(0)"}));
}

TEST_F(LoginAdaptorTest, TheAlertComesWithItsButtonListEvenWhenEmpty) {
    Register(adaptor);
    Call("alert", "GetAlert");
    EXPECT_EQ(Member("alert", "body"), "s:QUIB_BODY");
    // Two objects are listed, one per button. Their members do not show in this form, so they are
    // looked up one by one below.
    EXPECT_EQ(Elements("alert", "buttonList"), "?:[object Object],?:[object Object]");
    KivValue* buttons = KivValue::LookupMember(RootValue("alert"), VyStringC("buttonList"));
    // Stops the test here if the list is missing, because the lines below cast the pointer and
    // read through it.
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(Describe(KivValue::LookupMember(static_cast<KivArray*>(buttons)->GetAt(1), VyStringC("buttonName"))),
              "s:B1");
    EXPECT_EQ(Describe(KivValue::LookupMember(static_cast<KivArray*>(buttons)->GetAt(0), VyStringC("enabled"))),
              "b:true");
    service.buttonCount = -1;  // no alert: nothing written
    Call("none", "GetAlert");
    // The text "none" means that the member is absent. The alert object itself exists, as its
    // empty buttonList shows.
    EXPECT_EQ(Member("none", "body"), "none");
    EXPECT_EQ(Elements("none", "buttonList"), "");
    // Each call returns a new object.
    EXPECT_NE(RootValue("alert"), RootValue("none"));
}

TEST_F(LoginAdaptorTest, TheAccountFormIsReadFromTheScriptsObjectAndWrittenToANewOne) {
    Register(adaptor);
    service.log.Take();
    // The pairs are pushed as name then value, followed by their count, here 1. Leaving acct_pass
    // out is what makes the fake log "false".
    Make("form", "\"acct_email\", \"new@example.org\", 1\ninitobject");
    Call("r", "SetKernovaAccountInfo", {"@form"});
    Call("info", "GetKernovaAccountInfo");
    EXPECT_EQ(service.log.Take(),
              (std::vector<std::string>{"SetKernovaAccountInfo(new@example.org,false)", "GetKernovaAccountInfo"}));
    EXPECT_EQ(Root("r"), "undefined");
    EXPECT_EQ(Member("info", "acct_email"), "s:a@example.org");
}

TEST_F(LoginAdaptorTest, DeprecatedMethodsOnlyWarn) {
    Register(adaptor);
    service.log.Take();
    game.debug.Clear();
    Call("a", "InitializeAdaptor");
    Call("b", "TerminateAdaptor");
    EXPECT_TRUE(service.log.Take().empty());
    EXPECT_EQ(game.debug.Count("LoginAdaptor.InitializeAdaptor() is no longer needed and has been deprecated."), 1);
    EXPECT_EQ(game.debug.Count("LoginAdaptor.TerminateAdaptor() is no longer needed and has been deprecated."), 1);
    // Exactly two reports means that nothing else was raised. It must hold before reports[0] is
    // read, so a mismatch ends the test.
    ASSERT_EQ(game.debug.reports.size(), 2u);
    EXPECT_EQ(game.debug.reports[0].severity, 0);
    EXPECT_EQ(game.debug.reports[0].expression, "false");
}

TEST_F(LoginAdaptorTest, QuitOnlineAsksTheHostToExit) {
    Register(adaptor);
    // Static storage lets the lambda below use the counter without a capture. It is set to zero
    // again because a static keeps its value if the test is run twice in one process.
    static int exits = 0;
    exits = 0;
    Call("r", "QuitOnline");  // no handler: nothing
    LoginAdaptor::SetQuitOnlineHandler([] { ++exits; });
    Call("r", "QuitOnline");
    // One exit for two calls: the first ran without a handler and did nothing.
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(Root("r"), "undefined");
}

// Adds the facade, which the flag test reaches through GetInstance. It is created after the login
// set-up and destroyed before the login tear-down, so it exists only while the adaptor does.
class CableFlagTest : public LoginAdaptorTest {
  protected:
    void SetUp() override {
        LoginAdaptorTest::SetUp();
        Quib::Facade::CreateFacade();
    }
    void TearDown() override {
        Quib::Facade::DestroyFacade();
        LoginAdaptorTest::TearDown();
    }
};

TEST_F(CableFlagTest, IsCableDisconnectIsTrueOnceAfterTheHostSetTheFlag) {
    Register(adaptor);
    // This is the flag that IsCableDisconnect reports. Reading it also resets it, so the first
    // call gives true and the second false; an extra read before them would use up the true.
    Quib::Facade::GetInstance()->SetIgnoreStateChanges(true);
    Call("first", "IsCableDisconnect");
    Call("second", "IsCableDisconnect");
    EXPECT_EQ(Root("first"), "b:true");
    EXPECT_EQ(Root("second"), "b:false");
}

}  // namespace
}  // namespace QuibTest
