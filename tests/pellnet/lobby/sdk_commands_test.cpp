// Every command the SDK and the network library's families send to the lobby
// server, sent by a logged-in client: the server serves each of them (an
// answer other than "unknown command"), so no SDK path meets a gap that only
// a missing server command hides. Add a command here with its sender.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"

namespace {

using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

constexpr uint32_t Code(const char* c) { return PELL_FOURCC(c[0], c[1], c[2], c[3]); }

struct Command {
    const char* code;
    const char* body;
};

// By sender: login, lobby handle, rooms, buddies and users, content and
// settings, rankings and statistics books, games and reports, gamecasts,
// interactive and online leagues.
const Command kSdkCommands[] = {
    {"conn", ""}, {"auth", "NAME=nobody PASS=x"}, {"ctxs", ""},
    {"ping", ""}, {"sele", "MESGS=1"}, {"mesg", "PRIV=nobody TEXT=hi"}, {"priv", "MODE=on"}, {"tlog", "E0=1"},
    {"rcat", ""}, {"rcre", "NAME=Lounge"}, {"move", "IDENT=0"}, {"room", "CAT=$GAM NAME=g PASS=g IGNEXIST=1"},
    {"onln", "PERS=nobody"}, {"uatr", ""},
    {"fget", "TAG=FRIEND"}, {"fupd", "TAG=FRIEND"}, {"fusr", "NAME=nobody"}, {"pres", "TEXT=here"},
    {"news", "NAME=quib_ticker.cfg"}, {"loct", "TEXT0=QUIB_HELLO"}, {"qdef", ""}, {"sget", ""}, {"sset", "TEXT=a"},
    {"lcat", "SET=PS2"}, {"lget", "SET=PS2 CAT=0 IDX=0 VAR=0 POS=0 CNT=10"},
    {"sbvi", ""}, {"sbly", "VIEW=0"}, {"sbdt", "VIEW=0 USER=nobody"}, {"trpy", "PERS=nobody"},
    {"ghst", "NAME=Cup MAXSIZE=2"}, {"ghst", "NAME=Relay MAXSIZE=3 GSRV=1"}, {"gjon", "IDENT=999"}, {"gqwk", "MODE=3"}, {"gsta", "NAME=Cup"},
    {"gset", "NAME=Cup PARAMS=x"}, {"glev", "NAME=Cup"}, {"gcre", "SYSFLAGS=0x58002"}, {"gget", "IDENT=999"},
    {"gsea", "COUNT=10"}, {"rank", "NAME0=a SCORE0=1"}, {"ginv", "PERS=nobody IDENT=999 TEXT=hi"},
    {"gans", "PERS=nobody IDENT=999 ANSW=1"},
    {"gcse", "TYPE=1"}, {"gcsu", "IDENT=999"}, {"gcun", "IDENT=999"}, {"gcno", "UPDATE=1"},
    {"ilsm", ""}, {"ilfv", ""}, {"ilft", "SCHED=1 TEAM=1"}, {"iltm", "SCHED=1"}, {"ilgm", "SCHED=1 VIEW=0"},
    {"ilts", "SCHED=1 TEAM=1"}, {"ilon", "SCHED=1 TEAMS=1"},
    {"olse", ""}, {"olcr", "NAME=L ABBR=L MAXSIZE=2"}, {"olld", "ID=999"}, {"olfd", "NAME=L"}, {"olmd", "ID=999 RSLF=1"},
    {"olus", "ID=999"}, {"olhi", "ID=999"},
};

TEST(SdkCommands, TheLobbyServerServesEveryCommandTheSdkSends) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
    TestClient alice;
    ASSERT_TRUE(alice.ConnectAndLogin(server.Port(), "alice", "pw"));
    for (const Command& command : kSdkCommands) {
        const int32_t code = alice.Request(command.code, command.body);
        ASSERT_NE(code, -1) << command.code;
        EXPECT_NE(code, int32_t(Code("ncmd"))) << command.code;
        EXPECT_NE(code, int32_t(Code("time"))) << command.code;
    }
    EXPECT_EQ(LobbyApiStatus(alice.Lobby(), PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0), 1);
}

TEST(SdkCommands, AnUnknownCommandIsAnsweredAndLogged) {
    std::vector<std::string> lines;
    std::mutex mutex;
    pelld::ServerOptions options;
    options.log = [&](const char* line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    };
    TestServer server(options);
    ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
    TestClient alice;
    ASSERT_TRUE(alice.ConnectAndLogin(server.Port(), "alice", "pw"));
    const int32_t code = alice.Request("zzzz", "");
    EXPECT_EQ(code, int32_t(Code("ncmd")));
    server.Server().Stop();
    bool logged = false;
    for (const std::string& line : lines) logged = logged || line.find("unknown command 'zzzz'") != std::string::npos;
    EXPECT_TRUE(logged);
}

// What the answers carry for the rebroadcaster and the region probes: the
// server's configuration names one region (its rebroadcaster) and a game
// hosted with GSRV=1 names the rebroadcaster's port and that region.
TEST(SdkCommands, TheConfigurationAndARelayedGameNameTheRebroadcaster) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
    TestClient alice;
    ASSERT_TRUE(alice.ConnectAndLogin(server.Port(), "alice", "pw"));
    char regions[64] = {};
    TagFieldGetString(TagFieldFind(LobbyApiInfo(alice.Lobby(), PELL_FOURCC('c', 'o', 'n', 'f')), "GPS_REGIONS"), regions,
                      sizeof regions, "");
    const std::string region = regions;
    ASSERT_EQ(region.rfind("127.0.0.1:", 0), 0u) << region;
    const int32_t port = atoi(region.c_str() + 10);
    EXPECT_GT(port, 0);

    std::string game;
    ASSERT_EQ(alice.Request("ghst", "NAME=Relay MINSIZE=3 MAXSIZE=3 GSRV=1", &game), 0);
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(game.c_str(), "GSRV"), 0), 1) << game;
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(game.c_str(), "GSRVPORT"), 0), port) << game;
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(game.c_str(), "GPSREGION"), -1), 0) << game;
    // A game without it names neither.
    ASSERT_EQ(alice.Request("ghst", "NAME=Plain MAXSIZE=2", &game), 0);
    EXPECT_EQ(TagFieldFind(game.c_str(), "GSRVPORT"), nullptr) << game;
    EXPECT_EQ(TagFieldFind(game.c_str(), "GPSREGION"), nullptr) << game;
}

// The server's files are its public configuration: a client connected but
// not signed in reads them, as the SDK does before it signs in.
TEST(SdkCommands, TheServersFilesAreReadBeforeSignIn) {
    pelld::ServerOptions options;
    options.files = {{"quib_core.cfg", "NETRESOURCE=http://127.0.0.1:1/res/ QUIB_MAXROOMS=12"}};
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    TestClient guest;
    ASSERT_TRUE(guest.Connect(server.Port()));
    std::string file;
    ASSERT_EQ(guest.Request("news", "NAME=quib_core.cfg", &file), 0);
    EXPECT_EQ(file, "NETRESOURCE=http://127.0.0.1:1/res/ QUIB_MAXROOMS=12");
    EXPECT_EQ(guest.Request("news", "NAME=quib_other.cfg"), int32_t(Code("nfnd")));
    EXPECT_EQ(guest.Request("news", "NAME=../quib_core.cfg"), int32_t(Code("nfnd")));
    // Everything else still waits for the sign-in.
    EXPECT_EQ(guest.Request("sbvi", ""), int32_t(Code("nlog")));
}

// With the book of reported results, each player's cells of the view
// "Results" follow the matches decided from the reports: won, lost, drawn.
TEST(SdkCommands, TheBookOfResultsFollowsTheReports) {
    pelld::ServerOptions options;
    options.resultsBook = true;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
    ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
    TestClient alice, bob;
    ASSERT_TRUE(alice.ConnectAndLogin(server.Port(), "alice", "pw"));
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));
    std::string text;
    ASSERT_EQ(alice.Request("sbvi", "", &text), 0);
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text.c_str(), "VIEWS"), 0), 1) << text;
    char name[32] = {};
    TagFieldGetString(TagFieldFind(text.c_str(), "V0.NAME"), name, sizeof name, "");
    EXPECT_STREQ(name, "Results");
    ASSERT_EQ(alice.Request("sbly", "VIEW=Results", &text), 0);
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(text.c_str(), "ROWS"), 0), 3) << text;
    EXPECT_EQ(alice.Request("sbdt", "VIEW=Results USER=Alice"), int32_t(Code("nsbk")));

    // Three matches pelld started, each reported alike by both players: a
    // win of Alice, a draw, and one that Alice left while she led (Bob,
    // who stayed, is not the loser).
    const char* results[] = {"SCORE0=3 SCORE1=1", "SCORE0=2 SCORE1=2", "SCORE0=1 SCORE1=0 DISC0=1"};
    for (const char* result : results) {
        const std::string when = pellnet::testing::StartMatch(alice, bob, "match");
        ASSERT_FALSE(when.empty());
        const std::string report = std::string("NAME0=Alice NAME1=Bob WHEN=") + when + " " + result;
        ASSERT_EQ(alice.Request("rank", report), 0) << result;
        ASSERT_EQ(bob.Request("rank", report), 0) << result;
        ASSERT_EQ(alice.Request("glev", "NAME=match"), 0);
        ASSERT_EQ(bob.Request("glev", "NAME=match"), 0);
    }
    const struct {
        const char* user;
        const char* cells;
    } expected[] = {{"Alice", "CELLS=3 C0=1 C1=1 C2=1"}, {"Bob", "CELLS=3 C0=1 C1=1 C2=1"}};
    for (const auto& e : expected) {
        ASSERT_EQ(bob.Request("sbdt", std::string("VIEW=Results USER=") + e.user, &text), 0) << e.user;
        EXPECT_EQ(text, e.cells) << e.user;
    }
}

// Without the book, a fresh server has no statistics views.
TEST(SdkCommands, AServerWithoutTheBookOfResultsHasNoViews) {
    TestServer server;
    ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
    TestClient alice;
    ASSERT_TRUE(alice.ConnectAndLogin(server.Port(), "alice", "pw"));
    std::string views;
    ASSERT_EQ(alice.Request("sbvi", "", &views), 0);
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(views.c_str(), "VIEWS"), -1), 0) << views;
}

}  // namespace
