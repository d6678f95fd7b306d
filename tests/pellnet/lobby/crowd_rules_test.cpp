// pelld's rules against a crowd: who a player is in a match (the account,
// whatever session), what a kick or a flood of others' pushes makes of a
// lone report, restarts, expiry and starts charged to the host; the one
// admission check of rooms and games; the names of matches (the start
// second and a number that no restart gives again); the text rule over
// every text a client makes pelld keep, pass on or look up by, and over
// the Unicode classes. The crowds are hundreds of accounts over several
// loopback addresses; each case checks what the honest player sees.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/server/account_store.h"
#include "pellnet/server/client_text.h"
#include "pellnet/server/kept_data.h"
#include "pellnet/server/kept_state.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/raw_socket.h"

namespace crowd_rules {
namespace {

using pellnet::testing::EncodeFrame;
using pellnet::testing::FourCC;
using pellnet::testing::PumpFor;
using pellnet::testing::PumpUntil;
using pellnet::testing::RawSocket;
using pellnet::testing::TestServer;
using pellnet::testing::WithText;

std::vector<std::string> Board(RawSocket& reader) { return pellnet::testing::ResultsBoard(reader); }

int32_t Code(const char* code) { return int32_t(FourCC(code)); }

std::string ReadText(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

constexpr auto& Value = pellnet::testing::FieldText;
constexpr auto& Number = pellnet::testing::FieldNumber;

// The loopback address a crowd member connects from: four of them, so that
// no one address holds the crowd.
std::string CrowdAddress(int member) { return "127.0.0." + std::to_string(2 + member % 4); }

std::unique_ptr<RawSocket> Player(TestServer& server, const std::string& account, const std::string& persona,
                                  const char* from = nullptr) {
    if (!server.AddAccount(account, "pw", persona)) return nullptr;
    auto socket = std::make_unique<RawSocket>(server.Port(), 0, from);
    return socket->SignIn(account, "pw") ? std::move(socket) : nullptr;
}

// `count` accounts ("<prefix>N", personas "<Prefix>N") signed in over the
// crowd's addresses.
bool SignInCrowd(TestServer& server, const std::string& prefix, int count,
                 std::vector<std::unique_ptr<RawSocket>>* crowd) {
    for (int i = 0; i < count; ++i) {
        std::string persona = prefix + std::to_string(i);
        persona[0] = char(toupper(persona[0]));
        auto member = Player(server, prefix + std::to_string(i), persona, CrowdAddress(i).c_str());
        if (member == nullptr) return false;
        crowd->push_back(std::move(member));
    }
    return true;
}

// A started match as its players' reports name it: "WHEN=... AUTH=...".
struct MatchName {
    std::string when, auth;
    std::string Report(const std::string& players, const std::string& scores) const {
        return players + " WHEN=" + when + " AUTH=" + auth + " " + scores;
    }
};

// `host` hosts `game` (when not hosting it already), `guest` joins, `host`
// starts; false when a step failed.
bool StartNamedMatch(RawSocket& host, RawSocket& guest, const std::string& game, MatchName* name) {
    std::string answer;
    if (host.Request("gget", "NAME=" + game, &answer) != 0) {
        if (host.Request("ghst", "NAME=" + game + " MAXSIZE=2", &answer) != 0) return false;
        if (guest.Request("gjon", "IDENT=" + std::to_string(Number(answer, "GID"))) != 0) return false;
    }
    if (host.Request("gsta", "NAME=" + game, &answer) != 0) return false;
    name->when = std::to_string(Number(answer, "WHEN"));
    name->auth = Value(answer, "AUTH");
    return true;
}

pelld::ServerOptions QuickOptions(int32_t reportWaitMs, int32_t expiryMs = 3 * 60 * 60 * 1000) {
    pelld::ServerOptions options;
    options.reportWaitMs = reportWaitMs;
    options.matchExpiryMs = expiryMs;
    return options;
}

// Keeps a player heard (a ping every 50 ms) for `ms`.
void KeepPinging(RawSocket& player, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        EXPECT_EQ(player.Request("ping", ""), 0);
        PumpFor(50);
    }
}

// Max and Bea (and Carol) signed in on a server of their own; with
// `start`, in a started match of "cup" that Max hosts.
struct Players {
    std::unique_ptr<TestServer> server;
    std::unique_ptr<RawSocket> max, bea, carol;
    MatchName match;
};

bool SignInPlayers(const pelld::ServerOptions& options, bool start, Players* p) {
    p->server = std::make_unique<TestServer>(options);
    if (!p->server->Started()) return false;
    p->max = Player(*p->server, "max", "Max");
    p->bea = Player(*p->server, "bea", "Bea");
    p->carol = Player(*p->server, "carol", "Carol");
    return p->max && p->bea && p->carol && (!start || StartNamedMatch(*p->max, *p->bea, "cup", &p->match));
}

// --- A player's standing in a match ---------------------------------------

// The host kicks its opponent and reports a false win; the kicked player's
// client leaves on the kick. However the kicked player goes on (signed in
// and active, signed out, gone silent), the host's lone word wins nothing,
// and the match expires without a result; the kicked player may not come
// back into the game.
TEST(CrowdRules, AKickedPlayerIsNotAbsentAndTheKickersLoneReportWinsNothing) {
    enum class Then { kStaysSignedIn, kSignsOut, kSignsInAgain };
    const struct {
        Then then;
        const char* what;
    } cases[] = {
        {Then::kStaysSignedIn, "the kicked player stays in the lobby"},
        {Then::kSignsOut, "the kicked player signs out"},
        {Then::kSignsInAgain, "the kicked player signs in again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Players p;
        ASSERT_TRUE(SignInPlayers(QuickOptions(300, 900), true, &p));
        TestServer& server = *p.server;
        auto& max = p.max;
        auto& bea = p.bea;
        const MatchName& match = p.match;
        std::string answer;
        ASSERT_EQ(max->Request("gset", "NAME=cup KICK=Bea", &answer), 0);
        EXPECT_EQ(Number(answer, "COUNT"), 1);
        ASSERT_EQ(max->Request("rank", match.Report("NAME0=Max NAME1=Bea", "SCORE0=5 SCORE1=0 DISC1=1")), 0);
        if (c.then == Then::kSignsOut) bea.reset();
        if (c.then == Then::kSignsInAgain) {
            bea.reset();
            bea = std::make_unique<RawSocket>(server.Port());
            ASSERT_TRUE(bea->SignIn("bea", "pw"));
        }
        EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("expired unsettled") == 1; }));
        EXPECT_EQ(server.CountLogged("match 1:"), 0) << "settled on the kicker's word";
        EXPECT_TRUE(Board(*max).empty());
    }
}

// A player whose account stays signed in is present whatever session it
// plays from: a lone report does not settle past the bound while she plays
// on from a new session, and her own word, from it, decides.
TEST(CrowdRules, APlayerWhoSignsInAgainStillCounts) {
    Players p;
    ASSERT_TRUE(SignInPlayers(QuickOptions(400), true, &p));
    TestServer& server = *p.server;
    auto& max = p.max;
    auto& bea = p.bea;
    const MatchName& match = p.match;
    ASSERT_EQ(max->Request("rank", match.Report("NAME0=Max NAME1=Bea", "SCORE0=2 SCORE1=0")), 0);
    // pelld drops her session (its own doing: no word of hers); she comes back.
    ASSERT_EQ(max->Request("ctrl", "CMD=ping DROP=1"), 0);
    EXPECT_EQ(bea->Request("ping", "", nullptr, 1000), -1);
    bea = std::make_unique<RawSocket>(server.Port());
    ASSERT_TRUE(bea->SignIn("bea", "pw"));
    KeepPinging(*bea, 1200);
    EXPECT_EQ(server.CountLogged("match 1:"), 0) << "settled while she played on";
    ASSERT_EQ(bea->Request("rank", match.Report("NAME0=Max NAME1=Bea", "SCORE0=2 SCORE1=0")), 0);
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("both reports agree") == 1; }));
    EXPECT_EQ(Board(*bea), (std::vector<std::string>{"1,Max,1,0,0", "2,Bea,0,1,0"}));
}

// Two hundred accounts from four addresses pour their allowed burst of
// private messages on Bea while she reads, and her opponent reports a false
// win. Whether pelld refuses the messages or has to drop her for them, she
// is no absentee: the false word settles nothing past the bound while she
// is signed in, and her true word disputes it.
TEST(CrowdRules, ACrowdsMessagesToOnePlayerWinHerOpponentNothing) {
    const pelld::ServerOptions options = QuickOptions(1500);
    Players p;
    ASSERT_TRUE(SignInPlayers(options, true, &p));
    TestServer& server = *p.server;
    auto& max = p.max;
    auto& bea = p.bea;
    const MatchName& match = p.match;
    std::vector<std::unique_ptr<RawSocket>> crowd;
    ASSERT_TRUE(SignInCrowd(server, "flood", 200, &crowd));
    ASSERT_EQ(max->Request("rank", match.Report("NAME0=Max NAME1=Bea", "SCORE0=9 SCORE1=0")), 0);

    // Bea reads all the time on a thread of her own; she signs in again if dropped.
    std::atomic<bool> stop{false};
    std::atomic<int> signIns{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (bea->Request("ping", "", nullptr, 10000) != 0) {
                bea = std::make_unique<RawSocket>(server.Port());
                if (bea->SignIn("bea", "pw")) signIns.fetch_add(1);
            }
            bea->Pushed("+msg");
        }
    });
    const std::string text = std::string(1000, 'x');
    for (auto& sender : crowd) {
        std::vector<uint8_t> burst;
        for (uint32_t i = 0; i < uint32_t(options.messagesPerSecond * 2); ++i) {
            const std::vector<uint8_t> frame =
                EncodeFrame(FourCC("mesg"), 1000 + i, "PRIV=Bea ATTR=0x08000000 TEXT=" + text);
            burst.insert(burst.end(), frame.begin(), frame.end());
        }
        sender->Write(burst);
    }
    // The bound passes three times over while she is still there.
    PumpFor(3 * options.reportWaitMs);
    stop.store(true);
    reader.join();
    EXPECT_EQ(server.CountLogged("match 1:"), 0) << "settled on the false word";
    ASSERT_EQ(bea->Request("rank", match.Report("NAME0=Max NAME1=Bea", "SCORE0=0 SCORE1=3")), 0);
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("disputed (the reports disagree)") == 1; }));
    EXPECT_TRUE(Board(*bea).empty());
    EXPECT_LE(signIns.load(), 3);
}

// A report counts only for a match pelld has started, sent after its
// start: one that names the second and the number the start will be given
// is refused, and is not kept for the match that then starts.
TEST(CrowdRules, AReportBeforeTheStartIsRefusedAndNotKept) {
    Players p;
    ASSERT_TRUE(SignInPlayers(QuickOptions(300), false, &p));
    TestServer& server = *p.server;
    auto& max = p.max;
    auto& bea = p.bea;
    auto& carol = p.carol;
    MatchName first;
    ASSERT_TRUE(StartNamedMatch(*carol, *bea, "warmup", &first));  // a number to guess the next one from
    ASSERT_EQ(bea->Request("glev", "NAME=warmup"), 0);
    std::string answer;
    ASSERT_EQ(max->Request("ghst", "NAME=cup MAXSIZE=2", &answer), 0);
    ASSERT_EQ(bea->Request("gjon", "IDENT=" + std::to_string(Number(answer, "GID"))), 0);
    const std::string next = "pelld:" + std::to_string(std::stoull(first.auth.substr(6)) + 1);
    const int64_t now = int64_t(time(nullptr));
    for (int64_t second = now; second <= now + 2; ++second) {
        const std::string early = "NAME0=Max NAME1=Bea WHEN=" + std::to_string(second) + " AUTH=" + next +
                                  " SCORE0=4 SCORE1=0";
        EXPECT_EQ(max->Request("rank", early), Code("ngam")) << second;
    }
    MatchName match;
    ASSERT_TRUE(StartNamedMatch(*max, *bea, "cup", &match));
    EXPECT_EQ(match.auth, next) << "the guess was right";
    // Bea leaves of her own accord: a kept early report would settle now.
    ASSERT_EQ(bea->Request("glev", "NAME=cup"), 0);
    PumpFor(600);
    EXPECT_EQ(server.CountLogged(": Max 4"), 0);
    EXPECT_TRUE(Board(*carol).empty());
}

// A host restarts its game with a quick-joined player again and again and
// reports none: each restart supersedes the last unreported match, the
// restarts are charged to the host alone, and the guest still starts and
// settles a match of his own.
TEST(CrowdRules, RestartsAreTheHostsAndSupersedeTheirUnreportedMatch) {
    Players p;
    ASSERT_TRUE(SignInPlayers(QuickOptions(300), false, &p));
    TestServer& server = *p.server;
    auto& max = p.max;
    auto& bea = p.bea;
    auto& carol = p.carol;
    ASSERT_EQ(max->Request("ghst", "NAME=farm MAXSIZE=2"), 0);
    ASSERT_EQ(bea->Request("gqwk", ""), 0);
    int started = 0;
    int32_t refusal = 0;
    for (int i = 0; i < 40 && refusal == 0; ++i)
        if ((refusal = max->Request("gsta", "NAME=farm")) == 0) ++started;
    EXPECT_EQ(refusal, Code("rate"));
    EXPECT_GE(started, 10);
    EXPECT_EQ(server.CountLogged("superseded by a restart"), started - 1);
    ASSERT_EQ(bea->Request("glev", "NAME=farm"), 0);
    MatchName match;
    ASSERT_TRUE(StartNamedMatch(*bea, *carol, "own", &match));
    const std::string report = match.Report("NAME0=Bea NAME1=Carol", "SCORE0=1 SCORE1=0");
    ASSERT_EQ(bea->Request("rank", report), 0);
    ASSERT_EQ(carol->Request("rank", report), 0);
    EXPECT_EQ(Board(*carol), (std::vector<std::string>{"1,Bea,1,0,0", "2,Carol,0,1,0"}));
}

// A match nobody reports expires after its bound, without a result: a late
// report is refused, and the host's place for an open match is free again.
TEST(CrowdRules, AMatchWithoutAReportExpires) {
    Players p;
    ASSERT_TRUE(SignInPlayers(QuickOptions(300, 400), true, &p));
    TestServer& server = *p.server;
    auto& max = p.max;
    const MatchName& match = p.match;
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("expired unsettled") == 1; }));
    EXPECT_EQ(max->Request("rank", match.Report("NAME0=Max NAME1=Bea", "SCORE0=1 SCORE1=0")), Code("dupl"));
    EXPECT_TRUE(Board(*max).empty());
}

// A hundred and ten hosts from four addresses start their burst of matches, one
// after another, with guests of their own: an honest pair's match, started
// first and reported last, is neither pushed out nor refused, and settles
// on their agreeing reports.
TEST(CrowdRules, OtherPlayersStartsPushNoOpenMatchOut) {
    // Every player waits silent for its turn, as long as the run takes on a
    // busy machine: no bound of silence closes a session or settles a
    // crowd's match on its lone report meanwhile, so what is checked is the
    // shared bound of open matches alone, however slowly the run goes.
    pelld::ServerOptions options = QuickOptions(INT32_MAX);
    options.idleTimeoutMs = INT32_MAX;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    auto ann = Player(server, "ann", "Ann");
    auto bob = Player(server, "bob", "Bob");
    ASSERT_TRUE(ann && bob);
    MatchName honest;
    ASSERT_TRUE(StartNamedMatch(*ann, *bob, "final", &honest));
    std::vector<std::unique_ptr<RawSocket>> crowd;
    ASSERT_TRUE(SignInCrowd(server, "farm", 220, &crowd));
    int starts = 0;
    for (size_t pair = 0; pair + 1 < crowd.size(); pair += 2) {
        const std::string game = "g" + std::to_string(pair);
        MatchName name;
        ASSERT_TRUE(StartNamedMatch(*crowd[pair], *crowd[pair + 1], game, &name)) << pair;
        // A reported match is not superseded: each start leaves one open.
        ASSERT_EQ(crowd[pair]->Request("rank", name.Report("NAME0=Farm" + std::to_string(pair) + " NAME1=Farm" +
                                                               std::to_string(pair + 1),
                                                           "SCORE0=1 SCORE1=0")),
                  0);
        ++starts;
        for (int i = 0; i < 12; ++i) starts += crowd[pair]->Request("gsta", "NAME=" + game) == 0;
    }
    EXPECT_GE(starts, 1100);
    EXPECT_EQ(server.CountLogged("forgotten"), 0);
    const std::string report = honest.Report("NAME0=Ann NAME1=Bob", "SCORE0=3 SCORE1=2");
    ASSERT_EQ(ann->Request("rank", report), 0);
    ASSERT_EQ(bob->Request("rank", report), 0);
    const std::vector<std::string> board = Board(*ann);
    EXPECT_NE(std::find(board.begin(), board.end(), "1,Ann,1,0,0"), board.end());
}

// --- One admission check for rooms and games -------------------------------

// A room with a password and three places: a crowd of intruders from four
// addresses tries every way in, without the password, with a wrong one,
// and past its capacity; none gets in, the host's friend with the password
// does, and the host hears of nobody else.
TEST(CrowdRules, EveryWayIntoARoomChecksItsDoor) {
    pelld::ServerOptions options;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    auto ann = Player(server, "ann", "Ann");
    auto bob = Player(server, "bob", "Bob");
    auto cid = Player(server, "cid", "Cid");
    auto dee = Player(server, "dee", "Dee");
    ASSERT_TRUE(ann && bob && cid && dee);
    ASSERT_EQ(ann->Request("rcre", "NAME=USR.Den PASS=open-sesame CAP=3"), 0);
    int32_t den = 0;
    for (const std::string& now : ann->Pushed("rnow")) den = Number(now, "IDENT");
    ASSERT_GT(den, 0);
    std::vector<std::unique_ptr<RawSocket>> crowd;
    ASSERT_TRUE(SignInCrowd(server, "intruder", 100, &crowd));
    const std::string ways[][2] = {
        {"move", "IDENT=" + std::to_string(den)},
        {"move", "NAME=USR.Den"},
        {"rcre", "NAME=USR.Den IGNEXIST=1"},
        {"room", "CAT=USR. NAME=Den IGNEXIST=1"},
    };
    const std::string passwords[] = {"", " PASS=guess", " PASS=open-sesam", " PASS=open-sesame!"};
    for (size_t i = 0; i < crowd.size(); ++i) {
        const auto& way = ways[i % 4];
        EXPECT_EQ(crowd[i]->Request(way[0].c_str(), way[1] + passwords[(i / 4) % 4]), Code("pass")) << i;
    }
    // Bob and Cid know the password; the room is then full for Dee, by every way in.
    ASSERT_EQ(bob->Request("move", "NAME=USR.Den PASS=open-sesame"), 0);
    ASSERT_EQ(cid->Request("rcre", "NAME=USR.Den IGNEXIST=1 PASS=open-sesame"), 0);
    for (const auto& way : ways)
        EXPECT_EQ(dee->Request(way[0].c_str(), way[1] + " PASS=open-sesame"), Code("full")) << way[0] << " " << way[1];
    // The host passes without the password; Bob leaves, and Dee comes in.
    ASSERT_EQ(ann->Request("move", "IDENT=0"), 0);
    ASSERT_EQ(ann->Request("room", "CAT=USR. NAME=Den IGNEXIST=1"), 0);
    ASSERT_EQ(bob->Request("move", "IDENT=0"), 0);
    ASSERT_EQ(dee->Request("room", "CAT=USR. NAME=Den IGNEXIST=1 PASS=open-sesame"), 0);
    EXPECT_EQ(ann->Request("ping", ""), 0);
    std::vector<int32_t> joined;
    for (const std::string& user : ann->Pushed("+rus")) joined.push_back(Number(user, "UID"));
    for (size_t i = 0; i < crowd.size(); ++i) {
        std::string self;
        ASSERT_EQ(crowd[i]->Request("fusr", "NAME=Intruder" + std::to_string(i), &self), 0);
        EXPECT_EQ(std::count(joined.begin(), joined.end(), Number(self, "UID")), 0) << i;
    }
    std::string room;
    ASSERT_EQ(ann->Request("sele", "ROOMS=1"), 0);
    ASSERT_EQ(ann->Request("ping", ""), 0);
    for (const std::string& listed : ann->Pushed("+rom"))
        if (Number(listed, "IDENT") == den) room = listed;
    EXPECT_EQ(Number(room, "POP"), 3) << room;
}

// Games: the password (unless the game's own host), the seats and the
// players its host turned out, by every way in (join, quick join, the
// game a matchup or an invitation leads to, which joins it).
TEST(CrowdRules, EveryWayIntoAGameChecksItsDoor) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    auto ann = Player(server, "ann", "Ann");
    auto bob = Player(server, "bob", "Bob");
    auto cid = Player(server, "cid", "Cid");
    auto dee = Player(server, "dee", "Dee");
    ASSERT_TRUE(ann && bob && cid && dee);
    std::string answer;
    ASSERT_EQ(ann->Request("ghst", "NAME=locked MAXSIZE=3 PASS=key", &answer), 0);
    const std::string locked = "IDENT=" + std::to_string(Number(answer, "GID"));
    ASSERT_EQ(dee->Request("ghst", "NAME=open MAXSIZE=2", &answer), 0);
    const std::string open = "IDENT=" + std::to_string(Number(answer, "GID"));
    const struct {
        RawSocket* who;
        std::string request[2];
        const char* code;
        const char* why;
    } cases[] = {
        {bob.get(), {"gjon", locked}, "pass", "no password"},
        {bob.get(), {"gjon", locked + " PASS=ke"}, "pass", "a password cut short"},
        {bob.get(), {"gjon", locked + " PASS=key GUESTS=2 GUEST0=Kid GUEST1=Kit"}, "full", "guests past the seats"},
        {bob.get(), {"gjon", locked + " PASS=key"}, "", "the password"},
        {cid.get(), {"gjon", locked + " PASS=key"}, "", "the last seat"},
        {ann.get(), {"gset", "NAME=locked KICK=Cid"}, "", "the host turns Cid out"},
        {cid.get(), {"gjon", locked + " PASS=key"}, "kick", "turned out, with the password"},
        {cid.get(), {"gjon", open}, "", "another game"},
        {bob.get(), {"gjon", open + " FORCE_LEAVE=1"}, "full", "a full game"},
        {bob.get(), {"gqwk", ""}, "", "quick join finds no game with a seat and no password: Bob's search waits"},
        {ann.get(), {"ginv", locked + " PERS=Dee TEXT=come"}, "", "an invitation to Dee"},
        {dee.get(), {"gjon", locked + " FORCE_LEAVE=1"}, "pass", "invited, without the password"},
        {cid.get(), {"glev", "NAME=open"}, "", "Cid leaves the open game"},
        {cid.get(), {"gqwk", ""}, "", "quick join finds the open game"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.who->Request(c.request[0].c_str(), c.request[1]), *c.code ? Code(c.code) : 0) << c.why;
    }
    ASSERT_EQ(ann->Request("gget", "NAME=locked", &answer), 0);
    EXPECT_EQ(Number(answer, "COUNT"), 2) << "Ann and Bob: " << answer;
}

// --- Match names: the start second and a number no restart gives again ----

// WHEN is the second the match started, however many start at once; two
// matches of the same second differ in their number, a report names its
// match by both, and a pelld started again on the same file never gives a
// name it gave before.
TEST(CrowdRules, MatchNamesAreTheStartSecondAndANumberThatSurvivesARestart) {
    char directory[] = "/tmp/pelld-matches-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string file = std::string(directory) + "/matches";
    std::vector<std::pair<int64_t, std::string>> names;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        pelld::ServerOptions options = QuickOptions(300);
        options.matchNumbersFile = file;
        TestServer server(options);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.Server().MatchNumbersError().empty()) << server.Server().MatchNumbersError();
        std::vector<std::unique_ptr<RawSocket>> crowd;
        ASSERT_TRUE(SignInCrowd(server, "p", 20, &crowd));
        for (size_t pair = 0; pair + 1 < crowd.size(); pair += 2) {
            const int64_t before = int64_t(time(nullptr));
            MatchName name;
            ASSERT_TRUE(StartNamedMatch(*crowd[pair], *crowd[pair + 1], "g", &name));
            for (int restart = 0; restart < 5; ++restart) {
                if (restart > 0) {
                    ASSERT_TRUE(StartNamedMatch(*crowd[pair], *crowd[pair + 1], "g", &name));
                }
                const int64_t after = int64_t(time(nullptr));
                EXPECT_GE(std::stoll(name.when), before);
                EXPECT_LE(std::stoll(name.when), after);
                EXPECT_EQ(name.auth.rfind("pelld:", 0), 0u) << name.auth;
                names.emplace_back(std::stoll(name.when), name.auth);
            }
            // The report of the last start counts; one naming a match of another number does not.
            const std::string players = "NAME0=P" + std::to_string(pair) + " NAME1=P" + std::to_string(pair + 1);
            MatchName other = name;
            other.auth = "pelld:" + std::to_string(std::stoull(name.auth.substr(6)) + 1);
            EXPECT_EQ(crowd[pair]->Request("rank", other.Report(players, "SCORE0=1 SCORE1=0")), Code("ngam"));
            EXPECT_EQ(crowd[pair]->Request("rank", name.Report(players, "SCORE0=1 SCORE1=0")), 0);
            ASSERT_EQ(crowd[pair + 1]->Request("glev", "NAME=g"), 0);
            ASSERT_EQ(crowd[pair]->Request("glev", "NAME=g"), 0);
        }
        EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("the other player signed out or left") == 10; }));
    }
    std::vector<std::pair<int64_t, std::string>> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name given twice";
    std::vector<std::string> numbers;
    for (const auto& name : names) numbers.push_back(name.second);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "a number given twice";
    unlink(file.c_str());
    rmdir(directory);
}

// A file of match numbers that is no such file stops pelld before it starts
// a match: no number is guessed.
TEST(CrowdRules, AnUnreadableMatchNumbersFileStartsNoMatch) {
    char directory[] = "/tmp/pelld-matches-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string file = std::string(directory) + "/matches";
    FILE* out = fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fputs("twelve\n", out);
    fclose(out);
    pelld::ServerOptions options;
    options.matchNumbersFile = file;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    EXPECT_NE(server.Server().MatchNumbersError().find("not a file of match numbers"), std::string::npos);
    auto ann = Player(server, "ann", "Ann");
    auto bob = Player(server, "bob", "Bob");
    ASSERT_TRUE(ann && bob);
    MatchName name;
    EXPECT_FALSE(StartNamedMatch(*ann, *bob, "cup", &name));
    EXPECT_EQ(ann->Request("gsta", "NAME=cup"), Code("nmat"));
    unlink(file.c_str());
    rmdir(directory);
}

// --- The text rule over every text a client sends --------------------------

// Each text pelld stores, relays or looks another up by, too long or
// breaking the rule, is refused whole with its code and REASON; a
// receiver's name one byte too long never reaches the player whose persona
// it begins with; nobody hears anything of it.
TEST(CrowdRules, EveryStoredRelayedOrLookedUpTextIsRefusedWhole) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    auto ann = Player(server, "ann", "Ann");
    auto longest = Player(server, "fifteen", "Fifteenletters1");  // a persona of the longest kind
    auto watcher = Player(server, "watcher", "Watcher");
    ASSERT_TRUE(ann && longest && watcher);
    std::string answer;
    ASSERT_EQ(ann->Request("ghst", "NAME=cup MAXSIZE=2", &answer), 0);
    const std::string cup = "IDENT=" + std::to_string(Number(answer, "GID"));
    ASSERT_EQ(longest->Request("gjon", cup), 0);
    ASSERT_EQ(ann->Request("gsta", "NAME=cup"), 0);
    ASSERT_EQ(watcher->Request("gcsu", cup), 0);
    ASSERT_EQ(ann->Request("olcr", "NAME=Lg", &answer), 0);
    const std::string league = "ID=" + Value(answer, "ID");
    ASSERT_EQ(longest->Request("olmd", league + " AUSR=1"), 0);
    const std::string tooLongName = "Fifteenletters1x";
    const std::string bidi = "Fifteen\xe2\x80\xae" "1";  // a right-to-left override
    const struct {
        std::string fields;
        const char* key;
        std::string text;
        const char* code;
        const char* command;
    } cases[] = {
        {"NAME=cup", "PARAMS", std::string(151, 'p'), "size", "gset"},
        {"NAME=cup", "PARAMS", "GS1=\x01", "parm", "gset"},
        {"NAME=cup", "USERPARAMS", std::string(256, 'u'), "size", "gset"},
        {"NAME=cup", "USERPARAMS", "a\xc2\x85" "b", "parm", "gset"},  // NEL, a C1 control
        {"NAME=cup", "KICK", tooLongName, "size", "gset"},
        {"NAME=cup", "KICK", bidi, "parm", "gset"},
        {cup, "PERS", tooLongName, "size", "ginv"},
        {"ATTR=0x08000000 TEXT=hi", "PRIV", tooLongName, "size", "mesg"},
        {"ATTR=0x01000000 TEXT=hi", "PRIV", tooLongName, "size", "mesg"},
        {"TEXT=hi", "PRIV", tooLongName, "size", "mesg"},
        {"", "PERS", tooLongName, "size", "onln"},
        {"", "NAME", tooLongName, "size", "fusr"},
        {"", "NAME", std::string(36, 'g'), "size", "gget"},
        {"", "NAME", std::string(36, 'r'), "size", "move"},
        {"", "PARAMS", std::string(151, 'p'), "size", "gcre"},
        {"FINAL=0", "UPDATE", std::string(4097, 'u'), "size", "gcno"},
        {"FINAL=0", "UPDATE", "\xe2\x80\xa8", "parm", "gcno"},  // a line separator
        {league, "RUSR", tooLongName, "size", "olmd"},
        {league, "MKGM", tooLongName, "size", "olmd"},
        {"", "TEXT", std::string(4096, 's'), "size", "sset"},
        {"", "TEXT", "volume=3\x01", "parm", "sset"},
        {"VIEW=Results", "USER", tooLongName, "size", "sbdt"},
        {"VIEW=Results", "USER", bidi, "parm", "sbdt"},
        {"USER=Ann", "VIEW", std::string(32, 'v'), "size", "sbdt"},
        {"", "VIEW", std::string(32, 'v'), "size", "sbly"},
        {"", "PERS", tooLongName, "size", "trpy"},
    };
    watcher->Pushed("$cas");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.key);
        std::string refusal;
        EXPECT_EQ(ann->Request(c.command, WithText(c.fields, c.key, c.text), &refusal), Code(c.code));
        // Why, in a sentence: "the USER is longer ...", "the USER holds ...".
        const std::string why = std::string("the ") + c.key + (std::string(c.code) == "size" ? " is longer" : " holds ");
        EXPECT_EQ(Value(refusal, "REASON").rfind(why, 0), 0u) << refusal;
    }
    // Nothing reached the player whose persona the long names begin with,
    // and the game keeps its texts and players.
    EXPECT_EQ(longest->Request("ping", ""), 0);
    for (const char* type : {"kick", "ginv", "+msg", "priv", "mesg"}) EXPECT_TRUE(longest->Pushed(type).empty()) << type;
    EXPECT_EQ(watcher->Request("ping", ""), 0);
    EXPECT_TRUE(watcher->Pushed("$cas").empty());
    ASSERT_EQ(ann->Request("gget", "NAME=cup", &answer), 0);
    EXPECT_EQ(Number(answer, "COUNT"), 2);
    ASSERT_EQ(longest->Request("olld", league, &answer), 0);
    EXPECT_EQ(Number(answer, "MEMB"), 2) << answer;
    EXPECT_EQ(Value(answer, "PARAMS"), "");
    // The longest texts go through whole.
    ASSERT_EQ(ann->Request("gset", WithText("NAME=cup", "PARAMS", std::string(150, 'p')), &answer), 0);
    EXPECT_EQ(Value(answer, "PARAMS").size(), 150u);
    ASSERT_EQ(ann->Request("sset", WithText("", "TEXT", std::string(4095, 's'))), 0);
    ASSERT_EQ(ann->Request("sget", "", &answer), 0);
    std::string settings(4097, '\0');
    EXPECT_EQ(TagFieldGetString(TagFieldFind(answer.c_str(), "TEXT"), settings.data(), int32_t(settings.size()), ""),
              4095);
    ASSERT_EQ(ann->Request("mesg", "PRIV=Fifteenletters1 ATTR=0x08000000 TEXT=hi"), 0);
    EXPECT_EQ(longest->Request("ping", ""), 0);
    EXPECT_EQ(longest->Pushed("+msg").size(), 1u);
}

// UTF-8 of one code point.
std::string Utf8(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// The Unicode 15 classes the rule refuses in names, personas and titles, as
// Unicode lists them, class by class.
struct CodeRange {
    uint32_t first, last;
};
const CodeRange kControls[] = {{0x0000, 0x001F}, {0x007F, 0x009F}};  // Cc
const CodeRange kFormats[] = {                                        // Cf
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}};
const CodeRange kSpaces[] = {{0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},  // Zs
                             {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};
const CodeRange kLineSeparators[] = {{0x2028, 0x2028}};       // Zl
const CodeRange kParagraphSeparators[] = {{0x2029, 0x2029}};  // Zp

template <size_t N>
bool In(const CodeRange (&ranges)[N], uint32_t c) {
    for (const CodeRange& r : ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// Every code point, inside a name of each kind: refused in names, personas
// and titles exactly when it is of one of the five classes (a title's
// single inner ASCII blank aside), and in messages exactly when it is a
// control or a line or paragraph separator; every other code point, the
// classes' neighbours among them, is taken.
TEST(CrowdRules, TheTextRuleRefusesTheUnicodeControlsSpacesSeparatorsAndFormats) {
    using pelld::ClientTextFault;
    using pelld::TextKind;
    size_t refusedInNames = 0;
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // no character: its UTF-8 is refused as bad
        const bool invisible = In(kControls, c) || In(kFormats, c) || In(kSpaces, c) || In(kLineSeparators, c) ||
                               In(kParagraphSeparators, c);
        const bool separatorByte = c == ',' || c == ';' || c == '=' || c == '"';
        const std::string text = "Ab" + Utf8(c) + "cd";
        const bool persona = ClientTextFault(text, TextKind::kPersona, 32) == nullptr;
        const bool title = ClientTextFault(text, TextKind::kTitle, 32) == nullptr;
        const bool message = ClientTextFault(text, TextKind::kMessage, 32) == nullptr;
        if (persona != (!invisible && !separatorByte) || title != ((!invisible || c == ' ') && !separatorByte) ||
            message != !(In(kControls, c) || In(kLineSeparators, c) || In(kParagraphSeparators, c))) {
            ADD_FAILURE() << "U+" << std::hex << c << ": persona " << persona << ", title " << title << ", message "
                          << message;
            return;
        }
        refusedInNames += !persona;
    }
    EXPECT_EQ(refusedInNames, 65u + 170u + 17u + 1u + 1u + 4u);
    // Bad UTF-8 stays refused in every kind: overlong, surrogate, past U+10FFFF, cut short.
    for (const char* bad : {"\xc0\xa0", "\xe0\x80\xa0", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x80", "\x80"})
        for (TextKind kind : {TextKind::kPersona, TextKind::kTitle, TextKind::kMessage})
            EXPECT_STREQ(ClientTextFault(std::string("a") + bad + "b", kind, 32), "is not valid UTF-8");
}

// The same rule on the wire: personas a player could pass off as another's
// (a no-break, zero-width or ideographic space, a C1 control, a soft
// hyphen, a right-to-left override) are refused at sign-up, as room and
// game names; honest names outside ASCII are taken.
TEST(CrowdRules, NamesThatReadAlikeAreRefusedOnTheWire) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    auto ann = Player(server, "ann", "Ann");
    ASSERT_TRUE(ann);
    const struct {
        std::string name;
        bool taken;
    } names[] = {
        {"Bob\xc2\xa0", false},        {"Bo\xe2\x80\x8b" "b", false}, {"Bob\xe3\x80\x80", false},
        {"Bob\xc2\x9b", false},        {"Ali\xc2\xad" "ce", false},  {"\xe2\x80\xae" "boB", false},
        {"Bo\xe2\x80\xa9" "b", false}, {"Zo\xc3\xab", true},         {"\xe5\xa4\xaa\xe9\x83\x8e", true},
    };
    int made = 0;
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        RawSocket raw(server.Port(), 0, ("127.0.0." + std::to_string(10 + made)).c_str());
        ASSERT_EQ(raw.Request("conn", ""), 0);
        char form[512] = "";
        TagFieldSetNumber(form, sizeof form, "CONTEXT", LOBBYLOGIN_CONTEXT_CREATE);
        TagFieldSetString(form, sizeof form, "MAIL", ("user" + std::to_string(made++) + "@x").c_str());
        TagFieldSetString(form, sizeof form, "PASS", "pw");
        TagFieldSetString(form, sizeof form, "PERS", n.name.c_str());
        EXPECT_EQ(raw.Request("ctxs", form) == 0, n.taken) << "persona";
        EXPECT_EQ(ann->Request("rcre", WithText("", "NAME", "USR.Den " + n.name)) == 0, n.taken) << "room";
        EXPECT_EQ(ann->Request("ghst", WithText("MAXSIZE=2", "NAME", "Cup " + n.name)) == 0, n.taken) << "game";
        ann->Request("move", "IDENT=0");
    }
}

// --- Accounts the sign-in's form made ------------------------------------

// A session that makes an account with the form (and is signed in by it).
std::unique_ptr<RawSocket> MadeByTheForm(TestServer& server, const std::string& mail, const std::string& persona,
                                         const std::string& from) {
    auto raw = std::make_unique<RawSocket>(server.Port(), from);
    if (raw->Request("conn", "") != 0) return nullptr;
    char form[512] = "";
    TagFieldSetNumber(form, sizeof form, "CONTEXT", LOBBYLOGIN_CONTEXT_CREATE);
    TagFieldSetString(form, sizeof form, "MAIL", mail.c_str());
    TagFieldSetString(form, sizeof form, "PASS", "pw");
    TagFieldSetString(form, sizeof form, "PERS", persona.c_str());
    return raw->Request("ctxs", form) == 0 ? std::move(raw) : nullptr;
}

// An account the form made that nobody signs into again goes when its time
// is up, with its lists and settings, and its name and persona are free;
// one signed into again stays for good, and so does one whose session is
// still signed in, however long it stays.
TEST(CrowdRules, AnAccountNobodySignsIntoAfterItWasMadeExpires) {
    pelld::ServerOptions options;
    // Long enough for Gus to sign in again on a loaded machine.
    options.unusedAccountExpiryMs = 2000;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    auto fay = MadeByTheForm(server, "fay@x", "Fay", "127.0.0.21");
    auto gus = MadeByTheForm(server, "gus@x", "Gus", "127.0.0.22");
    auto hal = MadeByTheForm(server, "hal@x", "Hal", "127.0.0.23");
    ASSERT_TRUE(fay && gus && hal);
    ASSERT_EQ(fay->Request("fupd", "TAG=F ADD=Gus"), 0);
    ASSERT_EQ(fay->Request("sset", "TEXT=volume"), 0);
    fay.reset();
    gus.reset();
    gus = std::make_unique<RawSocket>(server.Port(), "127.0.0.22");
    ASSERT_TRUE(gus->SignIn("gus@x", "pw"));
    gus.reset();
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("account fay@x expired") == 1; }));
    EXPECT_FALSE(server.Server().Accounts().Find("fay@x", nullptr));
    // The sweep that took her saw Gus signed into again and Hal signed in.
    EXPECT_EQ(server.CountLogged("expired"), 1);
    EXPECT_TRUE(server.Server().Accounts().Find("gus@x", nullptr));
    EXPECT_TRUE(server.Server().Accounts().Find("hal@x", nullptr));
    EXPECT_EQ(hal->Request("ping", ""), 0);
    // Her name and persona are free, and the new account has nothing of hers.
    auto again = MadeByTheForm(server, "fay@x", "Fay", "127.0.0.24");
    ASSERT_TRUE(again);
    std::string answer;
    ASSERT_EQ(again->Request("fget", "TAG=F", &answer), 0);
    EXPECT_EQ(Value(answer, "F"), "");
    ASSERT_EQ(again->Request("sget", "", &answer), 0);
    EXPECT_EQ(Value(answer, "TEXT"), "");
    // Hal, once gone, goes too.
    hal.reset();
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("account hal@x expired") == 1; }));
}

// --- The data folder: what a restart keeps ---------------------------------

// pelld stops while both players of a match are still signed in, one of
// them having reported it: the next pelld on the same data folder has the
// accounts the form made (by their password hashes), the lists, the board
// and the book of results as before, and the other player's report of the
// held match settles it; the next match's number comes after it.
TEST(CrowdRules, ARestartWithTheDataFolderGoesOnWhereTheLastRunEnded) {
    char directory[] = "/tmp/pelld-data-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    pelld::ServerOptions options = QuickOptions(300);
    options.dataFolder = directory;
    options.matchNumbersFile = std::string(directory) + "/matches";
    options.resultsBook = true;
    const std::vector<std::string> before = {"1,Ann,1,0,0", "2,Bob,0,1,0"};
    MatchName held;
    {
        auto first = std::make_unique<TestServer>(options);
        ASSERT_TRUE(first->Started());
        ASSERT_EQ(first->Server().DataError(), "");
        std::unique_ptr<RawSocket> ann = MadeByTheForm(*first, "ann@x", "Ann", "127.0.0.31");
        std::unique_ptr<RawSocket> bob = MadeByTheForm(*first, "bob@x", "Bob", "127.0.0.32");
        ASSERT_TRUE(ann && bob);
        MatchName settled;
        ASSERT_TRUE(StartNamedMatch(*ann, *bob, "cup", &settled));
        const std::string report = settled.Report("NAME0=Ann NAME1=Bob", "SCORE0=2 SCORE1=0");
        ASSERT_EQ(ann->Request("rank", report), 0);
        ASSERT_EQ(bob->Request("rank", report), 0);
        ASSERT_EQ(Board(*ann), before);
        ASSERT_TRUE(StartNamedMatch(*ann, *bob, "cup", &held));
        ASSERT_EQ(ann->Request("rank", held.Report("NAME0=Ann NAME1=Bob", "SCORE0=3 SCORE1=1")), 0);
        ASSERT_EQ(bob->Request("fupd", "TAG=F ADD=Ann"), 0);
        first.reset();  // the players' sessions outlive the server, as at a restart
    }
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_EQ(server.Server().DataError(), "");
    auto bob = std::make_unique<RawSocket>(server.Port(), "127.0.0.32");
    ASSERT_TRUE(bob->SignIn("bob@x", "pw"));
    EXPECT_FALSE(RawSocket(server.Port(), "127.0.0.33").SignIn("bob@x", "not his"));
    std::string answer;
    ASSERT_EQ(bob->Request("fget", "TAG=F", &answer), 0);
    EXPECT_EQ(Value(answer, "F"), "Ann");
    EXPECT_EQ(Board(*bob), before);
    ASSERT_EQ(bob->Request("sbdt", "VIEW=Results USER=Ann", &answer), 0);
    EXPECT_EQ(Number(answer, "C0"), 1);
    // The report Bob's game held while pelld was down settles the match.
    ASSERT_EQ(bob->Request("rank", held.Report("NAME0=Ann NAME1=Bob", "SCORE0=3 SCORE1=1")), 0);
    EXPECT_EQ(Board(*bob), (std::vector<std::string>{"1,Ann,2,0,0", "2,Bob,0,2,0"}));
    ASSERT_EQ(bob->Request("sbdt", "VIEW=Results USER=Ann", &answer), 0);
    EXPECT_EQ(Number(answer, "C0"), 2);
    auto ann = std::make_unique<RawSocket>(server.Port(), "127.0.0.31");
    ASSERT_TRUE(ann->SignIn("ann@x", "pw"));
    MatchName next;
    ASSERT_TRUE(StartNamedMatch(*ann, *bob, "final", &next));
    EXPECT_GT(std::stoull(next.auth.substr(6)), std::stoull(held.auth.substr(6)));
    ann.reset();
    bob.reset();
    EXPECT_EQ(system((std::string("rm -rf ") + directory).c_str()), 0);
}


// A folder of its own under /tmp for a server's data, removed with what it holds.
struct DataFolder {
    DataFolder() {
        char pattern[] = "/tmp/pelld-data-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        path = pattern;
    }
    ~DataFolder() { EXPECT_EQ(system(("rm -rf " + path).c_str()), 0); }
    pelld::ServerOptions Options() const {
        pelld::ServerOptions options = QuickOptions(300);
        options.dataFolder = path;
        options.matchNumbersFile = path + "/matches";
        options.resultsBook = true;
        return options;
    }
    // Why a start would refuse the folder's file now; empty when it takes it.
    std::string StartError() const {
        pelld::KeptData data;
        std::string error;
        pelld::ParseKeptData(ReadText(path + "/pelld.data"), &data, &error);
        return error;
    }
    std::string path;
};

// Every list a request takes is one the next start reads, and every list
// the request refuses is one the reader refuses too: one rule for both,
// for each text a list may be sent as, and for a list grown past its bound.
TEST(CrowdRules, AListARequestTakesIsOneTheNextStartReadsAndNoOther) {
    std::string hundred = "P0";
    for (int i = 1; i < 100; ++i) hundred += ",P" + std::to_string(i);
    const char* const texts[] = {"Bob",        "Bob,Cy",  "Bob,Bob", "Bob,bob", "Bob,,Cy", ",Bob", "Bob,",
                                 "Bob Cy",     "Bo\x01b", "Bob;Cy",  "Bob=Cy",  "\xc3\xa9mile,Bob",
                                 "\xc3\xa9mi", "SixteenLettersXY"};
    DataFolder folder;
    {
        TestServer server(folder.Options());
        ASSERT_TRUE(server.Started());
        auto ann = Player(server, "ann", "Ann");
        ASSERT_TRUE(ann);
        std::vector<std::string> cases(std::begin(texts), std::end(texts));
        cases.push_back(hundred);
        cases.push_back(hundred + ",P100");
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i]);
            const std::string tag = "T" + std::to_string(i % 15);
            char body[2048] = "";
            TagFieldSetString(body, sizeof body, "TAG", tag.c_str());
            TagFieldSetString(body, sizeof body, "SET", cases[i].c_str());
            const bool taken = ann->Request("fupd", body) == 0;
            pelld::KeptData data;
            std::string error;
            const bool read =
                pelld::ParseKeptData("PELLD DATA 1 ROUNDS 1\nLIST ann " + tag + " " + cases[i] + "\n", &data, &error);
            EXPECT_EQ(taken, read) << error;
        }
        // One persona at a time, each once, to the bound.
        for (int i = 0; i < 100; ++i) ASSERT_EQ(ann->Request("fupd", "TAG=F ADD=P" + std::to_string(i)), 0);
        EXPECT_EQ(ann->Request("fupd", "TAG=F ADD=P0"), 0) << "one already there";
        EXPECT_EQ(ann->Request("fupd", "TAG=F ADD=Q"), Code("full"));
        char blank[64] = "TAG=T0";
        TagFieldSetString(blank, sizeof blank, "ADD", "Bob Cy");
        EXPECT_EQ(ann->Request("fupd", blank), Code("uusr"));
    }
    EXPECT_EQ(folder.StartError(), "");
    TestServer again(folder.Options());
    ASSERT_TRUE(again.Started());
    EXPECT_EQ(again.Server().DataError(), "");
}

// What changes while pelld runs reaches the file within seconds, without a
// stop: the writer's thread writes each change it is handed.
TEST(CrowdRules, AChangeReachesTheDataFileWhileTheServerRuns) {
    DataFolder folder;
    TestServer server(folder.Options());
    ASSERT_TRUE(server.Started());
    auto ann = MadeByTheForm(server, "ann@x", "Ann", "127.0.0.51");
    ASSERT_TRUE(ann);
    for (const char* list : {"Bob", "Bob,Cy", "Cy"}) {
        SCOPED_TRACE(list);
        ASSERT_EQ(ann->Request("fupd", std::string("TAG=F SET=") + list), 0);
        EXPECT_TRUE(PumpUntil([&] {
            return ReadText(folder.path + "/pelld.data").find(std::string("LIST ann@x F ") + list + "\n") !=
                   std::string::npos;
        }));
    }
    EXPECT_NE(ReadText(folder.path + "/pelld.data").find("ACCOUNT ann@x Ann "), std::string::npos);
}

// A file the server wrote before this one (no NEXTMATCH record, counts as
// it wrote them) is read as it is, and with its file of match numbers lost
// no number of its kept match is given again.
TEST(CrowdRules, AFileTheServerBeforeWroteIsReadAndItsMatchNumberNotGivenAgain) {
    DataFolder folder;
    pelld::Account ann, bob;
    for (pelld::Account* account : {&ann, &bob}) {
        ASSERT_TRUE(pelld::MakeSalt(account->salt));
        ASSERT_TRUE(pelld::HashPassword("pw", account->salt, 1000, account->hash));
    }
    ann.name = "ann@x", ann.persona = "Ann", bob.name = "bob@x", bob.persona = "Bob";
    pelld::KeptData before;
    before.rounds = 1000;
    before.accounts = {ann, bob};
    before.lists["bob@x"]["F"] = {"Ann", "Cy"};
    before.results = {pelld::ResultRow{"Ann", 999999999, 0, 2}, pelld::ResultRow{"Bob", 0, 999999999, 2}};
    pelld::KeptMatch held;
    held.number = 5000;
    held.when = uint32_t(time(nullptr));
    held.host = held.accounts[0] = "ann@x";
    held.accounts[1] = "bob@x";
    before.matches = {held};
    const std::string text = pelld::WriteKeptData(before);
    ASSERT_EQ(text.find("NEXTMATCH"), std::string::npos);
    mkdir(folder.path.c_str(), 0700);
    std::ofstream(folder.path + "/pelld.data", std::ios::binary) << text;
    TestServer server(folder.Options());
    ASSERT_TRUE(server.Started());
    ASSERT_EQ(server.Server().DataError(), "");
    auto a = std::make_unique<RawSocket>(server.Port(), "127.0.0.61");
    auto b = std::make_unique<RawSocket>(server.Port(), "127.0.0.62");
    ASSERT_TRUE(a->SignIn("ann@x", "pw") && b->SignIn("bob@x", "pw"));
    std::string answer;
    ASSERT_EQ(b->Request("fget", "TAG=F", &answer), 0);
    EXPECT_EQ(Value(answer, "F"), "Ann,Cy");
    EXPECT_EQ(Board(*a), (std::vector<std::string>{"1,Ann,999999999,0,2", "2,Bob,0,999999999,2"}));
    MatchName next;
    ASSERT_TRUE(StartNamedMatch(*a, *b, "cup", &next));
    EXPECT_GT(std::stoull(next.auth.substr(next.auth.find(':') + 1)), 5000u);
}

// One pelld a data folder: a second one on it is refused, naming the
// first, and touches nothing of it; once the first is gone, another starts.
TEST(CrowdRules, ASecondPelldOnTheDataFolderIsRefusedNamingTheFirst) {
    DataFolder folder;
    {
        pelld::LobbyServer first(folder.Options());
        ASSERT_EQ(first.DataError(), "");
        ASSERT_TRUE(first.Start());
        const std::string numbers = ReadText(folder.path + "/matches");
        pelld::LobbyServer second(folder.Options());
        const std::string holder = "in use by another pelld (pid " + std::to_string(getpid()) + ")";
        EXPECT_NE(second.DataError().find(folder.path + ": " + holder), std::string::npos)
            << second.DataError();
        EXPECT_EQ(ReadText(folder.path + "/matches"), numbers) << "the second leased no numbers";
        first.Stop();
    }
    pelld::LobbyServer later(folder.Options());
    EXPECT_EQ(later.DataError(), "");
}

// A match kept across a restart is named by its number, and judged once:
// the stop closes its players' sessions as the server goes, no player's
// leaving, and the next start's report settles it. With the file of match
// numbers lost, numbers still go on past every one given, and the folder
// still reads.
TEST(CrowdRules, AKeptMatchKeepsItsNumberAndOneVerdictAndNoNumberComesAgain) {
    DataFolder folder;
    MatchName held;
    {
        auto first = std::make_unique<TestServer>(folder.Options());
        ASSERT_TRUE(first->Started());
        auto ann = MadeByTheForm(*first, "ann@x", "Ann", "127.0.0.31");
        auto bob = MadeByTheForm(*first, "bob@x", "Bob", "127.0.0.32");
        ASSERT_TRUE(ann && bob);
        ASSERT_TRUE(StartNamedMatch(*ann, *bob, "cup", &held));
        ASSERT_EQ(ann->Request("rank", held.Report("NAME0=Ann NAME1=Bob", "SCORE0=3 SCORE1=1")), 0);
        first->Server().Stop();
        EXPECT_EQ(first->CountLogged("pelld: match"), 0) << "no verdict at the stop";
    }
    const std::string number = held.auth.substr(held.auth.find(':') + 1);
    uint64_t highest = 0;  // the highest number given before the file of numbers is lost
    {
        TestServer second(folder.Options());
        ASSERT_TRUE(second.Started());
        auto bob = std::make_unique<RawSocket>(second.Port(), "127.0.0.32");
        ASSERT_TRUE(bob->SignIn("bob@x", "pw"));
        ASSERT_EQ(bob->Request("rank", held.Report("NAME0=Ann NAME1=Bob", "SCORE0=3 SCORE1=1")), 0);
        EXPECT_EQ(second.CountLogged("pelld: match pelld:" + number + ": Ann 3, Bob 1 (the first wins)"), 1);
        EXPECT_EQ(second.CountLogged("pelld: match"), 1);
        // A second match held at this stop, for the next start to find.
        auto ann = std::make_unique<RawSocket>(second.Port(), "127.0.0.31");
        ASSERT_TRUE(ann->SignIn("ann@x", "pw"));
        MatchName next;
        ASSERT_TRUE(StartNamedMatch(*ann, *bob, "final", &next));
        ASSERT_EQ(ann->Request("rank", next.Report("NAME0=Ann NAME1=Bob", "SCORE0=1 SCORE1=0")), 0);
        highest = std::stoull(next.auth.substr(next.auth.find(':') + 1));
    }
    ASSERT_EQ(unlink((folder.path + "/matches").c_str()), 0);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        TestServer server(folder.Options());
        ASSERT_TRUE(server.Started());
        ASSERT_EQ(server.Server().DataError(), "");
        ASSERT_EQ(server.Server().MatchNumbersError(), "");
        auto ann = std::make_unique<RawSocket>(server.Port(), "127.0.0.31");
        auto bob = std::make_unique<RawSocket>(server.Port(), "127.0.0.32");
        ASSERT_TRUE(ann->SignIn("ann@x", "pw") && bob->SignIn("bob@x", "pw"));
        MatchName later;
        ASSERT_TRUE(StartNamedMatch(*ann, *bob, "again" + std::to_string(start), &later));
        const uint64_t given = std::stoull(later.auth.substr(later.auth.find(':') + 1));
        EXPECT_GT(given, highest);
        highest = given;
    }
    EXPECT_EQ(folder.StartError(), "");
}

// An account that expires takes its persona's places on others' lists and
// its lines of the board and the book with it: whoever takes the persona
// next starts with nothing of its, now and after a restart.
TEST(CrowdRules, AnExpiredAccountLeavesOthersListsTheBoardAndTheBook) {
    DataFolder folder;
    pelld::ServerOptions options = folder.Options();
    options.unusedAccountExpiryMs = 2000;
    {
        TestServer server(options);
        ASSERT_TRUE(server.Started());
        auto gus = MadeByTheForm(server, "gus@x", "Gus", "127.0.0.41");  // stays signed in: stays
        auto fay = MadeByTheForm(server, "fay@x", "Fay", "127.0.0.42");
        ASSERT_TRUE(gus && fay);
        MatchName match;
        ASSERT_TRUE(StartNamedMatch(*gus, *fay, "cup", &match));
        const std::string report = match.Report("NAME0=Gus NAME1=Fay", "SCORE0=0 SCORE1=2");
        ASSERT_EQ(gus->Request("rank", report), 0);
        ASSERT_EQ(fay->Request("rank", report), 0);
        ASSERT_EQ(gus->Request("fupd", "TAG=F SET=Cy,fay,Dee"), 0);
        ASSERT_EQ(gus->Request("fupd", "TAG=B ADD=Fay"), 0);
        ASSERT_EQ(Board(*gus), (std::vector<std::string>{"1,Fay,1,0,0", "2,Gus,0,1,0"}));
        fay.reset();
        ASSERT_TRUE(PumpUntil([&] { return server.CountLogged("account fay@x expired") == 1; }));
        std::string answer;
        ASSERT_EQ(gus->Request("fget", "TAG=F", &answer), 0);
        EXPECT_EQ(Value(answer, "F"), "Cy,Dee");
        ASSERT_EQ(gus->Request("fget", "TAG=B", &answer), 0);
        EXPECT_EQ(Value(answer, "B"), "");
        EXPECT_EQ(Board(*gus), (std::vector<std::string>{"1,Gus,0,1,0"}));
        EXPECT_EQ(gus->Request("sbdt", "VIEW=Results USER=Fay"), Code("nsbk"));
        auto newFay = MadeByTheForm(server, "fay2@x", "Fay", "127.0.0.43");
        ASSERT_TRUE(newFay);
        EXPECT_EQ(newFay->Request("sbdt", "VIEW=Results USER=Fay"), Code("nsbk"));
    }
    const std::string kept = ReadText(folder.path + "/pelld.data");
    EXPECT_EQ(kept.find("fay@x"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("RESULT Fay"), std::string::npos) << kept;
    EXPECT_NE(kept.find("LIST gus@x F Cy,Dee\n"), std::string::npos) << kept;
}

// A write that fails is logged, tried again each second until it passes;
// a stop whose last write fails says what is lost.
TEST(CrowdRules, AFailedWriteIsLoggedTriedAgainAndAStopSaysWhatIsLost) {
    DataFolder folder;
    const std::string blocker = folder.path + "/pelld.data.new";  // where each write goes first
    ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
    auto server = std::make_unique<TestServer>(folder.Options());
    ASSERT_TRUE(server->Started());
    auto ann = Player(*server, "ann", "Ann");
    ASSERT_TRUE(ann);
    EXPECT_TRUE(PumpUntil([&] { return server->CountLogged("what pelld keeps is not kept: ") == 1; }));
    EXPECT_EQ(server->CountLogged("Is a directory; tried again each second"), 1);
    ASSERT_EQ(rmdir(blocker.c_str()), 0);
    EXPECT_TRUE(PumpUntil([&] { return server->CountLogged("what pelld keeps is written again") == 1; }));
    EXPECT_EQ(folder.StartError(), "");
    ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
    ASSERT_EQ(ann->Request("fupd", "TAG=F ADD=Bob"), 0);
    server->Server().Stop();
    EXPECT_NE(server->Server().KeptLost().find("Is a directory; what changed since "), std::string::npos)
        << server->Server().KeptLost();
    EXPECT_NE(server->Server().KeptLost().find(" UTC is lost"), std::string::npos) << server->Server().KeptLost();
    EXPECT_EQ(server->CountLogged("what pelld keeps is not kept at its stop: "), 1);
    EXPECT_EQ(ReadText(folder.path + "/pelld.data").find("Bob"), std::string::npos);
}

// The book of results has a row for every row of the board, however many
// players the board counts: fifteen hundred kept rows come back, and the
// last player's VIEW CAREER shows his results.
TEST(CrowdRules, TheBookOfResultsHasEveryPlayerTheBoardCounts) {
    char directory[] = "/tmp/pelld-book-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    std::string kept = "PELLD DATA 1 ROUNDS 1000\n";
    for (int i = 0; i < 1500; ++i) kept += "RESULT P" + std::to_string(i) + " " + std::to_string(1500 - i) + " 0 0\n";
    FILE* file = fopen((std::string(directory) + "/pelld.data").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(kept.data(), 1, kept.size(), file), kept.size());
    ASSERT_EQ(fclose(file), 0);
    pelld::ServerOptions options;
    options.dataFolder = directory;
    options.resultsBook = true;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_EQ(server.Server().DataError(), "");
    auto ann = Player(server, "ann", "Ann");
    ASSERT_TRUE(ann);
    std::string answer;
    ASSERT_EQ(ann->Request("sbdt", "VIEW=Results USER=P1499", &answer), 0);
    EXPECT_EQ(Number(answer, "C0"), 1) << answer;
    EXPECT_EQ(system((std::string("rm -rf ") + directory).c_str()), 0);
}

}  // namespace
}  // namespace crowd_rules
