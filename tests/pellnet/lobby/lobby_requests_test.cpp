// Requests, replies and pushed messages of the lobby handle against the
// in-process lobby server: replies only from a later update, exactly once,
// never after a cancel, and callbacks that change the lists they run from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellnet/gamemanager.h"
#include "pellnet/netconn.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"

namespace {

using pellnet::testing::PumpFor;
using pellnet::testing::PumpUntil;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

constexpr uint32_t kPing = PELL_FOURCC('p', 'i', 'n', 'g');
constexpr uint32_t kCtrl = PELL_FOURCC('c', 't', 'r', 'l');

struct LobbyReply {
    uint32_t kind;
    int32_t code;
    int32_t ident;
    std::string text;
};

struct Recorder {
    std::vector<LobbyReply> replies;
    static void OnReply(LobbyApiRefT*, const LobbyMsgT* msg, void* self) {
        static_cast<Recorder*>(self)->replies.push_back({msg->uKind, msg->iCode, msg->iIdent, msg->pData});
    }
    static void OnMessage(LobbyApiRefT*, int32_t, const LobbyMsgT* msg, void* self) {
        static_cast<Recorder*>(self)->replies.push_back({msg->uKind, msg->iCode, msg->iIdent, msg->pData});
    }
};

// A server with one logged-in client, the common start of these tests.
class LobbyRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("ann@example.com", "s3cret", "Ann"));
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "ann@example.com", "s3cret"));
    }
    LobbyApiRefT* lobby() { return client.Lobby(); }
    // Sends a control request and waits for its answer.
    void Control(const char* text) {
        Recorder done;
        ASSERT_GT(LobbyApiRequestCB(lobby(), kCtrl, text, Recorder::OnReply, &done), 0);
        ASSERT_TRUE(PumpUntil([&] { return !done.replies.empty(); }));
        ASSERT_EQ(done.replies[0].code, 0);
    }

    TestServer server;
    TestClient client;
};

TEST_F(LobbyRequests, AReplyArrivesOnlyFromALaterUpdateAndExactlyOnce) {
    Recorder rec;
    const int32_t id = LobbyApiRequestCB(lobby(), kPing, "SEQ=1", Recorder::OnReply, &rec);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(rec.replies.empty());
    // The server has long answered, but nothing is delivered without an update.
    timespec pause{0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    EXPECT_TRUE(rec.replies.empty());
    ASSERT_TRUE(PumpUntil([&] { return !rec.replies.empty(); }));
    PumpFor(30);
    ASSERT_EQ(rec.replies.size(), 1u);
    EXPECT_EQ(rec.replies[0].ident, id);
    EXPECT_EQ(rec.replies[0].code, 0);
    EXPECT_EQ(rec.replies[0].text, "SEQ=1");
    EXPECT_EQ(LobbyApiCancelCB(lobby(), id), 0);  // answered requests are gone

    // A command the server does not know is still answered, with a code.
    ASSERT_GT(LobbyApiRequestCB(lobby(), PELL_FOURCC('z', 'z', 'z', 'z'), "", Recorder::OnReply, &rec), 0);
    ASSERT_TRUE(PumpUntil([&] { return rec.replies.size() == 2; }));
    EXPECT_EQ(rec.replies[1].code, int32_t(PELL_FOURCC('n', 'c', 'm', 'd')));
}

TEST_F(LobbyRequests, NothingIsSentForABadCommandOrWithoutAConnection) {
    Recorder rec;
    EXPECT_EQ(LobbyApiRequestCB(lobby(), 0x01020304, "", Recorder::OnReply, &rec), LOBBYAPI_ERR_BADARG);
    EXPECT_EQ(LobbyApiRequestCB(nullptr, kPing, "", Recorder::OnReply, &rec), LOBBYAPI_ERR_BADARG);
    LobbyApiRefT* offline = LobbyApiCreate("", nullptr, nullptr, nullptr);
    EXPECT_EQ(LobbyApiRequestCB(offline, kPing, "", Recorder::OnReply, &rec), LOBBYAPI_ERR_OFFLINE);
    LobbyApiDestroy(offline);
    PumpFor(20);
    EXPECT_TRUE(rec.replies.empty());
}

TEST_F(LobbyRequests, ACancelledRequestNeverCallsBack) {
    Recorder rec;
    const int32_t cancelled = LobbyApiRequestCB(lobby(), kPing, "SEQ=1", Recorder::OnReply, &rec);
    const int32_t kept = LobbyApiRequestCB(lobby(), kPing, "SEQ=2", Recorder::OnReply, &rec);
    ASSERT_GT(cancelled, 0);
    ASSERT_GT(kept, cancelled);
    EXPECT_EQ(LobbyApiCancelCB(lobby(), cancelled), 1);
    EXPECT_EQ(LobbyApiCancelCB(lobby(), cancelled), 0);
    ASSERT_TRUE(PumpUntil([&] { return !rec.replies.empty(); }));
    PumpFor(50);
    ASSERT_EQ(rec.replies.size(), 1u);
    EXPECT_EQ(rec.replies[0].ident, kept);
}

// A callback that cancels a request whose reply is already read and starts
// a new one; the new one is answered on a later update, the cancelled never.
struct Chain {
    LobbyApiRefT* lobby;
    int32_t toCancel = 0;
    int32_t started = 0;
    Recorder rec;
    static void First(LobbyApiRefT* lobby, const LobbyMsgT* msg, void* self) {
        auto* chain = static_cast<Chain*>(self);
        chain->rec.replies.push_back({msg->uKind, msg->iCode, msg->iIdent, msg->pData});
        EXPECT_EQ(LobbyApiCancelCB(lobby, chain->toCancel), 1);
        chain->started = LobbyApiRequestCB(lobby, kPing, "SEQ=3", Recorder::OnReply, &chain->rec);
        EXPECT_GT(chain->started, 0);
        EXPECT_EQ(chain->rec.replies.size(), 1u);  // not answered inside the request call
    }
};

TEST_F(LobbyRequests, ACallbackMayCancelAnotherRequestAndStartANewOne) {
    Chain chain{lobby()};
    ASSERT_GT(LobbyApiRequestCB(lobby(), kPing, "SEQ=1", Chain::First, &chain), 0);
    chain.toCancel = LobbyApiRequestCB(lobby(), kPing, "SEQ=2", Recorder::OnReply, &chain.rec);
    // Let both replies arrive before the client reads anything.
    timespec pause{0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return chain.rec.replies.size() >= 2; }));
    PumpFor(50);
    ASSERT_EQ(chain.rec.replies.size(), 2u);
    EXPECT_EQ(chain.rec.replies[0].text, "SEQ=1");
    EXPECT_EQ(chain.rec.replies[1].text, "SEQ=3");
    EXPECT_EQ(chain.rec.replies[1].ident, chain.started);
}

// Removing handlers from inside a dispatch: the handler after the removed
// one is skipped, a handler added during the dispatch waits for the next
// message.
struct Rewiring {
    LobbyApiRefT* lobby;
    int32_t victim = 0;
    int32_t added = 0;
    int calls = 0;
    Recorder late;
    static void Remover(LobbyApiRefT* lobby, int32_t, const LobbyMsgT*, void* self) {
        auto* r = static_cast<Rewiring*>(self);
        ++r->calls;
        if (r->victim) {
            EXPECT_EQ(LobbyApiClearCallback(lobby, r->victim), 1);
            r->victim = 0;
            r->added = LobbyApiSetCallback(lobby, LOBBYAPI_KIND_LOBBY, Recorder::OnMessage, &r->late);
        }
    }
};

TEST_F(LobbyRequests, PushedMessagesReachTheCallbacksOfTheirKind) {
    Recorder lobbyKind, allKinds, userKind, removed;
    Rewiring rewiring{lobby()};
    ASSERT_GT(LobbyApiSetCallback(lobby(), LOBBYAPI_KIND_LOBBY, Rewiring::Remover, &rewiring), 0);
    rewiring.victim = LobbyApiSetCallback(lobby(), LOBBYAPI_KIND_LOBBY, Recorder::OnMessage, &removed);
    ASSERT_GT(LobbyApiSetCallback(lobby(), LOBBYAPI_KIND_LOBBY, Recorder::OnMessage, &lobbyKind), 0);
    ASSERT_GT(LobbyApiSetCallback(lobby(), LOBBYAPI_KIND_ALL, Recorder::OnMessage, &allKinds), 0);
    ASSERT_GT(LobbyApiSetCallback(lobby(), LOBBYAPI_KIND_USER, Recorder::OnMessage, &userKind), 0);

    Control("PUSH=chat BODY=\"TEXT=hello\"");
    ASSERT_TRUE(PumpUntil([&] { return !lobbyKind.replies.empty() && !allKinds.replies.empty(); }));
    EXPECT_EQ(lobbyKind.replies[0].kind, PELL_FOURCC('c', 'h', 'a', 't'));
    EXPECT_EQ(lobbyKind.replies[0].ident, 0);
    EXPECT_EQ(lobbyKind.replies[0].text, "TEXT=hello");
    EXPECT_TRUE(userKind.replies.empty());
    EXPECT_TRUE(removed.replies.empty());
    EXPECT_TRUE(rewiring.late.replies.empty());

    // Suspended: pushed messages are dropped; replies still arrive.
    LobbyApiSuspend(lobby());
    Control("PUSH=chat BODY=\"TEXT=dropped\"");
    LobbyApiResume(lobby());
    Control("PUSH=stat BODY=\"N=2\"");
    ASSERT_TRUE(PumpUntil([&] { return lobbyKind.replies.size() == 2; }));
    EXPECT_EQ(lobbyKind.replies[1].text, "N=2");
    ASSERT_EQ(rewiring.late.replies.size(), 1u);
    EXPECT_EQ(rewiring.calls, 2);
}

TEST_F(LobbyRequests, ALostConnectionShowsInTheStatusAndFailsPendingRequestsOnce) {
    Recorder rec;
    Control("CMD=ping DROP=1");
    ASSERT_GT(LobbyApiRequestCB(lobby(), kPing, "SEQ=1", Recorder::OnReply, &rec), 0);
    ASSERT_TRUE(PumpUntil([&] { return LobbyApiStatus(lobby(), PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0) == 0; }));
    EXPECT_EQ(LobbyApiStatus(lobby(), PELL_FOURCC('c', 'o', 'n', 'n'), nullptr, 0), int32_t(NETCONN_DISCONNECTED));
    ASSERT_TRUE(PumpUntil([&] { return !rec.replies.empty(); }));
    PumpFor(30);
    ASSERT_EQ(rec.replies.size(), 1u);
    EXPECT_EQ(rec.replies[0].code, LOBBYAPI_CODE_DISCONNECT);
    EXPECT_EQ(LobbyLoginGetStatus(client.Login(), LobbyLoginGetContext(client.Login())), LOBBYLOGIN_STATUS_OFFLINE);
    EXPECT_EQ(LobbyApiRequestCB(lobby(), kPing, "", Recorder::OnReply, &rec), LOBBYAPI_ERR_OFFLINE);
}

TEST_F(LobbyRequests, DisconnectingLocallyKeepsTheReasonAndAnswersOnTheNextUpdate) {
    Recorder rec;
    ASSERT_GT(LobbyApiRequestCB(lobby(), kPing, "", Recorder::OnReply, &rec), 0);
    LobbyApiDisconnect(lobby(), PELL_FOURCC('t', 'i', 'm', 'e'));
    EXPECT_TRUE(rec.replies.empty());
    EXPECT_EQ(LobbyApiStatus(lobby(), PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0), 0);
    EXPECT_EQ(LobbyApiStatus(lobby(), PELL_FOURCC('d', 'i', 's', 'c'), nullptr, 0), int32_t(PELL_FOURCC('t', 'i', 'm', 'e')));
    LobbyApiUpdate(lobby());
    ASSERT_EQ(rec.replies.size(), 1u);
    EXPECT_EQ(rec.replies[0].code, LOBBYAPI_CODE_DISCONNECT);
}

// The server may have acted on a request it never answered: the link is
// given up, and every waiter, the late one and the others, hears it lost
// once, never as a refusal; the late reply goes nowhere.
TEST_F(LobbyRequests, ARequestWithoutAnAnswerInTimeGivesTheLinkUpForEveryWaiter) {
    Recorder late;
    Recorder other;
    Control("CMD=ping DELAY=300");
    Control("CMD=ping DELAY=300");
    LobbyApiControl(lobby(), PELL_FOURCC('r', 't', 'i', 'm'), 50, 0, nullptr);
    ASSERT_GT(LobbyApiRequestCB(lobby(), kPing, "SEQ=1", Recorder::OnReply, &late), 0);
    ASSERT_GT(LobbyApiRequestCB(lobby(), kPing, "SEQ=2", Recorder::OnReply, &other), 0);
    ASSERT_TRUE(PumpUntil([&] { return !late.replies.empty() && !other.replies.empty(); }));
    EXPECT_EQ(late.replies[0].code, LOBBYAPI_CODE_DISCONNECT);
    EXPECT_EQ(other.replies[0].code, LOBBYAPI_CODE_DISCONNECT);
    EXPECT_EQ(LobbyApiStatus(lobby(), PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0), 0);
    EXPECT_EQ(LobbyApiStatus(lobby(), PELL_FOURCC('d', 'i', 's', 'c'), nullptr, 0), int32_t(LOBBYAPI_CODE_TIMEOUT));
    PumpFor(400);
    EXPECT_EQ(late.replies.size(), 1u);
    EXPECT_EQ(other.replies.size(), 1u);
}

// Nothing is asked, the server answers nothing: the keep-alive waits like
// any request, so the link goes within two time-outs whatever 'kalv' says.
TEST_F(LobbyRequests, ALinkThatAnswersNoKeepAliveIsGivenUpWithinTwoTimeOuts) {
    Control("CMD=ping DELAY=5000");
    LobbyApiControl(lobby(), PELL_FOURCC('k', 'a', 'l', 'v'), 600000, 0, nullptr);
    LobbyApiControl(lobby(), PELL_FOURCC('r', 't', 'i', 'm'), 150, 0, nullptr);
    const int32_t start = NetConnElapsed();
    ASSERT_TRUE(PumpUntil([&] { return LobbyApiStatus(lobby(), PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0) == 0; }));
    EXPECT_LE(NetConnElapsed() - start, 2 * 150 + 1000);
    EXPECT_EQ(LobbyApiStatus(lobby(), PELL_FOURCC('d', 'i', 's', 'c'), nullptr, 0), int32_t(LOBBYAPI_CODE_TIMEOUT));
}

// A server that answers each keep-alive keeps a quiet link: nothing else is
// asked for many keep-alive intervals, and the player stays signed in.
TEST_F(LobbyRequests, AQuietLinkWhoseKeepAlivesAreAnsweredStays) {
    LobbyApiControl(lobby(), PELL_FOURCC('k', 'a', 'l', 'v'), 20, 0, nullptr);
    LobbyApiControl(lobby(), PELL_FOURCC('r', 't', 'i', 'm'), 200, 0, nullptr);
    PumpFor(600);
    EXPECT_EQ(LobbyApiStatus(lobby(), PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0), 1);
}

struct SelfDestruct {
    static void OnReply(LobbyApiRefT* lobby, const LobbyMsgT*, void* calls) {
        ++*static_cast<int*>(calls);
        LobbyApiDestroy(lobby);
    }
};

TEST(LobbyLifetime, AHandleDestroyedInsideItsCallbackGoesAfterTheUpdate) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("bo", "pw", "Bo"));
    TestClient client;
    ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "bo", "pw"));
    LobbyApiRefT* lobby = LobbyApiCreate("", nullptr, nullptr, nullptr);
    LobbyLoginRefT* login = LobbyLoginCreate(lobby, nullptr);
    LobbyLoginSetContextCB(login, LOBBYLOGIN_CONTEXT_CONNECT, nullptr, nullptr);
    char params[64] = "NAME=127.0.0.1";
    TagFieldSetNumber(params, sizeof(params), "PORT", server.Port());
    ASSERT_EQ(LobbyLoginSubmitCB(login, LOBBYLOGIN_CONTEXT_CONNECT, params, nullptr, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return LobbyLoginGetContext(login) == LOBBYLOGIN_CONTEXT_LOGIN; }));
    LobbyLoginDestroy(login);
    int calls = 0;
    ASSERT_GT(LobbyApiRequestCB(lobby, kPing, "SEQ=1", SelfDestruct::OnReply, &calls), 0);
    ASSERT_GT(LobbyApiRequestCB(lobby, kPing, "SEQ=2", SelfDestruct::OnReply, &calls), 0);
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    PumpFor(30);  // the other client is still pumped; the destroyed handle is not
    EXPECT_EQ(calls, 1);
}

struct GameReplies {
    std::vector<LobbyReply> replies;
    static void OnReply(GameManagerRefT*, const LobbyMsgT* msg, void* self) {
        static_cast<GameReplies*>(self)->replies.push_back({msg->uKind, msg->iCode, msg->iIdent, msg->pData});
    }
};

TEST_F(LobbyRequests, GameManagerRequestsShareTheLobbyIdsAndItsCancel) {
    GameManagerRefT* games = GameManagerCreate(lobby());
    ASSERT_NE(games, nullptr);
    Recorder rec;
    GameReplies gameReplies;
    const int32_t first = LobbyApiRequestCB(lobby(), kPing, "", Recorder::OnReply, &rec);
    const int32_t host = GameManagerHostCb(games, "NAME=match", GameReplies::OnReply, &gameReplies);
    const int32_t join = GameManagerJoinCb(games, "IDENT=1", GameReplies::OnReply, &gameReplies);
    const int32_t last = LobbyApiRequestCB(lobby(), kPing, "", Recorder::OnReply, &rec);
    EXPECT_EQ(host, first + 1);
    EXPECT_EQ(join, first + 2);
    EXPECT_EQ(last, first + 3);
    EXPECT_EQ(GameManagerStatus(games, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0), 0);
    EXPECT_EQ(LobbyApiCancelCB(lobby(), join), 1);
    ASSERT_TRUE(PumpUntil([&] { return rec.replies.size() == 2 && !gameReplies.replies.empty(); }));
    PumpFor(30);
    ASSERT_EQ(gameReplies.replies.size(), 1u);
    EXPECT_EQ(gameReplies.replies[0].ident, host);
    EXPECT_EQ(gameReplies.replies[0].kind, PELL_FOURCC('g', 'h', 's', 't'));
    // Nothing is pending, but the hosted game keeps the game manager busy.
    EXPECT_EQ(gameReplies.replies[0].code, 0);
    EXPECT_EQ(GameManagerStatus(games, PELL_FOURCC('i', 'd', 'l', 'e'), nullptr, 0), 0);

    // Destroying the game manager forgets its requests.
    ASSERT_GT(GameManagerLeaveCb(games, "", GameReplies::OnReply, &gameReplies), 0);
    GameManagerDestroy(games);
    PumpFor(50);
    EXPECT_EQ(gameReplies.replies.size(), 1u);
}

TEST_F(LobbyRequests, TextLocalisationAnswersEachIdentifierWithItsText) {
    Recorder recorder;
    ASSERT_GT(LobbyApiRequestCB(lobby(), PELL_FOURCC('l', 'o', 'c', 't'), "TEXT0=HELLO TEXT1=BYE LOC=1 MODE=1",
                                Recorder::OnReply, &recorder),
              0);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.replies.empty(); }));
    EXPECT_EQ(recorder.replies[0].code, 0);
    EXPECT_EQ(recorder.replies[0].text, "HELLO=HELLO BYE=BYE");
}

}  // namespace

#include "pellnet/latency.h"

namespace {

TEST_F(LobbyRequests, TheLatencyProbeTimesOnePing) {
    LatencyProbeRefT* probe = LatencyProbeCreate(0);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(LatencyProbeResponse(probe), LATENCY_FAILED);
    uint8_t data[LATENCY_MAX_DATA] = {};
    ASSERT_EQ(LatencyProbeRequest(probe, lobby(), data, sizeof data), 0);
    EXPECT_EQ(LatencyProbeResponse(probe), LATENCY_PENDING);
    ASSERT_TRUE(PumpUntil([&] { return LatencyProbeResponse(probe) != LATENCY_PENDING; }));
    EXPECT_GE(LatencyProbeResponse(probe), 1);
    EXPECT_EQ(LatencyProbeRequest(probe, lobby(), data, LATENCY_MAX_DATA + 1), LOBBYAPI_ERR_BADARG);
    // Destroying a probe that waits forgets its ping.
    ASSERT_EQ(LatencyProbeRequest(probe, lobby(), nullptr, 0), 0);
    LatencyProbeDestroy(probe);
    PumpFor(20);
}

TEST_F(LobbyRequests, AProbeOutlivingItsLobbyForgetsThePingWithoutTouchingIt) {
    ASSERT_TRUE(server.AddAccount("bo@example.com", "s3cret", "Bo"));
    LatencyProbeRefT* probe = LatencyProbeCreate(0);
    ASSERT_NE(probe, nullptr);
    {
        TestClient other;
        ASSERT_TRUE(other.ConnectAndLogin(server.Port(), "bo@example.com", "s3cret"));
        ASSERT_EQ(LatencyProbeRequest(probe, other.Lobby(), nullptr, 0), 0);
    }  // the lobby and its pending requests are gone
    LatencyProbeLobbyGone(probe);
    EXPECT_EQ(LatencyProbeResponse(probe), LATENCY_FAILED);
    LatencyProbeDestroy(probe);  // must not reach the freed lobby (AddressSanitizer)
}

TEST_F(LobbyRequests, AScriptedFailureFailsTheProbe) {
    Control("CMD=ping CODE=fail");
    LatencyProbeRefT* probe = LatencyProbeCreate(0);
    ASSERT_EQ(LatencyProbeRequest(probe, lobby(), nullptr, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return LatencyProbeResponse(probe) != LATENCY_PENDING; }));
    EXPECT_EQ(LatencyProbeResponse(probe), LATENCY_FAILED);
    LatencyProbeDestroy(probe);
}

}  // namespace
