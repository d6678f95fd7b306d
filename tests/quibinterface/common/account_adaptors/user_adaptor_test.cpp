// The user adaptor as the scripts call it: its three registration states,
// optional user names, attributes as any value, custom invitations with
// their two lists, and the checks of a missing service or user name.
#include "quibinterface/common/adaptors/i_user.h"
#include "quibinterface/common/adaptors/user_adaptor.h"
#include "quibinterface/trell_api_helper/data_collections.h"
#include "tests/quibinterface/common/account_adaptors/adaptor_fixture.h"

namespace QuibTest {
namespace {

std::string Names(IGetStringVector* list) {
    if (list == nullptr) return "null";
    std::string joined;
    for (int32_t i = 0; i < list->GetNumEntries(); ++i) {
        char text[32];
        list->GetString(i, text, sizeof text);
        joined += (i == 0 ? "" : "+") + std::string(text);
    }
    return joined;
}

std::string Attribute(IGetDataValue* value) {
    char text[32] = {};
    if (value->GetType() == DATA_VALUE_STRING) {
        value->GetUTF8String(text, sizeof text);
        return text;
    }
    return "#" + std::to_string(value->GetInt32());
}

class FakeUser final : public IUser {
  public:
    void Terminate() override { log.Add("Terminate"); }
    void Initialize() override { log.Add("Initialize"); }
    void TerminateUser(const char* name) override { log.Add("TerminateUser(" + Text(name) + ")"); }
    bool IsFriend(const char* name) override { return std::string(name) == "bob"; }
    void LoadUserAttributes(const char* name) override { log.Add("LoadUserAttributes(" + Text(name) + ")"); }
    void GetAttribute(const char* name, IGetDataValue* attribute, ISetDataValue* out) override {
        log.Add("GetAttribute(" + Text(name) + "," + Attribute(attribute) + ")");
        out->SetUTF8String("DE");
    }
    void ShowSendMessage(const char* name) override { log.Add("ShowSendMessage(" + Text(name) + ")"); }
    void ShowProfile(const char* name) override { log.Add("ShowProfile(" + Text(name) + ")"); }
    void SendGameInvite(const char* name, const char* message, IGetStringVector* tags,
                        IGetStringVector* values) override {
        log.Add("SendGameInvite(" + Text(name) + "," + Text(message) + "," + Names(tags) + "," + Names(values) + ")");
    }
    void RevokeGameInvite(const char* name) override { log.Add("RevokeGameInvite(" + Text(name) + ")"); }
    void AcceptGameInvite(const char* name) override { log.Add("AcceptGameInvite(" + Text(name) + ")"); }
    void DeclineGameInvite(const char* name) override { log.Add("DeclineGameInvite(" + Text(name) + ")"); }
    bool IsInvitingMeToGame(const char*) override { return true; }
    bool IAmInvitingToGame(const char*) override { return false; }
    void GetGameInvitation(const char* name, ISetDataCollection* out, IGetStringVector* tags) override {
        log.Add("GetGameInvitation(" + Text(name) + "," + Names(tags) + ")");
        out->SetBool("VALID", false);
    }
    uint32_t LoadUserAttributesSlot(const char* name) override {
        log.Add("LoadUserAttributesSlot(" + Text(name) + ")");
        return 2;
    }
    void GetAttributeSlot(int32_t slot, IGetDataValue* attribute, ISetDataValue* out) override {
        log.Add("GetAttributeSlot(" + std::to_string(slot) + "," + Attribute(attribute) + ")");
        out->SetInt32(7);
    }
    void ReleaseSlot(int32_t slot) override { log.Add("ReleaseSlot(" + std::to_string(slot) + ")"); }
    int32_t GetCommunicationLevel() override { return 1; }
    int32_t GetViewProfileLevel() override { return 2; }
    int32_t GetUserCreatedContentLevel() override { return 3; }
    int32_t GetPresenceLevel() override { return 4; }
    int32_t GetMultiPlayerGameLevel() override { return 5; }
    void ShowFriendsList() override { log.Add("ShowFriendsList"); }
    void ShowGameInvite() override { log.Add("ShowGameInvite"); }
    void StartUserObserver() override { log.Add("StartUserObserver"); }
    void CheckInviteSender(const char* name) override { log.Add("CheckInviteSender(" + Text(name) + ")"); }

    CallLog log;
};

class UserAdaptorTest : public AccountAdaptorTest {
  protected:
    void SetUp() override {
        AccountAdaptorTest::SetUp();
        adaptor = new UserAdaptor();
        adaptor->SetServiceInterface(&service);
    }
    void TearDown() override {
        Unregister(adaptor);
        adaptor->ClearServiceInterface();
        AccountAdaptorTest::TearDown();
    }
    void Call(const std::string& variable, const std::string& method, const std::vector<std::string>& arguments = {}) {
        AccountAdaptorTest::Call(variable, "QUIB_UserAdaptor", method, arguments);
    }

    FakeUser service;
    UserAdaptor* adaptor = nullptr;
};

TEST_F(UserAdaptorTest, RegisteredFromUnsuspendingToTheFrontEnd) {
    EXPECT_EQ(RegisteredStates(adaptor), "6,7,8");
}

TEST_F(UserAdaptorTest, AnUndefinedNameReachesTheServiceAsNull) {
    Register(adaptor);
    service.log.Take();
    Call("r", "LoadUserAttributes");
    Call("r", "LoadUserAttributes", {"\"bob\""});
    Call("country", "GetAttribute", {"undefined", "\"COUNTRY\""});
    Call("slot", "GetAttributeSlot", {"3", "12"});
    Call("r", "ShowSendMessage", {"undefined"});
    Call("r", "GetGameInvitation");
    EXPECT_EQ(service.log.Take(),
              (std::vector<std::string>{"LoadUserAttributes((null))", "LoadUserAttributes(bob)",
                                        "GetAttribute((null),COUNTRY)", "GetAttributeSlot(3,#12)",
                                        "ShowSendMessage((null))", "GetGameInvitation((null),null)"}));
    EXPECT_EQ(Root("country"), "s:DE");
    EXPECT_EQ(Root("slot"), "i:7");
}

TEST_F(UserAdaptorTest, ACustomInvitationNeedsBothListsElseItIsAPlainOne) {
    Register(adaptor);
    service.log.Take();
    Make("tags", "\"B\", \"A\", 2\ninitarray");
    Make("values", "\"2\", \"1\", 2\ninitarray");
    Call("r", "SendCustomGameInvite", {"\"bob\"", "\"hi\"", "@tags", "@values"});
    Call("r", "SendCustomGameInvite", {"\"bob\"", "\"hi\"", "@tags"});
    Call("r", "SendGameInvite", {"undefined", "\"yo\""});
    Call("invitation", "GetCustomGameInvitation", {"\"bob\"", "@tags"});
    Call("plain", "GetCustomGameInvitation", {"\"bob\""});
    EXPECT_EQ(service.log.Take(),
              (std::vector<std::string>{"SendGameInvite(bob,hi,A+B,1+2)", "SendGameInvite(bob,hi,null,null)",
                                        "SendGameInvite((null),yo,null,null)", "GetGameInvitation(bob,A+B)",
                                        "GetGameInvitation(bob,null)"}));
    EXPECT_EQ(Member("invitation", "VALID"), "b:false");
}

TEST_F(UserAdaptorTest, ShowProfileWithoutANameIsRefused) {
    Register(adaptor);
    service.log.Take();
    game.debug.Clear();
    Call("r", "ShowProfile");
    EXPECT_TRUE(service.log.Take().empty());
    EXPECT_EQ(game.debug.Count("ShowProfile called without a username."), 1);
    Call("r", "ShowProfile", {"\"bob\""});
    EXPECT_EQ(service.log.Take(), std::vector<std::string>{"ShowProfile(bob)"});
}

TEST_F(UserAdaptorTest, ScalarResultsAndPlainCalls) {
    Register(adaptor);
    service.log.Take();
    Call("friend", "IsFriend", {"\"bob\""});
    Call("inviting", "IsInvitingMeToGame", {"\"bob\""});
    Call("invited", "IAmInvitingToGame", {"\"bob\""});
    Call("slot", "LoadUserAttributesSlot", {"\"bob\""});
    Call("c", "GetCommunicationLevel");
    Call("v", "GetViewProfileLevel");
    Call("u", "GetUserCreatedContentLevel");
    Call("p", "GetPresenceLevel");
    Call("m", "GetMultiPlayerGameLevel");
    Call("r", "ReleaseSlot", {"2"});
    Call("r", "RevokeGameInvite", {"\"bob\""});
    Call("r", "AcceptGameInvite", {"\"bob\""});
    Call("r", "DeclineGameInvite", {"\"bob\""});
    Call("r", "CheckInviteSender", {"\"bob\""});
    Call("r", "ShowFriendsList");
    Call("r", "ShowGameInvite");
    Call("r", "TerminateUser", {"\"bob\""});
    Call("r", "StartUserObserver");
    EXPECT_EQ(Root("friend"), "b:true");
    EXPECT_EQ(Root("inviting"), "b:true");
    EXPECT_EQ(Root("invited"), "b:false");
    EXPECT_EQ(Root("slot"), "i:2");
    EXPECT_EQ(Root("c") + Root("v") + Root("u") + Root("p") + Root("m"), "i:1i:2i:3i:4i:5");
    EXPECT_EQ(service.log.Take(),
              (std::vector<std::string>{"LoadUserAttributesSlot(bob)", "ReleaseSlot(2)", "RevokeGameInvite(bob)",
                                        "AcceptGameInvite(bob)", "DeclineGameInvite(bob)", "CheckInviteSender(bob)",
                                        "ShowFriendsList", "ShowGameInvite", "TerminateUser(bob)",
                                        "StartUserObserver"}));
}

TEST_F(UserAdaptorTest, TheTerminateMethodsWithoutAServiceAreReported) {
    Register(adaptor);
    adaptor->m_pIUser = nullptr;
    game.debug.Clear();
    Call("r", "TerminateAdaptor");
    Call("r", "TerminateUser", {"\"bob\""});
    Call("r", "StartUserObserver");
    EXPECT_EQ(game.debug.Count("Attempt to terminate IUser when it isn't active."), 2);
    EXPECT_EQ(game.debug.Count("Attempt to Start user observer in IUser when it isn't active."), 1);
    EXPECT_TRUE(service.log.Take().empty());
    adaptor->m_pIUser = &service;
}

}  // namespace
}  // namespace QuibTest
