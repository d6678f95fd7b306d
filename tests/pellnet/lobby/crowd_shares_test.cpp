// Every bound in all of pelld against a crowd that keeps each bound per
// address and per account: the crowd fills the bound from many loopback
// addresses, and still an established player (settled matches against
// several others) connects from another address, signs in, starts a match
// and hears its start, and is reached by a friend's message; a newcomer of
// no standing gets in wherever some address holds more than its share.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/server/bounds_table.h"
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

// A free account (as the form makes it), or one of the accounts file,
// signed in from `address`.
std::unique_ptr<RawSocket> SignedIn(TestServer& server, const std::string& name, const std::string& address,
                                    bool fromAccountsFile = false) {
    std::string persona = name;
    persona[0] = char(toupper(persona[0]));
    if (!(fromAccountsFile ? server.AddAccount(name, "pw", persona) : server.AddFreeAccount(name, "pw", persona)))
        return nullptr;
    auto socket = std::make_unique<RawSocket>(server.Port(), address);
    return socket->SignIn(name, "pw") ? std::move(socket) : nullptr;
}

// Eve, of the accounts file, settles a match with each of three others and
// signs out; Fay, her friend, stays signed in from an address of her own.
struct Honest {
    std::unique_ptr<RawSocket> fay;
};
bool Establish(TestServer& server, Honest* honest) {
    auto eve = SignedIn(server, "eve", "127.0.0.200", true);
    honest->fay = SignedIn(server, "fay", "127.0.0.201", true);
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

// A bound in all of the table (bounds_table.h), with the crowd that fills it.
struct Bound {
    const char* row;  // its row's name
    const char* what;
    std::function<void(pelld::ServerOptions&)> configure;
    // Fills the bound with the crowd.
    std::function<void(TestServer&, Crowd&, RawSocket& fay)> fill;
    // A newcomer of no standing from a fresh address: what it gets.
    std::function<void(TestServer&, Crowd&)> newcomer;
};

std::vector<Bound> Bounds() {
    return {
        {"maxSessions", "sessions in all",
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
        {"maxUnsignedSessions", "sessions not signed in",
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
        {"maxOpenMatches", "matches without a result",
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
        {"accountsPerHour", "accounts made in an hour",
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
        {"messagesReceivedPerSecond", "a receiver's messages",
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
        {"kMaxGames", "games in all",
         [](pelld::ServerOptions&) {},
         [](TestServer& server, Crowd& crowd, RawSocket&) {
             // Free accounts from eight addresses host a game each, all
             // that others than the established may hold; one more of
             // theirs takes nothing from its equals.
             constexpr int kOthersRoom = 512 - 512 / 4;
             for (int i = 0; i <= kOthersRoom; ++i) {
                 auto host = SignedIn(server, "g" + std::to_string(i), CrowdAddress(i, 8));
                 ASSERT_TRUE(host) << i;
                 ASSERT_EQ(host->Request("ghst", "NAME=crowd" + std::to_string(i) + " MAXSIZE=2"),
                           i < kOthersRoom ? 0 : Code("full"))
                     << i;
                 crowd.push_back(std::move(host));
             }
         },
         [](TestServer& server, Crowd&) {
             auto gus = SignedIn(server, "gus", "127.0.0.250");
             ASSERT_TRUE(gus);
             const int ended = server.CountLogged("made the most of the games");
             EXPECT_EQ(gus->Request("ghst", "NAME=newcomer MAXSIZE=2"), 0);
             EXPECT_EQ(server.CountLogged("made the most of the games"), ended + 1);
         }},
        {"kMaxInvites", "unanswered invitations",
         [](pelld::ServerOptions&) {},
         [](TestServer& server, Crowd& crowd, RawSocket& fay) {
             // Twenty-seven hosts from four addresses invite forty players
             // each: more than all the places.
             Crowd invited;
             for (int i = 0; i < 40; ++i) {
                 invited.push_back(SignedIn(server, "v" + std::to_string(i), CrowdAddress(i, 4)));
                 ASSERT_TRUE(invited.back()) << i;
             }
             for (int h = 0; h < 27; ++h) {
                 auto host = SignedIn(server, "i" + std::to_string(h), CrowdAddress(h, 4));
                 ASSERT_TRUE(host) << h;
                 std::string game;
                 ASSERT_EQ(host->Request("ghst", "NAME=party" + std::to_string(h) + " MAXSIZE=8", &game), 0);
                 const std::string ident = "IDENT=" + std::to_string(Number(game, "GID"));
                 for (int v = 0; v < 40; ++v)
                     ASSERT_EQ(host->Request("ginv", ident + " PERS=V" + std::to_string(v) + " TEXT=come"), 0) << h << " " << v;
                 crowd.push_back(std::move(host));
             }
             for (auto& member : invited) crowd.push_back(std::move(member));
             // Fay invites Eve, her friend.
             RawSocket eve(server.Port(), "127.0.0.200");
             ASSERT_TRUE(eve.SignIn("eve", "pw"));
             std::string game;
             ASSERT_EQ(fay.Request("ghst", "NAME=fayparty MAXSIZE=2", &game), 0);
             EXPECT_EQ(fay.Request("ginv", "IDENT=" + std::to_string(Number(game, "GID")) + " PERS=Eve TEXT=come"), 0);
             EXPECT_TRUE(PumpUntil([&] {
                 eve.Request("ping", "");
                 return !eve.Pushed("ginv").empty();
             })) << "Eve hears her friend's invitation";
             ASSERT_EQ(fay.Request("glev", "NAME=fayparty"), 0);
         },
         [](TestServer& server, Crowd&) {
             // A newcomer invites another.
             auto gus = SignedIn(server, "gus", "127.0.0.250");
             auto hal = SignedIn(server, "hal", "127.0.0.251");
             ASSERT_TRUE(gus && hal);
             std::string game;
             ASSERT_EQ(gus->Request("ghst", "NAME=gusparty MAXSIZE=2", &game), 0);
             EXPECT_EQ(gus->Request("ginv", "IDENT=" + std::to_string(Number(game, "GID")) + " PERS=Hal TEXT=come"), 0);
             EXPECT_TRUE(PumpUntil([&] {
                 hal->Request("ping", "");
                 return !hal->Pushed("ginv").empty();
             })) << "Hal hears the newcomer's invitation";
         }},
        {"kMaxRooms", "rooms players made",
         [](pelld::ServerOptions&) {},
         [](TestServer& server, Crowd& crowd, RawSocket&) {
             // All the players' rooms but the established's part, by free
             // accounts of eight addresses; one more of theirs is refused.
             constexpr int kOthersRoom = (256 - 32) - (256 - 32) / 4;
             for (int i = 0; i <= kOthersRoom; ++i) {
                 auto host = SignedIn(server, "r" + std::to_string(i), CrowdAddress(i, 8));
                 ASSERT_TRUE(host) << i;
                 ASSERT_EQ(host->Request("rcre", "NAME=USR.crowd" + std::to_string(i)), i < kOthersRoom ? 0 : Code("full"))
                     << i;
                 crowd.push_back(std::move(host));
             }
         },
         [](TestServer& server, Crowd&) {
             RawSocket eve(server.Port(), "127.0.0.200");
             ASSERT_TRUE(eve.SignIn("eve", "pw"));
             EXPECT_EQ(eve.Request("rcre", "NAME=USR.eve"), 0) << "the established keep their part";
             auto gus = SignedIn(server, "gus", "127.0.0.250");
             ASSERT_TRUE(gus);
             EXPECT_EQ(gus->Request("rcre", "NAME=USR.gus"), 0);
             EXPECT_EQ(server.CountLogged("made the most of the rooms"), 1);
         }},
    };
}

// Each bound in all filled by its crowd: Eve, established, still plays
// and hears her friend, and a newcomer of no standing gets its share.
TEST(CrowdShares, AFullBoundLeavesTheEstablishedTheirRoomAndNewcomersTheirShare) {
    for (const Bound& bound : Bounds()) {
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

// The crowd test walks the table: every bound in all that it names has its
// crowd above, or a test of its own that fills it.
TEST(CrowdShares, EveryBoundInAllOfTheTableHasItsCrowd) {
    const std::vector<std::pair<const char*, const char*>> elsewhere = {
        {"hashThreads", "tests/pellnet/lobby/crowd_shares_test.cpp:TEST(CrowdShares, HashingGoesFirstToTheAddressWithTheFewestTries)"},
        {"kMaxViewers", "tests/pellnet/lobby/crowd_shares_test.cpp:TEST(CrowdShares, AGamesViewersAreShared)"},
        {"kMaxLeagues", "tests/pellnet/lobby/crowd_shares_test.cpp:TEST(CrowdShares, ACrowdsLeaguesLeaveTheEstablishedTheirPart)"},
        {"inAll", "tests/pellnet/server/pelld/update_offer_test.cpp:TEST(UpdateFileServer, ACrowdOfOneSlowDownloadPerAddressGivesWay)"},
    };
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    ASSERT_NE(top, nullptr) << "ctest names the source tree";
    const std::vector<Bound> bounds = Bounds();
    for (const pelld::BoundRow& row : pelld::kBoundRows) {
        if (row.rule != pelld::BoundRule::kShared) continue;
        SCOPED_TRACE(row.name);
        bool crowd = false;
        for (const Bound& bound : bounds) crowd = crowd || std::string(bound.row) == row.name;
        for (const auto& [name, test] : elsewhere) {
            if (std::string(name) != row.name) continue;
            const std::string where(test);
            std::ifstream file(std::string(top) + "/" + where.substr(0, where.find(':')));
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            crowd = crowd || text.find(where.substr(where.find(':') + 1)) != std::string::npos;
        }
        EXPECT_TRUE(crowd) << "a bound in all that no crowd fills";
    }
}

// A started game's viewers: free accounts of three addresses take all but
// the established's part, and one more of theirs takes its own address's
// oldest place; Eve, established, still watches, and a newcomer of a fresh
// address takes a crowd viewer's place.
TEST(CrowdShares, AGamesViewersAreShared) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("eve", "pw", "Eve"));
    auto host = SignedIn(server, "host", "127.0.0.100");
    auto guest = SignedIn(server, "guest", "127.0.0.101");
    ASSERT_TRUE(host && guest);
    std::string game;
    ASSERT_EQ(host->Request("ghst", "NAME=watched MAXSIZE=2", &game), 0);
    const std::string ident = "IDENT=" + std::to_string(Number(game, "GID"));
    ASSERT_EQ(guest->Request("gjon", ident), 0);
    ASSERT_EQ(host->Request("gsta", "NAME=watched"), 0);
    constexpr int kOthersRoom = 32 - 32 / 4;
    Crowd crowd;
    for (int i = 0; i <= kOthersRoom; ++i) {
        crowd.push_back(SignedIn(server, "w" + std::to_string(i), CrowdAddress(i, 3)));
        ASSERT_TRUE(crowd.back()) << i;
        EXPECT_EQ(crowd.back()->Request("gcsu", ident), 0) << i;
    }
    EXPECT_EQ(server.CountLogged("its address watched the most"), 1);
    RawSocket eve(server.Port(), "127.0.0.200");
    ASSERT_TRUE(eve.SignIn("eve", "pw"));
    EXPECT_EQ(eve.Request("gcsu", ident), 0);
    auto gus = SignedIn(server, "gus", "127.0.0.250");
    ASSERT_TRUE(gus);
    EXPECT_EQ(gus->Request("gcsu", ident), 0);
    EXPECT_EQ(server.CountLogged("its address watched the most"), 2);
}

// Free accounts of eight addresses make all the leagues but the
// established's part (a league never gives way); one more of theirs is
// refused, and Eve, established, still makes hers.
TEST(CrowdShares, ACrowdsLeaguesLeaveTheEstablishedTheirPart) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("eve", "pw", "Eve"));
    constexpr int kOthersRoom = 1000 - 1000 / 4;
    constexpr int kEach = 3;  // leagues one persona may be in
    for (int i = 0; i * kEach < kOthersRoom; ++i) {
        auto founder = SignedIn(server, "l" + std::to_string(i), CrowdAddress(i, 8));
        ASSERT_TRUE(founder) << i;
        for (int l = 0; l < kEach; ++l)
            ASSERT_EQ(founder->Request("olcr", "NAME=league" + std::to_string(i * kEach + l) + " DESC=x PASS=pw"), 0)
                << i << " " << l;
    }
    auto late = SignedIn(server, "late", "127.0.0.10");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Request("olcr", "NAME=late DESC=x PASS=pw"), Code("serv"));
    RawSocket eve(server.Port(), "127.0.0.200");
    ASSERT_TRUE(eve.SignIn("eve", "pw"));
    EXPECT_EQ(eve.Request("olcr", "NAME=eves DESC=x PASS=pw"), 0);
}

// Free accounts that settle matches in rings, each against three others
// with agreeing reports, earn no standing: with the sessions full of them
// (all signed in, from six addresses), a newcomer of a fresh address still
// takes the place of one, and Eve, of the accounts file, plays and hears
// her friend as before.
TEST(CrowdShares, FreeAccountsPlayingEachOtherEarnNoStanding) {
    constexpr int kRing = 15;
    pelld::ServerOptions options;
    options.maxSessions = kRing + 1;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    Honest honest;
    ASSERT_TRUE(Establish(server, &honest));
    ASSERT_TRUE(PumpUntil([&] { return server.Server().LoggedInCount() == 1; })) << "only Fay stays";
    Crowd ring;
    for (int i = 0; i < kRing; ++i) {
        ring.push_back(SignedIn(server, "r" + std::to_string(i), CrowdAddress(i, 6)));
        ASSERT_TRUE(ring.back()) << i;
    }
    for (int i = 0; i < kRing; ++i)
        for (int step = 1; step <= 2; ++step) {
            const int j = (i + step) % kRing;
            const std::string game = "ring" + std::to_string(i) + "-" + std::to_string(j);
            const std::string start = StartMatch(*ring[size_t(i)], *ring[size_t(j)], game);
            ASSERT_FALSE(start.empty()) << game;
            const std::string report = "NAME0=R" + std::to_string(i) + " NAME1=R" + std::to_string(j) +
                                       " WHEN=" + std::to_string(Number(start, "WHEN")) + " AUTH=" +
                                       Value(start, "AUTH") + " SCORE0=1 SCORE1=0";
            ASSERT_EQ(ring[size_t(i)]->Request("rank", report), 0);
            ASSERT_EQ(ring[size_t(j)]->Request("rank", report), 0);
            ASSERT_EQ(ring[size_t(i)]->Request("glev", "NAME=" + game), 0);
            ASSERT_EQ(ring[size_t(j)]->Request("glev", "NAME=" + game), 0);
        }
    ASSERT_EQ(server.CountLogged("both reports agree"), 3 + 2 * kRing);
    ASSERT_EQ(server.Server().SessionCount(), kRing + 1);
    auto gus = SignedIn(server, "gus", "127.0.0.250");
    EXPECT_TRUE(gus) << "a ring's member gives way";
    EXPECT_GE(server.CountLogged("its address held the most of the sessions"), 1);
    ExpectEstablishedPlays(server, honest);
}

// Every place of a bound of the sessions held by a crowd of one session
// per address, none signed in: half of them said 'conn' and ping, half
// keep a wrong password try waiting out its slow-down. Past the few
// seconds an honest sign-in takes, the oldest of them gives way to each
// newcomer: Eve and a newcomer of no standing, each from a fresh address,
// sign in and play, and Eve hears her friend.
TEST(CrowdShares, PlacesThatProvedNothingGiveWayWhenEveryHolderHoldsOne) {
    constexpr int kCrowd = 24;
    const struct {
        const char* what;
        std::function<void(pelld::ServerOptions&)> configure;
    } bounds[] = {
        {"sessions not signed in", [](pelld::ServerOptions& o) { o.maxUnsignedSessions = kCrowd; }},
        // Fay, Eve's friend, holds one of them.
        {"sessions in all", [](pelld::ServerOptions& o) { o.maxSessions = kCrowd + 1; }},
    };
    for (const auto& bound : bounds)
    for (const bool young : {true, false}) {
        SCOPED_TRACE(std::string(bound.what) + (young ? ", the crowd within its grace" : ", the crowd past its grace"));
        pelld::ServerOptions options;
        options.proveGraceMs = young ? 60000 : 300;
        bound.configure(options);
        TestServer server(options);
        ASSERT_TRUE(server.Started());
        Honest honest;
        ASSERT_TRUE(Establish(server, &honest));
        ASSERT_TRUE(PumpUntil([&] { return server.Server().LoggedInCount() == 1; })) << "only Fay stays";
        ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
        // Ann's account has failures: each wrong try waits out its slow-down.
        {
            RawSocket guesser(server.Port(), "127.0.0.9");
            ASSERT_EQ(guesser.Request("conn", ""), 0);
            for (int i = 0; i < 4; ++i) ASSERT_EQ(guesser.Request("auth", "NAME=ann PASS=guess"), Code("pass"));
        }
        ASSERT_TRUE(PumpUntil([&] { return server.Server().SessionCount() == 1; }));
        Crowd crowd;
        for (int i = 0; i < kCrowd; ++i) {
            crowd.push_back(std::make_unique<RawSocket>(server.Port(), CrowdAddress(i, kCrowd)));
            ASSERT_EQ(crowd.back()->Request("conn", ""), 0) << i;
            if (i % 2 == 1) {
                ASSERT_TRUE(crowd.back()->Write(EncodeFrame(FourCC("auth"), 50, "NAME=ann PASS=guess")));
            }
        }
        ASSERT_EQ(server.Server().SessionCount(), kCrowd + 1);
        if (young) {
            // Within its first seconds a crowd member holds its place.
            RawSocket early(server.Port(), "127.0.0.251");
            EXPECT_TRUE(early.ClosedByPeer(2000)) << "refused while the crowd is young";
            continue;
        }
        // Once the crowd is past the grace of an honest sign-in, a newcomer gets in.
        ASSERT_TRUE(PumpUntil([&] {
            RawSocket probe(server.Port(), "127.0.0.251");
            return probe.Request("conn", "", nullptr, 1000) == 0;
        }));
        auto gus = SignedIn(server, "gus", "127.0.0.250");
        ASSERT_TRUE(gus) << "a newcomer of no standing";
        std::string hosted;
        EXPECT_EQ(gus->Request("ghst", "NAME=gusgame MAXSIZE=2", &hosted), 0);
        ExpectEstablishedPlays(server, honest);
        EXPECT_GE(server.CountLogged("the oldest that proved no password in time"), 1);
    }
}

// Dan's account, made by the form, earns its standing against three
// accounts of the accounts file; after a restart on the data folder he is
// still established: with the sessions full, a newcomer takes the place
// of a free account of Dan's address, never Dan's, the oldest.
TEST(CrowdShares, StandingEarnedOutlivesARestart) {
    char directory[] = "/tmp/pelld-standing-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    pelld::ServerOptions options;
    options.dataFolder = directory;
    {
        TestServer first(options);
        ASSERT_TRUE(first.Started());
        auto dan = SignedIn(first, "dan", "127.0.0.10");
        ASSERT_TRUE(dan);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "o" + std::to_string(i);
            auto opponent = SignedIn(first, name, "127.0.0.2" + std::to_string(i), true);
            ASSERT_TRUE(opponent);
            const std::string start = StartMatch(*dan, *opponent, "cup" + std::to_string(i));
            ASSERT_FALSE(start.empty());
            const std::string report = "NAME0=Dan NAME1=O" + std::to_string(i) + " WHEN=" +
                                       std::to_string(Number(start, "WHEN")) + " AUTH=" + Value(start, "AUTH") +
                                       " SCORE0=1 SCORE1=0";
            ASSERT_EQ(dan->Request("rank", report), 0);
            ASSERT_EQ(opponent->Request("rank", report), 0);
            ASSERT_EQ(dan->Request("glev", "NAME=cup" + std::to_string(i)), 0);
        }
    }
    std::ifstream kept(std::string(directory) + "/pelld.data");
    const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nSTANDING dan\n"), std::string::npos) << text;
    options.maxSessions = 3;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    RawSocket dan(server.Port(), "127.0.0.10");
    ASSERT_TRUE(dan.SignIn("dan", "pw"));
    auto f1 = SignedIn(server, "f1", "127.0.0.10");
    auto f2 = SignedIn(server, "f2", "127.0.0.10");
    ASSERT_TRUE(f1 && f2);
    auto gus = SignedIn(server, "gus", "127.0.0.250");
    EXPECT_TRUE(gus);
    EXPECT_EQ(dan.Request("ping", ""), 0) << "Dan keeps his place";
    EXPECT_EQ(server.CountLogged("its address held the most of the sessions"), 1);
    EXPECT_EQ(system((std::string("rm -rf ") + directory).c_str()), 0);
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

// Sessions of another address keep wrong tries of Ann's account waiting
// out their slow-down, again and again; Ann, from where she made her
// account and signed in before, mistypes once and then signs in at once,
// in the same run and after a restart on the data folder.
TEST(CrowdShares, TheOwnerWaitsForNoOtherAddressAfterARestartToo) {
    char directory[] = "/tmp/pelld-owner-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    pelld::ServerOptions options;
    options.dataFolder = directory;
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "after a restart" : "in the same run");
        if (!restart) {
            TestServer first(options);
            ASSERT_TRUE(first.Started());
            RawSocket made(first.Port(), "127.0.0.200");
            ASSERT_EQ(made.Request("conn", ""), 0);
            ASSERT_EQ(made.Request("ctxs", CreateForm("ann@x")), 0);
        }
        TestServer server(options);
        ASSERT_TRUE(server.Started());
        ASSERT_EQ(server.Server().DataError(), "");
        if (!restart) {
            RawSocket before(server.Port(), "127.0.0.200");
            ASSERT_TRUE(before.SignIn("ann@x", "pw"));
        }
        ASSERT_TRUE(PumpUntil([&] { return server.Server().LoggedInCount() == 0; }));
        RawSocket guesser(server.Port(), "127.0.0.10");
        ASSERT_EQ(guesser.Request("conn", ""), 0);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(guesser.Request("auth", "NAME=ann@x PASS=guess", nullptr, 20000), Code("pass"));
        // Its next tries wait out the slow-down of the account and the address.
        Crowd queued;
        for (int i = 0; i < 8; ++i) {
            queued.push_back(std::make_unique<RawSocket>(server.Port(), "127.0.0.10"));
            ASSERT_EQ(queued.back()->Request("conn", ""), 0);
            ASSERT_TRUE(queued.back()->Write(EncodeFrame(FourCC("auth"), 77, "NAME=ann@x PASS=guess")));
        }
        RawSocket ann(server.Port(), "127.0.0.200");
        ASSERT_EQ(ann.Request("conn", ""), 0);
        EXPECT_EQ(ann.Request("auth", "NAME=ann@x PASS=typo"), Code("pass"));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ann.Request("auth", "NAME=ann@x PASS=pw"), 0);
        EXPECT_LT(MsSince(start), 1000) << "no wait for the guesser's tries";
    }
    EXPECT_EQ(system((std::string("rm -rf ") + directory).c_str()), 0);
}

// Tries of one account from several addresses are taken fairly by
// address: a guesser of Ann's account, six failures in, keeps a try
// queued; Ann, from an address she never signed in from (no owner's
// right), mistypes once, and her right password then goes before the
// guesser's queued try, which waits out the account's slow-down as hers did.
TEST(CrowdShares, TriesOfOneAccountAreTakenFairlyByAddress) {
    pelld::ServerOptions options;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    RawSocket guesser(server.Port(), "127.0.0.10");
    ASSERT_EQ(guesser.Request("conn", ""), 0);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(guesser.Request("auth", "NAME=ann PASS=guess", nullptr, 20000), Code("pass"));
    // Due two seconds after the last failure: Ann's typo comes meanwhile.
    ASSERT_TRUE(guesser.Write(EncodeFrame(FourCC("auth"), 77, "NAME=ann PASS=guess")));
    RawSocket ann(server.Port(), "127.0.0.200");
    ASSERT_EQ(ann.Request("conn", ""), 0);
    EXPECT_EQ(ann.Request("auth", "NAME=ann PASS=typo"), Code("pass"));
    EXPECT_EQ(ann.Request("auth", "NAME=ann PASS=pw", nullptr, 20000), 0);
    pellnet::testing::RawFrame answer;
    ASSERT_TRUE(guesser.ReadFrame(&answer, 20000));
    EXPECT_EQ(answer.code, FourCC("pass"));
    // The log's order: Ann in, then the guesser's queued try.
    const std::vector<std::string> lines = server.LogLines();
    size_t annIn = lines.size(), guessed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("ann logged in") != std::string::npos) annIn = i;
        if (lines[i].find("sign-in of ann refused from 127.0.0.10:") != std::string::npos) guessed = i;
    }
    EXPECT_LT(annIn, guessed) << "Ann's address failed the account once, the guesser's six times";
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
