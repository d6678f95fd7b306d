// The messenger against the lobby server: the friends list mirrors the
// account's confirmed buddies, their presence follows the lobby, and every
// change is uploaded as the server friend list.
#include "pellnet/buddyapi.h"
#include "quib/social/messenger.h"
#include "quib/users/buddy_api_link.h"
#include "quib/users/user_concrete.h"
#include "quib/users/user_manager.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class MessengerTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        InstallSocialModules();
        StartLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
        messenger = static_cast<MessengerConcrete*>(facade->GetMessenger());
        ASSERT_NE(messenger, nullptr);
    }
    // Sends a request on the SDK's lobby handle and waits for its answer.
    std::string Request(uint32_t command, const char* text) {
        struct Answer {
            bool in = false;
            std::string text;
        } answer;
        EXPECT_GT(LobbyApiRequestCB(facade->GetLobbyApi(), command, text,
                                    [](LobbyApiRefT*, const LobbyMsgT* m, void* c) {
                                        auto* a = static_cast<Answer*>(c);
                                        a->in = true;
                                        a->text = m->pData != nullptr ? m->pData : "";
                                    },
                                    &answer),
                  0);
        EXPECT_TRUE(PumpUntil([&] { return answer.in; }));
        return answer.text;
    }
    std::vector<std::string> Friends() {
        std::vector<std::string> names;
        List<User>* list = messenger->GetFriendsList();
        for (uint32_t i = 0; i < list->GetNumberOfElements(); ++i) names.push_back(list->GetElementAt(i)->GetName());
        return names;
    }
    MessengerConcrete* messenger = nullptr;
};

TEST_F(MessengerTest, MirrorsConfirmedBuddiesAndUploadsTheirNames) {
    EXPECT_TRUE(Friends().empty());
    Request(PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=BLOCK SET=dave");
    Request(PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=FRIEND SET=bob,carol");
    ASSERT_TRUE(PumpUntil([&] { return Friends().size() == 2; }));
    EXPECT_EQ(Friends(), (std::vector<std::string>{"bob", "carol"}));
    ASSERT_TRUE(PumpUntil([&] { return Request(PELL_FOURCC('f', 'g', 'e', 't'), "TAG=FRIENDS") == "FRIENDS=bob,carol"; }));
    // A name only on the block list is neither a friend nor uploaded.
    User* dave = GetUserManager()->GetUser("dave");
    EXPECT_TRUE(dave->IsBlocked());
    EXPECT_FALSE(dave->IsFriend());
    ASSERT_TRUE(PumpUntil([&] { return !messenger->IsUploadRunning(); }));
}

TEST_F(MessengerTest, AFriendWhoLogsInIsOnline) {
    Request(PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=FRIEND SET=bob");
    ASSERT_TRUE(PumpUntil([&] { return Friends().size() == 1; }));
    User* bob = GetUserManager()->GetUser("bob");
    EXPECT_TRUE(bob->IsFriend());
    EXPECT_FALSE(bob->IsOnline());
    ASSERT_TRUE(server.AddAccount("bob@example.org", "pw", "bob"));
    pellnet::testing::TestClient other;
    ASSERT_TRUE(other.ConnectAndLogin(server.Port(), "bob@example.org", "pw"));
    ASSERT_TRUE(PumpUntil([&] { return bob->IsOnline(); }));
    EXPECT_TRUE(bob->IsSameProduct());
    EXPECT_TRUE(bob->IsReplyable());
    // The buddy service here keeps no extra presence text, so no "QUIB=1".
    EXPECT_FALSE(static_cast<UserConcrete*>(bob)->IsQuibUser());
    EXPECT_FALSE(static_cast<UserConcrete*>(GetUserManager()->GetUser("dave"))->IsQuibUser());
}

TEST_F(MessengerTest, LeavingTheLobbyTakesTheBuddyApiAlong) {
    EXPECT_NE(GetBuddyApi(), nullptr);
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_ISP);
    EXPECT_EQ(GetBuddyApi(), nullptr);
}

}  // namespace
}  // namespace QuibTest
