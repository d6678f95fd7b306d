// The invite check against the local user's block list on the lobby server.
#include "pellnet/gamemanager.h"
#include "pellnet/tagfield.h"
#include "quib/users/user_concrete.h"
#include "quib/users/user_game_manager_invite.h"
#include "quib/users/user_invite_check.h"
#include "quib/users/user_manager.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// Checks how one player's block list, private messages and game invitations behave between the
// local client and the lobby server. Small recorders turn each callback into a string or a list
// entry, and the tests pump frames until that record changes. The fixtures build on each other:
// one adds bob as a second signed-in client, the next adds hosting and inviting through game
// managers. Bob's lobby connection has to be updated by the tests themselves inside their waits.
class CheckRecorder final : public UserInviteCheckCallback {
  public:
    void UserInviteCheckSuccess(User*) override { result = "allowed"; }
    void UserInviteCheckFailure(User*) override { result = "blocked"; }
    std::string result;
};

// Calls the reply parser directly, so no server or login is involved.
TEST(InviteCheckReply, BlocksOnlyAWholeEntryOfAnAnsweredList) {
    struct Case {
        int32_t code;
        const char* text;
        const char* name;
        int32_t state;
    };
    // Names match without regard to case, so Carol finds carol, but only as whole entries: bob is
    // not found in bobby, nor bo in bob. A non-zero reply code gives not blocked even when the
    // text lists the name, as the last case shows.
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
    // The flag is set only by an answer with code 0, so the wait below ends once the server has
    // accepted the list. Checking earlier could ask before the names are there.
    ASSERT_GT(LobbyApiRequestCB(facade->GetLobbyApi(), PELL_FOURCC('f', 'u', 'p', 'd'), "TAG=BLOCK SET=bob,carol",
                                [](LobbyApiRefT*, const LobbyMsgT* m, void* c) { *static_cast<bool*>(c) = m->iCode == 0; },
                                &stored),
              0);
    ASSERT_TRUE(PumpUntil([&] { return stored; }));
    UserManager* manager = GetUserManager();
    ASSERT_NE(manager, nullptr);
    // One name is on the list and the other is only the beginning of a listed name, so both
    // outcomes are seen with the same stored list.
    for (const char* name : {"carol", "bo"}) {
        CheckRecorder check;
        RefPtr<Operation> operation = manager->GetUser(name)->CheckInvite(name, &check);
        ASSERT_NE(operation.Get(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !check.result.empty(); }));
        EXPECT_EQ(check.result, std::string(name) == "carol" ? "blocked" : "allowed") << name;
    }
    // A cancelled check tells nobody.
    CheckRecorder cancelled;
    // One frame passes between the start and the cancel, then twenty more give a late answer time
    // to show up. The result has to stay empty: neither success nor failure is reported after
    // Cancel.
    RefPtr<Operation> operation = manager->GetUser("carol")->CheckInvite("carol", &cancelled);
    Frame();
    operation->Cancel();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(cancelled.result.empty());
}

}  // namespace
}  // namespace QuibTest

namespace QuibTest {
namespace {

using namespace Quib;

class MessageRecorder final : public UserMessageCallback {
  public:
    void UserMessageSent() override { result = "sent"; }
    void UserMessageFailed(int32_t) override { result = "failed"; }
    std::string result;
};

// Alice is the local user here, and bob is a second account logged in over its own connection.
class LobbyUsersTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        StartLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
        ASSERT_TRUE(server.AddAccount("bob@example.org", "pw", "bob"));
        ASSERT_TRUE(other.ConnectAndLogin(server.Port(), "bob@example.org", "pw"));
    }
    pellnet::testing::TestClient other;
};

// A lobby user record without a name names its user through the lobby's
// list of users by id: that user's cached record is dropped (and asked
// again when next used), and the lobby's list keeps the name.
TEST_F(LobbyUsersTest, ANamelessUserRecordUncachesTheUserOfItsId) {
    // The buffer starts zeroed because each call adds its tag to the text already there. The whole
    // user record travels as the value of the BODY tag.
    const auto push = [&](const char* body) {
        char text[256] = {};
        TagFieldSetString(text, sizeof text, "PUSH", "user");
        TagFieldSetString(text, sizeof text, "TO", "Alice");
        TagFieldSetString(text, sizeof text, "BODY", body);
        Script(text);
    };
    auto* bob = static_cast<UserConcrete*>(GetUserManager()->GetUser("bob"));
    push("UID=4242 PERS=bob RANK=3");
    // Both waits let the first record settle: the cache clock is reset and the change mark is
    // gone. The kNoRecord state awaited later can then be put down to the second push.
    ASSERT_TRUE(PumpUntil([&] { return bob->GetCacheExpiry() == UserConcrete::kClockNotStarted; }));
    ASSERT_TRUE(PumpUntil([&] { return !bob->IsChanged(); }));
    // This record has no PERS, so 4242 is the only link to bob. Afterwards the list entry has the
    // new rank 9 in place of 3 and still the old name.
    push("UID=4242 RANK=9");
    ASSERT_TRUE(PumpUntil([&] { return bob->GetCacheExpiry() == UserConcrete::kNoRecord; }));
    LobbyApiRefT* lobby = facade->GetLobbyApi();
    DispListItemT* entry = HashNumFind(LobbyApiListGetHash(lobby, LOBBYAPI_LIST_USERS), 4242);
    ASSERT_NE(entry, nullptr);
    const auto* record = static_cast<const LobbyUserT*>(DispListGet(LobbyApiListGetDisp(lobby, LOBBYAPI_LIST_USERS), entry));
    EXPECT_STREQ(record->strPersona, "bob");
    EXPECT_EQ(record->iRank, 9);
    // An id the lobby does not know changes nobody.
    push("UID=5555 RANK=1");
    // Nothing signals that a push was ignored, so the test lets twenty frames pass before it looks
    // for the id.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(HashNumFind(LobbyApiListGetHash(lobby, LOBBYAPI_LIST_USERS), 5555), nullptr);
}

// A user's private message goes through the lobby's private-message send,
// which the lobby modules install: without them there is nothing to send it.
TEST_F(LobbyUsersTest, APrivateMessageNeedsTheLobby) {
    MessageRecorder recorder;
    // The null return is the only sign of refusal. The callback is not called, so a caller must
    // not wait for it.
    EXPECT_EQ(GetUserManager()->GetUser("bob")->SendMessage(3, "hello bob", &recorder), nullptr);
    EXPECT_TRUE(recorder.result.empty());
}


// Serves both for sending an invitation and for answering one, as both report through the same
// callback type.
class GameManagerInviteRecorder final : public UserInviteCallback {
  public:
    void UserInviteSucceeded(User*) override { result = "sent"; }
    void UserInviteFailed(User*) override { result = "failed"; }
    std::string result;
};

class SenderChangeRecorder final : public UserObserver {
  public:
    void UserChanged(User* user) override { changed.push_back(user->GetName()); }
    void UserInfoUpdated(User*) override {}
    void UserInfoUpdateFailed(User*) override {}
    std::vector<std::string> changed;
};

// The other player's game manager, with what it was pushed.
struct OtherGameManager {
    // The callback is given this object's address, so the object must stay where it is until its
    // destructor destroys the manager. Each invitation is copied into the vector, to be read after
    // the callback has returned.
    explicit OtherGameManager(LobbyApiRefT* lobby) : manager(GameManagerCreate(lobby)) {
        GameManagerSetInviteCallback(
            manager,
            [](GameManagerRefT*, const GameManagerInviteT* invite, void* self) {
                static_cast<OtherGameManager*>(self)->pushed.push_back(*invite);
            },
            this);
    }
    ~OtherGameManager() { GameManagerDestroy(manager); }
    GameManagerRefT* manager;
    std::vector<GameManagerInviteT> pushed;
};

class GameManagerInvitesTest : public LobbyUsersTest {
  protected:
    // Hosts a game through a game manager; answers the game's id.
    int32_t Host(GameManagerRefT* manager, const char* params) {
        // Zero means that no answer has come yet. A refusal or an answer without GID stores -1,
        // which also ends the wait, so callers test for an id above 0.
        int32_t game = 0;
        EXPECT_GT(GameManagerHostCb(manager, params,
                                    [](GameManagerRefT*, const LobbyMsgT* m, void* c) {
                                        *static_cast<int32_t*>(c) = m->iCode == 0 ? TagFieldGetNumber(TagFieldFind(m->pData, "GID"), -1) : -1;
                                    },
                                    &game),
                  0);
        EXPECT_TRUE(PumpUntil([&] {
            // The manager may belong to either client, so bob's lobby is updated in the wait as
            // well.
            LobbyApiUpdate(other.Lobby());
            return game != 0;
        }));
        return game;
    }
    std::string Invite(const char* name) {
        GameManagerInviteRecorder recorder;
        // An operation is expected even when the invitation fails; the failure arrives through the
        // recorder.
        RefPtr<Operation> operation = GetUserManager()->GetUser(name)->SendGameManagerInvite("come and play", &recorder);
        EXPECT_NE(operation.Get(), nullptr);
        PumpUntil([&] {
            LobbyApiUpdate(other.Lobby());
            return !recorder.result.empty();
        });
        return recorder.result;
    }
};

TEST_F(GameManagerInvitesTest, TheHostsInvitationReachesTheInvitedPlayerAndFailsWhereTheServerRefusesIt) {
    OtherGameManager bob(other.Lobby());
    // In no game, nothing is sent.
    EXPECT_EQ(Invite("bob"), "failed");
    // Once Alice hosts a game, the same call that failed for bob above can succeed.
    ASSERT_GT(Host(facade->GetGameManagerApi(), "NAME=Cup MAXSIZE=2"), 0);
    EXPECT_EQ(Invite("nobody"), "failed");
    // Neither failed invitation has reached bob, so the entry read below can only come from the
    // successful one.
    EXPECT_TRUE(bob.pushed.empty());
    EXPECT_EQ(Invite("bob"), "sent");
    // The sender's success and bob's push arrive on different connections, so the push needs its
    // own wait.
    ASSERT_TRUE(PumpUntil([&] {
        LobbyApiUpdate(other.Lobby());
        return !bob.pushed.empty();
    }));
    EXPECT_EQ(bob.pushed[0].iKind, GAMEMANAGER_INVITE_RECEIVED);
    EXPECT_STREQ(bob.pushed[0].strFrom, "Alice");
}

// Only a negative answer of the game manager means that nothing was sent:
// a request identifier of 0 is a request like any other.
TEST(GameManagerInviteOperation, OnlyANegativeAnswerOfTheGameManagerIsAFailureToSend) {
    // The values lie on both sides of the step from -1 to 0, with the largest 32-bit number as the
    // far end.
    struct Case {
        int32_t result;
        bool sent;
    } cases[] = {{-2, false}, {-1, false}, {0, true}, {1, true}, {INT32_MAX, true}};
    for (const Case& c : cases) EXPECT_EQ(GameManagerInviteOperation::WasSent(c.result), c.sent) << c.result;
}

TEST_F(GameManagerInvitesTest, AReceivedInvitationChangesItsSenderAndIsAnsweredOnce) {
    SenderChangeRecorder changes;
    // Registered before the invitation is sent, so that the change it causes is not missed.
    GetUserManager()->AddUserObserver(&changes);
    OtherGameManager bob(other.Lobby());
    const int32_t game = Host(bob.manager, "NAME=BobsGame MAXSIZE=2");
    ASSERT_GT(game, 0);
    User* host = GetUserManager()->GetUser("bob");
    // Zero stands for no open invitation, and answering in that state returns null.
    EXPECT_EQ(host->GetGameManagerInviteGame(), 0);
    GameManagerInviteRecorder unanswerable;
    EXPECT_EQ(host->AnswerGameManagerInvite(true, &unanswerable), nullptr);

    // Bob passes no callback for his own request; the test watches for its effect on Alice's side
    // instead.
    ASSERT_GT(GameManagerInviteCb(bob.manager, "Alice", "ours?", nullptr, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] {
        LobbyApiUpdate(other.Lobby());
        return host->GetGameManagerInviteGame() == game;
    }));
    ASSERT_TRUE(PumpUntil([&] { return !changes.changed.empty(); }));
    EXPECT_EQ(changes.changed.back(), "bob");

    GameManagerInviteRecorder answer;
    RefPtr<Operation> operation = host->AnswerGameManagerInvite(true, &answer);
    ASSERT_NE(operation.Get(), nullptr);
    // The invitation is cleared as soon as the answer is given, before the server has replied. A
    // second answer would therefore meet the same state as the unanswerable one above.
    EXPECT_EQ(host->GetGameManagerInviteGame(), 0);
    // Waits for both ends: Alice's callback and the push to bob.
    ASSERT_TRUE(PumpUntil([&] {
        LobbyApiUpdate(other.Lobby());
        return answer.result == "sent" && !bob.pushed.empty();
    }));
    EXPECT_EQ(bob.pushed[0].iKind, GAMEMANAGER_INVITE_ANSWERED);
    EXPECT_EQ(bob.pushed[0].iAccepted, 1);
    EXPECT_STREQ(bob.pushed[0].strFrom, "Alice");
    // The recorder is a local of this test, so it is taken off the manager's observers before it
    // goes out of scope.
    GetUserManager()->RemoveUserObserver(&changes);
}

}  // namespace
}  // namespace QuibTest
