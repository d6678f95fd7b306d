// The messenger against the lobby server: the friends list mirrors the
// account's confirmed buddies, their presence follows the lobby, and every
// change is uploaded as the server friend list.
#include "pellnet/buddyapi.h"
#include "pellnet/testing/fault_proxy.h"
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
        // Every frame the server sends passes a proxy that keeps their log.
        ASSERT_TRUE(proxy.Started());
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort = proxy.Port();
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
    // The friends-list frames ('fupd', 'fchg', 'fget') the server sends
    // from the `from`-th frame of its log on.
    std::vector<std::string> FriendsTraffic(size_t from) const {
        std::vector<std::string> seen;
        const std::vector<std::string> commands = proxy.Commands();
        for (size_t i = from; i < commands.size(); ++i)
            if (commands[i] == "fupd" || commands[i] == "fchg" || commands[i] == "fget") seen.push_back(commands[i]);
        return seen;
    }
    pellnet::testing::FaultProxy proxy{server.Port(), {}};
    MessengerConcrete* messenger = nullptr;
};

// A signed-in client whose lists rest sends nothing about them: no upload
// of a list the server has, no refetch on the push its own upload brings.
// Thirty round trips of another request pass meanwhile, each a chance for a
// loop of uploads, pushes and fetches to show.
TEST_F(MessengerTest, ListsAtRestCostNoTraffic) {
    const auto idle = [&](const char* what) {
        SCOPED_TRACE(what);
        const size_t mark = proxy.Commands().size();
        for (int i = 0; i < 30; ++i) Request(PELL_FOURCC('p', 'i', 'n', 'g'), "");
        EXPECT_TRUE(FriendsTraffic(mark).empty()) << FriendsTraffic(mark).size() << " frames, the first "
                                                  << (FriendsTraffic(mark).empty() ? "" : FriendsTraffic(mark)[0]);
        EXPECT_FALSE(messenger->IsUploadRunning());
    };
    ASSERT_TRUE(PumpUntil([&] { return GetBuddyApi() != nullptr && !messenger->IsUploadRunning(); }));
    idle("signed in, both lists empty");
    // A friend added elsewhere: one upload, then rest again.
    Request(PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=FRIEND SET=bob,carol");
    ASSERT_TRUE(PumpUntil([&] {
        return Friends().size() == 2 && !messenger->IsUploadRunning() &&
               Request(PELL_FOURCC('f', 'g', 'e', 't'), "TAG=FRIENDS") == "FRIENDS=bob,carol";
    }));
    idle("two friends uploaded");
    // The same list set again changes nothing anywhere.
    const size_t mark = proxy.Commands().size();
    Request(PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=FRIEND SET=bob,carol");
    idle("the same list set again");
    EXPECT_EQ(FriendsTraffic(mark), std::vector<std::string>{"fupd"}) << "its answer alone";
}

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
