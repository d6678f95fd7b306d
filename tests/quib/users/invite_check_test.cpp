// The invite check against the local user's block list on the lobby server.
#include "quib/users/user_invite_check.h"
#include "quib/users/user_manager.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class CheckRecorder final : public UserInviteCheckCallback {
  public:
    void UserInviteCheckSuccess(User*) override { result = "allowed"; }
    void UserInviteCheckFailure(User*) override { result = "blocked"; }
    std::string result;
};

TEST(InviteCheckReply, BlocksOnlyAWholeEntryOfAnAnsweredList) {
    struct Case {
        int32_t code;
        const char* text;
        const char* name;
        int32_t state;
    };
    const Case cases[] = {
        {0, "BLOCK=bob,carol", "bob", UserInviteCheckOperation::kBlocked},
        {0, "BLOCK=bob,carol", "Carol", UserInviteCheckOperation::kBlocked},
        {0, "BLOCK=bobby", "bob", UserInviteCheckOperation::kNotBlocked},
        {0, "BLOCK=bob", "bo", UserInviteCheckOperation::kNotBlocked},
        {0, "BLOCK=", "bob", UserInviteCheckOperation::kNotBlocked},
        {0, "", "bob", UserInviteCheckOperation::kNotBlocked},
        {PELL_FOURCC('t', 'i', 'm', 'e'), "BLOCK=bob", "bob", UserInviteCheckOperation::kNotBlocked},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserInviteCheckOperation::StateAfterReply(c.code, c.text, c.name), c.state) << c.text << " " << c.name;
}

TEST_F(LoginTest, AnInviteCheckAsksTheServersBlockList) {
    StartLogin();
    ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
    bool stored = false;
    ASSERT_GT(LobbyApiRequestCB(facade->GetLobbyApi(), PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=BLOCK SET=bob,carol",
                                [](LobbyApiRefT*, const LobbyMsgT* m, void* c) { *static_cast<bool*>(c) = m->iCode == 0; },
                                &stored),
              0);
    ASSERT_TRUE(PumpUntil([&] { return stored; }));
    UserManager* manager = GetUserManager();
    ASSERT_NE(manager, nullptr);
    for (const char* name : {"carol", "bo"}) {
        CheckRecorder check;
        RefPtr<Operation> operation = manager->GetUser(name)->CheckInvite(name, &check);
        ASSERT_NE(operation.Get(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !check.result.empty(); }));
        EXPECT_EQ(check.result, std::string(name) == "carol" ? "blocked" : "allowed") << name;
    }
    // A cancelled check tells nobody.
    CheckRecorder cancelled;
    RefPtr<Operation> operation = manager->GetUser("carol")->CheckInvite("carol", &cancelled);
    Frame();
    operation->Cancel();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(cancelled.result.empty());
}

}  // namespace
}  // namespace QuibTest
