// The lobby server under hostile input and under load: the sign-in bound;
// a session that sends
// a malformed frame or an oversized body is closed and the server goes on
// serving others; answers that outgrow a client's socket wait for it;
// sessions that come and go leave the others served; 200 clients log in
// and exchange requests without losing a reply; control requests are refused unless the server allows them; a
// login whose password hashes holds only its own session, and stopping
// with hashes in flight waits for none of the queued ones.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "pellnet/frame.h"
#include "pellnet/lobbylogin.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/raw_socket.h"

namespace {

using pellnet::testing::PumpUntil;
using pellnet::testing::RawFrame;
using pellnet::testing::RawSocket;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

constexpr uint32_t kPing = PELL_FOURCC('p', 'i', 'n', 'g');
constexpr uint32_t kConn = PELL_FOURCC('c', 'o', 'n', 'n');
constexpr uint32_t kAuth = PELL_FOURCC('a', 'u', 't', 'h');

std::vector<uint8_t> Frame(uint32_t command, uint32_t ident, const std::string& body) {
    return pellnet::testing::EncodeFrame(command, ident, body);
}

std::vector<uint8_t> TextBytes(const char* text) { return std::vector<uint8_t>(text, text + strlen(text)); }

std::vector<uint8_t> RawHeader(const char* command, uint32_t size) {
    std::vector<uint8_t> bytes(PELLFRAME_HEADER_SIZE, 0);
    memcpy(bytes.data(), command, 4);
    for (int i = 0; i < 4; ++i) bytes[12 + i] = uint8_t(size >> (24 - 8 * i));
    bytes[7] = 1;
    return bytes;
}

TEST(LobbyServer, MalformedFramesCloseOnlyTheirSession) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    TestClient bystander;
    ASSERT_TRUE(bystander.ConnectAndLogin(server.Port(), "ann", "pw"));

    std::vector<uint8_t> zeroInBody = RawHeader("ping", 3);
    zeroInBody.insert(zeroInBody.end(), {'a', 0, 'b'});
    std::vector<uint8_t> goodThenBad = Frame(kPing, 1, "SEQ=1");
    goodThenBad.push_back(0x7F);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"binary garbage", {0x00, 0xFF, 0x10, 0x20}},
        {"oversized body (header only)", RawHeader("ping", PELLFRAME_MAX_BODY + 1)},
        {"a length of 4 GiB", RawHeader("auth", 0xFFFFFFFFu)},
        {"zero byte in the body", zeroInBody},
        {"a good frame, then a bad command byte", goodThenBad},
        {"a text protocol", TextBytes("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")},
    };
    int32_t rejected = server.Server().RejectedFrames();
    for (const Case& c : cases) {
        RawSocket raw(server.Port());
        ASSERT_TRUE(raw.connected) << c.what;
        ASSERT_TRUE(raw.Write(c.bytes));
        EXPECT_TRUE(raw.ClosedByPeer()) << c.what;
        EXPECT_EQ(server.Server().RejectedFrames(), ++rejected) << c.what;
    }

    // The server still serves its other session and new ones.
    struct Got {
        bool done = false;
        static void OnReply(LobbyApiRefT*, const LobbyMsgT* msg, void* self) {
            EXPECT_EQ(msg->iCode, 0);
            static_cast<Got*>(self)->done = true;
        }
    } got;
    ASSERT_GT(LobbyApiRequestCB(bystander.Lobby(), kPing, "", Got::OnReply, &got), 0);
    ASSERT_TRUE(PumpUntil([&] { return got.done; }));
    ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
    TestClient later;
    EXPECT_TRUE(later.ConnectAndLogin(server.Port(), "bob", "pw"));
}

TEST(LobbyServer, ABodyTooLargeToSendIsRefusedByTheClient) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    TestClient client;
    ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "ann", "pw"));
    const std::string big(PELLFRAME_MAX_BODY + 1, 'x');
    EXPECT_EQ(LobbyApiRequestCB(client.Lobby(), kPing, big.c_str(), nullptr, nullptr), LOBBYAPI_ERR_BADARG);
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0), 1);
}

// Holds every password hash that starts while it is closed. The hook keeps
// it alive through a shared pointer, since a hash may still run when the
// test's scope ends.
struct HashGate {
    std::atomic<bool> closed{false};
    std::atomic<int32_t> held{0};
    static std::function<void()> Hook(const std::shared_ptr<HashGate>& gate) {
        return [gate] {
            if (!gate->closed.load()) return;
            gate->held.fetch_add(1);
            while (gate->closed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            gate->held.fetch_sub(1);
        };
    }
};
// Opens the gate when it goes: declared after the server, a failed test
// opens it before the server waits for its hashing threads.
struct OpenGateOnExit {
    std::shared_ptr<HashGate> gate;
    ~OpenGateOnExit() { gate->closed.store(false); }
};

// The sign-in bound counts from a session's connection, whatever it says
// meanwhile: one that says nothing, only pings, loads server files, follows
// the ticker or sits in the login dialogue without a password that passed
// is closed once it has passed, and the log says why. A session whose
// password passed may sit in the dialogue's next form until the dialogue's
// longer bound, counted from its password.
TEST(LobbyServer, TheSignInBoundCountsFromTheConnection) {
    pelld::ServerOptions options;
    options.signInTimeoutMs = 300;
    // Well beyond the active phase below, which on a loaded machine takes
    // far longer than its 900 ms of pauses; and twice the dialogue's bound,
    // which counts from the password passing: its hash may pass after the
    // last word of the phase (as on a loaded machine; held so below), and
    // the dialogue's bound must still be the one that closes it.
    options.idleTimeoutMs = 8000;
    options.dialogueTimeoutMs = 4000;
    const auto gate = std::make_shared<HashGate>();
    options.beforeHash = HashGate::Hook(gate);
    TestServer server(options);
    const OpenGateOnExit opener{gate};
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    ASSERT_TRUE(server.AddAccount("cy", "pw", "Cy", LOBBYLOGIN_CONTEXT_TOS));  // a form follows her password
    RawSocket ann(server.Port());  // signed in: only silence would end it
    ASSERT_TRUE(ann.SignIn("ann", "pw"));
    struct Said {
        const char* command;
        const char* body;
    };
    struct Case {
        const char* what;
        std::vector<Said> first;  // said once at the start
        const char* repeated;            // then every 50 ms for 900 ms (null: nothing)
        bool staysWhileActive;
    };
    const Case cases[] = {
        {"silent", {}, nullptr, false},
        {"only keep-alives", {}, "ping", false},
        {"loads server files", {}, "news", false},
        {"follows the ticker", {{"tkhi", ""}}, "ping", false},
        {"sits in the dialogue without a password", {{"conn", ""}}, "news", false},
        {"sits in a dialogue form after its password", {{"conn", ""}, {"auth", "NAME=cy PASS=pw"}}, "news", true},
    };
    for (const Case& c : cases) {
        RawSocket raw(server.Port());
        ASSERT_TRUE(raw.connected) << c.what;
        uint32_t ident = 1;
        gate->closed.store(c.staysWhileActive);
        for (const Said& said : c.first)
            ASSERT_TRUE(raw.Write(Frame(pellnet::testing::FourCC(said.command), ident++, said.body)));
        bool closed = false;
        for (int i = 0; i < 18 && !closed; ++i) {
            if (c.repeated != nullptr) closed = !raw.Write(Frame(pellnet::testing::FourCC(c.repeated), ident++, ""));
            closed = closed || raw.ClosedByPeer(50);
            ASSERT_EQ(ann.Request("ping", ""), 0) << c.what;
        }
        gate->closed.store(false);
        EXPECT_EQ(closed, !c.staysWhileActive) << c.what;
        // The dialogue goes at its own bound.
        for (int waited = 0; !closed && waited < 10000; waited += 100) {
            closed = raw.ClosedByPeer(100);
            ASSERT_EQ(ann.Request("ping", ""), 0) << c.what;
        }
        EXPECT_TRUE(closed) << c.what;
    }
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("disconnected: not signed in within 300 ms of connecting") == 5; }));
    EXPECT_EQ(server.CountLogged("disconnected: not signed in within 4 s of its password passing"), 1) << "the dialogue";
    EXPECT_EQ(server.Server().LoggedInCount(), 1) << "the signed-in session stays";
    EXPECT_EQ(ann.Request("ping", ""), 0);
    EXPECT_EQ(server.CountLogged("listening on"), 0) << "the program says where it listens, once";
}

// A client that leaves closes its connection in order, even with pushes it
// never read waiting in its socket: the log tells a leave from a reset.
TEST(LobbyServer, AClientThatLeavesWithPushesUnreadIsLoggedAsClosedNotReset) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    TestClient ann;
    ASSERT_TRUE(ann.ConnectAndLogin(server.Port(), "ann", "pw"));
    // A push to Ann that she does not read (nothing pumps her lobby): once
    // the server has answered a later request, the push sits in her socket.
    RawSocket control(server.Port());
    ASSERT_TRUE(control.connected);
    control.Write(Frame(PELL_FOURCC('c', 't', 'r', 'l'), 1, "PUSH=news BODY=unread TO=Ann"));
    RawFrame answer;
    ASSERT_TRUE(control.ReadFrame(&answer));
    control.Write(Frame(kPing, 2, ""));
    ASSERT_TRUE(control.ReadFrame(&answer));
    ASSERT_EQ(LobbyApiDisconnect(ann.Lobby(), 0), 0);
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("Ann left") == 1; }));
    EXPECT_EQ(server.CountLogged("disconnected: closed by the client"), 1);
    EXPECT_EQ(server.CountLogged("reset"), 0);
}

TEST(LobbyServer, ControlRequestsAreRefusedUnlessSwitchedOn) {
    pelld::ServerOptions options;
    options.hashIterations = 1000;
    pelld::LobbyServer server(options);  // control stays off
    ASSERT_TRUE(server.Start());
    RawSocket raw(server.Port());
    ASSERT_TRUE(raw.connected);
    ASSERT_TRUE(raw.Write(Frame(PELL_FOURCC('c', 't', 'r', 'l'), 7, "CMD=ping DROP=1")));
    RawFrame frame;
    ASSERT_TRUE(raw.ReadFrame(&frame));
    EXPECT_EQ(frame.ident, 7u);
    EXPECT_EQ(frame.code, PELL_FOURCC('p', 'e', 'r', 'm'));
    // Nothing was scripted: the next request is answered, not dropped.
    ASSERT_TRUE(raw.Write(Frame(kPing, 8, "")));
    ASSERT_TRUE(raw.ReadFrame(&frame));
    EXPECT_EQ(frame.ident, 8u);
    EXPECT_EQ(frame.code, 0u);
    server.Stop();
}

// Answers larger than the client's socket takes wait in the session until
// the client reads; then they come whole and in order, and the server goes
// on reading what the client sends next.
TEST(LobbyServer, AnswersThatOutgrowTheSocketArriveWholeOnceTheClientReads) {
    TestServer server;
    RawSocket raw(server.Port(), 4096);
    ASSERT_TRUE(raw.connected);
    constexpr int kPings = 40;  // about 2.4 MB of answers
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kPings; ++i) {
        const std::vector<uint8_t> ping = Frame(kPing, uint32_t(i + 1), std::string(60000 + i, char('a' + i % 26)));
        bytes.insert(bytes.end(), ping.begin(), ping.end());
    }
    ASSERT_TRUE(raw.Write(bytes));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets the server fill the socket first
    RawFrame frame;
    for (int i = 0; i < kPings; ++i) {
        ASSERT_TRUE(raw.ReadFrame(&frame)) << i;
        EXPECT_EQ(frame.ident, uint32_t(i + 1));
        EXPECT_EQ(frame.code, 0u);
        EXPECT_EQ(frame.body.size(), size_t(60000 + i));
    }
    ASSERT_TRUE(raw.Write(Frame(kPing, 99, "")));
    ASSERT_TRUE(raw.ReadFrame(&frame));
    EXPECT_EQ(frame.ident, 99u);
}

// Sessions that come and go (a newcomer often gets the descriptor number of
// one that closed) are each answered, and so is the one that stays.
TEST(LobbyServer, SessionsThatComeAndGoLeaveEveryOtherServed) {
    TestServer server;
    RawSocket stayer(server.Port());
    ASSERT_TRUE(stayer.connected);
    RawFrame frame;
    for (uint32_t round = 1; round <= 20; ++round) {
        {
            RawSocket passer(server.Port());
            ASSERT_TRUE(passer.connected) << round;
            ASSERT_TRUE(passer.Write(Frame(kPing, round, "")));
            ASSERT_TRUE(passer.ReadFrame(&frame)) << round;
            EXPECT_EQ(frame.ident, round);
        }
        ASSERT_TRUE(PumpUntil([&] { return server.Server().SessionCount() == 1; })) << round;
        ASSERT_TRUE(stayer.Write(Frame(kPing, round, "")));
        ASSERT_TRUE(stayer.ReadFrame(&frame)) << round;
        EXPECT_EQ(frame.ident, round);
    }
}

// Many clients on one pumping thread: each logs in, then keeps a few
// requests in flight; every reply must come back once, to its sender, in
// order.
struct LoadClient {
    std::unique_ptr<TestClient> client;
    int32_t sent = 0;
    int32_t received = 0;
    bool outOfOrder = false;
    static void OnReply(LobbyApiRefT*, const LobbyMsgT* msg, void* self) {
        auto* c = static_cast<LoadClient*>(self);
        if (msg->iCode != 0 || TagFieldGetNumber(TagFieldFind(msg->pData, "SEQ"), -1) != c->received)
            c->outOfOrder = true;
        ++c->received;
    }
};

TEST(LobbyServer, TwoHundredClientsLoseNoReply) {
    constexpr int kClients = 200;
    constexpr int kRequests = 20;
    // All of them come from one address, more than pelld takes from one by
    // default, and all connect before any signs in.
    pelld::ServerOptions options;
    options.maxSessionsPerAddress = options.maxUnsignedPerAddress = options.maxUnsignedSessions = kClients;
    TestServer server(options);
    std::vector<LoadClient> clients(kClients);
    for (int i = 0; i < kClients; ++i) {
        const std::string name = "player" + std::to_string(i);
        ASSERT_TRUE(server.AddAccount(name, "pw" + name, "P" + std::to_string(i)));
    }
    // Connect everybody first, then log everybody in, so the server has all
    // sessions at once.
    for (int i = 0; i < kClients; ++i) {
        clients[i].client = std::make_unique<TestClient>();
        LobbyLoginSetContextCB(clients[i].client->Login(), LOBBYLOGIN_CONTEXT_CONNECT, nullptr, nullptr);
        char params[64] = "NAME=127.0.0.1";
        TagFieldSetNumber(params, sizeof(params), "PORT", server.Port());
        ASSERT_EQ(LobbyLoginSubmitCB(clients[i].client->Login(), LOBBYLOGIN_CONTEXT_CONNECT, params, nullptr, nullptr),
                  0);
    }
    auto allIn = [&](int32_t context) {
        for (LoadClient& c : clients)
            if (LobbyLoginGetContext(c.client->Login()) != context) return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil([&] { return allIn(LOBBYLOGIN_CONTEXT_LOGIN); }, 20000));
    for (int i = 0; i < kClients; ++i) {
        const std::string name = "player" + std::to_string(i);
        char params[128] = "";
        TagFieldSetString(params, sizeof(params), "NAME", name.c_str());
        TagFieldSetString(params, sizeof(params), "PASS", ("pw" + name).c_str());
        ASSERT_EQ(LobbyLoginSubmitCB(clients[i].client->Login(), LOBBYLOGIN_CONTEXT_LOGIN, params, nullptr, nullptr),
                  0);
    }
    ASSERT_TRUE(PumpUntil([&] { return allIn(LOBBYLOGIN_CONTEXT_DONE); }, 20000));
    EXPECT_EQ(server.Server().LoggedInCount(), kClients);

    // Up to four requests in flight per client.
    auto step = [&] {
        bool done = true;
        for (LoadClient& c : clients) {
            while (c.sent < kRequests && c.sent - c.received < 4) {
                char text[32] = "";
                TagFieldSetNumber(text, sizeof(text), "SEQ", c.sent);
                if (LobbyApiRequestCB(c.client->Lobby(), kPing, text, LoadClient::OnReply, &c) <= 0) return true;
                ++c.sent;
            }
            done = done && c.received == kRequests;
        }
        return done;
    };
    ASSERT_TRUE(PumpUntil(step, 30000));
    for (const LoadClient& c : clients) {
        EXPECT_EQ(c.received, kRequests);
        EXPECT_FALSE(c.outOfOrder);
    }
    EXPECT_EQ(server.Server().RejectedFrames(), 0);
}

// The credentials of an 'auth' request.
std::string AuthBody(const char* name, const char* password) {
    char text[256] = "";
    TagFieldSetString(text, sizeof(text), "NAME", name);
    TagFieldSetString(text, sizeof(text), "PASS", password);
    return text;
}

// 'conn' (ident 1), 'auth' (ident 2) and the frames behind them in one write.
void ConnectAndAuth(RawSocket& raw, const char* name, const char* password, std::vector<uint8_t> behind = {}) {
    std::vector<uint8_t> bytes = Frame(kConn, 1, "");
    const std::vector<uint8_t> auth = Frame(kAuth, 2, AuthBody(name, password));
    bytes.insert(bytes.end(), auth.begin(), auth.end());
    bytes.insert(bytes.end(), behind.begin(), behind.end());
    ASSERT_TRUE(raw.Write(bytes));
}

// A test server whose password hashes the test can hold. The opener is
// the last member, so a failed test opens the gate before the server waits
// for its hashing threads.
struct GatedServer {
    static pelld::ServerOptions Options(const std::shared_ptr<HashGate>& gate, int32_t hashThreads) {
        pelld::ServerOptions options;
        options.hashThreads = hashThreads;
        options.beforeHash = HashGate::Hook(gate);
        return options;
    }
    explicit GatedServer(int32_t hashThreads) : server(Options(gate, hashThreads)), opener{gate} {}

    std::shared_ptr<HashGate> gate = std::make_shared<HashGate>();
    TestServer server;
    OpenGateOnExit opener;
};

TEST(LobbyServer, ALoginWhosePasswordHashesHoldsOnlyItsOwnSession) {
    GatedServer gated(2);
    TestServer& server = gated.server;
    HashGate* gate = gated.gate.get();
    for (const char* name : {"ann", "bob", "cid"}) ASSERT_TRUE(server.AddAccount(name, "pw", name));
    TestClient bob;
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));

    gate->closed.store(true);
    // ann's login and a ping behind it on the same connection.
    RawSocket ann(server.Port());
    ASSERT_TRUE(ann.connected);
    ConnectAndAuth(ann, "ann", "pw", Frame(kPing, 3, ""));
    RawFrame frame;
    ASSERT_TRUE(ann.ReadFrame(&frame));
    EXPECT_EQ(frame.ident, 1u);
    // A login that gives up while its hash is held.
    {
        RawSocket quitter(server.Port());
        ASSERT_TRUE(quitter.connected);
        ConnectAndAuth(quitter, "cid", "wrong");
        ASSERT_TRUE(PumpUntil([&] { return gate->held.load() == 2; }));
    }

    // Others are served meanwhile: a logged-in client's request and a new
    // client's connection.
    EXPECT_EQ(bob.Request("ping", ""), 0);
    TestClient cid;
    ASSERT_TRUE(cid.Connect(server.Port()));
    EXPECT_FALSE(ann.ReadFrame(&frame, 200)) << "answered before the hash was back: ident " << frame.ident;
    // A request written while the hash is held waits in the socket.
    ASSERT_TRUE(ann.Write(Frame(kPing, 4, "")));

    gate->closed.store(false);
    // ann's answers come in the order of her requests.
    ASSERT_TRUE(ann.ReadFrame(&frame));
    EXPECT_EQ(frame.ident, 2u);
    EXPECT_EQ(frame.command, PELL_FOURCC('p', 'e', 'r', 's'));
    EXPECT_EQ(frame.code, 0u);
    ASSERT_TRUE(ann.ReadFrame(&frame));
    EXPECT_EQ(frame.ident, 3u);
    EXPECT_EQ(frame.command, kPing);
    ASSERT_TRUE(ann.ReadFrame(&frame));
    EXPECT_EQ(frame.ident, 4u);
    ASSERT_TRUE(PumpUntil([&] { return server.Server().LoggedInCount() == 2; }));
    EXPECT_EQ(cid.SubmitAndWait(AuthBody("cid", "pw").c_str()), LOBBYLOGIN_STATUS_GOTO);
    EXPECT_EQ(server.Server().LoggedInCount(), 3);
}

TEST(LobbyServer, LoginsHashedTogetherEachGetTheirOwnAnswer) {
    GatedServer gated(3);
    TestServer& server = gated.server;
    HashGate* gate = gated.gate.get();
    constexpr int kLogins = 9;
    std::vector<std::unique_ptr<RawSocket>> sockets;
    gate->closed.store(true);
    for (int i = 0; i < kLogins; ++i) {
        const std::string name = "p" + std::to_string(i);
        ASSERT_TRUE(server.AddAccount(name, "pw" + name, name));
        sockets.push_back(std::make_unique<RawSocket>(server.Port()));
        ASSERT_TRUE(sockets.back()->connected);
        // Every third one gives a wrong password.
        ConnectAndAuth(*sockets.back(), name.c_str(), (i % 3 == 1 ? "pw" : ("pw" + name).c_str()));
    }
    // Every try is taken before the first answer, so that no failure is
    // known when a later try arrives: a ping written after them all is
    // answered once the server has read what came before it.
    RawSocket probe(server.Port());
    ASSERT_TRUE(probe.connected);
    ASSERT_TRUE(probe.Write(Frame(kPing, 1, "")));
    RawFrame pong;
    ASSERT_TRUE(probe.ReadFrame(&pong));
    ASSERT_TRUE(PumpUntil([&] { return gate->held.load() == 3; }));
    gate->closed.store(false);
    for (int i = 0; i < kLogins; ++i) {
        RawFrame frame;
        ASSERT_TRUE(sockets[i]->ReadFrame(&frame)) << i;
        ASSERT_EQ(frame.ident, 1u) << i;
        ASSERT_TRUE(sockets[i]->ReadFrame(&frame)) << i;
        EXPECT_EQ(frame.ident, 2u) << i;
        if (i % 3 == 1) {
            EXPECT_EQ(frame.code, PELL_FOURCC('p', 'a', 's', 's')) << i;
        } else {
            EXPECT_EQ(frame.command, PELL_FOURCC('p', 'e', 'r', 's')) << i;
            EXPECT_EQ(frame.code, 0u) << i;
        }
    }
    EXPECT_EQ(server.Server().LoggedInCount(), kLogins - kLogins / 3);
}

TEST(LobbyServer, StoppingWithHashesInFlightDropsTheQueuedOnes) {
    auto started = std::make_shared<std::atomic<int32_t>>(0);
    pelld::ServerOptions options;
    options.hashThreads = 1;
    options.beforeHash = [started] {
        started->fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    TestServer server(options);
    constexpr int kLogins = 8;
    std::vector<std::unique_ptr<RawSocket>> sockets;
    for (int i = 0; i < kLogins; ++i) {
        const std::string name = "p" + std::to_string(i);
        ASSERT_TRUE(server.AddAccount(name, "pw", name));
        sockets.push_back(std::make_unique<RawSocket>(server.Port()));
        ASSERT_TRUE(sockets.back()->connected);
        ConnectAndAuth(*sockets.back(), name.c_str(), "pw");
    }
    // Every connection accepted (one still in the listen queue would see no close) and one hash running.
    ASSERT_TRUE(PumpUntil([&] { return server.Server().SessionCount() == kLogins && started->load() >= 1; }));
    server.Server().Stop();
    // One thread at 200 ms a hash: the queued logins were never hashed.
    EXPECT_LT(started->load(), kLogins);
    for (auto& socket : sockets) EXPECT_TRUE(socket->ClosedByPeer());
    EXPECT_EQ(server.Server().SessionCount(), 0);
    EXPECT_EQ(server.Server().LoggedInCount(), 0);
}

}  // namespace

// A client that selects the rooms or the users again (its lists made anew,
// as after a match) learns all of them again, every time: what it was told
// before is gone on its side, and a room that changes nothing pushes
// nothing it could wait for.
TEST(LobbyServer, EverySelectionOfRoomsOrUsersLearnsAllOfThem) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    ASSERT_TRUE(server.AddAccount("ben", "pw", "Ben"));
    RawSocket ann(server.Port());
    ASSERT_TRUE(ann.SignIn("ann", "pw"));
    RawSocket ben(server.Port());
    ASSERT_TRUE(ben.SignIn("ben", "pw"));
    for (int selection = 0; selection < 3; ++selection) {
        ASSERT_EQ(ben.Request("sele", "ROOMS=1 USERS=1"), 0) << selection;
        const std::vector<std::string> rooms = ben.Pushed("+rom");
        EXPECT_FALSE(rooms.empty()) << "selection " << selection;
        const std::vector<std::string> users = ben.Pushed("+usr");
        ASSERT_EQ(users.size(), 1u) << "selection " << selection;
        EXPECT_NE(users[0].find("Ann"), std::string::npos) << users[0];
    }
    // A selection of other messages learns neither.
    ASSERT_EQ(ben.Request("sele", "MYGAME=1"), 0);
    EXPECT_TRUE(ben.Pushed("+rom").empty());
    EXPECT_TRUE(ben.Pushed("+usr").empty());
}
