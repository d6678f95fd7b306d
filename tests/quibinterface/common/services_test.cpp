// The general, log, action popup and friends services, driven by scripts
// through their adaptors in the Front End state, with the events they send
// read back from the scripts' callback.
#include <string>
#include <vector>

#include "kiv/script/natives/array/kiv_array.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/users/user.h"
#include "quib/users/user_manager.h"
#include "quibinterface/common/c_action_popup.h"
#include "quibinterface/common/c_general.h"
#include "quibinterface/common/c_log.h"
#include "tests/quibinterface/support/sdk_binding_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace Quib;

class ServicesTest : public zqtest::SdkBindingTest {
  protected:
    void SetUp() override {
        SdkBindingTest::SetUp();
        SetState(QUIB_STATE_FRONT_END);
        binding->RegisterAdaptors(&target);
        TakeEvents();
        game.debug.Clear();
    }
    // Runs `call` (a method call leaving one result) and stores its result in r.
    void Call(const std::string& call) { Run("push \"r\"\n" + call + "\nsetvariable\n"); }
    CGeneral* General() { return static_cast<CGeneral*>(binding->GetGeneralService()); }
    CActionPopup* Popup() { return static_cast<CActionPopup*>(binding->GetActionPopupService()); }
};

// General

TEST_F(ServicesTest, ConfigurationValuesComeFromTheServerDictionariesOrTheDefaults) {
    RefPtr<Dictionary> config = DictionaryConcrete::Create(512, nullptr);
    config->SetInteger("MAX", 12);
    config->SetString("MOTD", std::string(300, 'm').c_str());
    static_cast<DictionaryCollection*>(sdk->GetDictionaryCollection())->SetDictionary(1, config);
    Call(R"(push 5, "MAX", 2, "QUIB_GeneralAdaptor"
            getvariable
            push "GetServerConfigNumber"
            callmethod)");
    EXPECT_EQ(Root("r"), "i:12");
    Call(R"(push "12", "NONE", 2, "QUIB_GeneralAdaptor"
            getvariable
            push "GetServerConfigNumber"
            callmethod)");
    EXPECT_EQ(Root("r"), "i:12");  // the default given as text
    Call(R"(push "fallback", "NONE", 2, "QUIB_GeneralAdaptor"
            getvariable
            push "GetServerConfigString"
            callmethod)");
    EXPECT_EQ(Root("r"), "s:fallback");
    Call(R"(push "", "MOTD", 2, "QUIB_GeneralAdaptor"
            getvariable
            push "GetServerConfigString"
            callmethod)");
    EXPECT_EQ(Root("r"), "s:" + std::string(255, 'm'));
}

TEST_F(ServicesTest, TranslationResultsAreReadOnlyWhileARequestOrItsAnswerIsKept) {
    zqtest::DispatchCapture capture;
    SetState(QUIB_STATE_DISCONNECTED);  // no text localiser: answers come from the test
    TakeEvents();
    const char* read = R"(push "dflt", "Hello", 2, "QUIB_GeneralAdaptor"
            getvariable
            push "GetServerLocalizeTextResults"
            callmethod)";
    Call(read);
    EXPECT_EQ(Root("r"), "undefined");  // nothing written before any request
    // Without a lobby no translation starts; the request's texts read empty.
    Call(R"(push 256, "en", "Bye", "Hello", 2
           initarray
           push 3, "QUIB_GeneralAdaptor"
           getvariable
           push "ServerLocalizeText"
           callmethod)");
    EXPECT_EQ(Root("r"), "s:");
    Call(read);
    EXPECT_EQ(Root("r"), "s:");
    RefPtr<Dictionary> answer = DictionaryConcrete::Create(256, nullptr);
    answer->SetString("Hello", "Bonjour");
    General()->LocalizeSuccess(answer);
    EXPECT_EQ(TakeEvents(), "QUIB_GeneralAdaptor|EVENT_SERVER_LOCALIZE_SUCCESS||-1;");
    Call(read);
    EXPECT_EQ(Root("r"), "s:Bonjour");
    General()->LocalizeFailure(false);
    EXPECT_EQ(TakeEvents(), "QUIB_GeneralAdaptor|EVENT_SERVER_LOCALIZE_FAILURE||-1;");
    General()->LocalizeFailure(true);  // cancelled by the service itself
    EXPECT_EQ(TakeEvents(), "");
    Run(R"(push 0, "QUIB_GeneralAdaptor"
           getvariable
           push "ClearServerLocalizeTextResults"
           callmethod
           pop)");
    Call(read);
    EXPECT_EQ(Root("r"), "undefined");
}

TEST_F(ServicesTest, SdkHappeningsBecomeGeneralEvents) {
    General()->QuibDisconnected(2);
    General()->QuibDisconnected(6);
    EXPECT_EQ(game.debug.Count("Unknown disconnect reason detected"), 1);
    General()->NetworkActivityStart();
    General()->NetworkActivityEnd();
    General()->HudOpened();
    EXPECT_EQ(TakeEvents(),
              "QUIB_GeneralAdaptor|EVENT_DISCONNECTED_LOBBY||-1;QUIB_GeneralAdaptor|EVENT_NETWORK_START||-1;"
              "QUIB_GeneralAdaptor|EVENT_NETWORK_END||-1;QUIB_GeneralAdaptor|EVENT_HUD_OPENED||-1;");
    CGeneral::SetDisconnectEventsEnabled(false);
    General()->QuibDisconnected(0);
    CGeneral::SetDisconnectEventsEnabled(true);
    EXPECT_EQ(TakeEvents(), "");
}

TEST_F(ServicesTest, LeavingAndReachingTheFrontEndSuspendsAndUnsuspends) {
    SetState(QUIB_STATE_PASSIVE);
    EXPECT_EQ(TakeEvents(), "");
    SetState(QUIB_STATE_FRONT_END);
    EXPECT_EQ(TakeEvents(), "QUIB_GeneralAdaptor|EVENT_UNSUSPEND||-1;");
    SetState(QUIB_STATE_SUSPENDED);
    EXPECT_EQ(TakeEvents(), "QUIB_GeneralAdaptor|EVENT_SUSPEND||-1;");
}

TEST_F(ServicesTest, NamesOfTheLocalUserAndComparisons) {
    Call(R"(push "BOB", "bob", 2, "QUIB_GeneralAdaptor"
            getvariable
            push "IsSameUser"
            callmethod)");
    EXPECT_EQ(Root("r"), "b:true");
    Call(R"(push 0, "QUIB_GeneralAdaptor"
            getvariable
            push "GetLocalUserName"
            callmethod)");
    EXPECT_EQ(Root("r"), "s:");
    Run(R"(push 0, "QUIB_GeneralAdaptor"
           getvariable
           push "SuspendAdaptors"
           callmethod
           pop)");
    EXPECT_EQ(game.debug.Count("GeneralAdaptor.SuspendAdaptors() is no longer needed and has been deprecated."), 1);
}

// The review opens on the SDK's HUD for the lobby's login slot. The HUD
// this platform installs shows nothing; a recording one in its place shows
// what it is asked.
TEST_F(ServicesTest, APlayerReviewOpensOnTheHudForTheLobbysLoginSlot) {
    const char* review = R"(push "Bob", 1, "QUIB_GeneralAdaptor"
           getvariable
           push "ShowPlayerReview"
           callmethod
           pop)";
    sdk->SetLobbyLoginSlotIndex(0);  // as the login does
    Run(review);
    for (const QuibTest::Report& r : game.debug.reports) ADD_FAILURE() << r.expression << ": " << r.message;

    SetState(QUIB_STATE_NONE);
    SetGroupModuleFactory(GroupModuleId::Hud, GroupModuleFactory{&QuibTest::CreateHud});
    SetState(QUIB_STATE_FRONT_END);
    sdk->SetLobbyLoginSlotIndex(0);
    ASSERT_NE(QuibTest::gHud, nullptr);
    Run(review);
    ASSERT_EQ(QuibTest::gHud->reviewsShown.size(), 1u);
    EXPECT_EQ(QuibTest::gHud->reviewsShown[0].first, sdk->GetLobbyLoginSlot());
    EXPECT_NE(QuibTest::gHud->reviewsShown[0].first, nullptr);
    EXPECT_EQ(QuibTest::gHud->reviewsShown[0].second, "Bob");
}

// Log

class TelemetryRecorder final : public TelemetrySink {
  public:
    void LogEvent(uint32_t module, uint32_t group, const char* text) override {
        char line[64];
        std::snprintf(line, sizeof line, "%08x %08x %s", module, group, text != nullptr ? text : "(null)");
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

TEST_F(ServicesTest, ScriptTelemetryKeepsItsCodesAndTheEndOfLongMessages) {
    TelemetryRecorder recorder;
    TelemetrySink* previous = GetTelemetrySink();
    SetTelemetrySink(&recorder);
    const char* calls[] = {
        R"(push "ok", "BLOC", "LGIN", 3)",
        R"(push "abcdefghijklmnopqrst", "BLOC", "LGIN", 3)",
        R"(push "exactly15chars!", "BLOC", "LGI", 3)",
        R"(push "abcdefghijklmnopqrst", "BLOC", "LGIN", 3)",
    };
    for (const char* call : calls) {
        Run(std::string(call) + R"(
            push "QUIB_LogAdaptor"
            getvariable
            push "LogEvent"
            callmethod
            pop)");
    }
    CLog().LogEvent(nullptr, "BLOC", "lost");  // no module: reported, nothing logged
    EXPECT_EQ(game.debug.Count("pObject should not be NULL"), 1);
    SetTelemetrySink(previous);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"4c47494e 424c4f43 ok", "4c47494e 424c4f43 fghijklmnopqrst",
                                                        "4c474900 424c4f43 exactly15chars!",
                                                        "4c47494e 424c4f43 fghijklmnopqrst"}));
    const char* longText =
        "LogEvent: Message String should always be less than 16 characters long and contain a NULL terminator.";
    int assertions = 0, warnings = 0;
    for (const QuibTest::Report& r : game.debug.reports) {
        if (r.message != longText) continue;
        (r.severity == kSeverityAssertion ? assertions : warnings) += 1;
    }
    // The first over-long message of the process asserts, later ones warn.
    EXPECT_LE(assertions, 1);
    EXPECT_EQ(assertions + warnings, 2);
    EXPECT_EQ(game.debug.Count("ModuleID should always be 4 characters long"), 1);
}

// Action popup

TEST_F(ServicesTest, AUsersActionsAreListedWithTheirNamesAsIdAndLabel) {
    RefPtr<User> bob = static_cast<UserManager*>(sdk->GetUserManager())->GetUser("bob");
    RefPtr<List<Action>> expected = bob->GetActions();
    ASSERT_GT(expected->GetNumberOfElements(), 0u);
    Run(R"(push "bob", 1, "QUIB_ActionPopupAdaptor"
           getvariable
           push "InitializeAdaptor"
           callmethod
           pop
           push "r", 0, "QUIB_ActionPopupAdaptor"
           getvariable
           push "GetActions"
           callmethod
           setvariable
           push "first", "r"
           getvariable
           push 0
           getmember
           setvariable)");
    KivValue* list = RootValue("r");
    ASSERT_TRUE(list != nullptr && list->isArray());
    EXPECT_EQ(static_cast<uint32_t>(static_cast<KivArray*>(list)->GetLength()), expected->GetNumberOfElements());
    KivValue* first = RootValue("first");
    const std::string name = expected->GetElementAt(0)->GetName();
    EXPECT_EQ(Describe(KivValue::LookupMember(first, VyStringC("ID"))), "s:" + name);
    EXPECT_EQ(Describe(KivValue::LookupMember(first, VyStringC("label"))), "s:" + name);
    EXPECT_EQ(Describe(KivValue::LookupMember(first, VyStringC("enabled"))),
              expected->GetElementAt(0)->IsAvailable() ? "b:true" : "b:false");
}

TEST_F(ServicesTest, AnUnknownActionFailsAtOnceAndNoUserListsNothing) {
    Popup()->Initialize("somebody_with_a_long_name", 0);
    EXPECT_STREQ(Popup()->GetUserName(), "somebody_wit");  // cut to 12
    Run(R"(push "QUIB_NO_SUCH_ACTION", 1, "QUIB_ActionPopupAdaptor"
           getvariable
           push "ExecuteAction"
           callmethod
           pop)");
    EXPECT_EQ(TakeEvents(), "QUIB_ActionPopupAdaptor|EVENT_ACTIONPOPUP_FAILURE||-1;");
    Run(R"(push "", 1, "QUIB_ActionPopupAdaptor"
           getvariable
           push "InitializeAdaptor"
           callmethod
           pop
           push "r", 0, "QUIB_ActionPopupAdaptor"
           getvariable
           push "GetActions"
           callmethod
           setvariable)");
    EXPECT_EQ(game.debug.Count("Attempt to GetActions without a username defined."), 1);
    EXPECT_EQ(static_cast<KivArray*>(RootValue("r"))->GetLength(), 0);  // the writer untouched
}

TEST_F(ServicesTest, ActionOutcomesBecomeTheirEvents) {
    struct Case {
        void (*raise)(CActionPopup*);
        const char* event;
    };
    const Case cases[] = {
        {[](CActionPopup* p) { p->ActionPerformed(nullptr); }, "EVENT_ACTIONPOPUP_SUCCESS"},
        {[](CActionPopup* p) { p->FriendAdded(); }, "EVENT_ADD_FRIEND_ACTION_SUCCESS"},
        {[](CActionPopup* p) { p->FriendNotAdded(6); }, "EVENT_ADD_FRIEND_ACTION_FAILURE_DUPLICATE"},
        {[](CActionPopup* p) { p->FriendNotAdded(7); }, "EVENT_ADD_FRIEND_ACTION_FAILURE_FULL"},
        {[](CActionPopup* p) { p->FriendNotAdded(5); }, "EVENT_ADD_FRIEND_ACTION_FAILURE_UNKNOWN"},
        {[](CActionPopup* p) { p->BlockAdded(); }, "EVENT_BLOCK_FRIEND_ACTION_SUCCESS"},
        {[](CActionPopup* p) { p->BlockNotAdded(6); }, "EVENT_BLOCK_FRIEND_ACTION_FAILURE_DUPLICATE"},
        {[](CActionPopup* p) { p->BlockNotAdded(7); }, "EVENT_BLOCK_FRIEND_ACTION_FAILURE_FULL"},
        {[](CActionPopup* p) { p->FriendRemoved(); }, "EVENT_REMOVE_FRIEND_ACTION_SUCCESS"},
        {[](CActionPopup* p) { p->FriendNotRemoved(8); }, "EVENT_REMOVE_FRIEND_ACTION_FAILURE_NOT_EXIST"},
        {[](CActionPopup* p) { p->FriendNotRemoved(7); }, "EVENT_REMOVE_FRIEND_ACTION_FAILURE_UNKNOWN"},
        {[](CActionPopup* p) { p->BlockRemoved(); }, "EVENT_REMOVE_BLOCK_ACTION_SUCCESS"},
        {[](CActionPopup* p) { p->BlockNotRemoved(8); }, "EVENT_REMOVE_BLOCK_ACTION_FAILURE_NOT_EXIST"},
        {[](CActionPopup* p) { p->BlockNotRemoved(6); }, "EVENT_REMOVE_BLOCK_ACTION_FAILURE_UNKNOWN"},
    };
    for (const Case& c : cases) {
        c.raise(Popup());
        EXPECT_EQ(TakeEvents(), std::string("QUIB_ActionPopupAdaptor|") + c.event + "||-1;");
    }
}

TEST_F(ServicesTest, TerminatingCancelsARunningActionAndNothingFollows) {
    Popup()->Initialize("bob", 0);
    Popup()->ExecuteAction("QUIB_ADD_FRIEND");
    TakeEvents();
    Run(R"(push 0, "QUIB_ActionPopupAdaptor"
           getvariable
           push "TerminateAdaptor"
           callmethod
           pop
           push 0, "QUIB_ActionPopupAdaptor"
           getvariable
           push "TerminateAdaptor"
           callmethod
           pop)");
    EXPECT_FALSE(Popup()->IsActionRunning());
    EXPECT_FALSE(Popup()->IsInitialized());
    EXPECT_STREQ(Popup()->GetUserName(), "");
    for (int i = 0; i < 3; ++i) sdk->Process();  // without a lobby the SDK disconnects: general events only
    EXPECT_EQ(TakeEvents().find("QUIB_ActionPopupAdaptor"), std::string::npos);
}

// Friends

TEST_F(ServicesTest, WithoutAMessengerTheFriendsListIsEmpty) {
    Call(R"(push 0, "QUIB_FriendsAdaptor"
            getvariable
            push "GetFriendsList"
            callmethod)");
    KivValue* list = RootValue("r");
    ASSERT_TRUE(list != nullptr && list->isArray());
    EXPECT_EQ(static_cast<KivArray*>(list)->GetLength(), 0);
}

}  // namespace
