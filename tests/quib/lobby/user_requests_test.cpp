// The lobby's user requests against a real lobby server: online state and
// private messages.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "pellnet/localizeapi.h"
#include "quib/core/text/timestamp.h"
#include "quib/users/user_concrete.h"
#include "quib/users/user_manager.h"
#include "quib/users/user_manager_concrete.h"
#include "tests/quib/lobby/lobby_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class UserLog final : public LobbyOnlineStateCallback, public LobbySendMessageCallback {
  public:
    void LobbyUserOnline(const char* text) override { events.push_back(std::string("online:") + text); }
    void LobbyUserOffline(bool unknown) override { events.push_back(unknown ? "unknown" : "offline"); }
    void UserMessageSent() override { events.push_back("sent"); }
    void UserMessageFailed(int32_t code) override { events.push_back("failed:" + std::to_string(code)); }
    std::vector<std::string> events;
};

TEST_F(LobbyTest, OnlineStateTellsAnUnknownUserFromAnAnswer) {
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    UserLog log;
    RefPtr<Operation> a = lobby->GetOnlineState("bob", &log);
    RefPtr<Operation> b = lobby->GetOnlineState("nobody", &log);
    Script("CMD=onln CODE=zzzz");
    RefPtr<Operation> c = lobby->GetOnlineState("bob", &log);
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 3; }));
    EXPECT_EQ(log.events[0].rfind("online:", 0), 0u);
    EXPECT_NE(log.events[0].find("PERS=Bob"), std::string::npos);
    EXPECT_EQ(log.events[1], "unknown");
    EXPECT_EQ(log.events[2], "offline");
}

TEST_F(LobbyTest, APrivateMessageReachesItsUserOnly) {
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    std::string received;
    LobbyApiSetCallback(
        bob.Lobby(), LOBBYAPI_KIND_LOBBY,
        [](LobbyApiRefT*, int32_t, const LobbyMsgT* m, void* c) {
            if (m->uKind == PELL_FOURCC('m', 'e', 's', 'g')) *static_cast<std::string*>(c) = m->pData;
        },
        &received);
    UserLog log;
    RefPtr<Operation> sent = lobby->SendPrivateMessage("Bob", false, 0, "see you PRIV=x", &log);
    ASSERT_TRUE(PumpUntil([&] { return !log.events.empty() && !received.empty(); }));
    EXPECT_EQ(log.events[0], "sent");
    EXPECT_NE(received.find("see you PRIV=x"), std::string::npos);
    EXPECT_NE(received.find("FROM=Alice"), std::string::npos);

    RefPtr<Operation> lost = lobby->SendPrivateMessage("Nobody", false, 8, "hello", &log);
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 2; }));
    EXPECT_EQ(log.events[1], "failed:0");
    EXPECT_EQ(game.debug.Count("Send message result error code nusr unexpected."), 1);
}

// A user's private message goes out through the lobby's private-message
// send as its own request: the user hands back its operation, a second
// message to the same user does not wait for the first's answer, each is
// answered once, and one that is cancelled reports its failure at once.
TEST_F(LobbyTest, AUsersPrivateMessagesAreRequestsOfTheirOwnAndMayBePendingTogether) {
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    std::vector<std::string> received;
    LobbyApiSetCallback(
        bob.Lobby(), LOBBYAPI_KIND_LOBBY,
        [](LobbyApiRefT*, int32_t, const LobbyMsgT* m, void* c) {
            if (m->uKind == PELL_FOURCC('+', 'm', 's', 'g'))
                static_cast<std::vector<std::string>*>(c)->push_back(m->pData);
        },
        &received);
    User* user = GetUserManager()->GetUser("Bob");
    ASSERT_NE(user, nullptr);
    UserLog first, second, third, lost;
    RefPtr<Operation> one = user->SendMessage(3, "first", &first);
    RefPtr<Operation> two = user->SendMessage(4, "second", &second);
    RefPtr<Operation> three = user->SendMessage(5, "third", &third);
    RefPtr<Operation> none = GetUserManager()->GetUser("Nobody")->SendMessage(3, "hello?", &lost);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_NE(one, two);
    three->Cancel();
    EXPECT_EQ(third.events, std::vector<std::string>{"failed:0"});
    ASSERT_TRUE(PumpUntil([&] {
        LobbyApiUpdate(bob.Lobby());
        return received.size() >= 3 && !first.events.empty() && !second.events.empty() && !lost.events.empty();
    }));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(first.events, std::vector<std::string>{"sent"});
    EXPECT_EQ(second.events, std::vector<std::string>{"sent"});
    EXPECT_EQ(third.events, std::vector<std::string>{"failed:0"});
    EXPECT_EQ(lost.events, std::vector<std::string>{"failed:0"});
    ASSERT_EQ(received.size(), 3u);
    EXPECT_NE(received[0].find("MESG=first"), std::string::npos) << received[0];
    EXPECT_NE(received[0].find("TYPE=3"), std::string::npos) << received[0];
    EXPECT_NE(received[1].find("MESG=second"), std::string::npos) << received[1];
    EXPECT_NE(received[1].find("N=Alice"), std::string::npos) << received[1];
}

}  // namespace
}  // namespace QuibTest

namespace QuibTest {
namespace {

TEST_F(LobbyTest, ARankOfZeroShowsAsTheEmptyCell) {
    struct Case {
        uint32_t tag;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {PELL_FOURCC('~', 'r', 'n', 'k'), "0", "-"},   {PELL_FOURCC('~', 'r', 'n', 'k'), "12", "12"},
        {PELL_FOURCC('~', 'r', 'n', 'k'), "", "-"},    {PELL_FOURCC('~', 'n', 'a', 'm'), "Bob", "Bob"},
        {PELL_FOURCC('~', 'd', 't', 'm'), "2026", "2026"},
    };
    for (const Case& c : cases) {
        char output[8] = "garbage";
        lobby->Localize(c.tag, c.input, output, sizeof output);
        EXPECT_STREQ(output, c.output) << c.input;
    }
    char small[4];
    lobby->Localize(PELL_FOURCC('~', 'n', 'a', 'm'), "Alexandra", small, sizeof small);
    EXPECT_STREQ(small, "Ale");
    EXPECT_EQ(game.debug.Count("Error localizing data"), 0);
}

}  // namespace
}  // namespace QuibTest

// What the network library's localiser is asked while a test listens: this
// program's definition comes before the library's, and hands every call on
// to it unchanged. The lobby's data localisation leaves a '~dtm' text as it
// is, so only the question shows that a timestamp went through the lobby.
namespace {
bool gListening = false;
std::vector<std::pair<uint32_t, std::string>> gAsked;
}  // namespace

extern "C" int32_t LobbyLocalizeData(LobbyLocalizeRefT* pLocalize, uint32_t uTag, char* pOutput, int32_t iSize,
                                     const char* pInput) {
    using Localize = int32_t (*)(LobbyLocalizeRefT*, uint32_t, char*, int32_t, const char*);
    static const auto library = reinterpret_cast<Localize>(dlsym(RTLD_NEXT, "LobbyLocalizeData"));
    if (gListening) gAsked.emplace_back(uTag, pInput != nullptr ? pInput : "");
    return library(pLocalize, uTag, pOutput, iSize, pInput);
}

namespace QuibTest {
namespace {

// A timestamp renders through the lobby's localisation of '~dtm' (the
// lobby modules' install puts it there): the time in the lobby's zone.
TEST_F(LobbyTest, ATimestampRendersThroughTheLobby) {
    TimestampConcrete stamp(1000);
    char text[16] = {}, expected[16] = {}, number[16] = {};
    gAsked.clear();
    gListening = true;
    stamp.Format(text, sizeof text);
    gListening = false;
    snprintf(number, sizeof number, "%u", uint32_t(LobbyZone()) + 1000u);
    const std::vector<std::pair<uint32_t, std::string>> asked = {{PELL_FOURCC('~', 'd', 't', 'm'), number}};
    EXPECT_EQ(gAsked, asked) << "the lobby's localiser rendered the timestamp";
    lobby->Localize(PELL_FOURCC('~', 'd', 't', 'm'), number, expected, sizeof expected);
    EXPECT_STREQ(text, expected);
    char small[3] = {};
    stamp.Format(small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(expected).substr(0, 2));
}

}  // namespace
}  // namespace QuibTest

namespace QuibTest {
namespace {

class FindLog final : public LobbyFindUserCallback {
  public:
    void LobbyUserFound(const LobbyUserT* record) override { events.push_back(std::string("found:") + record->strPersona); }
    void LobbyUserNotFound(const char* name, int32_t error) override {
        events.push_back(std::string(name) + ":" + std::to_string(error));
    }
    std::vector<std::string> events;
};

TEST_F(LobbyTest, FindingUsersOneAtATime) {
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    FindLog log;
    RefPtr<Operation> found = lobby->FindUser("bob", &log);
    RefPtr<Operation> busy = lobby->FindUser("carol", &log);
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 2; }));
    // The finder was busy with bob: carol's search fails with 1. The two
    // outcomes may come in the same frame, in either order.
    std::vector<std::string> both(log.events.begin(), log.events.end());
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"carol:1", "found:Bob"}));
    RefPtr<Operation> missing = lobby->FindUser("nobody", &log);
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 3; }));
    EXPECT_EQ(log.events[2], "nobody:3");

    // Found, then cancelled before the operation reports: only the cancel.
    RefPtr<Operation> cancelled = lobby->FindUser("bob", &log);
    // The network alone moves, so the reply arrives but the operation is not
    // processed.
    pellnet::testing::PumpFor(150);
    cancelled->Cancel();
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(std::vector<std::string>(log.events.begin() + 3, log.events.end()), std::vector<std::string>{"bob:4"});
}

// A search that never started (the finder was busy) and one that has ended
// are not the finder's: cancelling them leaves the search it runs for
// another user, which still ends.
TEST_F(LobbyTest, CancellingASearchThatIsNotRunningLeavesAnotherUsersSearchAlone) {
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    FindLog earlier, running, busy;
    RefPtr<Operation> ended = lobby->FindUser("nobody", &earlier);
    ASSERT_TRUE(PumpUntil([&] { return !earlier.events.empty(); }));
    RefPtr<Operation> bobs = lobby->FindUser("bob", &running);
    RefPtr<Operation> neverStarted = lobby->FindUser("carol", &busy);
    neverStarted->Cancel();
    ended->Cancel();
    ASSERT_TRUE(PumpUntil([&] { return !running.events.empty(); }));
    EXPECT_EQ(running.events, std::vector<std::string>{"found:Bob"});
    EXPECT_EQ(busy.events, std::vector<std::string>{"carol:4"});
}

}  // namespace
}  // namespace QuibTest

namespace QuibTest {
namespace {

class InfoLog final : public UserObserver {
  public:
    void UserChanged(User*) override {}
    void UserInfoUpdated(User*) override {}
    void UserInfoUpdateFailed(User* user) override { failed.push_back(user->GetName()); }
    std::vector<std::string> failed;
};

// A user's record comes through the lobby's user finder, one search at a
// time: a user who finds it busy asks again until it is free, and only a
// search that finds nobody is reported as failed.
TEST_F(LobbyTest, AUsersRecordComesThroughTheLobbysFinderWhichItAsksAgainWhileBusy) {
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    InfoLog info;
    GetUserManager()->AddUserObserver(&info);
    FindLog finder;
    RefPtr<Operation> busy = lobby->FindUser("nobody", &finder);  // the finder is taken
    auto* user = static_cast<UserConcrete*>(GetUserManager()->GetUser("Bob"));
    user->Uncache();
    user->RequestUserInfo();
    user->RequestUserInfo();  // one request at a time
    User* nobody = GetUserManager()->GetUser("nobody");
    nobody->RequestUserInfo();
    ASSERT_TRUE(PumpUntil([&] { return user->HasLobbyUserInfo() && !info.failed.empty() && !finder.events.empty(); }));
    EXPECT_EQ(finder.events, std::vector<std::string>{"nobody:3"});
    EXPECT_EQ(info.failed, std::vector<std::string>{"nobody"});
    GetUserManager()->RemoveUserObserver(&info);
}

// The online state is the lobby's online-state answer, asked at most every
// twenty seconds.
TEST_F(LobbyTest, AUsersOnlineStateIsTheLobbysAnswerAskedAtMostEveryTwentySeconds) {
    pellnet::testing::TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "bobs-pw"));
    User* user = GetUserManager()->GetUser("Bob");
    EXPECT_EQ(user->RequestOnlineState(), ONLINE_STATE_ASKING);
    EXPECT_EQ(user->RequestOnlineState(), ONLINE_STATE_ASKING);
    ASSERT_TRUE(PumpUntil([&] { return user->RequestOnlineState() != ONLINE_STATE_ASKING; }));
    EXPECT_EQ(user->RequestOnlineState(), ONLINE_STATE_ONLINE);
    // The lobby says offline although Carol's record could be found.
    ASSERT_TRUE(server.AddAccount("carol", "pw", "Carol"));
    pellnet::testing::TestClient carol;
    ASSERT_TRUE(carol.ConnectAndLogin(server.Port(), "carol", "pw"));
    Script("CMD=onln CODE=uusr");
    User* other = GetUserManager()->GetUser("Carol");
    EXPECT_EQ(other->RequestOnlineState(), ONLINE_STATE_ASKING);
    ASSERT_TRUE(PumpUntil([&] { return other->RequestOnlineState() != ONLINE_STATE_ASKING; }));
    EXPECT_EQ(other->RequestOnlineState(), ONLINE_STATE_NOT_ONLINE);
}

// A user that goes with a search still out cancels it and is not reported
// for it.
TEST_F(LobbyTest, AUserThatGoesCancelsItsSearchQuietly) {
    InfoLog info;
    GetUserManager()->AddUserObserver(&info);
    auto* manager = static_cast<UserManagerConcrete*>(GetUserManager());
    RefPtr<UserConcrete> user =
        AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) UserConcrete("nobody", manager));
    user->RequestUserInfo();
    user = nullptr;
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(info.failed.empty());
    GetUserManager()->RemoveUserObserver(&info);
}

}  // namespace
}  // namespace QuibTest
