// The game setup through the SDK: Alice (the local user) joins a game that
// Bob hosts straight on pellnet. Bob's side is pellnet alone: his game
// manager, his ConnApi and a distribution handle with the stream 'quib'.
#include <string>
#include <vector>

#include "pellnet/connapi.h"
#include "pellnet/gamemanager.h"
#include "pellnet/netgamedist.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/session/game_session_install.h"
#include "quib/game/setup/game_setup.h"
#include "quib/lobby/lobby_install.h"
#include "quib/social/invitation_manager.h"
#include "quib/social/messenger.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

// The code under which both ends open the stream: Bob passes it to NetGameDistCreateStream, and
// Alice's set-up is asked for it through HasStream. The two must agree, or neither side hears the
// other.
constexpr uint32_t kQuib = PELL_FOURCC('q', 'u', 'i', 'b');

// Flattens the set-up's, the join's and the chat's callbacks into one ordered list of texts. Tests
// wait on it with Saw inside PumpUntil and use Count to prove that something happened exactly
// once, so a changed text here must be changed in every test that looks for it.
struct SetupEvents final : GameSetupObserver, GameSessionJoinCallback, GameSetupChatCallback {
    void GameSetupPeerListChanged() override { Add("peers"); }
    void GameSetupPeerConnected(const char* name) override { Add(std::string("connected ") + name); }
    void GameSetupAllPeersConnected() override { Add("all"); }
    void GameSetupCanStartGameStateChanged() override { Add("canstart"); }
    void GameSetupGoToGame() override { Add("go"); }
    void GameSetupExit() override { Add("exit"); }
    // The alert is held by reference after the callback returns, because tests press its button
    // later. Only the latest one is kept; earlier ones survive just as texts in the list.
    void GameSetupAlertOccurred(Alert* alert) override {
        lastAlert = alert;
        Add(std::string("alert ") + alert->GetBody()->GetString());
    }
    void GameSetupSetRTPState(bool state) override { Add(state ? "rtp on" : "rtp off"); }
    void GameSetupAlertAcknowledged() override { Add("ack"); }
    // The payload is copied by its size and not as a C string, so zero bytes inside it stay
    // visible to the tests. Kind 5 with the payload "header" from Bob becomes "msg Bob 5 header".
    void GameSetupMessageReceived(const char* sender, int32_t type, const void* data, uint32_t size) override {
        Add(std::string("msg ") + sender + " " + std::to_string(type) + " " +
            std::string(static_cast<const char*>(data), size));
    }
    void GameSessionJoinSucceeded() override { Add("joined"); }
    void GameSessionJoinFailed(int32_t code) override { Add("join failed " + std::to_string(code)); }
    void ChatMessageFailed() override { Add("chat failed"); }
    void ChatMessageSent() override { Add("chat sent"); }
    void Add(const std::string& e) { events.push_back(e); }
    // Compares whole texts, never prefixes: "connected Bob" is not found by asking for
    // "connected".
    int Count(const std::string& e) const {
        int n = 0;
        for (const std::string& x : events) n += x == e ? 1 : 0;
        return n;
    }
    bool Saw(const std::string& e) const { return Count(e) > 0; }
    std::vector<std::string> events;
    RefPtr<Alert> lastAlert;
};

struct Keeper final : GameSessionObserver {
    // The unchecked cast relies on the session manager announcing only concrete summaries; the
    // concrete type is needed for the Join call in JoinBobsGame. A later announcement replaces the
    // one held.
    void GameSessionAdded(GameSessionSummary* s) override { kept = static_cast<GameSessionSummaryConcrete*>(s); }
    void GameSessionChanged(GameSessionSummary*) override {}
    void GameSessionDeleted(GameSessionSummary*) override {}
    void GameSessionJoined(GameSession*) override {}
    void GameSessionLeft(GameSession*, int32_t) override {}
    void GameSessionStarted(GameSession*) override {}
    RefPtr<GameSessionSummaryConcrete> kept;
};

// Counts the session manager's start announcements while it lives.
struct StartCounter final : GameSessionObserver {
    // Registers itself here and unregisters in the destructor, so the manager must outlive the
    // counter. As a local of a test body it is gone before TearDown runs.
    explicit StartCounter(GameSessionManagerConcrete* manager) : sessions(manager) { sessions->AddObserver(this); }
    ~StartCounter() override { sessions->RemoveObserver(this); }
    void GameSessionAdded(GameSessionSummary*) override {}
    void GameSessionChanged(GameSessionSummary*) override {}
    void GameSessionDeleted(GameSessionSummary*) override {}
    void GameSessionJoined(GameSession*) override {}
    void GameSessionLeft(GameSession*, int32_t) override {}
    void GameSessionStarted(GameSession*) override { ++count; }
    GameSessionManagerConcrete* sessions;
    int count = 0;
};

// The outcome of these requests shows up in the events or in the session manager's state, so the
// tests have no use for the reply itself.
void IgnoreReply(GameManagerRefT*, const LobbyMsgT*, void*) {}

// What Bob's 'quib' stream received.
std::vector<std::string> gBobHeard;
// The receive callback is given no user pointer, which is why the messages land in a global. An
// entry is the kind, a space and the raw bytes, with the sender's name still in front: "7
// Alice|kick-off".
void BobReceives(NetGameDistStreamT*, int32_t, int32_t kind, const void* data, uint32_t size) {
    gBobHeard.push_back(std::to_string(kind) + " " + std::string(static_cast<const char*>(data), size));
}

// Alice runs the full SDK on top of the login fixture, while Bob is driven by hand through the raw
// handles below. A test normally calls JoinBobsGame, then Startup, and then OpenBobsStream if it
// wants to read or write Bob's end.
class GameSetupTest : public LoginTest {
  protected:
    // The modules are installed before the login starts, and Bob logs in only after Alice is done.
    // Each ASSERT returns early on failure, so TearDown has to cope with a set-up that was never
    // fetched.
    void SetUp() override {
        LoginTest::SetUp();
        InstallGameSessionModules();
        InstallPeerConnectionModules();
        InstallGameSetupModules();
        InstallSocialModules();
        // The lobby carries the users' private messages; its setup step is
        // the login tests' stand-in, which completes at once.
        InstallLobbyModules();
        // Has to follow InstallLobbyModules, so that this factory is the one left registered for
        // the lobby's setup step when the login runs.
        SetGroupModuleFactory(GroupModuleId::LobbySetup, GroupModuleFactory{&CreateLobbySetup});
        ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
        StartLogin();
        // The login halts at each of the two web offers until ContinuePostLogin is called, so
        // "Success" can only be awaited after both have been answered in this order.
        ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer0"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("Success"));
        setup = GetGameSetupConcrete();
        ASSERT_NE(setup, nullptr);
        setup->AddObserver(&events);
        ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));
        // The game manager works on Bob's lobby connection, so it is created only once he is
        // logged in.
        bobGames = GameManagerCreate(bob.Lobby());
        bobLinks = ConnApiCreate(0, 4, nullptr, nullptr);
        ConnApiOnline(bobLinks, nullptr, "Bob", nullptr);
        ConnApiControl(bobLinks, PELL_FOURCC('t', 'y', 'p', 'e'), CONNAPI_TYPE_GAME, 0, nullptr);
        // The list is global and would otherwise still hold what the previous test received, which
        // would satisfy BobHears at once.
        gBobHeard.clear();
    }
    void TearDown() override {
        // Null when an ASSERT in SetUp ended it before the set-up was fetched.
        if (setup != nullptr) {
            // Shut down while the observer is still registered, so that what the shutdown reports,
            // such as the end of a chat message, still reaches the events.
            setup->Shutdown();
            setup->RemoveObserver(&events);
        }
        // The fixture's events outlive this function, so the alert is let go here, before the base
        // class takes the game environment down.
        events.lastAlert = nullptr;
        // Goes against the order of creation: the distribution runs over a game link that belongs
        // to bobLinks, so it must go before the links do.
        NetGameDistDestroy(bobDist);
        ConnApiDestroy(bobLinks);
        GameManagerDestroy(bobGames);
        LoginTest::TearDown();
    }

    // Bob hosts a two-seat game, Alice joins it and the peers connect.
    void JoinBobsGame(const char* create = "NAME=Final MINSIZE=2 MAXSIZE=2") {
        // An ASSERT that fails in this helper returns from the helper only; the calling test goes
        // on to its next line.
        GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
        ASSERT_NE(sessions, nullptr);
        Keeper keeper;
        // Registered before Bob hosts, so the announcement of the new game cannot be missed, and
        // removed again before the local keeper goes out of scope.
        sessions->AddObserver(&keeper);
        ASSERT_GT(GameManagerHostCb(bobGames, create, IgnoreReply, nullptr), 0);
        ASSERT_TRUE(PumpUntil([&] { return keeper.kept != nullptr; }));
        sessions->RemoveObserver(&keeper);
        // The reference keeps the join operation alive while the frames below run; its result
        // arrives through the events as "joined" or "join failed" with a code.
        RefPtr<Operation> join = keeper.kept->Join(JoinGameParams{}, &events);
        PeerConnectionManagerConcrete* peers = GetPeerConnectionManagerConcrete();
        // The join's success alone says nothing about the links between the players. The count of
        // exactly one also rules out an answer given before Bob has entered the list of peers.
        ASSERT_TRUE(PumpUntil([&] {
            return events.Saw("joined") && peers->AreAllPeersConnected() &&
                   peers->GetPeerConnections()->GetNumberOfElements() == 1;
        }));
    }
    // Bob's end of the 'quib' stream to Alice.
    void OpenBobsStream() {
        // The distribution is built on the game link, which exists only once the connection to
        // Alice has come up, so this waits for a client that is active and has its link.
        ASSERT_TRUE(PumpUntil([&] {
            const ConnApiClientListT* list = ConnApiGetClientList(bobLinks);
            for (int32_t i = 0; i < list->iNumClients; ++i)
                if (list->Clients[i].uGameStatus == CONNAPI_STATUS_ACTV && list->Clients[i].pGameLinkRef) return true;
            return false;
        }));
        const ConnApiClientListT* list = ConnApiGetClientList(bobLinks);
        // With two seats there is one other client at most, so the loop finds a single link.
        for (int32_t i = 0; i < list->iNumClients; ++i)
            if (list->Clients[i].pGameLinkRef) bobDist = pellnet::testing::CreateDistribution(list->Clients[i].pGameLinkRef);
        ASSERT_NE(bobDist, nullptr);
        bobStream = NetGameDistCreateStream(bobDist, 0, kQuib, 4096, 4096, 0);
        ASSERT_NE(bobStream, nullptr);
        // Set before any further frame runs, so the first message from Alice already finds its
        // receiver.
        bobStream->Recv = &BobReceives;
    }
    // Frames until Bob heard `count` messages.
    bool BobHears(size_t count) {
        // Bob's distribution is driven from inside the condition, once for each check, because his
        // end has no SDK that would do it. OpenBobsStream must have succeeded before, or there is
        // no distribution to update.
        return PumpUntil([&] {
            NetGameDistUpdate(bobDist);
            return gBobHeard.size() >= count;
        });
    }

    // Borrowed from the installed module and not owned: TearDown shuts it down and unregisters
    // from it but does not free it.
    GameSetupConcrete* setup = nullptr;
    SetupEvents events;
    pellnet::testing::TestClient bob;
    GameManagerRefT* bobGames = nullptr;
    ConnApiRefT* bobLinks = nullptr;
    // This and the stream stay null in tests that never call OpenBobsStream.
    NetGameDistRefT* bobDist = nullptr;
    NetGameDistStreamT* bobStream = nullptr;
};

// The second Startup fails as the first did but adds no alert. Shutdown rearms it even though no
// Startup succeeded, so the next failure brings the count to 2.
TEST_F(GameSetupTest, StartingWithoutAGameRaisesOneAlertUntilShutdown) {
    EXPECT_FALSE(setup->Startup());
    EXPECT_FALSE(setup->Startup());
    EXPECT_EQ(events.Count("alert QUIB_OM_GIF"), 1);
    // The alert's one button acknowledges it.
    ASSERT_NE(events.lastAlert, nullptr);
    ASSERT_EQ(events.lastAlert->GetButtonList()->GetNumberOfElements(), 1u);
    Action* ok = events.lastAlert->GetButtonList()->GetElementAt(0);
    EXPECT_STREQ(ok->GetName(), "OK");
    // The button's action comes back to the observers as an acknowledgement. The button of the
    // kick alert, in a later test, raises "exit".
    ok->PerformAction();
    EXPECT_TRUE(events.Saw("ack"));
    EXPECT_EQ(setup->GetLocalUser(), nullptr);
    setup->Shutdown();
    EXPECT_FALSE(setup->Startup());
    EXPECT_EQ(events.Count("alert QUIB_OM_GIF"), 2);
}

TEST_F(GameSetupTest, InAGameThePeersTalkOverTheQuibStream) {
    JoinBobsGame();
    ASSERT_TRUE(setup->Startup());
    // No frame runs between Startup and this line: peers that connected during the join are
    // reported without waiting for one.
    EXPECT_TRUE(events.Saw("all"));
    EXPECT_FALSE(setup->IsLocalUserHost());
    ASSERT_NE(setup->GetLocalUser(), nullptr);
    GameSetupUser* me = setup->GetLocalUser()->GetGameSetupUser();
    ASSERT_NE(me, nullptr);
    EXPECT_STREQ(me->GetGameUser()->GetName(), "Alice");
    EXPECT_EQ(me->GetRTPState(), 0);
    // Describes whoever hosts the game, here the remote Bob, although the local user is not the
    // host.
    RefPtr<GameSetupHostUser> host = setup->CreateHostUser();
    EXPECT_STREQ(host->GetGameSetupUser()->GetGameUser()->GetName(), "Bob");
    EXPECT_TRUE(host->GetGameSetupUser()->IsHost());
    ASSERT_EQ(setup->GetStreamedConnectionCount(), 1u);
    EXPECT_TRUE(setup->GetStreamedConnectionAt(0)->HasStream(kQuib));

    OpenBobsStream();
    // Alice to everybody, then to Bob by name (any case), then to nobody.
    setup->GetLocalUser()->SendMessage(7, "kick-off", 8);
    setup->GetLocalUser()->SendMessageToPeer("bob", 8, "pass", 4);
    setup->GetLocalUser()->SendMessageToPeer("Carol", 9, "lost", 4);
    ASSERT_TRUE(BobHears(2));
    // The sender's name and a bar are put before the payload, and a message to one peer looks the
    // same as one to all. The message for Carol matches no peer and is not among them.
    EXPECT_EQ(gBobHeard, (std::vector<std::string>{"7 Alice|kick-off", "8 Alice|pass"}));

    // Bob to Alice: the sender's name comes off the front.
    const char reply[] = "Bob|header";
    // The size leaves out the terminating zero, so 10 bytes travel: "Bob", the bar and "header".
    ASSERT_GT(bobStream->Send(bobStream, 0, 5, reply, sizeof(reply) - 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return events.Saw("msg Bob 5 header"); }));
}

// Feeds the set-up's stream callback directly, without Bob's end, so that malformed bytes can be
// tried. A name of 12 characters passes and one of 13 is dropped; an empty payload is still a
// message.
TEST_F(GameSetupTest, AReceivedMessageNeedsASenderOfAtMostTwelveCharacters) {
    JoinBobsGame();
    ASSERT_TRUE(setup->Startup());
    PeerConnectionStreamed* streamed = setup->GetStreamedConnectionAt(0);
    const struct {
        uint32_t stream;
        // A std::string and not a C string, since one case carries a zero byte and its length must
        // count it.
        std::string bytes;
        const char* expected;  // null: not delivered
    } cases[] = {
        {kQuib, "ABCDEFGHIJKL|twelve", "msg ABCDEFGHIJKL 1 twelve"},
        {kQuib, "ABCDEFGHIJKLM|thirteen", nullptr},
        {kQuib, "no delimiter", nullptr},
        {kQuib, "Bob|", "msg Bob 1 "},
        {kQuib, std::string("Bob|a\0b", 7), nullptr},  // checked below: the payload keeps its zero byte
        {PELL_FOURCC('v', 'o', 'i', 'c'), "Bob|other stream", nullptr},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the comparison covers everything this one message caused
        // and nothing from before.
        events.events.clear();
        setup->StreamMessageReceived(streamed, 0, c.stream, 1, c.bytes.data(), uint32_t(c.bytes.size()));
        if (c.expected != nullptr) {
            EXPECT_EQ(events.events, std::vector<std::string>{c.expected}) << c.bytes;
        } else if (c.bytes.size() == 7) {
            // The length of 7 picks out the zero-byte case: "Bob|" is 4 bytes and the payload 3.
            // The expected text is 13 bytes, 10 for "msg Bob 1 " and the same 3 after it.
            EXPECT_EQ(events.events, std::vector<std::string>{std::string("msg Bob 1 a\0b", 13)});
        } else {
            EXPECT_TRUE(events.events.empty()) << c.bytes;
        }
    }
}

// What arrives on what.
struct StreamHeard final : PeerConnectionStreamedObserver {
    // Records the raw bytes without splitting off a sender, by length, so that a message of
    // nothing but zeros is kept whole.
    void StreamMessageReceived(PeerConnectionStreamed*, int32_t, uint32_t, int32_t kind, const void* data,
                               uint32_t length) override {
        heard.push_back(std::to_string(kind) + " " + std::string(static_cast<const char*>(data), length));
    }
    std::vector<std::string> heard;
};

// Bob's match starts, and says its first words, before Alice's set-up heard
// the start: they come on the set-up's stream, which shares its name with
// the match's. What is not a set-up message (no sender's name in front)
// never reaches the game as one; the match's stream, made once the set-up
// ended, reads it first.
TEST_F(GameSetupTest, TheMatchsWordsThatTheSetUpsStreamTookReachTheMatchsStream) {
    JoinBobsGame();
    ASSERT_TRUE(setup->Startup());
    OpenBobsStream();
    // Four zero bytes hold no bar, so they cannot be read as a sender's name and a payload.
    const char quit[] = {0, 0, 0, 0};
    ASSERT_GT(bobStream->Send(bobStream, 0, 9, quit, sizeof quit), 0);
    ASSERT_GT(bobStream->Send(bobStream, 0, 10, "not framed", 10), 0);
    // The one framed message is sent last. Once it has come through, the two before it have had
    // their chance to show up as events, which gives the count of 1 below its meaning.
    const char hello[] = "Bob|hello";
    ASSERT_GT(bobStream->Send(bobStream, 0, 5, hello, sizeof(hello) - 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return events.Saw("msg Bob 5 hello"); }));
    int messages = 0;
    // rfind with position 0 tests for a prefix: it matches only texts that begin with "msg ".
    for (const std::string& e : events.events) messages += e.rfind("msg ", 0) == 0;
    EXPECT_EQ(messages, 1) << ::testing::PrintToString(events.events);

    // The start ends the set-up, which drops its streamed connections but leaves the peer
    // connection to Bob in place for the match.
    ASSERT_GT(GameManagerStartCb(bobGames, "NAME=Final", IgnoreReply, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return events.Saw("go"); }));
    EXPECT_EQ(setup->GetStreamedConnectionCount(), 0u);
    PeerConnection* toBob = GetPeerConnectionManagerConcrete()->GetPeerConnection("Bob");
    ASSERT_NE(toBob, nullptr);
    RefPtr<PeerConnectionStreamedConcrete> match = PeerConnectionStreamedConcrete::Create(toBob, false, &game.defaultHeap);
    StreamHeard heard;
    // Added before the stream is created and processed, so that whatever was kept back for it is
    // seen.
    match->AddObserver(&heard);
    match->CreateStream(kQuib, 4096, 0);
    match->Process();
    // Both unframed messages arrive in the order they were sent. "Bob|hello" is not repeated,
    // since the set-up already delivered it.
    EXPECT_EQ(heard.heard, (std::vector<std::string>{"9 " + std::string(quit, sizeof quit), "10 not framed"}));
    // The recorder is destroyed before the connection at the end of the scope, so it has to be
    // unregistered first.
    match->RemoveObserver(&heard);
}

TEST_F(GameSetupTest, AFramedMessageStaysBelowFiveHundredTwelveBytes) {
    JoinBobsGame();
    ASSERT_TRUE(setup->Startup());
    OpenBobsStream();
    // "Alice|" takes 6 bytes: 505 more make 511 and go, 506 are refused.
    const std::string fits(505, 'x');
    const std::string tooLong(506, 'y');
    // The refused message goes first on purpose: had it been sent, it would be the first thing Bob
    // hears and the comparison at the end would fail.
    setup->SendMessage(1, tooLong.data(), uint32_t(tooLong.size()));
    // The reported limit depends on the sender's name: 512 less the 6 bytes of "Alice|" is 506.
    EXPECT_EQ(game.debug.Count("Message too long, must be less than 506"), 1);
    setup->SendMessage(2, fits.data(), uint32_t(fits.size()));
    ASSERT_TRUE(BobHears(1));
    ASSERT_EQ(gBobHeard.size(), 1u);
    EXPECT_EQ(gBobHeard[0], "2 Alice|" + fits);
}

TEST_F(GameSetupTest, TheOpponentLeavingAOneOnOneGameRaisesOneAlertAndLeaves) {
    JoinBobsGame("NAME=Final MINSIZE=2 MAXSIZE=2 SYSFLAGS=0x8");
    ASSERT_TRUE(setup->Startup());
    ASSERT_GT(GameManagerLeaveCb(bobGames, "NAME=Final", IgnoreReply, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return events.Saw("alert QUIB_OPP_LEFT"); })) << ::testing::PrintToString(events.events);
    // The setup leaves the game itself; the alert stays the only one.
    GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
    // Leaving takes further frames. The alert is counted only afterwards, so a second one raised
    // by the set-up's own leave would be caught.
    ASSERT_TRUE(PumpUntil([&] { return sessions->GetCurrentGameSession() == nullptr; }));
    EXPECT_EQ(events.Count("alert QUIB_OPP_LEFT"), 1);
    EXPECT_EQ(setup->GetStreamedConnectionCount(), 0u);
    events.lastAlert->GetButtonList()->GetElementAt(0)->PerformAction();
    EXPECT_TRUE(events.Saw("ack"));
}

// Every start of the game is announced once, when the server tags its
// update "play": the set-up goes to the game at each, and the updates of the
// started game in between (its players' settings) start nothing.
TEST_F(GameSetupTest, EachStartOfTheGameIsAnnouncedOnceAndLeadsToTheGame) {
    JoinBobsGame();
    GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
    // Created after the join, so it counts only starts that this test causes.
    StartCounter starts(sessions);
    ASSERT_TRUE(setup->Startup());
    ASSERT_GT(GameManagerStartCb(bobGames, "NAME=Final", IgnoreReply, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return events.Saw("go"); })) << ::testing::PrintToString(events.events);
    EXPECT_EQ(starts.count, 1);

    // An update of the started game is no start.
    ASSERT_GT(LobbyApiRequestCB(bob.Lobby(), PELL_FOURCC('g', 's', 'e', 't'), "NAME=Final USERPARAMS=\"O_RTP=2\"",
                                nullptr, nullptr),
              0);
    // That nothing happens cannot be waited for, so a fixed number of frames gives a wrong
    // announcement time to appear.
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_EQ(starts.count, 1);

    // The host starts the game again: a second start, announced again.
    ASSERT_GT(GameManagerStartCb(bobGames, "NAME=Final", IgnoreReply, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return starts.count == 2; }));
    EXPECT_EQ(events.Count("go"), 2);
}

// The start makes the local user busy: an open invitation into another
// game is answered so before the setup goes to the game.
TEST_F(GameSetupTest, TheStartAnswersOpenInvitationsBusy) {
    JoinBobsGame();
    ASSERT_TRUE(setup->Startup());
    ASSERT_TRUE(server.AddAccount("carol", "pw", "Carol"));
    pellnet::testing::TestClient carol;
    ASSERT_TRUE(carol.ConnectAndLogin(server.Port(), "carol", "pw"));
    std::vector<std::string> carolHeard;
    // A lambda without captures converts to the plain function pointer the lobby takes; the list
    // it fills travels as the user pointer instead.
    LobbyApiSetCallback(
        carol.Lobby(), LOBBYAPI_KIND_LOBBY,
        [](LobbyApiRefT*, int32_t, const LobbyMsgT* m, void* c) {
            if (m->uKind == PELL_FOURCC('p', 'r', 'i', 'v')) static_cast<std::vector<std::string>*>(c)->push_back(m->pData);
        },
        &carolHeard);
    // The invitation is a tag list packed inside another: the inner one becomes the TEXT field of
    // the private message, so it must be complete before the outer one is built.
    char inner[256] = {};
    TagFieldSetNumber(inner, sizeof inner, "TYPE", int32_t(PELL_FOURCC('g', 'a', 'm', 'e')));
    TagFieldSetString(inner, sizeof inner, "MESG", "[SEND]");
    TagFieldSetString(inner, sizeof inner, "PARM", "ID=7");
    char outer[512] = {};
    TagFieldSetFlags(outer, sizeof outer, "ATTR", 0x01004020);
    TagFieldSetString(outer, sizeof outer, "PRIV", "Alice");
    TagFieldSetString(outer, sizeof outer, "TEXT", inner);
    ASSERT_EQ(carol.Request("mesg", outer), 0);
    InvitationManagerConcrete* invitations = GetInvitationManager();
    ASSERT_NE(invitations, nullptr);
    // The invitation must be in Alice's incoming list before the game starts, or the start would
    // find nothing to answer.
    ASSERT_TRUE(PumpUntil([&] { return invitations->GetIncomingList(kInvitationTypeGame)->GetNumberOfElements() == 1; }));

    ASSERT_GT(GameManagerStartCb(bobGames, "NAME=Final", IgnoreReply, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return events.Saw("go") && !carolHeard.empty(); }));
    EXPECT_NE(carolHeard[0].find("[BUSY]"), std::string::npos) << carolHeard[0];
}

TEST_F(GameSetupTest, AKickedPlayerIsToldOnceAndItsButtonExits) {
    JoinBobsGame();
    ASSERT_TRUE(setup->Startup());
    // As the session manager reports a kick, then the game's deletion.
    GameSession* session = GetGameSessionManagerConcrete()->GetCurrentGameSession();
    // Calls the observer method directly, so the session itself is untouched. The kick comes first
    // and wins: the deletion that follows adds no second alert and does not replace the first.
    setup->GameSessionLeft(session, LEAVE_KICKED);
    setup->GameSessionLeft(session, LEAVE_LOBBY_DELETED);
    EXPECT_EQ(events.Count("alert QUIB_KICKED_MESSAGE"), 1);
    EXPECT_FALSE(events.Saw("alert QUIB_OPP_LEFT"));
    // The set-up waits for the player to press the button; only then does it announce the exit.
    EXPECT_FALSE(events.Saw("exit"));
    events.lastAlert->GetButtonList()->GetElementAt(0)->PerformAction();
    EXPECT_TRUE(events.Saw("exit"));
    EXPECT_EQ(setup->GetStreamedConnectionCount(), 0u);
}

TEST_F(GameSetupTest, LeavingWithReasonOneRaisesNoAlert) {
    JoinBobsGame();
    ASSERT_TRUE(setup->Startup());
    // Reason 1 holds back the alert, but the leave itself still goes ahead, as the wait for the
    // session to end shows.
    setup->FireLeaveGameAlert("QUIB_OPP_LEFT", 1);
    EXPECT_FALSE(events.Saw("alert QUIB_OPP_LEFT"));
    GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
    ASSERT_TRUE(PumpUntil([&] { return sessions->GetCurrentGameSession() == nullptr; }));
    EXPECT_TRUE(events.Saw("exit"));  // our own leave: reason 0
}

TEST_F(GameSetupTest, TheReadyStateGoesToTheServerAndARequestFromAPeerClearsIt) {
    JoinBobsGame();
    ASSERT_TRUE(setup->Startup());
    // The cast is needed because the ready and presence setters are called on the concrete type.
    auto* local = static_cast<GameSetupLocalUserConcrete*>(setup->GetLocalUser());
    GameSetupUser* me = local->GetGameSetupUser();
    // Not ready: a request from a peer changes nothing.
    setup->LobbyMessageReceived(PELL_FOURCC('+', 'm', 's', 'g'), "F=0 T=\"TYPE=1920103536\"");
    EXPECT_FALSE(events.Saw("rtp off"));

    // These setters change local values; UpdateReadyState is what sends them. The state of 2 read
    // below is therefore awaited over several frames.
    local->SetReady(true);
    local->SetPresenceWord(3);
    RefPtr<Operation> update = setup->UpdateReadyState(nullptr);
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return me->GetRTPState() == 2; }));
    EXPECT_EQ(me->GetPresence(), 3);

    // Lobby messages flagged 0x80 are not requests; one of type 'rrtp' is.
    setup->LobbyMessageReceived(PELL_FOURCC('+', 'm', 's', 'g'), "F=0x80 T=\"TYPE=1920103536\"");
    EXPECT_FALSE(events.Saw("rtp off"));
    setup->LobbyMessageReceived(PELL_FOURCC('+', 'm', 's', 'g'), "F=0 T=\"TYPE=1920103536\"");
    EXPECT_TRUE(events.Saw("rtp off"));
}

// Ready-to-play requests are the users' private messages through the lobby:
// each goes to the peers as a '+msg', a new one replaces the one in flight
// (which is cancelled, not refused), and a peer's request clears the local
// ready state.
TEST_F(GameSetupTest, ReadyRequestsTravelAsUserMessagesAndANewOneReplacesTheOneInFlight) {
    JoinBobsGame("NAME=Final MINSIZE=2 MAXSIZE=2 SYSFLAGS=8");
    ASSERT_TRUE(setup->Startup());
    std::vector<std::string> bobHeard;
    LobbyApiSetCallback(
        bob.Lobby(), LOBBYAPI_KIND_ALL,
        [](LobbyApiRefT*, int32_t, const LobbyMsgT* m, void* c) {
            if (m->uKind == PELL_FOURCC('+', 'm', 's', 'g'))
                static_cast<std::vector<std::string>*>(c)->push_back(m->pData != nullptr ? m->pData : "");
        },
        &bobHeard);
    auto* local = static_cast<GameSetupLocalUserConcrete*>(setup->GetLocalUser());
    local->SetReady(true);
    local->SetRequestPending(true);
    RefPtr<Operation> first = setup->UpdateReadyState(nullptr);
    // Set once more so that the second update carries a request of its own. No frame runs between
    // the two updates, so the first is still in flight when the second replaces it.
    local->SetRequestPending(true);
    RefPtr<Operation> second = setup->UpdateReadyState(nullptr);
    // Bob's callback runs when his lobby is updated, so the condition does that itself. Both
    // requests are expected: replacing the first does not take back what was already sent.
    ASSERT_TRUE(PumpUntil([&] {
        LobbyApiUpdate(bob.Lobby());
        return bobHeard.size() == 2 && local->GetGameSetupUser()->GetRTPState() == 2;
    }));
    for (const std::string& text : bobHeard) {
        EXPECT_NE(text.find("N=Alice"), std::string::npos) << text;
        EXPECT_NE(text.find("TYPE=1920103536"), std::string::npos) << text;
    }
    // Gives the replaced operation time to finish. Its end must not report a null object, and
    // Alice's own requests must not clear her own ready state.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(game.debug.Count(kNullObjectMessage), 0);
    EXPECT_FALSE(events.Saw("rtp off"));

    // Bob's request reaches Alice's set-up through the lobby.
    char request[256] = {};
    TagFieldSetString(request, sizeof request, "PRIV", "Alice");
    TagFieldSetFlags(request, sizeof request, "ATTR", 0x08004020u);
    TagFieldSetString(request, sizeof request, "TEXT", "TYPE=1920103536 MESG=");
    ASSERT_GT(LobbyApiRequestCB(bob.Lobby(), PELL_FOURCC('m', 'e', 's', 'g'), request, nullptr, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return events.Saw("rtp off"); }));
    setup->Shutdown();
    EXPECT_EQ(game.debug.Count("Operation should have been cancelled"), 0);
}

TEST_F(GameSetupTest, TheHostCanStartOnceEveryPlayerIsReadyWithAllPeers) {
    // Here Alice hosts, through the game manager the SDK itself uses, so that the session manager
    // picks up the game as her current session.
    ASSERT_GT(GameManagerHostCb(facade->GetGameManagerApi(), "NAME=Home MINSIZE=2 MAXSIZE=2", IgnoreReply, nullptr), 0);
    GameSessionManagerConcrete* sessions = GetGameSessionManagerConcrete();
    ASSERT_TRUE(PumpUntil([&] { return sessions->GetCurrentGameSession() != nullptr; }));
    // Started while Alice is still alone in the game, so Bob's arrival is seen live as "connected
    // Bob".
    ASSERT_TRUE(setup->Startup());
    EXPECT_TRUE(setup->IsLocalUserHost());
    // Bob joins by the number of the session and not by its name, for example "IDENT=5" for a
    // session with the id 5.
    const std::string join = "IDENT=" + std::to_string(sessions->GetCurrentGameSession()->GetId());
    ASSERT_GT(GameManagerJoinCb(bobGames, join.c_str(), IgnoreReply, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return setup->AreAllPeersConnected() && events.Saw("connected Bob"); }))
        << ::testing::PrintToString(events.events) << setup->AreAllPeersConnected();
    RefPtr<GameSetupHostUser> host = setup->CreateHostUser();
    EXPECT_FALSE(host->CanStartGame());

    auto* local = static_cast<GameSetupLocalUserConcrete*>(setup->GetLocalUser());
    local->SetReady(true);
    RefPtr<Operation> mine = setup->UpdateReadyState(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return local->GetGameSetupUser()->GetRTPState() == 2; }));
    EXPECT_FALSE(host->CanStartGame());  // Bob is not ready yet
    // Bob has no set-up of his own, so his ready state is written straight into his user
    // parameters. The 2 is the same value that Alice's GetRTPState showed once she was ready.
    ASSERT_GT(LobbyApiRequestCB(bob.Lobby(), PELL_FOURCC('g', 's', 'e', 't'), "NAME=Home USERPARAMS=\"O_RTP=2\"",
                                nullptr, nullptr),
              0);
    ASSERT_TRUE(PumpUntil([&] { return host->CanStartGame(); }));
    // The observers hear of the change and not of each update: Alice becoming ready alone raised
    // nothing.
    EXPECT_EQ(events.Count("canstart"), 1);
}

TEST_F(GameSetupTest, OnlyOneChatMessageAtATime) {
    JoinBobsGame();
    ASSERT_TRUE(setup->Startup());
    setup->GetLocalUser()->SendChatMessage("hello", &events, true);
    // Sent with no frame in between, so the first message is still under way. This one is dropped
    // with a debug report.
    setup->GetLocalUser()->SendChatMessage("again", &events, true);
    EXPECT_EQ(game.debug.Count("Attempt to send 2 messages at the same time."), 1);
    setup->GetLocalUser()->SendChatMessage(nullptr, &events, true);
    EXPECT_EQ(game.debug.Count("pChatMessage is NULL."), 1);
    ASSERT_TRUE(PumpUntil([&] { return events.Saw("chat sent") || events.Saw("chat failed"); }));
    // Exactly one outcome for three calls: the refused and the null message never reach the
    // callback. Whether the lobby delivers the first one is left open here.
    EXPECT_EQ(events.Count("chat sent") + events.Count("chat failed"), 1);
}

// A shutdown under a chat message reports what became of it: one the lobby
// already took reaches Bob and is sent, once; one the lobby never took
// (there was no lobby) failed.
TEST_F(GameSetupTest, AChatMessageCutShortIsSentWhenTheLobbyTookItAndFailedWhenNot) {
    JoinBobsGame();
    std::vector<std::string> bobHeard;
    LobbyApiSetCallback(
        bob.Lobby(), LOBBYAPI_KIND_ALL,
        [](LobbyApiRefT*, int32_t, const LobbyMsgT* m, void* c) {
            if (m->uKind == PELL_FOURCC('c', 'h', 'a', 't') && m->pData != nullptr)
                static_cast<std::vector<std::string>*>(c)->push_back(m->pData);
        },
        &bobHeard);
    ASSERT_TRUE(setup->Startup());
    setup->GetLocalUser()->SendChatMessage("gone", &events, true);
    // No frame has run since the message was sent, so its operation is cut short. The outcome has
    // to be reported from within Shutdown, as the counts right after it require.
    setup->Shutdown();
    EXPECT_EQ(events.Count("chat sent"), 1);
    EXPECT_EQ(events.Count("chat failed"), 0);
    ASSERT_TRUE(PumpUntil([&] {
        LobbyApiUpdate(bob.Lobby());
        return !bobHeard.empty();
    }));
    EXPECT_NE(bobHeard[0].find("gone"), std::string::npos) << bobHeard[0];

    ASSERT_TRUE(setup->Startup());
    LobbyApiRefT* lobby = GetLobbyHandle();
    // The lobby is taken away only for the moment of sending and put back before the shutdown, so
    // this message alone is affected.
    SetLobbyHandle(nullptr);
    setup->GetLocalUser()->SendChatMessage("never", &events, true);
    SetLobbyHandle(lobby);
    setup->Shutdown();
    EXPECT_EQ(events.Count("chat failed"), 1);
    // More frames make sure that neither message reports again later; the one "chat sent" still
    // stems from the first half.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(events.Count("chat sent"), 1);
    EXPECT_EQ(events.Count("chat failed"), 1);
}

// The code tells three states apart: -1 while nothing has been reported, 0 after a kick, and
// otherwise the failure's own code.
struct KickOutcome final : GameUserKickCallback {
    void GameUserKicked(GameUser*) override { code = 0; }
    void GameUserKickFailed(GameUser*, int32_t failure) override { code = failure; }
    int32_t code = -1;
};

TEST_F(GameSetupTest, OutsideAGameAKickFailsWithSixAndASetupUserHasNoReadyState) {
    RefPtr<GameUserConcrete> stranger = AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap)
                                                        GameUserConcrete("Carol", &game.defaultHeap));
    KickOutcome outcome;
    RefPtr<Operation> kick = stranger->Kick(&outcome);
    // The failure may come with a later frame and not from Kick itself. The loop stops at the
    // first report and gives up after three frames.
    for (int i = 0; i < 3 && outcome.code < 0; ++i) Frame();
    EXPECT_EQ(outcome.code, 6);
    // A set-up user built without a game user must answer with defaults, 0 and false, and not
    // reach through the null pointer.
    RefPtr<GameSetupUserConcrete> nobody =
        AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap) GameSetupUserConcrete(nullptr));
    EXPECT_EQ(nobody->GetRTPState(), 0);
    EXPECT_FALSE(nobody->IsHost());
    EXPECT_FALSE(setup->IsLocalUserHost());
}

TEST_F(GameSetupTest, APlayerKeepsSixGuestsAndItsFlagsAreOneLetter) {
    LobbyApiPlayerT entry{};
    snprintf(entry.strPers, sizeof(entry.strPers), "Alice");
    GameGuestEntry guests[8] = {};
    // The parent is matched with the player's index, the 0 passed to the constructor below. Kid0
    // to Kid2 and Kid4 to Kid7 are Alice's; six fit, so Kid7 is the one refused, which gives the
    // single debug report.
    for (int i = 0; i < 8; ++i) {
        snprintf(guests[i].strName, sizeof(guests[i].strName), "Kid%d", i);
        guests[i].iParent = i == 3 ? 1 : 0;  // seven of Alice's, one of another player
    }
    RefPtr<GameUserConcrete> alice = AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap)
                                                     GameUserConcrete(entry, 0, guests, 8, &game.defaultHeap));
    ASSERT_EQ(alice->GetGuestList()->GetNumberOfElements(), 6u);
    EXPECT_STREQ(alice->GetGuestList()->GetElementAt(2)->GetName(), "Kid2");
    EXPECT_STREQ(alice->GetGuestList()->GetElementAt(3)->GetName(), "Kid4");  // Kid3 is not hers
    EXPECT_EQ(game.debug.Count("You cannot insert into a list that is full."), 1);
    alice->SetUserParameterBool("READY", true);
    alice->SetUserParameterBool("HOME", false);
    // Room for the one letter and its terminator with space to spare, so a longer text such as
    // "true" would still fail the comparison.
    char text[4] = {};
    alice->GetUserParameters()->GetString("READY", "", text, sizeof(text));
    EXPECT_STREQ(text, "t");
    alice->GetUserParameters()->GetString("HOME", "", text, sizeof(text));
    EXPECT_STREQ(text, "f");
}

}  // namespace
}  // namespace QuibTest
