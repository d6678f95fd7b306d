// Every bound in all of pelld against a crowd that keeps each bound per
// address and per account: the crowd fills the bound from many loopback
// addresses, and still an established player (settled matches against
// several others) connects from another address, signs in, starts a match
// and hears its start, and is reached by a friend's message; a newcomer of
// no standing gets in wherever some address holds more than its share.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/raw_socket.h"

namespace crowd_shares_test {

using pellnet::testing::EncodeFrame;
using pellnet::testing::FourCC;
using pellnet::testing::PumpUntil;
using pellnet::testing::RawSocket;
using pellnet::testing::TestServer;
using Crowd = std::vector<std::unique_ptr<RawSocket>>;

int32_t Code(const char* code) { return int32_t(FourCC(code)); }

constexpr auto& Number = pellnet::testing::FieldNumber;
constexpr auto& Value = pellnet::testing::FieldText;
constexpr auto& CreateForm = pellnet::testing::CreateAccountForm;

// Crowd member i's address: `addresses` of them from 127.0.0.10 on.
std::string CrowdAddress(int i, int addresses) { return "127.0.0." + std::to_string(10 + i % addresses); }

// `host` hosts `game`, `guest` joins, `host` starts: the start's answer, empty when a step failed.
std::string StartMatch(RawSocket& host, RawSocket& guest, const std::string& game, int32_t* code = nullptr) {
    std::string answer;
    if (host.Request("ghst", "NAME=" + game + " MAXSIZE=2", &answer) != 0) return "";
    if (guest.Request("gjon", "IDENT=" + std::to_string(Number(answer, "GID"))) != 0) return "";
    const int32_t started = host.Request("gsta", "NAME=" + game, &answer);
    if (code != nullptr) *code = started;
    return started == 0 ? answer : "";
}

std::unique_ptr<RawSocket> SignedIn(TestServer& server, const std::string& name, const std::string& address) {
    std::string persona = name;
    persona[0] = char(toupper(persona[0]));
    if (!server.AddAccount(name, "pw", persona)) return nullptr;
    auto socket = std::make_unique<RawSocket>(server.Port(), address);
    return socket->SignIn(name, "pw") ? std::move(socket) : nullptr;
}

// Eve settles a match with each of three others and signs out; Fay, her
// friend, stays signed in from an address of her own.
struct Honest {
    std::unique_ptr<RawSocket> fay;
};
bool Establish(TestServer& server, Honest* honest) {
    auto eve = SignedIn(server, "eve", "127.0.0.200");
    honest->fay = SignedIn(server, "fay", "127.0.0.201");
    if (!eve || !honest->fay || eve->Request("fupd", "TAG=FRIEND ADD=Fay") != 0) return false;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "opp" + std::to_string(i);
        auto opponent = SignedIn(server, name, "127.0.0.20" + std::to_string(2 + i));
        const std::string start = opponent ? StartMatch(*eve, *opponent, "warmup" + std::to_string(i)) : "";
        if (start.empty()) return false;
        const std::string report = "NAME0=Eve NAME1=Opp" + std::to_string(i) + " WHEN=" +
                                   std::to_string(Number(start, "WHEN")) + " AUTH=" + Value(start, "AUTH") +
                                   " SCORE0=1 SCORE1=0";
        if (eve->Request("rank", report) != 0 || opponent->Request("rank", report) != 0) return false;
        if (eve->Request("glev", "NAME=warmup" + std::to_string(i)) != 0) return false;
    }
    return true;
}

// What the established player must still do with the bound full.
void ExpectEstablishedPlays(TestServer& server, Honest& honest) {
    RawSocket eve(server.Port(), "127.0.0.200");
    ASSERT_TRUE(eve.SignIn("eve", "pw"));
    const std::string start = StartMatch(eve, *honest.fay, "final");
    ASSERT_FALSE(start.empty()) << "Eve starts";
    EXPECT_TRUE(PumpUntil([&] {
        eve.Request("ping", "");
        for (const std::string& game : eve.Pushed("game"))
            if (Value(game, "TAG") == "play") return true;
        return false;
    })) << "Eve hears her start";
    ASSERT_EQ(honest.fay->Request("mesg", "PRIV=Eve TEXT=well played"), 0) << "Fay's message is taken";
    EXPECT_TRUE(PumpUntil([&] {
        eve.Request("ping", "");
        return !eve.Pushed("mesg").empty();
    })) << "Eve hears Fay";
}

struct Bound {
    const char* what;
    std::function<void(pelld::ServerOptions&)> configure;
    // Fills the bound with the crowd.
    std::function<void(TestServer&, Crowd&, RawSocket& fay)> fill;
    // A newcomer of no standing from a fresh address: what it gets.
    std::function<void(TestServer&, Crowd&)> newcomer;
};

TEST(CrowdShares, AFullBoundLeavesTheEstablishedTheirRoomAndNewcomersTheirShare) {
    const Bound bounds[] = {
        {"sessions in all",
         [](pelld::ServerOptions& o) { o.maxSessions = 48; },
         [](TestServer& server, Crowd& crowd, RawSocket&) {
             // Fay and the crowd's signed-in sessions, eight addresses of five.
             for (int i = 0; i < 47; ++i) {
                 auto member = SignedIn(server, "s" + std::to_string(i), CrowdAddress(i, 8));
                 ASSERT_TRUE(member) << i;
                 crowd.push_back(std::move(member));
             }
             EXPECT_EQ(server.Server().SessionCount(), 48);
         },
         [](TestServer& server, Crowd&) {
             auto gus = SignedIn(server, "gus", "127.0.0.250");
             EXPECT_TRUE(gus);
             EXPECT_GE(server.CountLogged("its address held the most of the sessions"), 1);
         }},
        {"sessions not signed in",
         [](pelld::ServerOptions& o) { o.maxUnsignedSessions = 24; },
         [](TestServer& server, Crowd& crowd, RawSocket&) {
             for (int i = 0; i < 24; ++i) {
                 crowd.push_back(std::make_unique<RawSocket>(server.Port(), CrowdAddress(i, 8)));
                 ASSERT_EQ(crowd.back()->Request("conn", ""), 0);
             }
         },
         [](TestServer& server, Crowd&) {
             RawSocket gus(server.Port(), "127.0.0.250");
             EXPECT_EQ(gus.Request("conn", ""), 0);
             EXPECT_GE(server.CountLogged("its address held the most of those not signed in"), 1);
         }},
        {"matches without a result",
         [](pelld::ServerOptions& o) { o.maxOpenMatches = 8; },
         [](TestServer& server, Crowd& crowd, RawSocket&) {
             // Six hosts from two addresses fill what others than the
             // established may hold; a seventh gives up its own address's oldest.
             for (int i = 0; i < 7; ++i) {
                 auto host = SignedIn(server, "h" + std::to_string(i), CrowdAddress(i, 2));
                 auto guest = SignedIn(server, "g" + std::to_string(i), CrowdAddress(i, 2));
                 ASSERT_TRUE(host && guest);
                 EXPECT_FALSE(StartMatch(*host, *guest, "m" + std::to_string(i)).empty()) << i;
                 crowd.push_back(std::move(host));
                 crowd.push_back(std::move(guest));
             }
             EXPECT_EQ(server.CountLogged("given up for a start"), 1);
         },
         [](TestServer& server, Crowd&) {
             auto gus = SignedIn(server, "gus", "127.0.0.250");
             auto guest = SignedIn(server, "hal", "127.0.0.251");
             ASSERT_TRUE(gus && guest);
             EXPECT_FALSE(StartMatch(*gus, *guest, "newcomer").empty());
             EXPECT_EQ(server.CountLogged("given up for a start"), 2);
         }},
        {"accounts made in an hour",
         [](pelld::ServerOptions& o) {
             o.accountsPerHour = 6;
             o.accountsPerAddressPerHour = 3;
         },
         [](TestServer& server, Crowd& crowd, RawSocket&) {
             // Two from each of three addresses; a seventh from one of them is refused.
             for (int i = 0; i < 7; ++i) {
                 crowd.push_back(std::make_unique<RawSocket>(server.Port(), CrowdAddress(i, 3)));
                 ASSERT_EQ(crowd.back()->Request("conn", ""), 0);
                 const int32_t made = crowd.back()->Request("ctxs", CreateForm("c" + std::to_string(i) + "@x"));
                 EXPECT_EQ(made == 0, i < 6) << i;
             }
         },
         [](TestServer& server, Crowd&) {
             RawSocket gus(server.Port(), "127.0.0.250");
             ASSERT_EQ(gus.Request("conn", ""), 0);
             EXPECT_EQ(gus.Request("ctxs", CreateForm("gus@x")), 0);
         }},
        {"a receiver's messages",
         [](pelld::ServerOptions& o) { o.messagesReceivedPerSecond = 20; },
         [](TestServer& server, Crowd& crowd, RawSocket& fay) {
             // Eve signs in a while to be flooded: ten senders over five addresses, forty messages each.
             RawSocket eve(server.Port(), "127.0.0.200");
             ASSERT_TRUE(eve.SignIn("eve", "pw"));
             for (int i = 0; i < 10; ++i) {
                 auto sender = SignedIn(server, "m" + std::to_string(i), CrowdAddress(i, 5));
                 ASSERT_TRUE(sender);
                 std::vector<uint8_t> burst;
                 for (int m = 0; m < 40; ++m) {
                     const std::vector<uint8_t> frame = EncodeFrame(FourCC("mesg"), uint32_t(100 + m), "PRIV=Eve TEXT=x");
                     burst.insert(burst.end(), frame.begin(), frame.end());
                 }
                 ASSERT_TRUE(sender->Write(burst));
                 crowd.push_back(std::move(sender));
             }
             EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("messages to Eve refused") >= 1; }));
             // Her friend's message still reaches her in the flood's second.
             EXPECT_EQ(fay.Request("mesg", "PRIV=Eve TEXT=still here"), 0);
             EXPECT_TRUE(PumpUntil([&] {
                 eve.Request("ping", "");
                 for (const std::string& message : eve.Pushed("mesg"))
                     if (Value(message, "FROM") == "Fay") return true;
                 return false;
             }));
         },
         [](TestServer& server, Crowd&) {
             // A sender Eve blocks is refused at the server; another one is not.
             RawSocket eve(server.Port(), "127.0.0.200");
             ASSERT_TRUE(eve.SignIn("eve", "pw"));
             ASSERT_EQ(eve.Request("fupd", "TAG=BLOCK ADD=Pest"), 0);
             auto pest = SignedIn(server, "pest", "127.0.0.250");
             auto gus = SignedIn(server, "gus", "127.0.0.251");
             ASSERT_TRUE(pest && gus);
             std::string answer;
             EXPECT_EQ(pest->Request("mesg", "PRIV=Eve TEXT=again", &answer), Code("perm")) << answer;
             EXPECT_EQ(gus->Request("mesg", "PRIV=Eve TEXT=hello"), 0);
         }},
    };
    for (const Bound& bound : bounds) {
        SCOPED_TRACE(bound.what);
        pelld::ServerOptions options;
        bound.configure(options);
        TestServer server(options);
        ASSERT_TRUE(server.Started());
        Honest honest;
        ASSERT_TRUE(Establish(server, &honest));
        EXPECT_TRUE(PumpUntil([&] { return server.Server().LoggedInCount() == 1; })) << "only Fay stays";
        Crowd crowd;
        bound.fill(server, crowd, *honest.fay);
        ExpectEstablishedPlays(server, honest);
        bound.newcomer(server, crowd);
    }
}

int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Sixty guesses from four addresses at once, each hash slow: they take the
// hashing threads a few at a time, and a newcomer's try from another address
// goes next, not behind the sixty.
TEST(CrowdShares, HashingGoesFirstToTheAddressWithTheFewestTries) {
    constexpr int kGuessers = 60;
    pelld::ServerOptions options;
    options.hashThreads = 1;
    options.maxUnsignedPerAddress = kGuessers;
    options.beforeHash = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    ASSERT_TRUE(server.AddAccount("gus", "pw", "Gus"));
    Crowd crowd;
    for (int i = 0; i < kGuessers; ++i) {
        crowd.push_back(std::make_unique<RawSocket>(server.Port(), CrowdAddress(i, 4)));
        ASSERT_EQ(crowd.back()->Request("conn", ""), 0);
    }
    for (auto& guesser : crowd) ASSERT_TRUE(guesser->Write(EncodeFrame(FourCC("auth"), 9, "NAME=ann PASS=guess")));
    ASSERT_TRUE(PumpUntil([&] { return server.CountLogged("sign-in of ann refused") >= 1; })) << "the guesses hash";
    RawSocket gus(server.Port(), "127.0.0.250");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(gus.SignIn("gus", "pw"));
    EXPECT_LT(MsSince(start), 2000) << "sixty hashes take six seconds";
    EXPECT_LT(server.CountLogged("sign-in of ann refused"), kGuessers / 2);
}

// A session of another address keeps a wrong try of Ann's account waiting
// out its slow-down, again and again; Ann, from where she signed in
// before, mistypes once and then signs in at once.
TEST(CrowdShares, TheOwnerWaitsForNoOtherAddress) {
    pelld::ServerOptions options;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    {
        RawSocket before(server.Port(), "127.0.0.200");
        ASSERT_TRUE(before.SignIn("ann", "pw"));
    }
    ASSERT_TRUE(PumpUntil([&] { return server.Server().LoggedInCount() == 0; }));
    RawSocket guesser(server.Port(), "127.0.0.10");
    ASSERT_EQ(guesser.Request("conn", ""), 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(guesser.Request("auth", "NAME=ann PASS=guess", nullptr, 20000), Code("pass"));
    // Its next try waits out the slow-down of the account and the address.
    ASSERT_TRUE(guesser.Write(EncodeFrame(FourCC("auth"), 77, "NAME=ann PASS=guess")));
    RawSocket ann(server.Port(), "127.0.0.200");
    ASSERT_EQ(ann.Request("conn", ""), 0);
    EXPECT_EQ(ann.Request("auth", "NAME=ann PASS=typo"), Code("pass"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ann.Request("auth", "NAME=ann PASS=pw"), 0);
    EXPECT_LT(MsSince(start), 1000) << "no wait for the guesser's try";
}

// Eve reads nothing while others' pushes fill her share of output: the
// start of her own match still reaches her, and of the game list she
// hears each game's newest state once she reads again.
TEST(CrowdShares, AReceiverBehindOnPushesHearsItsOwnGameAndTheNewestList) {
    pelld::ServerOptions options;
    options.pushingRequestsPerSecond = 100000;  // the flood is one session's
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("eve", "pw", "Eve"));
    RawSocket eve(server.Port(), 4096, "127.0.0.200");
    ASSERT_TRUE(eve.SignIn("eve", "pw"));
    auto fay = SignedIn(server, "fay", "127.0.0.201");
    auto hal = SignedIn(server, "hal", "127.0.0.10");
    ASSERT_TRUE(fay && hal);
    std::string hosted;
    ASSERT_EQ(fay->Request("ghst", "NAME=final MAXSIZE=2", &hosted), 0);
    ASSERT_EQ(eve.Request("gjon", "IDENT=" + std::to_string(Number(hosted, "GID"))), 0);
    ASSERT_EQ(hal->Request("ghst", "NAME=busy MAXSIZE=4 PARAMS=v0"), 0);
    // Others' pushes, past what her share and the socket take.
    RawSocket flood(server.Port(), "127.0.0.11");
    const std::string junk(8000, 'j');
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(flood.Request("ctrl", "PUSH=junk TO=Eve BODY=" + junk), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.CountLogged("pushes to Eve withheld") >= 1; }));
    for (int v = 1; v <= 5; ++v) ASSERT_EQ(hal->Request("gset", "NAME=busy PARAMS=v" + std::to_string(v)), 0);
    ASSERT_EQ(fay->Request("gsta", "NAME=final"), 0);
    // She reads again.
    std::string lastBusy;
    bool started = false;
    EXPECT_TRUE(PumpUntil([&] {
        eve.Request("ping", "", nullptr, 200);
        for (const std::string& game : eve.Pushed("game")) started = started || Value(game, "TAG") == "play";
        for (const std::string& game : eve.Pushed("+gam"))
            if (Value(game, "NAME") == "busy") lastBusy = Value(game, "PARAMS");
        return started && lastBusy == "v5";
    })) << "started " << started << ", the busy game's last state " << lastBusy;
}

// Rea reads 16 KB a second and Nia reads nothing while the host of their
// game changes it 20,000 times as fast as it can: neither is dropped (what
// waits for each in pelld is one state of each game past a little), and
// each hears the game's newest state once she reads.
TEST(CrowdShares, AGameThatChangesFastReachesASlowReaderFolded) {
    pelld::ServerOptions options;
    options.pushingRequestsPerSecond = 100000;  // far past the 50 a second a host may
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("rea", "pw", "Rea"));
    ASSERT_TRUE(server.AddAccount("nia", "pw", "Nia"));
    RawSocket rea(server.Port(), 4096, "127.0.0.200");
    RawSocket nia(server.Port(), 4096, "127.0.0.201");
    ASSERT_TRUE(rea.SignIn("rea", "pw"));
    ASSERT_TRUE(nia.SignIn("nia", "pw"));
    auto hal = SignedIn(server, "hal", "127.0.0.10");
    ASSERT_TRUE(hal);
    std::string hosted;
    ASSERT_EQ(hal->Request("ghst", "NAME=busy MAXSIZE=4", &hosted), 0);
    const std::string join = "IDENT=" + std::to_string(Number(hosted, "GID"));
    ASSERT_EQ(rea.Request("gjon", join), 0);
    ASSERT_EQ(nia.Request("gjon", join), 0);
    constexpr int kChanges = 20000;
    const std::string filler(140, 'p');
    const auto start = std::chrono::steady_clock::now();
    int64_t read = 0;
    for (int v = 1; v <= kChanges; ++v) {
        ASSERT_EQ(hal->Request("gset", "NAME=busy PARAMS=" + filler + std::to_string(v)), 0) << v;
        // 16 KB a second, as time passes.
        const int64_t allowed = MsSince(start) * 16;
        while (read < allowed) {
            const int64_t n = rea.Trickle(size_t(allowed - read));
            ASSERT_GE(n, 0) << "Rea was dropped after " << v << " changes";
            if (n == 0) break;
            read += n;
        }
    }
    EXPECT_EQ(server.CountLogged("reads nothing of what it is sent"), 0);
    const std::string last = filler + std::to_string(kChanges);
    for (RawSocket* player : {&rea, &nia}) {
        // She reads whole again: the game's newest state comes, after far
        // fewer states than changes (what the sockets took, then pelld's
        // newest).
        std::string params;
        size_t states = 0;
        EXPECT_TRUE(PumpUntil([&] {
            if (player->Request("ping", "", nullptr, 200) != 0) return false;
            for (const std::string& game : player->Pushed("game")) {
                params = Value(game, "PARAMS");
                ++states;
            }
            return params == last;
        })) << (player == &rea ? "Rea" : "Nia") << " heard last " << params;
        EXPECT_LT(states, size_t(kChanges) / 2) << (player == &rea ? "Rea" : "Nia");
    }
}

// Eve stops reading while more games come and go than a lobby shows: once
// she reads again, her list of games is the lobby's: every game there is
// in it with its newest state, and none that went.
TEST(CrowdShares, AReceiverBehindOnTheListHearsItWholeAfterManyGamesCameAndWent) {
    pelld::ServerOptions options;
    options.pushingRequestsPerSecond = 100000;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("eve", "pw", "Eve"));
    RawSocket eve(server.Port(), 4096, "127.0.0.200");
    ASSERT_TRUE(eve.SignIn("eve", "pw"));
    auto hal = SignedIn(server, "hal", "127.0.0.10");
    auto ivy = SignedIn(server, "ivy", "127.0.0.12");
    auto jon = SignedIn(server, "jon", "127.0.0.13");
    ASSERT_TRUE(hal && ivy && jon);
    ASSERT_EQ(ivy->Request("ghst", "NAME=early MAXSIZE=4 PARAMS=v0"), 0);
    // Others' pushes, past what the socket takes: her output backs up.
    RawSocket flood(server.Port(), "127.0.0.11");
    const std::string junk(8000, 'j');
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(flood.Request("ctrl", "PUSH=junk TO=Eve BODY=" + junk), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.CountLogged("pushes to Eve withheld") >= 1; }));
    constexpr int kGone = 1500;
    for (int i = 0; i < kGone; ++i) {
        ASSERT_EQ(hal->Request("ghst", "NAME=g" + std::to_string(i) + " MAXSIZE=2"), 0) << i;
        ASSERT_EQ(hal->Request("glev", "NAME=g" + std::to_string(i)), 0) << i;
    }
    ASSERT_EQ(ivy->Request("gset", "NAME=early PARAMS=v1"), 0);
    ASSERT_EQ(jon->Request("ghst", "NAME=late MAXSIZE=4"), 0);
    // She reads again: her list, as her client keeps it from the pushes.
    std::map<int32_t, std::string> listed;  // ident -> its state's PARAMS and name
    const auto hear = [&] {
        eve.Request("ping", "", nullptr, 200);
        // A game's end comes after its every state: the kinds may be taken apart.
        for (;;) {
            std::vector<std::string> added = eve.Pushed("+gam"), gone = eve.Pushed("+agm");
            if (added.empty() && gone.empty()) break;
            for (const std::string& game : added) {
                const int32_t ident = Number(game, "IDENT");
                if (Value(game, "NAME").empty())
                    listed.erase(ident);
                else
                    listed[ident] = Value(game, "NAME") + " " + Value(game, "PARAMS");
            }
            for (const std::string& game : gone) listed.erase(Number(game, "IDENT"));
        }
    };
    EXPECT_TRUE(PumpUntil([&] {
        hear();
        std::vector<std::string> states;
        for (const auto& [ident, state] : listed) states.push_back(state);
        return states == std::vector<std::string>{"early v1", "late "};
    })) << listed.size() << " games listed";
}

}  // namespace crowd_shares_test
