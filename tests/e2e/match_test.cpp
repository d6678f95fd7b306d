// Online matches end to end: Alice hosts a game that Bob joins, both start
// the network game and open the field screen's networked match, which the
// two sample hosts play over their peer link (the SDK's streams, or the raw
// game links) until one side has the points to win; both end with the same
// score and report it, and pelld's results board counts every match.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "online_harness.h"
#include "tests/e2e/picture_checks.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/raw_socket.h"

namespace {

using e2e::Child;
using e2e::kLogIn;
using e2e::OnlineEndToEnd;

constexpr int kPointsToWin = 3;
constexpr int kLongMatch = 60;  // a match that a fault ends first

// The match's settings as the game set-up writes them: game type 0 (a
// normal game), ball speed 1, the points to win.
std::string MatchSettings(int points = kPointsToWin) {
    return "call QUIB_MatchupAdaptor.SetMatchupValue 0 0\n"
           "call QUIB_MatchupAdaptor.SetMatchupValue 1 1\n"
           "call QUIB_MatchupAdaptor.SetMatchupValue 2 " +
           std::to_string(points) + "\n";
}

// What a game's movie does once its match screen is up after the start:
// the network game starts and the field screen opens the networked match...
const char kStartsTheMatch[] =
    "event 1500 QUIB_GameSetupAdaptor EVENT_START_GAME\n"
    "pause 10\n"
    "call GameAdaptor.StartNetworkGame\n"
    "call FieldAdaptor.InitializeModel _level0.match NETWORK\n"
    "expect FieldAdaptor.IsOnlineGame = true\n"
    "expect FieldAdaptor.GetNumberOfPlayers = 2\n"
    "expect FieldAdaptor.GetGameMode = 0\n"
    "expect FieldAdaptor.ShouldOfferRematch = false\n"
    "keep first FieldAdaptor.GetPlayerName 0\n"
    "keep second FieldAdaptor.GetPlayerName 1\n"
    "print match on\n";

// ... whose screen object hears its end; the game reports the score.
const char kEndsTheMatch[] =
    "event 6000 _level0.match doEndGame\n"
    "keep a FieldAdaptor.GetPlayerScore 0\n"
    "keep b FieldAdaptor.GetPlayerScore 1\n"
    "print final score $first $a $second $b\n"
    "report SCORE0 $a SCORE1 $b\n"
    "pause 50\n"
    "call FieldAdaptor.FeedbackPlayers\n";

const std::string kPlaysTheMatch = std::string(kStartsTheMatch) + kEndsTheMatch;

const char kLeavesTheField[] = "call FieldAdaptor.TerminateModel\n";

// The field screen closes after a match that ended early, and the online
// session comes back from the match.
const char kReturnsToTheFrontEnd[] =
    "call FieldAdaptor.LeaveField\n"
    "call FieldAdaptor.TerminateModel\n";

// A match that ends early (a fault ends it), after which the host is back
// in the lobby, still signed in.
const std::string kPlaysAndStaysSignedIn = kPlaysTheMatch + kReturnsToTheFrontEnd +
                                           "state 3000 8\n"
                                           "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n"
                                           "quit\n";

class OnlineMatch : public OnlineEndToEnd {
  protected:
    // Alice hosts a game of `points` that Bob joins; once it starts each
    // goes on with its own script.
    void StartHostedGame(int points, const std::string& aliceThen, const std::string& bobThen) {
        m_Alice = Host("alice", "alice.pw", e2e::HostsAGame(MatchSettings(points)) + aliceThen);
        ASSERT_TRUE(AwaitOutput(*m_Alice, "game created", 120)) << Steps(*m_Alice);
        m_Bob = Host("bob", "bob.pw", e2e::JoinsAlicesGame() + bobThen);
    }
    // Until both hosts play the match.
    void AwaitTheMatchOnBothSides() {
        ASSERT_TRUE(AwaitOutput(*m_Bob, ": match on\n", 120)) << Steps(*m_Bob);
        ASSERT_TRUE(AwaitOutput(*m_Alice, ": match on\n", 60)) << Steps(*m_Alice);
    }
    // Alice hosts, Bob joins, both play the match to its end (after
    // `first`, a script part run once the game is set up).
    void PlayMatch(const std::string& first = "") {
        const std::string plays = first + kPlaysTheMatch + kLeavesTheField + "quit\n";
        ASSERT_NO_FATAL_FAILURE(StartHostedGame(kPointsToWin, plays, plays));
        Finish();
    }
    void Finish() {
        for (std::unique_ptr<Child>* host : {&m_Alice, &m_Bob})
            if (*host != nullptr && (*host)->Running()) ExpectPassed(**host);
        m_AliceScore = FinalScore(*m_Alice);
        m_BobScore = FinalScore(*m_Bob);
        m_AliceOutput = m_Alice->Output();
        m_BobOutput = m_Bob->Output();
    }
    // Both search a match of `points` through the rebroadcaster: Alice
    // first, whose open search the server hosts when Bob's comes; the server
    // relays the match, which each plays with `plays`.
    void StartRelayedMatch(int points, const std::string& plays) {
        const std::string search = std::string(kLogIn) +
                                   "call QUIB_MatchupAdaptor.InitializeAdaptor\n"
                                   "call QUIB_MatchupAdaptor.SetMatchupValue 104 2\n"
                                   "call QUIB_MatchupAdaptor.SetMatchupValue 105 2\n"
                                   "call QUIB_MatchupAdaptor.SetMatchupValue 107 1\n" +
                                   MatchSettings(points) +
                                   "call QUIB_MatchupAdaptor.QuickMatch\n"
                                   "event 1500 QUIB_MatchupAdaptor EVENT_MATCHUP_SENT\n"
                                   "print searching\n"
                                   "event 3000 QUIB_MatchupAdaptor EVENT_MATCHUP_SUCCESS\n"
                                   "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
                                   "wait 3000 QUIB_GameSetupAdaptor.GetNumUsers = 2\n";
        m_Alice = Host("alice", "alice.pw",
                       search +
                           "event 3000 QUIB_GameSetupAdaptor EVENT_GAME_PEERS_CONNECTED\n" +
                           e2e::kHearsTheJoinersSetUpIsOpen + "expect QUIB_GameSetupAdaptor.StartGame = true\n" +
                           plays);
        ASSERT_TRUE(AwaitOutput(*m_Alice, ": searching\n", 120)) << Steps(*m_Alice);
        m_Bob = Host("bob", "bob.pw", search + e2e::kTellsTheHostItsSetUpIsOpen + plays);
    }
    void PlayRelayedMatch() {
        ASSERT_NO_FATAL_FAILURE(StartRelayedMatch(kPointsToWin, kPlaysTheMatch + kLeavesTheField + "quit\n"));
        Finish();
    }
    // The final score a host printed ("Alice 3 Bob 0"), "" when none.
    static std::string FinalScore(const Child& host) {
        const std::string steps = Steps(host);
        const size_t at = steps.find("final score ");
        if (at == std::string::npos) return "";
        const size_t start = at + strlen("final score ");
        return steps.substr(start, steps.find('\n', start) - start);
    }
    // Alice's and Bob's points in a final score; false when it reads otherwise.
    static bool Points(const std::string& score, int* alice, int* bob) {
        char rest = 0;
        return std::sscanf(score.c_str(), "Alice %d Bob %d%c", alice, bob, &rest) == 2;
    }
    // Both sides saw the same score, and the winner has the points to win.
    void ExpectTheSameFinalScore() {
        EXPECT_EQ(m_AliceScore, m_BobScore);
        int alice = 0, bob = 0;
        ASSERT_TRUE(Points(m_AliceScore, &alice, &bob)) << m_AliceScore;
        EXPECT_EQ(std::max(alice, bob), kPointsToWin) << m_AliceScore;
        EXPECT_LT(std::min(alice, bob), kPointsToWin) << m_AliceScore;
        // From the start of the network game to its end, nothing in either
        // library failed a check (the SDK's front-end heap, shut for the
        // match, was left empty and untouched).
        for (const std::string* output : {&m_AliceOutput, &m_BobOutput}) {
            const size_t start = output->find("GameAdaptor.StartNetworkGame");
            const size_t end = output->find("FieldAdaptor.FeedbackPlayers", start);
            ASSERT_NE(end, std::string::npos);
            const std::string match = output->substr(start, end - start);
            EXPECT_EQ(match.find("Assert"), std::string::npos) << match;
        }
        EXPECT_EQ(m_Server->Output().find("unknown command"), std::string::npos) << m_Server->Output();
    }
    // A report made while pelld was gone: the game and the script say it is
    // held and what becomes of it.
    static void ExpectHeldReport(const Child& host) {
        const std::string output = host.Output();
        EXPECT_NE(output.find(" held: the lobby server is out of reach; it goes out at the next sign-in, and is lost "
                              "if the game exits first\n"),
                  std::string::npos)
            << Steps(host);
        EXPECT_NE(output.find("IVoro::SubmitReport: the lobby server is out of reach: the match report is held"),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find(" submitted\n"), std::string::npos) << Steps(host);
    }
    // pelld's results board as a lobby user reads it: rank, name, won, lost,
    // drawn for every user with a counted report.
    std::vector<std::string> ResultRows() {
        pellnet::testing::TestClient carol;
        EXPECT_TRUE(carol.ConnectAndLogin(uint16_t(m_Port), "carol", "carols-pw"));
        std::string body;
        EXPECT_EQ(carol.Request("lget", "SET=PS2 CAT=0 IDX=0 VAR=0 POS=0 CNT=10", &body), 0);
        std::vector<std::string> rows;
        char row[256];
        for (int i = 0; i < 10; ++i) {
            const std::string key = "ROW" + std::to_string(i);
            if (TagFieldGetString(TagFieldFind(body.c_str(), key.c_str()), row, sizeof row, "") <= 0) break;
            rows.push_back(row);
        }
        return rows;
    }
    // An online league on pelld that Alice made and Bob and Carol joined, as
    // they would from their own lobbies; its identifier.
    std::string MakeLeague() {
        std::string id;
        for (const char* user : {"alice", "bob", "carol"}) {
            pellnet::testing::TestClient client;
            EXPECT_TRUE(client.ConnectAndLogin(uint16_t(m_Port), user, std::string(user) + "s-pw")) << user;
            std::string answer;
            if (id.empty()) {
                EXPECT_EQ(client.Request("olcr", "NAME=Evenings MAXSIZE=4", &answer), 0);
                char text[32] = {};
                TagFieldGetString(TagFieldFind(answer.c_str(), "ID"), text, int32_t(sizeof text), "");
                id = text;
            } else {
                EXPECT_EQ(client.Request("olmd", "ID=" + id + " AUSR=1", &answer), 0) << user;
            }
        }
        return id;
    }
    // A member's standings row in the league ("W L T PF PA GP"), "" when none.
    std::string Standings(const std::string& league, const std::string& persona) {
        pellnet::testing::TestClient carol;
        EXPECT_TRUE(carol.ConnectAndLogin(uint16_t(m_Port), "carol", "carols-pw"));
        std::string rows;
        EXPECT_EQ(carol.Request("olus", "ID=" + league, &rows), 0);
        for (int i = 0; i < TagFieldGetNumber(TagFieldFind(rows.c_str(), "COUNT"), 0); ++i) {
            // Keys and rows are built by appending: GCC 12 at -O3 takes chains
            // of string sums here for overlapping copies (-Wrestrict).
            auto field = [&](const char* name) {
                std::string key = "U";
                key += std::to_string(i);
                key += '.';
                key += name;
                return TagFieldFind(rows.c_str(), key.c_str());
            };
            char name[32] = {};
            TagFieldGetString(field("NAME"), name, int32_t(sizeof name), "");
            if (persona != name) continue;
            std::string row;
            for (const char* column : {"W", "L", "T", "PF", "PA", "GP"}) {
                if (!row.empty()) row += ' ';
                row += std::to_string(TagFieldGetNumber(field(column), -1));
            }
            return row;
        }
        return "";
    }
    // The league's games, newest first ("Alice 3 Bob 0").
    std::vector<std::string> LeagueHistory(const std::string& league) {
        pellnet::testing::TestClient carol;
        EXPECT_TRUE(carol.ConnectAndLogin(uint16_t(m_Port), "carol", "carols-pw"));
        std::string items;
        EXPECT_EQ(carol.Request("olhi", "ID=" + league, &items), 0);
        std::vector<std::string> games;
        for (int i = 0; i < TagFieldGetNumber(TagFieldFind(items.c_str(), "COUNT"), 0); ++i) {
            auto field = [&](const char* name) {
                std::string key = "H";
                key += std::to_string(i);
                key += '.';
                key += name;
                return TagFieldFind(items.c_str(), key.c_str());
            };
            char home[32] = {}, away[32] = {};
            TagFieldGetString(field("HOME"), home, int32_t(sizeof home), "");
            TagFieldGetString(field("AWAY"), away, int32_t(sizeof away), "");
            games.push_back(std::string(home) + " " + std::to_string(TagFieldGetNumber(field("HS"), -1)) + " " + away +
                            " " + std::to_string(TagFieldGetNumber(field("AS"), -1)));
        }
        return games;
    }
    // The league's standings count the match (Alice's final score) once for
    // each player, Carol's none, and its history holds that one game.
    void ExpectTheLeagueToCountTheMatchOnce(const std::string& league) {
        int alice = 0, bob = 0;
        ASSERT_TRUE(Points(m_AliceScore, &alice, &bob)) << m_AliceScore;
        const auto row = [](int own, int other) {
            return std::to_string(own > other) + " " + std::to_string(own < other) + " " +
                   std::to_string(own == other) + " " + std::to_string(own) + " " + std::to_string(other) + " 1";
        };
        EXPECT_EQ(Standings(league, "Alice"), row(alice, bob));
        EXPECT_EQ(Standings(league, "Bob"), row(bob, alice));
        EXPECT_EQ(Standings(league, "Carol"), "0 0 0 0 0 0");
        EXPECT_EQ(LeagueHistory(league), std::vector<std::string>{m_AliceScore});
    }
    // The game pelld counts a signed-in user a player of (0: none).
    int GameOfUser(const std::string& persona) {
        pellnet::testing::TestClient carol;
        EXPECT_TRUE(carol.ConnectAndLogin(uint16_t(m_Port), "carol", "carols-pw"));
        std::string user;
        EXPECT_EQ(carol.Request("onln", "PERS=" + persona, &user), 0) << persona;
        return TagFieldGetNumber(TagFieldFind(user.c_str(), "GID"), 0);
    }
    // pelld's record of a game ("" when it knows no such game).
    std::string GameRecord(int game) {
        pellnet::testing::TestClient carol;
        EXPECT_TRUE(carol.ConnectAndLogin(uint16_t(m_Port), "carol", "carols-pw"));
        std::string record;
        return carol.Request("gget", "IDENT=" + std::to_string(game), &record) == 0 ? record : "";
    }
    // The final scores in a host's output, one per match played.
    static std::vector<std::string> FinalScores(const std::string& output) {
        std::vector<std::string> scores;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(": final score ");
            if (line.rfind("automation:", 0) == 0 && at != std::string::npos)
                scores.push_back(line.substr(at + strlen(": final score ")));
        }
        return scores;
    }
    // Every match was reported once by each host, and the board counts each
    // for both players: rows ranked from 1 by the matches won.
    void ExpectTheResultsOnTheBoard(size_t matches) {
        const std::vector<std::string> scores = FinalScores(m_AliceOutput);
        ASSERT_EQ(scores.size(), matches) << m_AliceOutput;
        EXPECT_EQ(FinalScores(m_BobOutput), scores);
        std::map<std::string, std::array<int, 3>> expected;  // won, lost, drawn
        size_t reported[2] = {0, 0};
        for (const std::string& score : scores) {
            char first[32] = {}, second[32] = {}, rest = 0;
            int a = 0, b = 0;
            ASSERT_EQ(std::sscanf(score.c_str(), "%31s %d %31s %d%c", first, &a, second, &b, &rest), 4) << score;
            expected[first][a > b ? 0 : a < b ? 1 : 2] += 1;
            expected[second][b > a ? 0 : b < a ? 1 : 2] += 1;
            const std::string report = "report SCORE0=" + std::to_string(a) + " SCORE1=" + std::to_string(b) + " submitted";
            const std::string* outputs[2] = {&m_AliceOutput, &m_BobOutput};
            for (int i = 0; i < 2; ++i) {
                reported[i] = outputs[i]->find(report, reported[i]);
                ASSERT_NE(reported[i], std::string::npos) << report << "\n" << *outputs[i];
                reported[i] += report.size();
            }
        }
        const std::vector<std::string> rows = ResultRows();
        ASSERT_EQ(rows.size(), expected.size());
        int previous = INT_MAX;
        for (size_t i = 0; i < rows.size(); ++i) {
            char name[32] = {}, rest = 0;
            int rank = 0, won = 0, lost = 0, drawn = 0;
            ASSERT_EQ(std::sscanf(rows[i].c_str(), "%d,%31[^,],%d,%d,%d%c", &rank, name, &won, &lost, &drawn, &rest), 5)
                << rows[i];
            EXPECT_EQ(rank, int(i + 1)) << rows[i];
            EXPECT_LE(won, previous) << rows[i];
            previous = won;
            EXPECT_EQ((std::array<int, 3>{won, lost, drawn}), expected[name]) << rows[i];
        }
    }

    std::unique_ptr<Child> m_Alice, m_Bob;
    std::string m_AliceScore, m_BobScore, m_AliceOutput, m_BobOutput;
};

// The match is a game of Alice's and Bob's online league: each game marks
// its report with the league, and the league's standings and history on
// pelld show the result.
TEST_F(OnlineMatch, TheTwoHostsPlayTheMatchOverTheirStreamsAgreeOnTheScoreAndReportIt) {
    const std::string league = MakeLeague();
    ASSERT_FALSE(league.empty());
    ASSERT_NO_FATAL_FAILURE(PlayMatch("call QUIB_OLAdaptor.SetGameReportLeagueId \"" + league + "\"\n"));
    ExpectTheSameFinalScore();
    ExpectTheResultsOnTheBoard(1);
    ExpectTheLeagueToCountTheMatchOnce(league);
    for (const std::string* output : {&m_AliceOutput, &m_BobOutput})
        EXPECT_NE(output->find("NetworkMonitor: the match's packets go over \"quib\" streams\n"), std::string::npos);
}

// While the two hosts play and report, Carol floods both with private
// messages, forges reports of their match (any start time near now) and
// tries to sign up with their personas: the hosts play on, and the board
// reads the true result.
TEST_F(OnlineMatch, AThirdClientThatFloodsAndForgesChangesNothingOfTheMatchOrItsResult) {
    std::atomic<bool> done{false};
    std::atomic<int> forgedTaken{0}, copiesMade{0};
    // Carol signs in once Bob joins Alice's game (the lobby of two users their scripts wait for is behind
    // them), as his log shows: not the log of an earlier run.
    const std::string bobsLog = TestFileName() + ".bob.1.log";
    std::remove(bobsLog.c_str());
    std::thread carol([&] {
        for (int i = 0; i < 1200 && !done.load(); ++i) {
            if (online_e2e::ReadWholeFile(bobsLog).find("JoinUsersSession") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pellnet::testing::RawSocket raw{uint16_t(m_Port)};
        if (!raw.SignIn("carol", "carols-pw")) return;
        const std::string kilobyte(1000, 'x');
        for (int round = 0; round < 600 && !done.load(); ++round) {
            for (const char* to : {"Alice", "Bob"})
                for (int i = 0; i < 30; ++i)
                    raw.Request("mesg", std::string("PRIV=") + to + " ATTR=0x08000000 TEXT=" + kilobyte, nullptr, 1000);
            const long now = long(time(nullptr));
            for (long when = now - 2; when <= now; ++when)
                forgedTaken += raw.Request("rank", "NAME0=Alice NAME1=Bob SCORE0=0 SCORE1=9 DISC0=1 WHEN=" +
                                                       std::to_string(when), nullptr, 1000) == 0;
            pellnet::testing::RawSocket copy{uint16_t(m_Port)};
            if (copy.Request("conn", "", nullptr, 1000) == 0)
                copiesMade += copy.Request("ctxs", "CONTEXT=2 MAIL=alice@x PASS=pw PERS=BOB", nullptr, 1000) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    PlayMatch();
    done.store(true);
    carol.join();
    EXPECT_EQ(forgedTaken.load(), 0);
    EXPECT_EQ(copiesMade.load(), 0);
    const std::string log = m_Server->Output();
    EXPECT_NE(log.find("pelld: report of Carol ignored: no match of Carol that pelld hosted"), std::string::npos) << log;
    EXPECT_NE(log.find("pelld: requests of Carol refused: more messages a second"), std::string::npos) << log;
    ExpectTheSameFinalScore();
    ExpectTheResultsOnTheBoard(1);
}

TEST_F(OnlineMatch, TheTwoHostsPlayTheMatchOverTheRawGameLinksAndAgreeOnTheScore) {
    m_ExtraOptions = " UseNetGameDistInGame=0";
    WriteOptions();
    ASSERT_NO_FATAL_FAILURE(PlayMatch());
    ExpectTheSameFinalScore();
    for (const std::string* output : {&m_AliceOutput, &m_BobOutput})
        EXPECT_NE(output->find("NetworkMonitor: the match's packets go over the peers' game links\n"), std::string::npos);
}

// The UDP ports on 127.0.0.1 that a process holds: its game link's among them.
std::vector<uint16_t> LoopbackUdpPorts(pid_t pid) {
    std::vector<std::string> inodes;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = opendir(fds.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            char target[64] = {};
            const std::string link = fds + "/" + entry->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 && strncmp(target, "socket:[", 8) == 0)
                inodes.push_back(std::string(target + 8, strcspn(target + 8, "]")));
        }
        closedir(dir);
    }
    std::vector<uint16_t> ports;
    std::ifstream table("/proc/" + std::to_string(pid) + "/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (local.rfind("0100007F:", 0) != 0 && local.rfind("00000000:", 0) != 0) continue;
        for (const std::string& own : inodes)
            if (own == inode) ports.push_back(uint16_t(std::stoul(local.substr(9), nullptr, 16)));
    }
    return ports;
}

// A peer packet as a game link writes it, naming `sender`, from a socket of
// this test's own: "PGL1", the kind, the sender in 16 bytes, the payload.
void Forge(int fd, uint16_t port, uint8_t kind, const char* sender, const std::string& payload) {
    std::string packet("PGL1", 4);
    packet += char(kind);
    std::string name(16, '\0');
    memcpy(name.data(), sender, strlen(sender));
    packet += name + payload;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// While Alice and Bob play, a third local process sends each of them a
// goodbye and game-link packets (reliable, at the sequence numbers the real
// ones take) that name the other as their sender. Neither link takes them:
// the match runs to its true end on both sides, with the same score.
TEST_F(OnlineMatch, ForgedPacketsNamingThePeerLeaveTheMatchToItsTrueEnd) {
    m_ExtraOptions = " UseNetGameDistInGame=0";
    WriteOptions();
    const std::string plays = kPlaysTheMatch + kLeavesTheField + "quit\n";
    ASSERT_NO_FATAL_FAILURE(StartHostedGame(kPointsToWin, plays, plays));
    ASSERT_NO_FATAL_FAILURE(AwaitTheMatchOnBothSides());
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    int forged = 0;
    for (int round = 0; round < 20 && m_Alice->Running() && m_Bob->Running(); ++round) {
        for (const auto& [target, sender] : {std::pair<Child*, const char*>{m_Alice.get(), "Bob"},
                                             std::pair<Child*, const char*>{m_Bob.get(), "Alice"}}) {
            for (uint16_t port : LoopbackUdpPorts(target->Pid())) {
                for (uint32_t seq = 1; seq <= 8; ++seq) {
                    const std::string link = {char(1), char(1), char(0), char(1), char(seq >> 24), char(seq >> 16),
                                              char(seq >> 8), char(seq), 0, 0, 0, 0, 'x'};
                    Forge(fd, port, 6, sender, link);
                }
                Forge(fd, port, 3, sender, "");
                ++forged;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(fd);
    EXPECT_GT(forged, 0) << "no game link was found to forge packets for";
    Finish();
    ExpectTheSameFinalScore();
}

// One player's process dies in the middle of a long match: the other's
// field notices the lost peer through its link, ends the match with the
// score it had and says why; the survivor goes on signed in, and its
// report marks the vanished player, so that pelld's board never counts
// the survivor as the loser.
class OnlineMatchWithAVanishedPlayer : public OnlineMatch, public ::testing::WithParamInterface<bool> {};

TEST_P(OnlineMatchWithAVanishedPlayer, EndsTheMatchForTheOtherWhoIsNotRecordedAsTheLoser) {
    const bool hostVanishes = GetParam();
    const std::string& survives = kPlaysAndStaysSignedIn;
    const std::string vanishes = std::string(kStartsTheMatch) + "pause 100000\n";
    ASSERT_NO_FATAL_FAILURE(
        StartHostedGame(kLongMatch, hostVanishes ? vanishes : survives, hostVanishes ? survives : vanishes));
    ASSERT_NO_FATAL_FAILURE(AwaitTheMatchOnBothSides());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Child& gone = hostVanishes ? *m_Alice : *m_Bob;
    Child& survivor = hostVanishes ? *m_Bob : *m_Alice;
    gone.Signal(SIGKILL);
    EXPECT_EQ(gone.Wait(20), 128 + SIGKILL);
    ExpectPassed(survivor);
    int alice = 0, bob = 0;
    ASSERT_TRUE(Points(FinalScore(survivor), &alice, &bob)) << Steps(survivor);
    EXPECT_LT(std::max(alice, bob), kLongMatch) << "the match ended early";
    const std::string why = hostVanishes ? "NetworkField: the match ended (the host's link closed without a word of "
                                           "leaving)"
                                         : "NetworkField: the match ended (the peer";
    EXPECT_NE(survivor.Output().find(why), std::string::npos) << survivor.Output();
    // Its line says who won: the survivor, as the board counts it.
    const std::string won = std::string("; ") + (hostVanishes ? "Bob" : "Alice") + " won: " +
                            (hostVanishes ? "Alice" : "Bob") + " vanished from it\n";
    EXPECT_NE(survivor.Output().find(won), std::string::npos) << survivor.Output();
    EXPECT_NE(Steps(survivor).find(" submitted\n"), std::string::npos) << Steps(survivor);
    EXPECT_TRUE(m_Server->Running());
    // The vanished player reported nothing and its lobby session ended: the
    // survivor's word stands, a win whatever the score when the other
    // vanished, and a loss for the other.
    const std::string name = hostVanishes ? "Bob" : "Alice";
    const std::string other = hostVanishes ? "Alice" : "Bob";
    EXPECT_EQ(ResultRows(), (std::vector<std::string>{"1," + name + ",1,0,0", "2," + other + ",0,1,0"}));
    EXPECT_NE(m_Server->Output().find("one report, the other player signed out"), std::string::npos)
        << m_Server->Output();
    EXPECT_NE(m_Server->Output().find((hostVanishes ? "Alice" : "Bob") + std::string(" left")), std::string::npos)
        << m_Server->Output();
}

INSTANTIATE_TEST_SUITE_P(Who, OnlineMatchWithAVanishedPlayer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TheHost" : "TheJoiner";
                         });

// One host freezes in the middle of a long match (SIGSTOP) while both stay
// signed in: the other's field hears nothing, ends the match once its lobby
// answered and reports the frozen player vanished; thawed (SIGCONT), the
// frozen host knows its own frames stood still while the link went quiet,
// and says and reports the same: it was its player who was away. pelld has
// two reports that agree, and the board gives the one who stayed the win.
TEST_F(OnlineMatch, AFrozenPeerLosesTheMatchAndBothSidesSayIt) {
    ASSERT_NO_FATAL_FAILURE(StartHostedGame(kLongMatch, kPlaysAndStaysSignedIn, kPlaysAndStaysSignedIn));
    ASSERT_NO_FATAL_FAILURE(AwaitTheMatchOnBothSides());
    m_Bob->Signal(SIGSTOP);
    // Alice's field gives up on the silent link and reports.
    const bool aliceEnded = AwaitOutput(*m_Alice, ": final score ", 120);
    m_Bob->Signal(SIGCONT);
    ASSERT_TRUE(aliceEnded) << Steps(*m_Alice);
    ExpectPassed(*m_Alice);
    ExpectPassed(*m_Bob);
    for (Child* host : {m_Alice.get(), m_Bob.get()}) {
        EXPECT_NE(Steps(*host).find(" submitted\n"), std::string::npos) << Steps(*host);
        EXPECT_NE(host->Output().find("Alice won: Bob vanished from it"), std::string::npos) << host->Output();
    }
    EXPECT_NE(m_Bob->Output().find("(this side stood still: its own player was away)"), std::string::npos)
        << m_Bob->Output();
    EXPECT_NE(m_Server->Output().find("(the first wins), both reports agree"), std::string::npos) << m_Server->Output();
    EXPECT_EQ(ResultRows(), (std::vector<std::string>{"1,Alice,1,0,0", "2,Bob,0,1,0"}));
}

// Bob's game link is cut in the middle of a long match relayed by pelld's
// rebroadcaster, while both lobby links stay up: each field hears nothing
// more of the other, ends the match and reports the other vanished. pelld
// gives nobody the win: no double win, nothing on the board.
TEST_F(OnlineMatch, ADroppedGameLinkGivesNobodyTheWin) {
    StopServer();
    m_ServerOptions = {"--control"};
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartRelayedMatch(kLongMatch, kPlaysAndStaysSignedIn));
    ASSERT_NO_FATAL_FAILURE(AwaitTheMatchOnBothSides());
    {
        pellnet::testing::TestClient carol;
        ASSERT_TRUE(carol.ConnectAndLogin(uint16_t(m_Port), "carol", "carols-pw"));
        ASSERT_EQ(carol.Request("ctrl", "CUTLINK=Bob"), 0);
    }
    ExpectPassed(*m_Alice);
    ExpectPassed(*m_Bob);
    for (Child* host : {m_Alice.get(), m_Bob.get()}) {
        EXPECT_NE(Steps(*host).find(" submitted\n"), std::string::npos) << Steps(*host);
        EXPECT_NE(host->Output().find("NetworkField: the match ended"), std::string::npos) << host->Output();
    }
    EXPECT_NE(m_Server->Output().find("pelld: match 1 of Alice and Bob disputed (each marked the other vanished)"),
              std::string::npos)
        << m_Server->Output();
    EXPECT_TRUE(ResultRows().empty());
}

// pelld stops in the middle of a match: both fields end it, both hosts
// notice they are signed out and keep running, and both sign in again once
// pelld is back with the same accounts. The reports the games made while
// pelld was gone reach the new pelld after the sign-in, each once. The match
// is a game of their online league (which the new pelld has too, under the
// same identifier), and the kept reports carry the league's mark; but the
// new pelld never saw the match, so neither its board nor the league counts
// it, says so for each report, and each player is told.
TEST_F(OnlineMatch, TheServerStoppingInTheMiddleOfAMatchEndsItOnBothSidesAndBothSignInAgain) {
    const std::string league = MakeLeague();
    ASSERT_FALSE(league.empty());
    const std::string afterTheServer = "call QUIB_OLAdaptor.SetGameReportLeagueId \"" + league + "\"\n" +
                                       kPlaysTheMatch + kReturnsToTheFrontEnd +
                                       "wait 3000 QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\n"
                                       "print server gone\n"
                                       // Time for the test to see both hosts
                                       // notice and to bring pelld back.
                                       "pause 1000\n"
                                       "call QUIB_LoginAdaptor.StartLogin 0\n"
                                       "event 3000 QUIB_LoginAdaptor EVENT_LOGIN_SUCCESS\n"
                                       "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n"
                                       // Time for the kept report to go out.
                                       "pause 120\n"
                                       "quit\n";
    ASSERT_NO_FATAL_FAILURE(StartHostedGame(kLongMatch, afterTheServer, afterTheServer));
    ASSERT_NO_FATAL_FAILURE(AwaitTheMatchOnBothSides());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const unsigned port = m_Port;
    StopServer();
    for (Child* host : {m_Alice.get(), m_Bob.get()}) {
        ASSERT_TRUE(AwaitOutput(*host, ": server gone\n", 120)) << Steps(*host);
        EXPECT_TRUE(host->Running());
        EXPECT_NE(Steps(*host).find("event _level0.match doEndGame"), std::string::npos) << Steps(*host);
        ExpectHeldReport(*host);
    }
    StartServer(port);
    // Made before the hosts sign in again (they wait a while for that).
    ASSERT_EQ(MakeLeague(), league);
    ExpectPassed(*m_Alice);
    ExpectPassed(*m_Bob);
    for (const char* user : {"alice logged in as Alice", "bob logged in as Bob"})
        EXPECT_NE(m_Server->Output().find(user), std::string::npos) << m_Server->Output();
    Finish();
    for (const char* user : {"Alice", "Bob"})
        EXPECT_NE(m_Server->Output().find(std::string("pelld: report of ") + user + " ignored: no match of " + user +
                                          " that pelld hosted\n"),
                  std::string::npos)
            << m_Server->Output();
    EXPECT_TRUE(ResultRows().empty());
    EXPECT_TRUE(LeagueHistory(league).empty());
    for (const char* persona : {"Alice", "Bob"}) EXPECT_EQ(Standings(league, persona), "0 0 0 0 0 0") << persona;
    // Delivered after the sign-in and refused, and each player is told why:
    // nothing is left to lose at the exit.
    for (const auto& [output, persona] : {std::pair{&m_AliceOutput, "Alice"}, std::pair{&m_BobOutput, "Bob"}}) {
        EXPECT_NE(output->find(std::string("LobbyPersistent: the lobby server refused the match report of ") + persona +
                               " ('ngam': no match of this player that this server hosted): its result does not "
                               "count.\n"),
                  std::string::npos)
            << *output;
        EXPECT_EQ(output->find("never reached the lobby server"), std::string::npos) << *output;
    }
}

// pelld stops in the middle of a match and does not come back before the
// hosts exit: each says its report is held, and at the exit that it never
// reached the server, and exits with 1.
TEST_F(OnlineMatch, AHostThatExitsWithAReportHeldSaysItNeverReachedTheServerAndFails) {
    const std::string afterTheServer = kPlaysTheMatch + kReturnsToTheFrontEnd +
                                       "wait 3000 QUIB_LoginAdaptor.IsLoggedIntoVy 0 = false\n"
                                       "print server gone\n"
                                       "quit\n";
    ASSERT_NO_FATAL_FAILURE(StartHostedGame(kLongMatch, afterTheServer, afterTheServer));
    ASSERT_NO_FATAL_FAILURE(AwaitTheMatchOnBothSides());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    StopServer();
    for (Child* host : {m_Alice.get(), m_Bob.get()}) {
        EXPECT_EQ(host->Wait(240), 1) << Steps(*host);
        ExpectHeldReport(*host);
        const std::string steps = Steps(*host);
        // The script's report and the host's own (it reports its match as
        // a game does) are both held.
        EXPECT_NE(steps.find("automation: FAILED: 2 match reports never reached the lobby server and are lost as the "
                             "game exits\n"),
                  std::string::npos)
            << steps;
        EXPECT_NE(steps.find("host: a match report of the script "), std::string::npos) << steps;
        EXPECT_NE(host->Output().find("IVoro::Deinitialize: 2 match reports have not reached the lobby server"),
                  std::string::npos)
            << host->Output();
    }
    EXPECT_NE(m_ServerLogs.find("pelld: stopped"), std::string::npos) << m_ServerLogs;
}

// After the match both ask for a rematch: the field's end leaves the
// rematch values of the played game with the lobby (through the SDK's own
// link from the games to the lobby), and back in the lobby each runs a
// matchup of them, which places the two in a new game that names the played
// one in its settings 8 and 9. Its host starts it once the other's set-up
// screen is open (each tells the other, and each asks to start on the word;
// the joiner's start is refused at home); both games hear again whom they
// play.
TEST_F(OnlineMatch, BothAskForARematchAndPlayASecondMatchAgainstEachOther) {
    const std::string playsTwice = kPlaysTheMatch +
                                   "call FieldAdaptor.Rematch\n" + kReturnsToTheFrontEnd +
                                   "on QUIB_GameSetupAdaptor EVENT_NEW_CONTROL_MESSAGE QUIB_GameSetupAdaptor.StartGame\n"
                                   "call QUIB_GameSetupAdaptor.TerminateAdaptor\n"
                                   "state 3000 8\n"
                                   "wait 3000 QUIB_GameSetupAdaptor.IsInGameSession = true\n"
                                   "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
                                   "wait 3000 QUIB_GameSetupAdaptor.GetNumUsers = 2\n"
                                   "print rematch placed\n"
                                   "keep was QUIB_GameSetupAdaptor.GetGameInfo @ GS8\n"
                                   "keep again QUIB_GameSetupAdaptor.GetGameInfo @ GS9\n"
                                   "print rematch of game $was $again\n" +
                                   e2e::kTellsTheHostItsSetUpIsOpen + kPlaysTheMatch + kLeavesTheField + "quit\n";
    ASSERT_NO_FATAL_FAILURE(StartHostedGame(kPointsToWin, playsTwice, playsTwice));
    ASSERT_NO_FATAL_FAILURE(AwaitTheMatchOnBothSides());
    const int played = GameOfUser("Alice");
    ASSERT_GT(played, 0);
    Finish();
    const std::string rematchOf = ": rematch of game " + std::to_string(played) + " " + std::to_string(played) + "\n";
    for (const std::string* output : {&m_AliceOutput, &m_BobOutput})
        EXPECT_NE(output->find(rematchOf), std::string::npos) << rematchOf << *output;
    // The rematch's matchups, ranked as the played game was.
    for (const char* asked : {"pelld: Alice asks a matchup: ", "pelld: Bob asks a matchup: "}) {
        const std::string server = m_Server->Output();
        const size_t at = server.find(asked);
        ASSERT_NE(at, std::string::npos) << asked << server;
        EXPECT_NE(server.substr(at, server.find('\n', at) - at).find(" SYSMASK=0x40000 "), std::string::npos);
    }
    for (const std::string* output : {&m_AliceOutput, &m_BobOutput}) {
        const size_t second = output->find(": rematch placed\n");
        ASSERT_NE(second, std::string::npos) << *output;
        EXPECT_NE(output->find(": match on\n", second), std::string::npos) << *output;
    }
    const std::string aliceSecond = m_AliceOutput.substr(m_AliceOutput.find(": rematch placed\n"));
    const std::string bobSecond = m_BobOutput.substr(m_BobOutput.find(": rematch placed\n"));
    EXPECT_NE(aliceSecond.find("host: opponent user Bob"), std::string::npos) << aliceSecond;
    EXPECT_NE(bobSecond.find("host: opponent user Alice"), std::string::npos) << bobSecond;
    ExpectTheResultsOnTheBoard(2);
}

// After the match both go back to the lobby without a rematch: on the way
// each leaves the finished game, which pelld then no longer has; a matchup
// later places the two in a new game.
TEST_F(OnlineMatch, BackInTheLobbyAfterAMatchBothHaveLeftItsGameAndMeetAgainInAMatchup) {
    const std::string backAndMatchup = kPlaysTheMatch + kReturnsToTheFrontEnd +
                                       "call QUIB_GameSetupAdaptor.TerminateAdaptor\n"
                                       "state 3000 8\n"
                                       "print back in the lobby\n"
                                       // Time for the test to read pelld's
                                       // games before the matchup.
                                       "pause 200\n"
                                       "call QUIB_MatchupAdaptor.TerminateAdaptor\n"
                                       "call QUIB_MatchupAdaptor.InitializeAdaptor\n"
                                       "call QUIB_MatchupAdaptor.SetMatchupValue 104 2\n"
                                       "call QUIB_MatchupAdaptor.SetMatchupValue 105 2\n" +
                                       MatchSettings() +
                                       "call QUIB_MatchupAdaptor.QuickMatch\n"
                                       "event 3000 QUIB_MatchupAdaptor EVENT_MATCHUP_SUCCESS\n"
                                       "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
                                       "wait 3000 QUIB_GameSetupAdaptor.GetNumUsers = 2\n"
                                       "print matched again\n"
                                       "pause 200\n"
                                       "quit\n";
    ASSERT_NO_FATAL_FAILURE(StartHostedGame(kPointsToWin, backAndMatchup, backAndMatchup));
    ASSERT_NO_FATAL_FAILURE(AwaitTheMatchOnBothSides());
    const int played = GameOfUser("Alice");
    ASSERT_GT(played, 0);
    EXPECT_EQ(GameOfUser("Bob"), played);
    for (Child* host : {m_Alice.get(), m_Bob.get()})
        ASSERT_TRUE(AwaitOutput(*host, ": back in the lobby\n", 120)) << Steps(*host);
    EXPECT_EQ(GameRecord(played), "");
    for (const char* user : {"Alice", "Bob"}) EXPECT_NE(GameOfUser(user), played) << user;
    for (Child* host : {m_Alice.get(), m_Bob.get()})
        ASSERT_TRUE(AwaitOutput(*host, ": matched again\n", 120)) << Steps(*host);
    const int again = GameOfUser("Alice");
    EXPECT_GT(again, played);
    EXPECT_EQ(GameOfUser("Bob"), again);
    Finish();
    // Signing in and coming back from the match, the SDK found the lobby's
    // configuration (the net radio's too) and its statistics views.
    for (const std::string* output : {&m_AliceOutput, &m_BobOutput})
        for (const char* complaint : {"NETRESOURCE not found", "No Career views defined",
                                      "NewsDownload result error code [nlog]", "CONTENT_AUDIO_"})
            EXPECT_EQ(output->find(complaint), std::string::npos) << complaint;
}

// Alice hosts; Bob, whose team pick for ranked quick matches is the second
// team, searches the lobby's games and finds hers, then asks a quick match:
// the host's lobby strategy adds his pick and the custom flag of a ranked
// two-player game to the request, pelld places him in Alice's game (the
// one that suits his filters), and the two play it.
TEST_F(OnlineMatch, AQuickMatchFoundBySearchAndMatchupCarriesTheGamesValuesAndIsPlayed) {
    const std::string findsAndMatches = std::string(kLogIn) +
                                        "call QUIB_OnlineSettings.InitializeAdaptor\n"
                                        "call QUIB_OnlineSettings.SetValue QMS_R3 1\n"
                                        "expect QUIB_OnlineSettings.GetValue QMS_R3 = 1\n"
                                        "call QUIB_MatchupAdaptor.InitializeAdaptor\n"
                                        "call QUIB_MatchupAdaptor.SetMatchupValue 104 -1\n"
                                        "call QUIB_MatchupAdaptor.SetMatchupValue 105 -1\n" +
                                        MatchSettings() +
                                        "call QUIB_MatchupAdaptor.OptiMatch 0 10\n"
                                        "event 1500 QUIB_MatchupAdaptor EVENT_SEARCHGAME_SUCCESS\n"
                                        "expect QUIB_MatchupAdaptor.GetNumberOfSearchResults = 1\n"
                                        "print found a game\n"
                                        "call QUIB_MatchupAdaptor.QuickMatch\n"
                                        "event 3000 QUIB_MatchupAdaptor EVENT_MATCHUP_SUCCESS\n"
                                        "expect QUIB_GameSetupAdaptor.InitializeAdaptor = true\n"
                                        "wait 3000 QUIB_GameSetupAdaptor.GetNumUsers = 2\n"
                                        "print matched\n" +
                                        e2e::kTellsTheHostItsSetUpIsOpen + kPlaysTheMatch + kLeavesTheField + "quit\n";
    m_Alice = Host("alice", "alice.pw",
                   e2e::HostsAGame(MatchSettings()) + kPlaysTheMatch + kLeavesTheField + "quit\n");
    ASSERT_TRUE(AwaitOutput(*m_Alice, "game created", 120)) << Steps(*m_Alice);
    const int hosted = GameOfUser("Alice");
    ASSERT_GT(hosted, 0);
    m_Bob = Host("bob", "bob.pw", findsAndMatches);
    ASSERT_TRUE(AwaitOutput(*m_Bob, ": matched\n", 120)) << Steps(*m_Bob);
    EXPECT_EQ(GameOfUser("Bob"), hosted);
    Finish();
    ExpectTheSameFinalScore();
    ExpectToldWhomItPlays(*m_Alice, "Alice", "Bob", true);
    ExpectToldWhomItPlays(*m_Bob, "Bob", "Alice", false);
    EXPECT_NE(Steps(*m_Bob).find(": found a game\n"), std::string::npos) << Steps(*m_Bob);
    // Bob's one matchup: ranked, with the game's values for a ranked quick
    // match (the settings' QS1 and QS2, his pick as QS3, no QS4 pick) and the
    // custom flag of a ranked two-player game of mode 0.
    const std::string server = m_Server->Output();
    const size_t asked = server.find("pelld: Bob asks a matchup: ");
    ASSERT_NE(asked, std::string::npos) << server;
    const std::string line = server.substr(asked, server.find('\n', asked) - asked);
    EXPECT_NE(line.find(" SYSMASK=0x40000 CUSTFLAGS=1 QS1=1 QS2=0 QS3=1 QS4=-1"), std::string::npos) << line;
    EXPECT_EQ(server.find("pelld: Bob asks a matchup: ", asked + 1), std::string::npos) << server;
}

TEST_F(OnlineMatch, AMatchRelayedByTheServersRebroadcasterEndsWithTheSameScoreOnBothSides) {
    ASSERT_NO_FATAL_FAILURE(PlayRelayedMatch());
    ExpectTheSameFinalScore();
    for (const std::string* output : {&m_AliceOutput, &m_BobOutput})
        EXPECT_NE(output->find("NetworkMonitor: the match's packets go over \"quib\" streams, relayed\n"),
                  std::string::npos);
}

// The player's keys move the local paddle on the field screen: a person
// holding Up sees the paddle climb to the wall, in a match against the
// computer and in a networked match, where the other side sees it climb too.
class PaddleKeysEndToEnd : public OnlineMatch {
  protected:
    // The README's steps as key and click events: START on the splash, the
    // right-arrow key on the main menu and on the load screen, then (with
    // `start`) the match screen's START key; Up is pressed and held from
    // there on, to the end of the run.
    std::vector<std::string> Keys(bool start, const std::string& picture = "") {
        std::ofstream events(TestFileName() + ".events");
        events << "1 click 640 552\n";
        if (start) events << "5 key Right\n12 key Right\n20 key Right\n";
        events << "25 keydown Up\n";
        // Room for a lobby slowed by a busy machine: the steps wait on the
        // states they check, each with its own bound.
        std::vector<std::string> options{"--events", TestFileName() + ".events", "--frames", "20000"};
        if (!picture.empty()) options.insert(options.end(), {"--opengl", "--screenshot", picture});
        return options;
    }
    // Both paddles' heights, once when the match is on and once player 0's
    // (and, with `both`, player 1's) has climbed past 100, each waited for
    // as the state it is, with a bound: "paddles A0 A1 B0 B1" (player 0's,
    // then player 1's).
    static std::string ReadsThePaddles(bool both) {
        return std::string("keep a0 FieldAdaptor.GetObjects @ o2.y\n"
                           "keep b0 FieldAdaptor.GetObjects @ o3.y\n"
                           "wait 3000 FieldAdaptor.GetObjects @ o2.y > 100\n") +
               (both ? "wait 3000 FieldAdaptor.GetObjects @ o3.y > 100\n" : "") +
               "keep a1 FieldAdaptor.GetObjects @ o2.y\n"
               "keep b1 FieldAdaptor.GetObjects @ o3.y\n"
               "print paddles $a0 $a1 $b0 $b1\n";
    }
    // The heights a host printed; false when it printed none.
    static bool Paddles(const Child& host, float* a0, float* a1, float* b0, float* b1) {
        const std::string steps = Steps(host);
        const size_t at = steps.find(": paddles ");
        return at != std::string::npos &&
               std::sscanf(steps.c_str() + at, ": paddles %f %f %f %f", a0, a1, b0, b1) == 4;
    }
    static RgbImage Picture(const std::string& path) {
        RgbImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(path, &image, &error)) << error;
        return image;
    }
    // The events of Keys(false) and a picture of the networked match the
    // host draws (--match-screenshot), with `more` events.
    std::vector<std::string> MatchKeys(const std::string& picture, const std::string& more = "") {
        std::vector<std::string> options = Keys(false);
        std::ofstream(TestFileName() + ".events", std::ios::app) << more;
        if (!picture.empty()) options.insert(options.end(), {"--opengl", "--match-screenshot", picture});
        return options;
    }
    // The bounding box of the field's colour: the playing area the host drew.
    static SampleRect FieldInterior(const RgbImage& image) {
        SampleRect box{float(image.width), float(image.height), 0, 0};
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x)
                if (image.Rgb(x, y) == Rgb(kSampleFieldColour)) {
                    box = {std::min(box.x0, float(x)), std::min(box.y0, float(y)), std::max(box.x1, float(x + 1)),
                           std::max(box.y1, float(y + 1))};
                }
        return box;
    }
    // Paints every ball (a patch of another colour inside the playing area,
    // smaller each way than a paddle is long) with the field's colour; the
    // number of balls painted. What is left does not move between runs.
    static int PaintOutBalls(RgbImage* image) {
        const SampleRect area = FieldInterior(*image);
        constexpr uint32_t kBallMost = 24;
        int balls = 0;
        std::vector<bool> seen(size_t(image->width) * image->height);
        for (auto y = uint32_t(area.y0); y < uint32_t(area.y1); ++y)
            for (auto x = uint32_t(area.x0); x < uint32_t(area.x1); ++x) {
                if (seen[size_t(y) * image->width + x] || image->Rgb(x, y) == Rgb(kSampleFieldColour)) continue;
                // The patch: 4-connected pixels of other colours inside the area.
                std::vector<std::pair<uint32_t, uint32_t>> patch, todo{{x, y}};
                seen[size_t(y) * image->width + x] = true;
                uint32_t x0 = x, x1 = x, y0 = y, y1 = y;
                while (!todo.empty()) {
                    const auto [px, py] = todo.back();
                    todo.pop_back();
                    patch.push_back({px, py});
                    x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
                    const std::pair<int, int> steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                    for (const auto& [dx, dy] : steps) {
                        const int nx = int(px) + dx, ny = int(py) + dy;
                        if (nx < int(area.x0) || ny < int(area.y0) || nx >= int(area.x1) || ny >= int(area.y1)) continue;
                        const size_t at = size_t(ny) * image->width + size_t(nx);
                        if (seen[at] || image->Rgb(uint32_t(nx), uint32_t(ny)) == Rgb(kSampleFieldColour)) continue;
                        seen[at] = true;
                        todo.push_back({uint32_t(nx), uint32_t(ny)});
                    }
                }
                if (x1 - x0 >= kBallMost || y1 - y0 >= kBallMost) continue;
                ++balls;
                const uint32_t field = Rgb(kSampleFieldColour);
                for (const auto& [px, py] : patch) {
                    uint8_t* p = &image->pixels[(size_t(py) * image->width + px) * 3];
                    p[0] = uint8_t(field >> 16), p[1] = uint8_t(field >> 8), p[2] = uint8_t(field);
                }
            }
        return balls;
    }
    static RgbImage Crop(const RgbImage& image, const SampleRect& r) {
        RgbImage part;
        part.width = uint32_t(r.x1 - r.x0);
        part.height = uint32_t(r.y1 - r.y0);
        for (uint32_t y = uint32_t(r.y0); y < uint32_t(r.y1); ++y)
            for (uint32_t x = uint32_t(r.x0); x < uint32_t(r.x1); ++x)
                part.pixels.insert(part.pixels.end(), image.At(x, y), image.At(x, y) + 3);
        return part;
    }
};

// As the README says: the match screen's START key starts a match against
// the computer, and Up held moves the local paddle (the left one, player 0
// on the screen's list) up to the wall, 100 units below it at 850, where
// the match screen draws it: a yellow bar at the field's top left. No script
// step calls an adaptor: the script only waits for the paddle and reads it.
TEST_F(PaddleKeysEndToEnd, AMatchAgainstTheComputerStartedAndPlayedByKeysAsTheReadmeSays) {
    const std::string picture = TestFileName() + ".png";
    std::unique_ptr<Child> host = Host("alice", "alice.pw",
                                       "wait 3000 FieldAdaptor.GetObjects @ o2.y = 850\n"
                                       "keep name FieldAdaptor.GetPlayerName 1\n"
                                       "keep y FieldAdaptor.GetObjects @ o2.y\n"
                                       "keep x FieldAdaptor.GetObjects @ o2.x\n"
                                       "print paddle $x $y against $name\n"
                                       "pause 5\n"
                                       "quit\n",
                                       Keys(true, picture));
    ExpectPassed(*host);
    EXPECT_NE(Steps(*host).find(": paddle -920 850 against Computer\n"), std::string::npos) << Steps(*host);
    const RgbImage image = Picture(picture);
    ASSERT_EQ(image.width, uint32_t(kSampleStageWidth));
    // The paddle, 60 by 200 units about (-920, 850): 12 by 40 pixels.
    const SampleRect paddle{SampleFieldToStageX(-950), SampleFieldToStageY(950), SampleFieldToStageX(-890),
                            SampleFieldToStageY(750)};
    const auto midX = uint32_t((paddle.x0 + paddle.x1) / 2);
    EXPECT_TRUE(Near(image, midX, uint32_t(paddle.y0) + 3, 0xFFFF00, kFlatTolerance)) << "the paddle's top";
    EXPECT_TRUE(Near(image, midX, uint32_t(paddle.y1) - 3, 0xFFFF00, kFlatTolerance)) << "the paddle's bottom";
    EXPECT_TRUE(Near(image, midX, uint32_t(paddle.y1) + 3, Rgb(kSampleFieldColour), kFlatTolerance))
        << "the field below it";
    EXPECT_TRUE(Near(image, uint32_t(paddle.x1) + 3, uint32_t(paddle.y0) + 20, Rgb(kSampleFieldColour),
                     kFlatTolerance))
        << "the field beside it";
    // The field's top left corner, where the paddle stands (the ball and the
    // computer's paddle are elsewhere this early in the match).
    CompareWithReference("match_paddle_up", Crop(image, {kSampleFieldArea.x0, kSampleFieldArea.y0,
                                                         kSampleFieldArea.x0 + 60, kSampleFieldArea.y0 + 160}));
}

// The match against the computer played to its end (Up held: the computer
// wins), and MENU's key (Left, pressed now and then from the start, which
// changes nothing before the end) leads back to the main menu, where the
// host is in its front-end state again and no field model is left.
TEST_F(PaddleKeysEndToEnd, AfterTheMatchAgainstTheComputerTheLeftKeyLeadsBackToTheMainMenu) {
    const std::string picture = TestFileName() + ".png";
    std::vector<std::string> options = Keys(true, picture);
    {
        std::ofstream events(TestFileName() + ".events", std::ios::app);
        for (int frame = 100; frame < 6000; frame += 50) events << frame << " key Left\n";
    }
    std::unique_ptr<Child> host = Host("alice", "alice.pw",
                                       "event 6000 _level0.match doEndGame\n"
                                       "wait 1000 StateMachineAdaptor.GetState = ~initialize\n"
                                       "expect FieldAdaptor.GetNumberOfPlayers = 0\n"
                                       "print back at the main menu\n"
                                       "pause 5\n"
                                       "quit\n",
                                       options);
    ExpectPassed(*host);
    const std::string steps = Steps(*host);
    // The game heard the match end by its state, and gave no screen back
    // (it never took it for a match against the computer).
    EXPECT_NE(steps.find("host: the library sets the game state to 0\n"), std::string::npos) << steps;
    EXPECT_EQ(host->Output().find("IVoro::SignalEndGame!"), std::string::npos);
    EXPECT_NE(steps.find(": back at the main menu\n"), std::string::npos) << steps;
    const RgbImage menu = Picture(picture);
    ASSERT_EQ(menu.width, uint32_t(kSampleStageWidth));
    ExpectRect(menu, kSamplePanel, kSamplePanelColour, kSampleOutlineColour);
    ExpectRect(menu, kSampleButton, kSampleButtonColour, kSampleOutlineColour);
}

TEST_F(PaddleKeysEndToEnd, UpMovesEachLocalPaddleAndThePeerSeesItMove) {
    // Both hold Up from early on until they exit: each waits for the heights
    // it checks, whenever the match starts. Alice leaves first, and Bob stays
    // until her leaving ends the match; she leaves only once her own paddle
    // stands at the wall, so the state she sent him had long shown it past
    // 100 (leaving the moment she had seen both pass 100 could come before
    // her next state packet, and Bob would wait on the last one he had).
    const std::string checks = std::string(kStartsTheMatch) + ReadsThePaddles(true);
    m_Alice = Host("alice", "alice.pw",
                   e2e::HostsAGame(MatchSettings(kLongMatch)) + checks +
                       "wait 3000 FieldAdaptor.GetObjects @ o2.y = 850\nquit\n",
                   Keys(false));
    ASSERT_TRUE(AwaitOutput(*m_Alice, "game created", 120)) << Steps(*m_Alice);
    m_Bob = Host("bob", "bob.pw", e2e::JoinsAlicesGame() + checks + "event 3000 _level0.match doEndGame\nquit\n",
                 Keys(false));
    ExpectPassed(*m_Alice);
    ExpectPassed(*m_Bob);
    // Alice hosts and is player 0, Bob player 1: each sees both paddles climb,
    // at one speed. Both hold Up alike, so when the second has passed 100 the
    // first has not climbed twice as far (were the host's state to pull the
    // joiner's paddle back to where it last heard it, his climb would be
    // about a third of hers).
    for (Child* host : {m_Alice.get(), m_Bob.get()}) {
        float a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        ASSERT_TRUE(Paddles(*host, &a0, &a1, &b0, &b1)) << Steps(*host);
        EXPECT_GT(a1, a0) << Steps(*host);
        EXPECT_GT(a1, 100) << Steps(*host);
        EXPECT_GT(b1, b0) << Steps(*host);
        EXPECT_GT(b1, 100) << Steps(*host);
    }
}

// While the networked match is played the game owns the screen, and each
// host draws the match itself from the field screen's state: the field,
// both paddles, the ball, both names and the score. Both hold Up, so both
// paddles stand at the top wall; Alice leaves once she has seen both there
// (and her last state has gone out), which ends Bob's match too. Each
// picture is the last one its host drew of the match; with the ball painted
// out the two are the same picture, the reference.
TEST_F(PaddleKeysEndToEnd, EachHostDrawsTheNetworkedMatchWhileTheGameOwnsTheScreen) {
    const std::string atTheTop = "wait 3000 FieldAdaptor.GetObjects @ o2.y = 850\n"
                                 "wait 3000 FieldAdaptor.GetObjects @ o3.y = 850\n"
                                 "keep a FieldAdaptor.GetPlayerScore 0\n"
                                 "keep b FieldAdaptor.GetPlayerScore 1\n"
                                 "print both at the top: $first $a $second $b\n";
    const std::string alicePicture = TestFileName() + ".alice.png", bobPicture = TestFileName() + ".bob.png";
    m_Alice = Host("alice", "alice.pw",
                   e2e::HostsAGame(MatchSettings(kLongMatch)) + kStartsTheMatch + atTheTop + "pause 20\nquit\n",
                   MatchKeys(alicePicture));
    ASSERT_TRUE(AwaitOutput(*m_Alice, "game created", 120)) << Steps(*m_Alice);
    m_Bob = Host("bob", "bob.pw",
                 e2e::JoinsAlicesGame() + kStartsTheMatch + atTheTop + "event 3000 _level0.match doEndGame\nquit\n",
                 MatchKeys(bobPicture));
    ExpectPassed(*m_Alice);
    ExpectPassed(*m_Bob);
    for (Child* host : {m_Alice.get(), m_Bob.get()}) {
        const std::string steps = Steps(*host);
        // The same score on both sides, before any point.
        EXPECT_NE(steps.find(": both at the top: Alice 0 Bob 0\n"), std::string::npos) << steps;
        EXPECT_NE(steps.find("host: the match's picture written to "), std::string::npos) << steps;
    }
    for (const std::string& path : {alicePicture, bobPicture}) {
        SCOPED_TRACE(path);
        RgbImage image = Picture(path);
        ASSERT_EQ(image.width, uint32_t(kSampleStageWidth));
        ASSERT_EQ(image.height, uint32_t(kSampleStageHeight));
        const SampleRect area = FieldInterior(image);
        EXPECT_GT(area.x1 - area.x0, 400) << "the field";
        // Alice's cyan paddle on the right, Bob's yellow one on the left, both
        // at the top of the field.
        const auto top = uint32_t(area.y0 + 0.05f * (area.y1 - area.y0));
        const auto rightX = uint32_t(area.x1 - 0.04f * (area.x1 - area.x0));
        const auto leftX = uint32_t(area.x0 + 0.04f * (area.x1 - area.x0));
        EXPECT_TRUE(Near(image, rightX, top, 0x00FFFF, kFlatTolerance)) << "Alice's paddle";
        EXPECT_TRUE(Near(image, leftX, top, 0xFFFF00, kFlatTolerance)) << "Bob's paddle";
        EXPECT_EQ(PaintOutBalls(&image), 1) << "the ball";
        CompareWithReference("networked_match_mid_play", image);
    }
}

// Escape in a networked match is the player leaving it: Bob presses it a
// moment into the match, his host ends the match (the library takes no
// exit request while it runs), Alice's ends as the other player leaving,
// both report the same score and the board counts the match for both.
TEST_F(PaddleKeysEndToEnd, EscapeInANetworkedMatchEndsItForBothAndTheBoardCountsIt) {
    const std::string plays = std::string(kPlaysTheMatch) + kLeavesTheField + "quit\n";
    m_Alice = Host("alice", "alice.pw", e2e::HostsAGame(MatchSettings(kLongMatch)) + plays, MatchKeys(""));
    ASSERT_TRUE(AwaitOutput(*m_Alice, "game created", 120)) << Steps(*m_Alice);
    m_Bob = Host("bob", "bob.pw", e2e::JoinsAlicesGame() + plays, MatchKeys("", "match 100 key Escape\n"));
    Finish();
    EXPECT_NE(Steps(*m_Bob).find("host: Escape: the player leaves the match (the networked match ends for both "
                                 "players)\n"),
              std::string::npos)
        << Steps(*m_Bob);
    EXPECT_EQ(Steps(*m_Alice).find("host: Escape"), std::string::npos) << Steps(*m_Alice);
    EXPECT_NE(m_BobOutput.find("NetworkField: the match ended (the local player left it)"), std::string::npos)
        << m_BobOutput;
    EXPECT_NE(m_AliceOutput.find("NetworkField: the match ended (the peer left"), std::string::npos) << m_AliceOutput;
    EXPECT_EQ(m_AliceScore, m_BobScore);
    ExpectTheResultsOnTheBoard(1);
}

// Escape in a match against the computer leaves it: the match screen shows
// its end (the score line and MENU). Escape held there for a while is still
// the press that left the match; a second Escape closes the window.
TEST_F(PaddleKeysEndToEnd, EscapeLeavesAMatchAgainstTheComputerAndASecondEscapeClosesTheWindow) {
    const std::string picture = TestFileName() + ".png";
    std::vector<std::string> options = Keys(true, picture);
    std::ofstream(TestFileName() + ".events", std::ios::app)
        << "match 60 keydown Escape\nmatch 75 keyup Escape\nmatch 140 key Escape\n";
    std::unique_ptr<Child> host = Host("alice", "alice.pw",
                                       "event 6000 _level0.match doEndGame\n"
                                       "keep a FieldAdaptor.GetPlayerScore 0\n"
                                       "keep b FieldAdaptor.GetPlayerScore 1\n"
                                       "print match left at $a to $b\n"
                                       "pause 30\n"
                                       "expect FieldAdaptor.GetNumberOfPlayers = 2\n"
                                       "print still on the match screen\n",
                                       options);
    ExpectPassed(*host);
    const std::string steps = Steps(*host);
    const size_t left = steps.find("host: Escape: the player leaves the match\n");
    ASSERT_NE(left, std::string::npos) << steps;
    const size_t still = steps.find(": still on the match screen\n", left);
    EXPECT_NE(still, std::string::npos) << steps;
    EXPECT_NE(steps.find("host: the library sets the game state to 5\n", still), std::string::npos) << steps;
    EXPECT_NE(steps.find("stopped on a quit request"), std::string::npos) << steps;
    EXPECT_EQ(steps.find("Escape: the player leaves the match", still), std::string::npos) << steps;
    // The window closed on the match screen: its score line and MENU.
    const RgbImage image = Picture(picture);
    ASSERT_EQ(image.width, uint32_t(kSampleStageWidth));
    // "Local Player 0  Computer 0  NOBODY WON", whole: the verdict wraps
    // onto the second line.
    EXPECT_EQ(TextLines(image, kSampleScore), 2u) << "the score line";
    EXPECT_TRUE(Near(image, uint32_t(kSampleMenuButton.x0) + 8, uint32_t(kSampleMenuButton.y0) + 8,
                     Rgb(kSampleButtonColour), kFlatTolerance))
        << "MENU";
}

// An online pair as the README's online demo plays it, with both players
// holding Up from the start: no script step ends the match or gives the
// screen back. The match ends when one side has the points; each game then
// gives the screen back (the library told it the match is over) and its
// last picture is the match screen with the final score and MENU.
TEST_F(PaddleKeysEndToEnd, AnOnlinePairPlayedByKeysEndsOnTheMatchScreenWithTheFinalScore) {
    const std::string plays = std::string(kStartsTheMatch) +
                              "event 6000 _level0.match doEndGame\n"
                              "keep a FieldAdaptor.GetPlayerScore 0\n"
                              "keep b FieldAdaptor.GetPlayerScore 1\n"
                              "print final score $first $a $second $b\n"
                              "pause 20\n"
                              "quit\n";
    const std::string alicePicture = TestFileName() + ".alice.png", bobPicture = TestFileName() + ".bob.png";
    m_Alice = Host("alice", "alice.pw", e2e::HostsAGame(MatchSettings(kPointsToWin)) + plays,
                   Keys(false, alicePicture));
    ASSERT_TRUE(AwaitOutput(*m_Alice, "game created", 120)) << Steps(*m_Alice);
    m_Bob = Host("bob", "bob.pw", e2e::JoinsAlicesGame() + plays, Keys(false, bobPicture));
    ExpectPassed(*m_Alice);
    ExpectPassed(*m_Bob);
    for (Child* host : {m_Alice.get(), m_Bob.get()}) {
        const std::string steps = Steps(*host);
        EXPECT_EQ(steps.find(": endgame"), std::string::npos) << steps;
        EXPECT_NE(steps.find("host: the networked match is over: the game gives the screen back\n"),
                  std::string::npos)
            << steps;
        EXPECT_NE(host->Output().find("IVoro::SignalEndGame!"), std::string::npos);
    }
    EXPECT_EQ(FinalScore(*m_Alice), FinalScore(*m_Bob));
    for (const std::string& path : {alicePicture, bobPicture}) {
        const RgbImage image = Picture(path);
        ASSERT_EQ(image.width, uint32_t(kSampleStageWidth)) << path;
        ExpectRect(image, kSamplePanel, kSampleMatchColour, kSampleOutlineColour);
        EXPECT_EQ(TextLines(image, kSampleScore), 1u) << path << ": the final score";
        EXPECT_EQ(TextLines(image, kSampleBoards[0]), 1u) << path << ": player 0's name and points";
        EXPECT_EQ(TextLines(image, kSampleBoards[1]), 1u) << path << ": player 1's name and points";
        const auto menuX = uint32_t(kSampleMenuButton.x0) + 8, menuY = uint32_t(kSampleMenuButton.y0) + 8;
        EXPECT_TRUE(Near(image, menuX, menuY, Rgb(kSampleButtonColour), kFlatTolerance)) << path << ": MENU";
    }
}

}  // namespace
