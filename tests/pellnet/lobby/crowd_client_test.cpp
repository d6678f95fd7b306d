// pelld against crowds: hundreds of sessions and accounts over several
// loopback addresses (127.0.0.x), each doing what one client may, together
// aiming at one player or at the server's places. What is free to make (a
// connection, an account) must bound nothing the honest player needs: she
// stays signed in and is served within a bound throughout, and a newcomer
// still gets in.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/lobbylogin.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/raw_socket.h"

// Named, so that its helpers meet no other test file's in a unity build.
namespace crowd_client_test {

using pellnet::testing::EncodeFrame;
using pellnet::testing::FourCC;
using pellnet::testing::PumpUntil;
using pellnet::testing::RawFrame;
using pellnet::testing::RawSocket;
using pellnet::testing::TestServer;
using Clock = std::chrono::steady_clock;
using Crowd = std::vector<std::unique_ptr<RawSocket>>;

// What the honest player may wait for an answer while a crowd works, on a
// loaded machine under sanitizers: far below what the faults cost her (a
// drop, seconds behind others' tries, a server that stops reading).
constexpr int kServedWithinMs = 3000;

int32_t Code(const char* code) { return int32_t(FourCC(code)); }

// The loopback address of crowd member i of a crowd spread over `addresses`
// (127.0.0.2 onwards; the honest players come from 127.0.0.1 or far above).
std::string AddressOf(int i, int addresses) { return "127.0.0." + std::to_string(2 + i % addresses); }

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One session of a crowd per address in turn.
Crowd Connect(uint16_t port, int count, int addresses) {
    Crowd crowd;
    for (int i = 0; i < count; ++i) crowd.push_back(std::make_unique<RawSocket>(port, AddressOf(i, addresses)));
    return crowd;
}

// The answer to request `ident`, pushes skipped; code -1 when none came.
RawFrame AnswerTo(RawSocket& socket, uint32_t ident, int deadlineMs = 10000) {
    RawFrame frame;
    const Clock::time_point start = Clock::now();
    while (MsSince(start) < deadlineMs && socket.ReadFrame(&frame, deadlineMs))
        if (frame.ident == ident) return frame;
    frame.code = uint32_t(-1);
    return frame;
}

// The honest player on her own thread for as long as it lives: a keep-alive
// after another, every push she is sent read and counted by its type.
class HonestPlayer {
public:
    explicit HonestPlayer(RawSocket& socket) : m_Socket(socket), m_Thread([this] { Run(); }) {}
    ~HonestPlayer() { Stop(); }
    void Stop() {
        m_bStop.store(true);
        if (m_Thread.joinable()) m_Thread.join();
    }
    // After Stop: the longest wait for an answer, and whether each came.
    int64_t LongestWaitMs() const { return m_iLongest; }
    bool AllAnswered() const { return m_bAllAnswered; }
    // Any time: the pushes of this type she has read so far.
    size_t Pushed(const char* type) const {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto it = m_Pushed.find(FourCC(type));
        return it == m_Pushed.end() ? 0 : it->second;
    }

private:
    void Run() {
        uint32_t ident = 1000000;
        while (!m_bStop.load()) {
            const Clock::time_point sent = Clock::now();
            if (!m_Socket.Write(EncodeFrame(FourCC("ping"), ++ident, ""))) {
                m_bAllAnswered = false;
                return;
            }
            RawFrame frame;
            bool answered = false;
            while (!answered && MsSince(sent) < 2 * kServedWithinMs && m_Socket.ReadFrame(&frame, 100)) {
                if (frame.ident == 0) Count(frame.command);
                answered = frame.ident == ident && frame.code == 0;
            }
            // A read that ends without a frame may end early: wait on, within the bound.
            while (!answered && MsSince(sent) < 2 * kServedWithinMs) {
                if (!m_Socket.ReadFrame(&frame, 100)) continue;
                if (frame.ident == 0) Count(frame.command);
                answered = frame.ident == ident && frame.code == 0;
            }
            m_iLongest = std::max<int64_t>(m_iLongest, MsSince(sent));
            if (!answered) {
                m_bAllAnswered = false;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void Count(uint32_t type) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Pushed[type] += 1;
    }
    RawSocket& m_Socket;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_Mutex;  // guards m_Pushed, which the test reads while she runs
    int64_t m_iLongest = 0;
    bool m_bAllAnswered = true;
    std::map<uint32_t, size_t> m_Pushed;
    std::thread m_Thread;
};

// What the honest player saw: every keep-alive answered within the bound,
// and she is signed in still (her session answers a request that needs it).
void ExpectServed(HonestPlayer& player, RawSocket& socket, const char* persona, int64_t withinMs = kServedWithinMs) {
    player.Stop();
    EXPECT_TRUE(player.AllAnswered()) << persona;
    EXPECT_LT(player.LongestWaitMs(), withinMs) << persona;
    EXPECT_EQ(socket.Request("fusr", std::string("NAME=") + persona), 0) << persona << " is signed in";
}

// A server of the given options with the honest player, Ann, signed in
// from 127.0.0.1 and playing on her own thread.
struct ServerWithAnn {
    explicit ServerWithAnn(const pelld::ServerOptions& options = {}) : server(options) {
        signedIn = server.Started() && server.AddAccount("ann", "pw", "Ann") && ann.SignIn("ann", "pw");
        if (signedIn) honest = std::make_unique<HonestPlayer>(ann);
    }
    TestServer server;
    RawSocket ann{server.Port()};
    bool signedIn = false;
    std::unique_ptr<HonestPlayer> honest;
};

constexpr auto& CreateForm = pellnet::testing::CreateAccountForm;

// Accounts made in the sign-in dialogue: one at a time per address (others
// of the address are refused at once while one is made), a few an hour per
// address and in all, each past the first few of an address slowed; the
// honest player, signed in before, is served throughout.
TEST(CrowdClient, AccountCreationIsBoundedPerAddressAndInAll) {
    struct Case {
        const char* what;
        int addresses;
        int sessions;  // one try each
        bool atOnce;   // every try sent before any answer is read, while the first one hashes
        int made;
    };
    const Case cases[] = {
        {"twenty sessions of one address at once", 1, 20, true, 1},
        {"one address, one try after another", 1, 8, false, 5},
        {"six addresses in turn", 6, 24, false, 12},
    };
    std::atomic<bool> slowHash{false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pelld::ServerOptions options;
        options.accountsPerAddressPerHour = 5;
        options.accountsPerHour = 12;
        options.maxUnsignedPerAddress = 20;  // the crowd's sessions all stay
        options.beforeHash = [&] {
            if (slowHash.load()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        slowHash.store(c.atOnce);
        ServerWithAnn served(options);
        ASSERT_TRUE(served.signedIn);
        TestServer& server = served.server;
        Crowd crowd = Connect(server.Port(), c.sessions, c.addresses);
        for (auto& member : crowd) ASSERT_EQ(member->Request("conn", ""), 0);
        int made = 0, refused = 0;
        const auto count = [&](const RawFrame& answer) {
            made += answer.code == 0;
            if (answer.code == FourCC("rate")) {
                ++refused;
                EXPECT_EQ(TagFieldGetNumber(TagFieldFind(answer.body.c_str(), "ALERT"), 0), 24) << answer.body;
                EXPECT_NE(TagFieldFind(answer.body.c_str(), "REASON"), nullptr);
            }
        };
        for (size_t i = 0; i < crowd.size(); ++i) {
            ASSERT_TRUE(crowd[i]->Write(EncodeFrame(FourCC("ctxs"), 7, CreateForm("crowd" + std::to_string(i) + "@x"))));
            if (!c.atOnce) count(AnswerTo(*crowd[i], 7));
        }
        if (c.atOnce)
            for (auto& member : crowd) count(AnswerTo(*member, 7));
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(made + refused, c.sessions) << "every try is answered";
        if (c.made == 5) {
            EXPECT_GE(server.CountLogged("slowed down"), 1) << "past the first few of the address";
        }
        ExpectServed(*served.honest, served.ann, "Ann");
        // An honest player from an address of her own still signs in to hers.
        slowHash.store(false);
        ASSERT_TRUE(server.AddAccount("bea", "pw", "Bea"));
        RawSocket bea(server.Port(), "127.0.0.201");
        EXPECT_TRUE(bea.SignIn("bea", "pw"));
    }
}

// Sessions not signed in (tickers, the login dialogue, server files) hold a
// small share of the places, from one address and in all: a crowd past it
// costs its own oldest sessions, never the newcomer, and honest players from
// the crowd's address and from another sign in at once.
TEST(CrowdClient, SessionsNotSignedInHoldASmallShareAndTheOldestGo) {
    struct Case {
        const char* what;
        const char* command;
        const char* body;
    };
    const Case cases[] = {
        {"tickers", "tkhi", ""},
        {"login dialogues", "conn", ""},
        {"server files", "news", "NAME=none"},
    };
    constexpr int kAddresses = 4, kPerAddress = 30;
    struct Honest {
        const char* account;
        const char* persona;
        const char* address;
    };
    const Honest newcomers[] = {{"bob", "Bob", "127.0.0.2"}, {"cat", "Cat", "127.0.0.100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pelld::ServerOptions options;
        options.maxUnsignedSessions = 40;
        options.maxUnsignedPerAddress = 12;
        ServerWithAnn served(options);
        ASSERT_TRUE(served.signedIn);
        TestServer& server = served.server;
        Crowd crowd = Connect(server.Port(), kAddresses * kPerAddress, kAddresses);
        for (auto& member : crowd) member->Request(c.command, c.body, nullptr, 2000);
        // The crowd's newest hold the share; every older one was closed.
        EXPECT_TRUE(PumpUntil([&] { return server.Server().SessionCount() == 1 + 40; }));
        EXPECT_EQ(server.CountLogged("shed for a newcomer"), kAddresses * kPerAddress - 40);
        EXPECT_TRUE(crowd.front()->ClosedByPeer(2000)) << "the oldest went";
        EXPECT_EQ(crowd.back()->Request("ping", ""), 0) << "the newest stays";
        // Honest players: one behind the crowd's first address, one from another.
        for (const Honest& h : newcomers) {
            ASSERT_TRUE(server.AddAccount(h.account, "pw", h.persona));
            RawSocket player(server.Port(), h.address);
            const Clock::time_point start = Clock::now();
            EXPECT_TRUE(player.SignIn(h.account, "pw")) << h.address;
            EXPECT_LT(MsSince(start), kServedWithinMs) << h.address;
        }
        ExpectServed(*served.honest, served.ann, "Ann");
    }
}

// The bound of a session not signed in counts from its connection, whatever
// it says meanwhile: keep-alives of a ticker, server files, forms of the
// login dialogue (whose longer bound counts only from a password that passed). A ticker that names the lobby
// key of a signed-in session is that session's, and stays while it does.
TEST(CrowdClient, SessionsNotSignedInEndAtTheirBoundFromTheConnection) {
    pelld::ServerOptions options;
    options.signInTimeoutMs = 400;
    options.idleTimeoutMs = 1500;
    options.dialogueTimeoutMs = 1500;
    options.maxUnsignedPerAddress = 20;  // the crowd's sessions all stay until their bound
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    RawSocket ann(server.Port());
    ASSERT_TRUE(ann.Request("conn", "") == 0);
    std::string signedIn;
    ASSERT_EQ(ann.Request("auth", "NAME=ann PASS=pw", &signedIn), 0);
    char lobbyKey[64] = {};
    TagFieldGetString(TagFieldFind(signedIn.c_str(), "LKEY"), lobbyKey, sizeof lobbyKey, "");
    ASSERT_NE(lobbyKey[0], '\0');
    RawSocket annTicker(server.Port());
    ASSERT_EQ(annTicker.Request("tkhi", ""), 0);
    ASSERT_EQ(annTicker.Request("tcon", std::string("PERS=Ann LKEY=") + lobbyKey), 0);
    // A ticker naming a lobby key it guessed is no signed-in session's.
    RawSocket guesser(server.Port(), "127.0.0.9");
    ASSERT_EQ(guesser.Request("tcon", "PERS=Ann LKEY=pelld-1"), 0);

    struct Kind {
        const char* what;
        std::vector<const char*> first;  // said once
        const char* repeated;            // then every 50 ms
        int boundMs;
    };
    const Kind kinds[] = {
        {"a ticker that pings", {"tkhi"}, "ping", 400},
        {"a loader of server files", {}, "news", 400},
        {"a login dialogue no password passed", {"conn"}, "news", 400},
    };
    constexpr int kEach = 6;
    struct Member {
        std::unique_ptr<RawSocket> socket;
        const Kind* kind;
        Clock::time_point connected;
        int64_t closedAfterMs = -1;
    };
    std::vector<Member> crowd;
    for (const Kind& kind : kinds)
        for (int i = 0; i < kEach; ++i) {
            crowd.push_back({std::make_unique<RawSocket>(server.Port(), AddressOf(i, 3)), &kind, Clock::now()});
            for (const char* command : kind.first) ASSERT_EQ(crowd.back().socket->Request(command, ""), 0);
        }
    HonestPlayer honest(ann);
    // Each says its word every 50 ms until it is closed (a request then answers nothing).
    const Clock::time_point start = Clock::now();
    size_t open = crowd.size();
    while (open > 0 && MsSince(start) < 10000) {
        for (Member& m : crowd) {
            if (m.closedAfterMs >= 0) continue;
            if (m.socket->Request(m.kind->repeated, "", nullptr, 500) == -1) {
                m.closedAfterMs = MsSince(m.connected);
                --open;
            }
        }
        EXPECT_EQ(annTicker.Request("ping", ""), 0) << "the ticker of a signed-in session stays";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const Member& m : crowd) {
        EXPECT_GE(m.closedAfterMs, m.kind->boundMs) << m.kind->what;
        EXPECT_LT(m.closedAfterMs, m.kind->boundMs + kServedWithinMs) << m.kind->what;
    }
    EXPECT_TRUE(guesser.ClosedByPeer(2000)) << "a guessed lobby key ties nothing";
    ExpectServed(honest, ann, "Ann");
    // Ann signs out: her ticker is a session not signed in again, long past its bound.
    ann.Request("ctrl", "CMD=ping DROP=1");
    ann.Write(EncodeFrame(FourCC("ping"), 1, ""));
    EXPECT_TRUE(annTicker.ClosedByPeer(3000));
}

// Two hundred accounts over four addresses each send their allowed burst of
// messages to one player who reads all the time: all senders together get
// her share of messages and output, the rest is refused at the senders
// ('rate', with why), and she is never dropped for it, nor kept waiting.
TEST(CrowdClient, WhatManySendersCostOneReceiverIsBoundedAtTheSenders) {
    struct Case {
        const char* what;
        const char* command;
        const char* body;  // the message, to Alice (each sender's game after it when it hosts one)
        bool hosts;        // each sender hosts a game to invite her to
        const char* pushed;
    };
    const Case cases[] = {
        {"lobby messages", "mesg", "PRIV=Alice TEXT=", false, "mesg"},
        {"user messages", "mesg", "PRIV=Alice ATTR=0x08000000 TEXT=", false, "+msg"},
        {"invitations to games", "ginv", "PERS=Alice TEXT=", true, "ginv"},
    };
    constexpr int kSenders = 200, kAddresses = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pelld::ServerOptions options;
        TestServer server(options);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
        RawSocket alice(server.Port());
        ASSERT_TRUE(alice.SignIn("alice", "pw"));
        Crowd senders;
        for (int i = 0; i < kSenders; ++i) {
            const std::string name = "s" + std::to_string(i);
            ASSERT_TRUE(server.AddAccount(name, "pw", "S" + std::to_string(i)));
            senders.push_back(std::make_unique<RawSocket>(server.Port(), AddressOf(i, kAddresses)));
            ASSERT_TRUE(senders.back()->SignIn(name, "pw")) << i;
        }
        std::vector<std::string> games(kSenders);
        for (int i = 0; c.hosts && i < kSenders; ++i) {
            std::string hosted;
            ASSERT_EQ(senders[size_t(i)]->Request("ghst", "NAME=g" + std::to_string(i) + " MAXSIZE=2", &hosted), 0);
            games[size_t(i)] = " IDENT=" + std::to_string(TagFieldGetNumber(TagFieldFind(hosted.c_str(), "GID"), 0));
        }
        const Clock::time_point start = Clock::now();
        HonestPlayer honest(alice);
        // Each sender's burst (twice its rate) in one write, a long text each.
        const std::string text = std::string(900, 'x');
        const int burst = 2 * options.messagesPerSecond;
        for (int i = 0; i < kSenders; ++i) {
            std::vector<uint8_t> frames;
            for (int m = 0; m < burst; ++m) {
                const std::vector<uint8_t> frame =
                    EncodeFrame(FourCC(c.command), uint32_t(1 + m), c.body + text + games[size_t(i)]);
                frames.insert(frames.end(), frame.begin(), frame.end());
            }
            ASSERT_TRUE(senders[size_t(i)]->Write(frames));
        }
        int delivered = 0, refused = 0;
        for (auto& sender : senders)
            for (int m = 0; m < burst; ++m) {
                const RawFrame answer = AnswerTo(*sender, uint32_t(1 + m));
                delivered += answer.code == 0;
                refused += answer.code == FourCC("rate");
            }
        const int64_t elapsedMs = MsSince(start);
        EXPECT_EQ(delivered + refused, kSenders * burst) << "every message is answered";
        // Her share: twice her rate at once, her rate a second after. A
        // sender's message past a full second may still take the place of
        // one of the address charged the most, whose charge then counts no
        // more (the shared window's rule, which keeps one address's crowd
        // from taking the whole share): so a few more than the share go,
        // never the crowd's bursts (a bound per sender or per address would
        // let through many times the share).
        const int64_t share = 2 * options.messagesReceivedPerSecond +
                              options.messagesReceivedPerSecond * (elapsedMs + 1000) / 1000;
        EXPECT_GT(delivered, 0);
        EXPECT_LE(delivered, share + share / 2);
        EXPECT_GE(server.CountLogged("messages to Alice refused"), 1);
        // As fast as pelld sends them on, which under a sanitizer on a busy
        // machine takes about as long as the crowd's answers took.
        const int hearingMs = int(std::max<int64_t>(pellnet::testing::kDefaultDeadlineMs, elapsedMs));
        EXPECT_TRUE(PumpUntil([&] { return honest.Pushed(c.pushed) == size_t(delivered); }, hearingMs))
            << "she hears every message that was taken: " << honest.Pushed(c.pushed) << " of " << delivered;
        EXPECT_EQ(server.CountLogged("reads nothing"), 0);
        // Go round again: her share fills up as time passes, and a message goes once more.
        size_t next = 0;
        EXPECT_TRUE(PumpUntil([&] {
            const size_t i = next++ % senders.size();
            return senders[i]->Request(c.command, c.body + text + games[i]) == 0;
        }));
        EXPECT_TRUE(PumpUntil([&] { return honest.Pushed(c.pushed) == size_t(delivered) + 1; }, hearingMs));
        // Never kept waiting behind the crowd: a server that served her only
        // once it had read the crowd's bursts would keep her about as long
        // as the crowd took (seconds under a sanitizer on a busy machine).
        ExpectServed(honest, alice, "Alice", std::max<int64_t>(kServedWithinMs, elapsedMs / 2));
    }
}

// Senders that never read: server files asked for again and again, keep-
// alives, the largest frames. pelld reads each a bounded amount per turn and
// stops reading one whose requests wait unparsed behind answers it does not
// read, so what such a sender can hand pelld is bounded; the honest player
// is served meanwhile, and a sender that reads at last gets every answer, in order.
TEST(CrowdClient, ReadingIsBoundedPerSessionAndTurn) {
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        bool backsUp;  // its answers pile up unread, so pelld stops reading it
    };
    const Case cases[] = {
        {"server files, never read", EncodeFrame(FourCC("news"), 1, "NAME=big.cfg"), true},
        {"keep-alives, never read", EncodeFrame(FourCC("ping"), 1, "x"), true},
        {"the largest frames", EncodeFrame(FourCC("loct"), 1, std::string(PELLFRAME_MAX_BODY, 'y')), false},
    };
    constexpr int kSenders = 12;
    // Far more than pelld's own bounds and the sockets' buffers hold; what a
    // server that reads on without bound takes within the time.
    constexpr size_t kMostTaken = 48u << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServerWithAnn served;
        ASSERT_TRUE(served.signedIn);
        TestServer& server = served.server;
        RawSocket control(server.Port());
        ASSERT_EQ(control.Request("ctrl", "NEWS=big.cfg BODY=" + std::string(8000, 'n')), 0);
        Crowd crowd = Connect(server.Port(), kSenders, 3);
        std::vector<std::vector<uint8_t>> pending(kSenders);
        std::vector<size_t> taken(kSenders, 0);
        const Clock::time_point start = Clock::now();
        while (MsSince(start) < 1500) {
            for (int i = 0; i < kSenders; ++i) {
                if (pending[size_t(i)].empty())
                    for (int k = 0; k < 64; ++k)
                        pending[size_t(i)].insert(pending[size_t(i)].end(), c.frame.begin(), c.frame.end());
                const size_t before = pending[size_t(i)].size();
                ASSERT_TRUE(crowd[size_t(i)]->WriteNow(&pending[size_t(i)]));
                taken[size_t(i)] += before - pending[size_t(i)].size();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < kSenders && c.backsUp; ++i) EXPECT_LT(taken[size_t(i)], kMostTaken) << i;
        ExpectServed(*served.honest, served.ann, "Ann");
    }
    // A sender that stops reading and then reads: each answer comes, in order.
    TestServer server;
    ASSERT_TRUE(server.Started());
    RawSocket control(server.Port());
    ASSERT_EQ(control.Request("ctrl", "NEWS=big.cfg BODY=" + std::string(8000, 'n')), 0);
    RawSocket slow(server.Port(), "127.0.0.3");
    constexpr uint32_t kRequests = 3000;
    std::vector<uint8_t> frames;
    for (uint32_t i = 1; i <= kRequests; ++i) {
        const std::vector<uint8_t> frame = EncodeFrame(FourCC("news"), i, "NAME=big.cfg");
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(slow.Write(frames));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    uint32_t next = 1;
    RawFrame frame;
    while (next <= kRequests && slow.ReadFrame(&frame, 5000)) {
        ASSERT_EQ(frame.ident, next) << "in order";
        ASSERT_EQ(frame.body.size(), 8000u);
        ++next;
    }
    EXPECT_EQ(next, kRequests + 1) << "every answer came";
}

// Password tries of one account from a hundred sessions over one or four
// addresses that have failed before, all at once: one of each address
// waits, queued behind the others' hashes of the account, and the others
// are refused at once ('rate' with the alert of too many tries). The owner,
// from an address with no failures, is neither held nor slowed.
TEST(CrowdClient, PasswordTriesWaitOneAtATime) {
    struct Case {
        const char* what;
        int addresses;
    };
    const Case cases[] = {{"one address", 1}, {"four addresses", 4}};
    constexpr int kGuessers = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pelld::ServerOptions options;
        options.maxUnsignedPerAddress = kGuessers;  // the crowd's sessions all stay
        // A hash takes a while, so that every guess comes while the first one waits.
        options.beforeHash = [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); };
        TestServer server(options);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
        Crowd crowd = Connect(server.Port(), kGuessers, c.addresses);
        for (auto& guesser : crowd) ASSERT_EQ(guesser->Request("conn", ""), 0);
        // Each address has failed once already.
        for (int a = 0; a < c.addresses; ++a) EXPECT_EQ(crowd[size_t(a)]->Request("auth", "NAME=ann PASS=no"), Code("pass"));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(PumpUntil([&] { return server.Server().LoggedInCount() == 0; })) << "the owner left";
            for (auto& guesser : crowd)
                ASSERT_TRUE(guesser->Write(EncodeFrame(FourCC("auth"), 50, "NAME=ann PASS=guess")));
            int wrong = 0, refused = 0;
            std::vector<RawSocket*> waiting;
            for (auto& guesser : crowd) {
                const RawFrame answer = AnswerTo(*guesser, 50, 1000);
                if (answer.code == FourCC("rate")) {
                    ++refused;
                    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(answer.body.c_str(), "ALERT"), 0), 24);
                } else if (answer.code == FourCC("pass")) {
                    ++wrong;
                } else {
                    waiting.push_back(guesser.get());
                }
            }
            // The owner signs in while a guess may still wait its slow-down.
            RawSocket owner(server.Port(), "127.0.0.77");
            const Clock::time_point start = Clock::now();
            EXPECT_TRUE(owner.SignIn("ann", "pw"));
            EXPECT_LT(MsSince(start), kServedWithinMs);
            for (RawSocket* guesser : waiting) wrong += AnswerTo(*guesser, 50).code == FourCC("pass");
            // One guess per address, each queued behind the one before.
            EXPECT_EQ(wrong, c.addresses);
            EXPECT_EQ(refused, kGuessers - c.addresses);
        }
        EXPECT_EQ(server.CountLogged("sign-in of ann from 127.0.0.77"), 0) << "the owner was not slowed";
        EXPECT_EQ(server.CountLogged("logged in as Ann"), 2);
    }
}

// pelld under a descriptor limit far below the crowd that comes: the
// crowd's sessions that never sign in hold every place pelld can keep, and
// still a newcomer signs in at its first try, in the place of the oldest.
TEST(CrowdClient, AtTheDescriptorLimitANewcomerTakesTheOldestPlace) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the server runs in a forked child, which starts threads: ThreadSanitizer stops such a child";
#else
    pelld::ServerOptions options;
    options.hashIterations = 1;
    pelld::LobbyServer server(options);
    ASSERT_TRUE(server.Bind());
    ASSERT_TRUE(server.Accounts().Add("ann", "pw", "Ann"));
    ASSERT_TRUE(server.Accounts().Add("bob", "pw", "Bob"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The server alone, in a process of few descriptors (room for about
        // sixteen sessions), ended by the test or at the latest by the alarm.
        alarm(60);
        rlimit limit{48, 48};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
        server.Run();
        _exit(0);
    }
    Crowd crowd = Connect(server.Port(), 40, 4);
    int answered = 0;
    for (auto& member : crowd) answered += member->Request("tkhi", "", nullptr, 1000) == 0;
    EXPECT_GE(answered, 8) << "the newest of the crowd are served";
    EXPECT_LT(answered, 40) << "the oldest gave their places";
    // Two newcomers in turn, the first staying signed in.
    Crowd players;
    for (const char* account : {"ann", "bob"}) {
        players.push_back(std::make_unique<RawSocket>(server.Port(), "127.0.0.50"));
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(players.back()->SignIn(account, "pw")) << account;
        EXPECT_LT(MsSince(start), kServedWithinMs) << account;
    }
    for (auto& player : players) EXPECT_EQ(player->Request("ping", ""), 0);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the server ended before the test: " << status;
#endif
}

}  // namespace crowd_client_test
