// pelld against clients that play by no rule, in raw frames: reports of
// matches nobody played, of other players' matches, repeated, disputed or
// forged; chat aimed at another game or room, or posing as another sender;
// fields too long or full of control bytes; connections that never sign in;
// copied personas, texts that break the text rule, floods, restarts,
// strangers on the rebroadcaster, slow frames and more connections than
// descriptors. Each is refused or ignored and logged, in clean lines; what
// an honest player sees afterwards is checked; the server stays up.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "pellnet/connpacket.h"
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

std::vector<std::string> Board(RawSocket& reader) { return pellnet::testing::ResultsBoard(reader); }

// Every line of the log is one line of printable ASCII.
void ExpectCleanLog(const TestServer& server) {
    for (const std::string& line : server.LogLines()) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n') << line;
        for (size_t i = 0; i + 1 < line.size(); ++i)
            ASSERT_TRUE(line[i] >= 0x20 && line[i] < 0x7F) << "byte " << int(uint8_t(line[i])) << " in: " << line;
    }
}

// A new account's session, signed in; null when either failed.
std::unique_ptr<RawSocket> SignedInPlayer(TestServer& server, const std::string& account, const std::string& persona) {
    if (!server.AddAccount(account, "pw", persona)) return nullptr;
    auto socket = std::make_unique<RawSocket>(server.Port());
    return socket->SignIn(account, "pw") ? std::move(socket) : nullptr;
}

class HostileClientTest : public ::testing::Test {
  protected:
    void SignIn(std::unique_ptr<RawSocket>& socket, const char* account, const char* persona) {
        socket = SignedInPlayer(server, account, persona);
        ASSERT_NE(socket, nullptr) << account;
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
        {alice.get(), match + " SCORE0=1 SCORE1=0 END=WON", "ngam", "an end no match has"},
        {alice.get(), match + " SCORE0=1 SCORE1=0 END=LOSTLOST", "ngam", "an end too long"},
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
        {"Alice's host lost the server, Bob signs out", "SCORE0=2 SCORE1=1 END=LOST", "", true,
         "lost its lobby server: no result", {}},
        {"Bob heard Alice's host lose the server", "SCORE0=2 SCORE1=1 END=OVER", "SCORE0=2 SCORE1=1 END=LOST", false,
         "lost its lobby server: no result", {}},
        {"both played it over", "SCORE0=2 SCORE1=1 END=OVER", "SCORE0=2 SCORE1=1 END=OVER", false,
         "both reports agree", {"1,Alice,1,0,0", "2,Bob,0,1,0"}},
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

// A match both players left is still settled by a report within the bound:
// the loser leaves the game and signs out, the winner's host leaves the game
// as soon as the other's link goes and reports after; the board counts the
// win. Nobody's report within the bound: no result, and a later word is
// too late.
TEST(HostileClient, AMatchThatBothPlayersLeftIsSettledByAReportWithinTheBound) {
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "the winner reports after both left" : "nobody reports");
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
        const std::string match = "NAME0=Alice NAME1=Bob WHEN=" + when + " SCORE0=3 SCORE1=1";
        ASSERT_EQ(bob->Request("glev", "NAME=cup"), 0);
        bob.reset();
        ASSERT_EQ(alice->Request("glev", "NAME=cup"), 0);
        if (reported) {
            ASSERT_EQ(alice->Request("rank", match), 0);
            EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("one report, the other player signed out or left") == 1; }));
            EXPECT_EQ(Board(*alice), (std::vector<std::string>{"1,Alice,1,0,0", "2,Bob,0,1,0"}));
        } else {
            EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("left by both players without a report") == 1; }));
            EXPECT_EQ(alice->Request("rank", match), Refusal("dupl"));
            EXPECT_TRUE(Board(*alice).empty());
        }
        EXPECT_EQ(server.CountLogged("left by both players without a report"), reported ? 0 : 1);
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
    options.maxUnsignedPerAddress = 64;  // a share that holds them all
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
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("not signed in within 300 ms of connecting") == kIdlers; }));
    EXPECT_EQ(server.Server().SessionCount(), 1);
    ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
    RawSocket bob(server.Port());
    EXPECT_TRUE(bob.SignIn("bob", "pw"));
    ExpectCleanLog(server);
}


// An account made in the sign-in dialogue's form: the answer's code.
int32_t CreateAccount(RawSocket& raw, const std::string& mail, const std::string& persona) {
    if (raw.Request("conn", "") != 0) return -1;
    char form[512] = "";
    TagFieldSetNumber(form, sizeof form, "CONTEXT", LOBBYLOGIN_CONTEXT_CREATE);
    TagFieldSetString(form, sizeof form, "MAIL", mail.c_str());
    TagFieldSetString(form, sizeof form, "PASS", "pw");
    if (!persona.empty()) TagFieldSetString(form, sizeof form, "PERS", persona.c_str());
    return raw.Request("ctxs", form);
}

using pellnet::testing::WithText;

int32_t IdentOf(const std::string& answer, const char* key = "GID") {
    return TagFieldGetNumber(TagFieldFind(answer.c_str(), key), 0);
}

// A persona is one account's: a copy, in another case or made from the
// same name before '@', is refused whether its owner is signed in or away;
// the owners sign in and are reached by their messages as before.
TEST_F(HostileClientTest, APersonaBelongsToOneAccount) {
    bob.reset();  // Bob is away
    const struct {
        const char* mail;
        const char* persona;
        const char* why;
    } copies[] = {
        {"mallory1@x", "ALICE", "Alice's persona in capitals while she is signed in"},
        {"mallory2@x", "Bob", "Bob's persona while he is away"},
        {"mallory3@x", "bOB", "Bob's persona in mixed case"},
        {"carol@x", "", "a persona made from the name that Carol has"},
    };
    for (const auto& c : copies) {
        RawSocket raw(server.Port());
        EXPECT_EQ(CreateAccount(raw, c.mail, c.persona), Refusal("dupl")) << c.why;
    }
    // Two honest sign-ups of one name before '@': the second picks another persona.
    RawSocket first(server.Port()), second(server.Port());
    EXPECT_EQ(CreateAccount(first, "dave@x", ""), 0);
    EXPECT_EQ(CreateAccount(second, "dave@y", ""), Refusal("dupl"));
    RawSocket third(server.Port());
    EXPECT_EQ(CreateAccount(third, "dave@y", "Dave2"), 0);
    // Bob signs in; a private message to "Bob" reaches him alone.
    bob = std::make_unique<RawSocket>(server.Port());
    ASSERT_TRUE(bob->SignIn("bob", "pw"));
    EXPECT_EQ(alice->Request("mesg", "PRIV=BOB ATTR=0x08000000 TEXT=hi"), 0);
    EXPECT_EQ(bob->Request("ping", ""), 0);
    EXPECT_EQ(bob->Pushed("+msg").size(), 1u);
    EXPECT_EQ(server.CountLogged("logged in as Bob"), 2);
    ExpectCleanLog(server);
}

// Every text a client makes pelld keep or pass on keeps one rule: each
// fault through every form that takes a text is refused, never cut, and an
// honest player hears nothing of it.
TEST_F(HostileClientTest, EveryClientTextKeepsTheTextRule) {
    ASSERT_EQ(bob->Request("sele", "USERS=1 ROOMS=1"), 0);
    ASSERT_EQ(alice->Request("rcre", "NAME=Lounge"), 0);
    ASSERT_EQ(bob->Request("move", "NAME=Lounge"), 0);
    for (const char* type : {"+rom", "+rus", "rnow", "+usr", "+gam", "user", "chat", "+msg", "game"}) bob->Pushed(type);
    const struct {
        std::string text;
        const char* why;
        bool inTitles;    // a room's, game's or guest's name refuses it too (single blanks it may hold)
        bool inMessages;  // a message text refuses it too (blanks and separators it may hold)
    } faults[] = {
        {"a\x01" "b", "a control byte", true, true},
        {"a\x1b[2Jb", "an escape sequence", true, true},
        {"a\x7f", "DEL", true, true},
        {"\xc0\xaf" "x", "overlong UTF-8", true, true},
        {"\xed\xa0\x80" "x", "a surrogate in UTF-8", true, true},
        {"x\xe2\x82", "UTF-8 cut short", true, true},
        {"a%00b", "a zero byte", true, true},
        {"a b", "a blank", false, false},
        {" ab", "a leading blank", true, false},
        {"a  b", "two blanks in a row", true, false},
        {"Z,99999", "a comma", true, false},
        {"a;b", "a semicolon", true, false},
        {"a=b", "an equals sign", true, false},
    };
    int refusedMessages = 0;
    for (const auto& f : faults) {
        SCOPED_TRACE(f.why);
        // The "%00" case is spelled as the wire spells a zero byte.
        const bool zero = f.text == "a%00b";
        const auto set = [&](const std::string& fields, const char* key) {
            if (!zero) return WithText(fields, key, f.text);
            return fields + " " + key + "=\"a%00b\"";
        };
        const std::string persona = zero ? "" : f.text;
        {
            RawSocket raw(server.Port());
            if (!zero) {
                EXPECT_NE(CreateAccount(raw, "m" + f.text + "@x", "Ok1"), 0) << "name";
            }
        }
        if (!zero) {
            RawSocket raw(server.Port());
            EXPECT_NE(CreateAccount(raw, "okname@x", persona), 0) << "persona";
        }
        if (f.inTitles) {
            EXPECT_NE(alice->Request("rcre", set("", "NAME")), 0) << "room";
            EXPECT_NE(alice->Request("ghst", set("MAXSIZE=2", "NAME")), 0) << "game";
            EXPECT_NE(alice->Request("ghst", set("NAME=cup MAXSIZE=4 GUESTS=1", "GUEST0")), 0) << "guest";
        }
        EXPECT_NE(alice->Request("fupd", set("TAG=friends", "ADD")), 0) << "list entry";
        if (f.inMessages) {
            EXPECT_NE(alice->Request("mesg", set("ATTR=8", "TEXT")), 0) << "chat";
            EXPECT_NE(alice->Request("mesg", set("PRIV=Bob ATTR=0x08000000", "TEXT")), 0) << "private message";
            ++refusedMessages;
        }
    }
    // An empty name, and a name beginning with '@' (an empty persona).
    for (const char* mail : {"", "@x"}) {
        RawSocket raw(server.Port());
        EXPECT_NE(CreateAccount(raw, mail, ""), 0) << mail;
    }
    EXPECT_EQ(alice->Request("ghst", "NAME=" + std::string(36, 'g')), Refusal("size")) << "never cut";
    EXPECT_EQ(server.CountLogged("logged in as"), 3);
    // Bob heard nothing of any of it.
    EXPECT_EQ(bob->Request("ping", ""), 0);
    for (const char* type : {"+rom", "+usr", "+gam", "chat", "+msg"}) EXPECT_TRUE(bob->Pushed(type).empty()) << type;
    // The same forms with honest texts go through.
    EXPECT_EQ(alice->Request("mesg", "ATTR=8 TEXT=\"a b, c; d=e\""), 0);
    EXPECT_EQ(alice->Request("ghst", "NAME=\"Cup Final\" MAXSIZE=4 GUESTS=1 GUEST0=Kid"), 0);
    EXPECT_EQ(bob->Request("ping", ""), 0);
    EXPECT_EQ(Heard(*bob), std::vector<std::string>{"Alice: a b, c; d=e"});
    EXPECT_FALSE(bob->Pushed("+gam").empty());
    EXPECT_GT(refusedMessages, 0);
    // No persona with a separator exists to break the board: after a match it reads the two players alone.
    const std::string when = StartMatch(*alice, *bob, "final");
    ASSERT_FALSE(when.empty());
    const std::string report = "NAME0=Alice NAME1=Bob SCORE0=0 SCORE1=1 WHEN=" + when;
    ASSERT_EQ(alice->Request("rank", report), 0);
    ASSERT_EQ(bob->Request("rank", report), 0);
    EXPECT_EQ(Board(*carol), (std::vector<std::string>{"1,Bob,1,0,0", "2,Alice,0,1,0"}));
    ExpectCleanLog(server);
}

// Quick join out of one's own lone game: the game it chose is the one it
// joins, never the next one of the list, which is started and closed.
TEST_F(HostileClientTest, QuickJoinLeavesItsOwnGameForTheGameItChose) {
    ASSERT_TRUE(server.AddAccount("dave", "pw", "Dave"));
    RawSocket dave(server.Port());
    ASSERT_TRUE(dave.SignIn("dave", "pw"));
    std::string answer;
    ASSERT_EQ(alice->Request("ghst", "NAME=lone MAXSIZE=2", &answer), 0);
    ASSERT_EQ(dave.Request("ghst", "NAME=open MAXSIZE=2", &answer), 0);
    const int32_t open = IdentOf(answer);
    ASSERT_EQ(bob->Request("ghst", "NAME=closed MAXSIZE=2 PASS=secret", &answer), 0);
    const int32_t closed = IdentOf(answer);
    ASSERT_EQ(carol->Request("gjon", "IDENT=" + std::to_string(closed) + " PASS=secret"), 0);
    ASSERT_EQ(bob->Request("gsta", "NAME=closed"), 0);
    ASSERT_EQ(alice->Request("gqwk", "", &answer), 0);
    EXPECT_EQ(IdentOf(answer), open);
    ASSERT_EQ(bob->Request("gget", "NAME=closed", &answer), 0);
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(answer.c_str(), "COUNT"), 0), 2) << answer;
    ASSERT_EQ(dave.Request("gget", "NAME=open", &answer), 0);
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(answer.c_str(), "COUNT"), 0), 2) << answer;
}

// Alice, Bob and Carol signed in on a server of their own with this report
// bound; Alice and Bob in a started match (`match` names it as their
// reports do), on which Alice has sent her word.
struct ReportedMatch {
    std::unique_ptr<TestServer> server;
    std::unique_ptr<RawSocket> alice, bob, carol;
    std::string match;
};

bool StartReportedMatch(int32_t reportWaitMs, const std::string& aliceSays, ReportedMatch* m) {
    pelld::ServerOptions options;
    options.reportWaitMs = reportWaitMs;
    m->server = std::make_unique<TestServer>(options);
    if (!m->server->Started()) return false;
    m->alice = SignedInPlayer(*m->server, "alice", "Alice");
    m->bob = SignedInPlayer(*m->server, "bob", "Bob");
    m->carol = SignedInPlayer(*m->server, "carol", "Carol");
    if (!m->alice || !m->bob || !m->carol) return false;
    const std::string when = StartMatch(*m->alice, *m->bob, "cup");
    m->match = "NAME0=Alice NAME1=Bob WHEN=" + when + " ";
    return !when.empty() && m->alice->Request("rank", m->match + aliceSays) == 0;
}

// A false word sent at kick-off wins nothing while the other player plays
// on past the bound; his true word then disputes it. A loser who floods the
// winner with messages is refused past its rate and the winner stays.
TEST(HostileClient, NoReportWinsWhileTheOtherPlayerIsPresentAndActive) {
    // Bob is heard far more often than the bound, however loaded the machine.
    ReportedMatch m;
    ASSERT_TRUE(StartReportedMatch(1000, "SCORE0=1 SCORE1=0", &m));
    TestServer& server = *m.server;
    std::unique_ptr<RawSocket>& alice = m.alice;
    std::unique_ptr<RawSocket>& bob = m.bob;
    std::unique_ptr<RawSocket>& carol = m.carol;
    const std::string& match = m.match;
    // Bob plays on for three bounds; Alice floods him meanwhile.
    const std::string kilobyte(1000, 'x');
    int delivered = 0, refused = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 200 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3); ++round) {
        for (int i = 0; i < 20; ++i) {
            const int32_t code = alice->Request("mesg", "PRIV=Bob ATTR=0x08000000 TEXT=" + kilobyte);
            (code == 0 ? delivered : refused) += 1;
        }
        EXPECT_EQ(bob->Request("ping", ""), 0) << round;
        pellnet::testing::PumpFor(50);
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(delivered, 200);
    EXPECT_EQ(server.CountLogged("match 1:"), 0) << "settled on Alice's word";
    EXPECT_TRUE(Board(*carol).empty());
    ASSERT_EQ(bob->Request("rank", match + "SCORE0=0 SCORE1=2"), 0);
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("disputed (the reports disagree)") == 1; }));
    EXPECT_TRUE(Board(*carol).empty());
    EXPECT_GE(server.CountLogged("more messages a second"), 1);
    ExpectCleanLog(server);
}

// A pair that restarts its own game again and again stops at its bound,
// and another pair's match is still known and counted.
TEST_F(HostileClientTest, RestartsOfAnotherPairsGameForgetNoMatch) {
    ASSERT_TRUE(server.AddAccount("dave", "pw", "Dave"));
    RawSocket dave(server.Port());
    ASSERT_TRUE(dave.SignIn("dave", "pw"));
    const std::string when = StartMatch(*alice, *bob, "cup");
    ASSERT_FALSE(when.empty());
    ASSERT_FALSE(StartMatch(*carol, dave, "farm").empty());
    int started = 1;
    int32_t refusal = 0;
    for (int i = 0; i < 1100 && refusal == 0; ++i)
        if ((refusal = carol->Request("gsta", "NAME=farm")) == 0) ++started;
    EXPECT_EQ(refusal, Refusal("rate"));
    EXPECT_LE(started, 11);
    EXPECT_EQ(server.CountLogged("started as many matches as one may"), 1);
    const std::string match = "NAME0=Alice NAME1=Bob WHEN=" + when + " SCORE0=2 SCORE1=1";
    ASSERT_EQ(alice->Request("rank", match), 0);
    ASSERT_EQ(bob->Request("rank", match), 0);
    EXPECT_EQ(Board(dave), (std::vector<std::string>{"1,Alice,1,0,0", "2,Bob,0,1,0"}));
    EXPECT_EQ(server.CountLogged("forgotten unsettled"), 0);
}

// A session that pelld drops itself is no word of its player: the match
// does not settle as if he signed out, and his account reports from a new
// session. His true word disputes the false one.
TEST(HostileClient, ASessionPelldDropsIsNoWordAndTheAccountStillReports) {
    // The bound is far longer than Bob takes to come back.
    ReportedMatch m;
    ASSERT_TRUE(StartReportedMatch(20000, "SCORE0=5 SCORE1=0", &m));
    TestServer& server = *m.server;
    std::unique_ptr<RawSocket>& bob = m.bob;
    std::unique_ptr<RawSocket>& carol = m.carol;
    const std::string& match = m.match;
    ASSERT_EQ(carol->Request("ctrl", "CMD=ping DROP=1"), 0);
    EXPECT_EQ(bob->Request("ping", "", nullptr, 1000), -1);
    EXPECT_TRUE(bob->ClosedByPeer());
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("dropped as scripted") == 1; }));
    EXPECT_EQ(server.CountLogged("the other player signed out or left"), 0);
    bob = std::make_unique<RawSocket>(server.Port());
    ASSERT_TRUE(bob->SignIn("bob", "pw"));
    ASSERT_EQ(bob->Request("rank", match + "SCORE0=0 SCORE1=2"), 0);
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("disputed (the reports disagree)") == 1; }));
    EXPECT_TRUE(Board(*carol).empty());
}

// Requests that reach other players have a rate per session: games made
// and left in a loop are refused past it, and the others hear a bounded
// number of pushes; an account's lists are bounded in number.
TEST_F(HostileClientTest, WhatOneSenderCausesOthersIsBounded) {
    ASSERT_EQ(bob->Request("sele", "USERS=1"), 0);
    bob->Pushed("+gam");
    int accepted = 0, refused = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "NAME=g" + std::to_string(i);
        const int32_t hosted = alice->Request("ghst", name + " MAXSIZE=2");
        const int32_t left = alice->Request("glev", name);
        accepted += (hosted == 0) + (left == 0);
        refused += (hosted == Refusal("rate")) + (left == Refusal("rate"));
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(accepted, 600);
    EXPECT_GE(server.CountLogged("requests of Alice refused"), 1);
    EXPECT_EQ(bob->Request("ping", ""), 0);
    EXPECT_LE(bob->Pushed("+gam").size(), size_t(accepted));
    // Lists: sixteen per account.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(carol->Request("fupd", "TAG=t" + std::to_string(i) + " ADD=Bob"), 0) << i;
    EXPECT_EQ(carol->Request("fupd", "TAG=t16 ADD=Bob"), Refusal("full"));
    EXPECT_EQ(carol->Request("fget", "TAG=other"), 0) << "reading makes no list";
    EXPECT_EQ(carol->Request("fupd", "TAG=t3 ADD=Alice"), 0) << "a list it has";
    ExpectCleanLog(server);
}

// "WHEN" is the second the match started, and no two matches share their
// name (WHEN and the number of AUTH): not two starts of one game, not two
// games started at once.
TEST_F(HostileClientTest, AMatchStartTimeIsEpochSecondsOfItsOwn) {
    ASSERT_TRUE(server.AddAccount("dave", "pw", "Dave"));
    RawSocket dave(server.Port());
    ASSERT_TRUE(dave.SignIn("dave", "pw"));
    const int64_t before = int64_t(time(nullptr));
    std::string answers[3];
    ASSERT_FALSE(StartMatch(*alice, *bob, "cup").empty());
    ASSERT_EQ(alice->Request("gget", "NAME=cup", &answers[0]), 0);
    ASSERT_FALSE(StartMatch(*carol, dave, "farm").empty());
    ASSERT_EQ(carol->Request("gget", "NAME=farm", &answers[1]), 0);
    ASSERT_EQ(alice->Request("gsta", "NAME=cup", &answers[2]), 0);
    const int64_t after = int64_t(time(nullptr));
    std::string names[3];
    for (int i = 0; i < 3; ++i) {
        const int64_t t = IdentOf(answers[i], "WHEN");
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
        char auth[64] = {};
        TagFieldGetString(TagFieldFind(answers[i].c_str(), "AUTH"), auth, sizeof auth, "");
        names[i] = std::to_string(t) + " " + auth;
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[0], names[2]);
    EXPECT_NE(names[1], names[2]);
}

// A UDP socket on loopback and what it hears from the rebroadcaster.
struct UdpPeer {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    uint16_t port = 0;
    UdpPeer() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~UdpPeer() { close(fd); }
    void Hello(uint16_t to, const char* persona) const {
        uint8_t packet[pellnet::kConnPacketMax];
        const size_t size = pellnet::ConnPacketBuild(packet, pellnet::kPacketHello, persona, nullptr, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(to);
        sendto(fd, packet, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // True when an acknowledgement came within the deadline.
    bool Acknowledged(int deadlineMs) const {
        uint8_t packet[pellnet::kConnPacketMax];
        pollfd p{fd, POLLIN, 0};
        for (int waited = 0; waited < deadlineMs; waited += 10) {
            if (poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = recv(fd, packet, sizeof packet, 0);
            pellnet::ConnPacket parsed;
            if (n > 0 && pellnet::ConnPacketParse(packet, size_t(n), &parsed) && parsed.uKind == pellnet::kPacketAck)
                return true;
        }
        return false;
    }
};

// A rebroadcaster hello that names a player takes the seat only from the
// game port that player's lobby session announced: a stranger's is
// refused, and the real player then takes the seat.
TEST_F(HostileClientTest, AStrangersRebroadcasterHelloTakesNoSeat) {
    UdpPeer aliceLink, bobLink, stranger;
    std::string answer;
    ASSERT_EQ(alice->Request("ghst", "NAME=cup MAXSIZE=3 GSRV=1 GPORT=" + std::to_string(aliceLink.port), &answer), 0);
    const uint16_t relay = uint16_t(TagFieldGetNumber(TagFieldFind(answer.c_str(), "GSRVPORT"), 0));
    ASSERT_NE(relay, 0);
    ASSERT_EQ(bob->Request("gjon", "IDENT=" + std::to_string(IdentOf(answer)) + " GPORT=" + std::to_string(bobLink.port)), 0);
    stranger.Hello(relay, "Bob");
    EXPECT_FALSE(stranger.Acknowledged(300));
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("hello as Bob refused") == 1; }));
    bobLink.Hello(relay, "Bob");
    EXPECT_TRUE(bobLink.Acknowledged(2000));
    aliceLink.Hello(relay, "Alice");
    EXPECT_TRUE(aliceLink.Acknowledged(2000));
}

// Sessions from one address are bounded: a newcomer past the bound takes the
// place of the oldest session not signed in, which is closed; a frame begun and not finished within its bound closes its session, a
// ticker's too; the signed-in player is served throughout.
TEST(HostileClient, SessionsAndFramesAreBoundedPerSender) {
    pelld::ServerOptions options;
    options.maxSessionsPerAddress = 6;
    options.frameTimeoutMs = 300;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    RawSocket ann(server.Port());
    ASSERT_TRUE(ann.SignIn("ann", "pw"));
    std::vector<std::unique_ptr<RawSocket>> kept;
    for (int i = 0; i < 3; ++i) kept.push_back(std::make_unique<RawSocket>(server.Port()));
    RawSocket slow(server.Port()), ticker(server.Port());
    ASSERT_EQ(ticker.Request("tkhi", ""), 0);
    // Ann's and these five fill the address's places.
    RawSocket past(server.Port());
    EXPECT_TRUE(kept[0]->ClosedByPeer(2000));
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("shed for a newcomer: the oldest not signed in of its address") == 1; }));
    EXPECT_EQ(past.Request("ping", ""), 0);
    EXPECT_EQ(ann.Request("ping", ""), 0);
    // One byte of a frame every 50 ms: closed at the frame bound.
    const std::vector<uint8_t> frame = pellnet::testing::EncodeFrame(FourCC("ping"), 1, "");
    for (RawSocket* s : {&slow, &ticker}) ASSERT_TRUE(s->Write({frame[0]}));
    for (size_t i = 1; i < frame.size() - 1 && i < 12; ++i) {
        pellnet::testing::PumpFor(50);
        slow.Write({frame[i]});
        ticker.Write({frame[i]});
    }
    EXPECT_TRUE(slow.ClosedByPeer(3000));
    EXPECT_TRUE(ticker.ClosedByPeer(3000));
    EXPECT_EQ(server.CountLogged("a frame left unfinished too long"), 2);
    EXPECT_EQ(ann.Request("ping", ""), 0);
    // Their places are free again.
    RawSocket next(server.Port());
    EXPECT_EQ(next.Request("conn", ""), 0);
    ExpectCleanLog(server);
}

// Rooms: an account hosts a few at a time, and players' rooms leave places
// that stay the operator's, however many accounts fill them.
TEST(HostileClient, PlayersRoomsAreBoundedPerAccountAndInAll) {
    pelld::ServerOptions options;
    options.maxSessionsPerAddress = 300;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    std::vector<std::unique_ptr<RawSocket>> players;
    int made = 0, refused = 0;
    for (int i = 0; i < 240; ++i) {
        const std::string name = "p" + std::to_string(i);
        ASSERT_TRUE(server.AddAccount(name, "pw", "P" + std::to_string(i)));
        players.push_back(std::make_unique<RawSocket>(server.Port()));
        ASSERT_TRUE(players.back()->SignIn(name, "pw")) << i;
        const int32_t code = players.back()->Request("rcre", "NAME=USR.r" + std::to_string(i));
        (code == 0 ? made : refused) += 1;
        if (code != 0) {
            EXPECT_EQ(code, Refusal("full")) << i;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(made, 240);
    EXPECT_GE(server.CountLogged("the players' rooms are full"), 1);
    // The operator still has places.
    EXPECT_EQ(players[0]->Request("radm", "NAME=PUB.News"), 0);
    // Places come free as players leave their rooms, which go when empty.
    for (size_t i = 100; i < players.size(); ++i) players[i]->Request("move", "IDENT=0");
    // One account: its first room lives on with a guest in it while it makes more, up to its bound.
    RawSocket& host = *players[0];
    ASSERT_EQ(players[1]->Request("move", "NAME=USR.r0"), 0);
    EXPECT_EQ(server.CountLogged("as many rooms as one account may"), 0);
    int hosted = 1;
    for (int i = 0; i < 8 && hosted < 8; ++i) {
        const int32_t code = host.Request("rcre", "NAME=USR.mine" + std::to_string(i));
        if (code != 0) {
            EXPECT_EQ(code, Refusal("full"));
            break;
        }
        ++hosted;
        // A guest keeps the room alive when the host moves on.
        ASSERT_EQ(players[size_t(2 + i)]->Request("move", "NAME=USR.mine" + std::to_string(i)), 0);
    }
    EXPECT_EQ(hosted, 4);
    EXPECT_EQ(server.CountLogged("as many rooms as one account may"), 1);
}

// Failed password tries slow the next ones of the account and the address
// (the log says so); the honest player still signs in.
TEST(HostileClient, PasswordGuessesSlowDown) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    for (int i = 0; i < 5; ++i) {
        RawSocket guess(server.Port());
        EXPECT_FALSE(guess.SignIn("ann", "guess" + std::to_string(i))) << i;
    }
    EXPECT_GE(server.CountLogged("slowed down"), 1);
    RawSocket ann(server.Port());
    EXPECT_TRUE(ann.SignIn("ann", "pw"));
    ExpectCleanLog(server);
}

// A sign-in whose client goes away while its hash waits for a thread is
// dropped, not hashed: of four such, at most the one running hashes.
TEST(HostileClient, TheHashOfASignInWhoseClientWentAwayIsDropped) {
    std::atomic<int> hashes{0};
    pelld::ServerOptions options;
    options.hashThreads = 1;
    options.beforeHash = [&] {
        hashes.fetch_add(1);
        timespec pause{0, 300 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    };
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    {
        std::vector<std::unique_ptr<RawSocket>> quitters;
        for (int i = 0; i < 4; ++i) {
            quitters.push_back(std::make_unique<RawSocket>(server.Port()));
            ASSERT_EQ(quitters.back()->Request("conn", ""), 0);
            ASSERT_TRUE(quitters.back()->Write(pellnet::testing::EncodeFrame(FourCC("auth"), 9, "NAME=ann PASS=pw")));
        }
    }
    EXPECT_TRUE(PumpUntil([&] { return server.CountLogged("disconnected") == 4; }));
    // The one running ends; a dropped job would start within this time.
    pellnet::testing::PumpFor(700);
    const int hashed = hashes.load();
    EXPECT_LE(hashed, 1);
    RawSocket ann(server.Port());
    EXPECT_TRUE(ann.SignIn("ann", "pw"));
    EXPECT_EQ(hashes.load(), hashed + 1);
}

// pelld under a descriptor limit lower than the connections that come:
// connections past what it keeps are accepted and closed at once instead
// of waiting in the backlog, and a player signs in once places are free.
TEST(HostileClient, ConnectionsPastTheDescriptorLimitAreClosedAtOnce) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the server runs in a forked child, which starts threads: ThreadSanitizer stops such a child";
#else
    pelld::ServerOptions options;
    options.hashIterations = 1;
    pelld::LobbyServer server(options);
    ASSERT_TRUE(server.Bind());
    ASSERT_TRUE(server.Accounts().Add("ann", "pw", "Ann"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The server alone, in a process of few descriptors, ended by the
        // test or at the latest by the alarm.
        alarm(60);
        rlimit limit{48, 48};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
        server.Run();
        _exit(0);
    }
    std::vector<std::unique_ptr<RawSocket>> crowd;
    for (int i = 0; i < 40; ++i) crowd.push_back(std::make_unique<RawSocket>(server.Port()));
    int closed = 0;
    for (auto& c : crowd) closed += c->ClosedByPeer(100);
    EXPECT_GT(closed, 20);
    EXPECT_LT(closed, 40);
    crowd.clear();
    bool signedIn = false;
    for (int attempt = 0; attempt < 40 && !signedIn; ++attempt) {
        RawSocket ann(server.Port());
        signedIn = ann.SignIn("ann", "pw");
    }
    EXPECT_TRUE(signedIn);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the server ended before the test: " << status;
#endif
}

}  // namespace
