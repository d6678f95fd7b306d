// pelld against clients that play by no rule, in raw frames: reports of
// matches nobody played, of other players' matches, repeated, disputed or
// forged; chat aimed at another game or room, or posing as another sender;
// fields too long or full of control bytes; connections that never sign in.
// Each is refused or ignored and logged once, in clean lines; the results
// board moves only for matches pelld saw; the server stays up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/raw_socket.h"

namespace {

using pellnet::testing::FourCC;
using pellnet::testing::PumpUntil;
using pellnet::testing::RawSocket;
using pellnet::testing::StartMatch;
using pellnet::testing::TestServer;

int32_t Refusal(const char* code) { return int32_t(FourCC(code)); }

// The results board as its rows read: "rank,persona,won,lost,drawn".
std::vector<std::string> Board(RawSocket& reader) {
    std::string text;
    EXPECT_EQ(reader.Request("lget", "SET=PS2 CAT=0 IDX=0 VAR=0 POS=0 CNT=-1", &text), 0);
    std::vector<std::string> rows;
    const int32_t count = TagFieldGetNumber(TagFieldFind(text.c_str(), "ROWS"), 0);
    for (int32_t i = 0; i < count; ++i) {
        char key[16], row[128] = {};
        snprintf(key, sizeof key, "ROW%d", i);
        TagFieldGetString(TagFieldFind(text.c_str(), key), row, sizeof row, "");
        rows.push_back(row);
    }
    return rows;
}

// Every line of the log is one line of printable ASCII.
void ExpectCleanLog(const TestServer& server) {
    for (const std::string& line : server.LogLines()) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n') << line;
        for (size_t i = 0; i + 1 < line.size(); ++i)
            ASSERT_TRUE(line[i] >= 0x20 && line[i] < 0x7F) << "byte " << int(uint8_t(line[i])) << " in: " << line;
    }
}

class HostileClientTest : public ::testing::Test {
  protected:
    void SignIn(std::unique_ptr<RawSocket>& socket, const char* account, const char* persona) {
        ASSERT_TRUE(server.AddAccount(account, "pw", persona));
        socket = std::make_unique<RawSocket>(server.Port());
        ASSERT_TRUE(socket->SignIn(account, "pw")) << account;
    }
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        SignIn(alice, "alice", "Alice");
        SignIn(bob, "bob", "Bob");
        SignIn(carol, "carol", "Carol");
    }
    static pelld::ServerOptions Options() {
        pelld::ServerOptions options;
        options.reportWaitMs = 400;
        return options;
    }
    TestServer server{Options()};
    std::unique_ptr<RawSocket> alice, bob, carol;
};

// Reports that pelld refuses, each logged once: none of them moves the board.
TEST_F(HostileClientTest, ReportsOfMatchesTheReporterDidNotPlayCountNothing) {
    const std::string when = StartMatch(*alice, *bob, "cup");
    ASSERT_FALSE(when.empty());
    const std::string match = "NAME0=Alice NAME1=Bob WHEN=" + when;
    const struct {
        RawSocket* by;
        std::string report;
        const char* code;
        const char* why;
    } cases[] = {
        {alice.get(), "NAME0=Alice NAME1=Carol SCORE0=0 SCORE1=9 DISC1=1 WHEN=" + when, "ngam", "a forged opponent"},
        {alice.get(), "NAME0=Alice NAME1=Nobody SCORE0=1 SCORE1=0 WHEN=" + when, "ngam", "no such account"},
        {carol.get(), match + " SCORE0=0 SCORE1=1", "ngam", "another pair's match"},
        {carol.get(), "NAME0=Carol NAME1=Bob SCORE0=1 SCORE1=0 WHEN=" + when, "ngam", "a match Carol never played"},
        {alice.get(), "NAME0=Alice NAME1=Bob SCORE0=1 SCORE1=0", "ngam", "no start time"},
        {alice.get(), "NAME0=Alice NAME1=Bob SCORE0=1 SCORE1=0 WHEN=12", "ngam", "another start time"},
        {alice.get(), match + " SCORE0=1", "ngam", "one score"},
        {alice.get(), match + " SCORE0=-1 SCORE1=0", "ngam", "a negative score"},
        {alice.get(), match + " SCORE0=2000000000 SCORE1=0", "ngam", "a score no game gives"},
        {alice.get(), "NAME0=Alice NAME1=Alice SCORE0=1 SCORE1=0 WHEN=" + when, "ngam", "one player twice"},
        {alice.get(), "REPTBY=Bob NAME0=Bob NAME1=Carol SCORE0=1 SCORE1=0 WHEN=" + when, "ngam", "posing as Bob"},
    };
    for (const auto& c : cases) {
        const int logged = server.CountLogged("ignored");
        EXPECT_EQ(c.by->Request("rank", c.report), Refusal(c.code)) << c.why;
        EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("ignored") == logged + 1; })) << c.why;
        EXPECT_TRUE(Board(*alice).empty()) << c.why;
    }
    // The match itself, reported alike by both, counts once; a repeat and a
    // late word are refused.
    ASSERT_EQ(alice->Request("rank", match + " SCORE0=3 SCORE1=1"), 0);
    EXPECT_EQ(alice->Request("rank", match + " SCORE0=3 SCORE1=1"), Refusal("dupl"));
    ASSERT_EQ(bob->Request("rank", match + " SCORE0=3 SCORE1=1"), 0);
    EXPECT_EQ(bob->Request("rank", match + " SCORE0=0 SCORE1=5"), Refusal("dupl"));
    EXPECT_EQ(Board(*carol), (std::vector<std::string>{"1,Alice,1,0,0", "2,Bob,0,1,0"}));
    EXPECT_EQ(server.CountLogged("disputed"), 0);
    ExpectCleanLog(server);
}

// How a match is decided: agreeing reports, one report whose other player
// signed out or kept silent past the bound; disagreeing reports give
// nobody a win. Each case on a server of its own.
TEST(HostileClient, AMatchStandsOnAgreementOrOnOneWordThatNobodyContradicts) {
    struct Case {
        const char* what;
        const char* alice;   // her report ("" none)
        const char* bob;     // his report ("" none)
        bool bobSignsOut;    // after Alice's report
        const char* result;  // the log's verdict
        std::vector<std::string> board;
    };
    const Case cases[] = {
        {"both claim the win", "SCORE0=2 SCORE1=1", "SCORE0=1 SCORE1=2", false, "disputed (the reports disagree)", {}},
        {"each marks the other vanished", "SCORE0=1 SCORE1=1 DISC1=1", "SCORE0=1 SCORE1=1 DISC0=1", false,
         "disputed (each marked the other vanished)", {}},
        {"one word marks both vanished", "SCORE0=1 SCORE1=1 DISC0=1 DISC1=1", "", true,
         "disputed (both players marked vanished)", {}},
        {"Bob keeps silent past the bound", "SCORE0=0 SCORE1=0 DISC1=1", "", false,
         "the other player sent none in time", {"1,Alice,1,0,0", "2,Bob,0,1,0"}},
        {"Bob signs out without a word", "SCORE0=1 SCORE1=4", "", true, "the other player signed out",
         {"1,Bob,1,0,0", "2,Alice,0,1,0"}},
        {"both agree on a draw", "SCORE0=2 SCORE1=2", "SCORE0=2 SCORE1=2", false, "both reports agree",
         {"1,Alice,0,0,1", "2,Bob,0,0,1"}},
        {"Alice's word stands on her forfeit", "SCORE0=3 SCORE1=0 DISC0=1", "SCORE0=3 SCORE1=0 DISC0=1", false,
         "both reports agree", {"1,Bob,1,0,0", "2,Alice,0,1,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pelld::ServerOptions options;
        options.reportWaitMs = 400;
        TestServer server(options);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
        ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
        auto alice = std::make_unique<RawSocket>(server.Port());
        auto bob = std::make_unique<RawSocket>(server.Port());
        ASSERT_TRUE(alice->SignIn("alice", "pw"));
        ASSERT_TRUE(bob->SignIn("bob", "pw"));
        const std::string when = StartMatch(*alice, *bob, "cup");
        ASSERT_FALSE(when.empty());
        const std::string match = "NAME0=Alice NAME1=Bob WHEN=" + when + " ";
        if (*c.alice) {
            ASSERT_EQ(alice->Request("rank", match + c.alice), 0);
        }
        if (c.bobSignsOut) bob.reset();
        if (*c.bob) {
            ASSERT_EQ(bob->Request("rank", match + c.bob), 0);
        }
        EXPECT_TRUE(PumpUntil([&] { return server.CountLogged(c.result) == 1; }));
        EXPECT_EQ(Board(*alice), c.board);
        // Decided once: nothing later changes it.
        if (bob != nullptr && !*c.bob) {
            EXPECT_EQ(bob->Request("rank", match + "SCORE0=0 SCORE1=9"), Refusal("dupl"));
        }
        EXPECT_EQ(Board(*alice), c.board);
        ExpectCleanLog(server);
    }
}

// The senders of the 'chat' pushes a session has heard so far, with the text.
std::vector<std::string> Heard(RawSocket& socket) {
    std::vector<std::string> heard;
    for (const std::string& body : socket.Pushed("chat")) {
        char name[32] = {}, text[64] = {};
        TagFieldGetString(TagFieldFind(body.c_str(), "N"), name, sizeof name, "");
        TagFieldGetString(TagFieldFind(body.c_str(), "T"), text, sizeof text, "");
        heard.push_back(std::string(name) + ": " + text);
    }
    return heard;
}

// Room chat reaches the members of the sender's room, set-up chat the
// players of the sender's game; a field naming another room or game is not
// read; a text that would pose as another sender, or that is too long, is
// refused; nobody outside hears anything.
TEST_F(HostileClientTest, ChatReachesOnlyTheSendersOwnRoomOrGame) {
    // Alice and Bob in one room, Carol in another.
    ASSERT_EQ(alice->Request("rcre", "NAME=Lounge"), 0);
    ASSERT_EQ(carol->Request("rcre", "NAME=Attic"), 0);
    ASSERT_EQ(bob->Request("move", "NAME=Lounge"), 0);
    int32_t attic = 0;
    for (const std::string& now : carol->Pushed("rnow")) attic = TagFieldGetNumber(TagFieldFind(now.c_str(), "IDENT"), 0);
    ASSERT_GT(attic, 0);
    Heard(*alice), Heard(*bob), Heard(*carol);  // nothing read so far counts

    const std::string room = "ROOM=" + std::to_string(attic) + " IDENT=" + std::to_string(attic);
    EXPECT_EQ(alice->Request("mesg", "ATTR=8 TEXT=hello " + room), 0);
    // Bob reads after his own request's answer; both pushes are in by then.
    EXPECT_EQ(bob->Request("ping", ""), 0);
    EXPECT_EQ(Heard(*bob), std::vector<std::string>{"Alice: hello"});
    EXPECT_EQ(Heard(*alice), std::vector<std::string>{"Alice: hello"});
    EXPECT_EQ(carol->Request("ping", ""), 0);
    EXPECT_TRUE(Heard(*carol).empty());

    // Alice and Carol in a game; Bob in his own.
    ASSERT_EQ(alice->Request("ghst", "NAME=cup MAXSIZE=2"), 0);
    ASSERT_EQ(bob->Request("ghst", "NAME=shed MAXSIZE=2"), 0);
    std::string game;
    ASSERT_EQ(carol->Request("gget", "NAME=cup", &game), 0);
    ASSERT_EQ(carol->Request("gjon", "IDENT=" + std::to_string(TagFieldGetNumber(TagFieldFind(game.c_str(), "IDENT"), 0))), 0);
    ASSERT_EQ(bob->Request("gget", "NAME=shed", &game), 0);
    const std::string shed = std::to_string(TagFieldGetNumber(TagFieldFind(game.c_str(), "IDENT"), 0));
    EXPECT_EQ(alice->Request("mesg", "ATTR=0x88 TEXT=ready GID=" + shed + " IDENT=" + shed + " NAME=shed"), 0);
    EXPECT_EQ(carol->Request("ping", ""), 0);
    EXPECT_EQ(Heard(*carol), std::vector<std::string>{"Alice: ready"});
    EXPECT_EQ(bob->Request("ping", ""), 0);
    EXPECT_TRUE(Heard(*bob).empty());

    const struct {
        const char* body;
        const char* code;
        const char* why;
    } refused[] = {
        {"ATTR=0x88 TEXT=~I_give_up", "parm", "set-up chat posing as the reader's own words"},
        {"ATTR=8 TEXT=~me_too", "parm", "room chat posing as the reader's own words"},
        {"ATTR=8 TEXT=\"~ spaced\"", "parm", "a quoted text starting with '~'"},
    };
    for (const auto& r : refused) EXPECT_EQ(alice->Request("mesg", r.body), Refusal(r.code)) << r.why;
    EXPECT_EQ(alice->Request("mesg", "ATTR=8 TEXT=" + std::string(1025, 'x')), Refusal("size")) << "never cut";
    EXPECT_EQ(alice->Request("mesg", "ATTR=0x88 TEXT=" + std::string(1024, 'x')), 0) << "the longest text";
    Heard(*alice);
    EXPECT_EQ(carol->Request("ping", ""), 0);
    const std::vector<std::string> carolHeard = Heard(*carol);
    ASSERT_EQ(carolHeard.size(), 1u) << "only the longest text";
    EXPECT_EQ(carolHeard[0].rfind("Alice: xxx", 0), 0u);
    // Outside a room or a game there is nobody to hear.
    ASSERT_EQ(carol->Request("move", "IDENT=0"), 0);
    EXPECT_EQ(carol->Request("mesg", "ATTR=8 TEXT=anyone"), Refusal("nrom"));
    ASSERT_EQ(carol->Request("glev", "NAME=cup"), 0);
    EXPECT_EQ(carol->Request("mesg", "ATTR=0x88 TEXT=anyone"), Refusal("ngam"));
    EXPECT_EQ(bob->Request("ping", ""), 0);
    EXPECT_EQ(alice->Request("ping", ""), 0);
    EXPECT_TRUE(Heard(*bob).empty());
    EXPECT_TRUE(Heard(*alice).empty());
}

// Texts with every byte a client can put in a field - control bytes, DEL,
// pieces of UTF-8 - as an account's mail and persona: the account signs in,
// plays, searches and leaves, and every line the log gets is one clean line.
TEST(HostileClient, NoClientTextBreaksALogLine) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    for (int byte = 1; byte < 256; ++byte) {
        if (byte >= 0x21 && byte < 0x7F) continue;  // printable: nothing to clean
        SCOPED_TRACE(byte);
        const std::string odd(1, char(byte));
        RawSocket raw(server.Port());
        ASSERT_EQ(raw.Request("conn", ""), 0);
        char form[256] = "";
        TagFieldSetNumber(form, sizeof form, "CONTEXT", 2);
        TagFieldSetString(form, sizeof form, "MAIL", ("m" + odd + "pelld: forged line\n" + std::to_string(byte) + "@x").c_str());
        TagFieldSetString(form, sizeof form, "PASS", "pw");
        TagFieldSetString(form, sizeof form, "PERS", ("p" + odd + std::to_string(byte)).c_str());
        std::string answer;
        const int32_t created = raw.Request("ctxs", form, &answer);
        if (created != 0) continue;  // a name the server will not take is fine too
        EXPECT_EQ(raw.Request("sele", "MYGAME=1"), 0);
        EXPECT_EQ(raw.Request("gqwk", "SYSFLAGS=1 SYSMASK=1"), 0);
        EXPECT_EQ(raw.Request("rank", "NAME0=x NAME1=" + odd + " SCORE0=1 SCORE1=0 WHEN=1"), Refusal("ngam"));
        // A sign-in with such a name that fails is logged as well.
        RawSocket other(server.Port());
        ASSERT_EQ(other.Request("conn", ""), 0);
        EXPECT_FALSE(other.SignIn("nobody" + odd + "\npelld: forged", "pw"));
    }
    EXPECT_EQ(server.CountLogged("forged line"), server.CountLogged("logged in as"));
    ExpectCleanLog(server);
    for (const std::string& line : server.LogLines()) EXPECT_NE(line.rfind("pelld: forged", 0), 0u) << line;
}

// Many connections that never sign in hold nothing for long: each is closed
// at the bound and logged once; the signed-in sessions are served meanwhile
// and the server takes new ones after.
TEST(HostileClient, ManyConnectionsThatNeverSignInAreClosedAtTheBound) {
    pelld::ServerOptions options;
    options.signInTimeoutMs = 300;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    RawSocket ann(server.Port());
    ASSERT_TRUE(ann.SignIn("ann", "pw"));
    constexpr int kIdlers = 64;
    std::vector<std::unique_ptr<RawSocket>> idlers;
    for (int i = 0; i < kIdlers; ++i) {
        idlers.push_back(std::make_unique<RawSocket>(server.Port()));
        ASSERT_TRUE(idlers.back()->connected) << i;
    }
    for (int i = 0; i < kIdlers; ++i) {
        EXPECT_TRUE(idlers[size_t(i)]->ClosedByPeer()) << i;
        if (i % 8 == 0) {
            EXPECT_EQ(ann.Request("ping", ""), 0);
        }
    }
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("idle 300 ms without signing in") == kIdlers; }));
    EXPECT_EQ(server.Server().SessionCount(), 1);
    ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
    RawSocket bob(server.Port());
    EXPECT_TRUE(bob.SignIn("bob", "pw"));
    ExpectCleanLog(server);
}

}  // namespace
