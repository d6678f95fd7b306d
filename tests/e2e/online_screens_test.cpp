// The sample movie's online screens end to end: sample hosts driven only by
// clicks, keys and typed text on the screens (the automation's input
// steps; the other steps only wait for what the screens show) sign in, meet
// in the lobby, invite, chat, play and read the results board, and a wrong
// password shows the login's alert on the sign-in screen. The pictures of
// the screens are compared with reference PNGs.
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "pellnet/testing/fault_proxy.h"
#include "pellnet/testing/game_link_relay.h"
#include "pellnet/testing/lobby_fixture.h"
#include "tests/e2e/online_harness.h"
#include "tests/e2e/picture_checks.h"
#include "tests/e2e/png_image.h"
#include "tests/e2e/screen_input.h"
#include "tools/kivsample/online_screens.h"

namespace {

using online_e2e::Child;
using online_e2e::OnlineEndToEnd;

using online_e2e::Click;
using online_e2e::ClickAt;
using online_e2e::ClickRow;
using online_e2e::Shows;
using online_e2e::SignsIn;

// Escape as soon as the match screen shows its ball. The peer's match may
// not play yet, or not even be there: the word of leaving reaches it all
// the same.
const char kEscapeOnceTheBallIsIn[] = "wait 1500 _level0.Read ball0._visible = true\nkey Escape\n";

// The picture settles a few frames after the screen changed.
const char kQuitsWithThePicture[] = "pause 50\nquit\n";

class OnlineScreens : public OnlineEndToEnd {
  protected:
    std::unique_ptr<Child> Player(const std::string& user, const std::string& script) {
        return Host(user, user + ".pw", script, {"--opengl", "--screenshot", Picture(user)});
    }
    std::string Picture(const std::string& user) const { return TestFileName() + "." + user + ".png"; }
    RgbImage Read(const std::string& path) const {
        RgbImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(path, &image, &error)) << error;
        return image;
    }
    // The picture of an online screen: the stage, its panel, then the reference.
    void ExpectScreen(const std::string& picture, const std::string& reference) {
        const RgbImage image = Read(picture);
        ASSERT_EQ(image.width, uint32_t(kSampleStageWidth)) << picture;
        ExpectRect(image, kSamplePanel, kSampleOnlineColour, kSampleOutlineColour);
        CompareWithReference(reference, image);
    }
};

// Alice creates a game; Bob sees both of them and her game in the lobby,
// joins it, gets ready and reads her chat line; she starts, both play the
// match to its end, each host reports it as a game does, and MENU shows each the
// results board with both rows.
TEST_F(OnlineScreens, TwoPlayersSignInMeetChatPlayAndReadTheBoard) {
    std::unique_ptr<Child> alice = Player(
        "alice", SignsIn(false) + Click("create") + Shows("setup", 1500) + "print game created\n" +
                     "wait 6000 _level0.Rows p ~ \"Bob  READY\"\n"
                     "type good luck\n"
                     "wait 600 _level0.Read chatLine = \"good luck\"\n" +
                     Click("send") + "wait 600 _level0.Read chat ~ \"Alice: good luck\"\n" + Click("start") +
                     Shows("match", 1500) +
                     "wait 6000 _level0.Read ended = true\n"
                     "wait 60 _level0.Read menu._visible = true\n" +
                     ClickAt((kSampleMenuButton.x0 + kSampleMenuButton.x1) / 2,
                             (kSampleMenuButton.y0 + kSampleMenuButton.y1) / 2) +
                     Shows("board", 600) + "wait 3000 _level0.Rows b ~ \"2. Bob WON 0 LOST 1 DRAWN 0\"\n" +
                     "expect _level0.Rows b = \"1. Alice WON 1 LOST 0 DRAWN 0,2. Bob WON 0 LOST 1 DRAWN 0\"\n" +
                     kQuitsWithThePicture);
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    // Bob's first look at the lobby, taken as its picture.
    std::unique_ptr<Child> looks =
        Host("bob", "bob.pw",
             SignsIn(true) + "wait 3000 _level0.Rows u ~ \"Alice  (IN A GAME)\"\n" +
                 "wait 3000 _level0.Rows u ~ Bob\n"
                 "wait 3000 _level0.Rows g = \"> Alice  WAITING  3 POINTS TO WIN\"\n" +
                 kQuitsWithThePicture,
             {"--opengl", "--screenshot", Picture("lobby")});
    ExpectPassed(*looks);
    ExpectScreen(Picture("lobby"), "online_screens_lobby");
    // Bob again: he joins by keys (select joins the game chosen), READY is
    // the right-arrow key, MENU after the match the left-arrow key.
    std::unique_ptr<Child> bob =
        Player("bob", SignsIn(true) + "wait 3000 _level0.Rows g = \"> Alice  WAITING  3 POINTS TO WIN\"\n" +
                          "key Return\n" + Shows("setup", 1500) + "key Right\n" +
                          "wait 3000 _level0.Read chat ~ \"Alice: good luck\"\n" + Shows("match") +
                          "wait 6000 _level0.Read ended = true\n"
                          "wait 60 _level0.Read menu._visible = true\n"
                          "key Left\n" +
                          Shows("board", 600) + "wait 3000 _level0.Rows b ~ \"2. Bob WON 0 LOST 1 DRAWN 0\"\n" +
                          kQuitsWithThePicture);
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    EXPECT_NE(alice->Output().find("NetworkField: the match ended (a player reached the points to win): Alice 3, Bob 0"),
              std::string::npos)
        << Steps(*alice);
    // The screens let go of every SDK object of the front end before the
    // match took its heap, on the joining side as on the hosting one.
    for (const Child* host : {alice.get(), bob.get()})
        EXPECT_EQ(host->Output().find("heap is expected to be empty"), std::string::npos) << Steps(*host);
    // The terminal keeps the host's lines, warnings and errors: the
    // soundtrack's progress goes to the log file, and the library calls no
    // entry point that it would have to name as deprecated.
    for (const Child* host : {alice.get(), bob.get()}) {
        EXPECT_EQ(host->Output().find("Vy Trax: "), std::string::npos) << host->Output();
        EXPECT_EQ(host->Output().find("Deprecated function"), std::string::npos) << host->Output();
    }
    ExpectScreen(Picture("alice"), "online_screens_board");
    ExpectScreen(Picture("bob"), "online_screens_board");
    // No step called the binding layer: the screens did.
    for (const Child* host : {alice.get(), looks.get(), bob.get()})
        EXPECT_EQ(Steps(*host).find(": QUIB_"), std::string::npos) << Steps(*host);
}

// Match after match, by input only: Alice creates a game, Bob joins it
// from the lobby's list, they play; the first match runs to its end, Bob's
// Escape leaves the second and Alice's the third, each as soon as it shows
// (no point scored yet: a draw). After each, both screens showed the same
// final score with who won, MENU leads to the board, which counts the match
// from both hosts' own reports, and BACK to a lobby that lists both users
// and the next game. The pictures: Alice's lobby after the last match and
// Bob's board after three.
TEST_F(OnlineScreens, ThreeMatchesInARowEachOnTheBoardAndTheLobbyListsBothAfterEach) {
    const std::string boardRows[3][2] = {
        {"1. Alice WON 1 LOST 0 DRAWN 0", "2. Bob WON 0 LOST 1 DRAWN 0"},
        {"1. Alice WON 1 LOST 0 DRAWN 1", "2. Bob WON 0 LOST 1 DRAWN 1"},
        {"1. Alice WON 1 LOST 0 DRAWN 2", "2. Bob WON 0 LOST 1 DRAWN 2"},
    };
    const std::string menu = ClickAt((kSampleMenuButton.x0 + kSampleMenuButton.x1) / 2,
                                     (kSampleMenuButton.y0 + kSampleMenuButton.y1) / 2);
    // The match screen once the match is over: its score line, then the
    // board with the match counted.
    const auto afterTheMatch = [&](int match, const std::string& toTheBoard) {
        const std::string n = std::to_string(match + 1);
        return "wait 6000 _level0.Read ended = true\n"
               "keep score _level0.Read score\n"
               "print final " + n + ": $score\n"
               "wait 60 _level0.Read menu._visible = true\n" +
               toTheBoard + Shows("board", 600) + "wait 3000 _level0.Rows b ~ \"" + boardRows[match][1] + "\"\n" +
               "expect _level0.Rows b = \"" + boardRows[match][0] + "," + boardRows[match][1] + "\"\n";
    };
    std::string alice = SignsIn(false);
    std::string bob = SignsIn(true);
    for (int match = 0; match < 3; ++match) {
        const std::string n = std::to_string(match + 1);
        alice += Click("create") + Shows("setup", 1500) + "print game " + n + " created\n" +
                 "wait 6000 _level0.Rows p ~ \"Bob  READY\"\n" + Click("start") + Shows("match", 1500) +
                 (match == 2 ? kEscapeOnceTheBallIsIn : "") + afterTheMatch(match, menu) + Click("leaveBoard") +
                 Shows("lobby", 600) + "wait 3000 _level0.Rows u ~ Alice\n" +
                 "wait 3000 _level0.Rows u ~ Bob\n";
        // Bob's lobby lists both users and Alice's next game.
        bob += "wait 3000 _level0.Rows u ~ Bob\n"
               "wait 3000 _level0.Rows u ~ \"Alice  (IN A GAME)\"\n"
               "wait 3000 _level0.Rows g = \"> Alice  WAITING  3 POINTS TO WIN\"\n"
               "print lobby " + n + " lists both and the game\n"
               "key Return\n" + Shows("setup", 1500) + "key Right\n" + Shows("match") +
               (match == 1 ? kEscapeOnceTheBallIsIn : "") + afterTheMatch(match, "key Left\n");
        if (match < 2) bob += "key Left\n" + Shows("lobby", 600);
    }
    // The pictures: Bob's board after three; Alice's lobby after the last
    // match, Bob listed in it (he stays signed in on his board the while:
    // Alice's way back to the lobby is a few steps longer than his wait).
    bob += "pause 500\n" + std::string(kQuitsWithThePicture);
    alice += kQuitsWithThePicture;
    std::unique_ptr<Child> alicesHost = Player("alice", alice);
    ASSERT_TRUE(AwaitOutput(*alicesHost, "game 1 created", 120)) << Steps(*alicesHost);
    std::unique_ptr<Child> bobsHost = Player("bob", bob);
    ExpectPassed(*alicesHost);
    ExpectPassed(*bobsHost);
    const auto finalScores = [](const Child& host) {
        std::vector<std::string> scores;
        std::istringstream lines(host.Output());
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find(": final "); at != std::string::npos && line.rfind("automation:", 0) == 0)
                scores.push_back(line.substr(at + 2));
        return scores;
    };
    const std::vector<std::string> scores = finalScores(*alicesHost);
    EXPECT_EQ(scores, (std::vector<std::string>{"final 1: Alice 3  Bob 0  Alice WON",
                                                "final 2: Alice 0  Bob 0  NOBODY WON",
                                                "final 3: Alice 0  Bob 0  NOBODY WON"}))
        << Steps(*alicesHost);
    EXPECT_EQ(finalScores(*bobsHost), scores) << Steps(*bobsHost);
    // Each host reported each match itself; pelld settled each on both.
    for (const Child* host : {alicesHost.get(), bobsHost.get()}) {
        const std::string steps = Steps(*host);
        size_t reports = 0;
        for (size_t at = steps.find("host: the match reported through IVoro::SubmitReport"); at != std::string::npos;
             at = steps.find("host: the match reported through IVoro::SubmitReport", at + 1))
            ++reports;
        EXPECT_EQ(reports, 3u) << steps;
        EXPECT_EQ(steps.find(": QUIB_"), std::string::npos) << steps;
        EXPECT_EQ(steps.find(": report"), std::string::npos) << steps;
    }
    const std::string server = m_Server->Output();
    for (const char* settled : {"pelld: match 1: Alice 3, Bob 0 (the first wins), both reports agree",
                                "pelld: match 2: Alice 0, Bob 0 (a draw), both reports agree",
                                "pelld: match 3: Alice 0, Bob 0 (a draw), both reports agree"})
        EXPECT_NE(server.find(settled), std::string::npos) << settled << "\n" << server;
    ExpectScreen(Picture("alice"), "online_screens_lobby_after_matches");
    ExpectScreen(Picture("bob"), "online_screens_board_after_three");
}

// The ends of a match, each with the score line of both match screens
// (the field's points and who won, or that nobody did), the line of both
// logs and how pelld settled it: played to its end, left by either
// player's Escape as soon as the ball is in (no point yet: nobody won),
// also with the leaver's host quitting at once (and all of that before
// Bob's match began: his host stood still meanwhile), Alice's host stopped by
// Ctrl-C as the ball is in (she leaves as at Escape: nobody won), either
// host killed (the other stayed: that one won), pelld stopped (nobody won,
// and the screens say the server went), and Bob's lobby link reset as the
// ball is in, pelld alive (pelld tells Alice he left a moment before his
// word that the server went reaches her: nobody won, both logs say the
// server went, and Bob's screen says he lost his); then Bob's host stopped
// for 15 s or for good, and his network cut for 15 s (both of his links held
// silent): Alice won, on both screens wherever Bob's can still say it.
struct MatchEnd {
    const char* name;
    const char* aliceKeys;  // on Alice's match screen
    const char* bobKeys;    // on Bob's
    enum Action {
        kNone,
        kKillBob,
        kKillAlice,
        kInterruptAlice,
        kStopServer,
        kResetBobsLobbyLink,
        kStopBobFor15s,   // SIGSTOP as the ball is in, SIGCONT 15 s later
        kStopBobForGood,  // SIGSTOP as the ball is in; killed once Alice's host is done
        // Both of Bob's links (the lobby's through a fault proxy, the game's
        // through a relay) held silent as the ball is in, for 15 s.
        kCutBobsNetworkFor15s,
        // Bob's host stopped from the moment Alice sees him ready until her
        // host is gone: she starts, leaves and quits before his match shows.
        kStopBobUntilAliceIsGone,
    } action;
    const char* aliceLine;  // her score line ends so ("" for a host that is killed)
    const char* bobLine;
    const char* aliceLog;  // her log's line holds this
    const char* bobLog;
    // How pelld settled the match ("" for no pelld to ask).
    const char* settled;
    // Alice's keys end the match and her host quits at once after them:
    // only Bob's screen is read.
    bool aliceQuitsAtOnce = false;
};

void PrintTo(const MatchEnd& end, std::ostream* out) { *out << end.name; }

class MatchEnds : public OnlineScreens, public ::testing::WithParamInterface<MatchEnd> {
  protected:
    void SetUp() override {
        // The relay's ports are named as the players' by pelld's control request.
        if (GetParam().action == MatchEnd::kCutBobsNetworkFor15s) m_ServerOptions = {"--control"};
        OnlineScreens::SetUp();
    }
    // pelld names the relay's ports as Alice's and Bob's game ports.
    void PlayThrough(const pellnet::testing::GameLinkRelay& relay) {
        pellnet::testing::TestClient carol;
        ASSERT_TRUE(carol.ConnectAndLogin(uint16_t(m_Port), "carol", "carols-pw"));
        ASSERT_EQ(carol.Request("ctrl", "GAMEPORT=" + std::to_string(relay.Port(0)) + " PERS=Alice"), 0);
        ASSERT_EQ(carol.Request("ctrl", "GAMEPORT=" + std::to_string(relay.Port(1)) + " PERS=Bob"), 0);
    }
};

TEST_P(MatchEnds, BothScreensAndLogsSayTheScoreAndWhoWon) {
    const MatchEnd& end = GetParam();
    // A match its players ended is left by MENU, as a player leaves it.
    const std::string ended = "wait 6000 _level0.Read ended = true\n"
                              "keep score _level0.Read score\n"
                              "print final: $score\n"
                              "pause 100\n"
                              "keep score _level0.Read score\n"
                              "print at last: $score\n" +
                              (end.action == MatchEnd::kNone
                                   ? "wait 60 _level0.Read menu._visible = true\nkey Left\n" + Shows("board", 600)
                                   : std::string()) +
                              "quit\n";
    const bool aliceGoes = end.action == MatchEnd::kKillAlice || end.action == MatchEnd::kInterruptAlice;
    const bool bobCut = end.action == MatchEnd::kCutBobsNetworkFor15s;
    std::unique_ptr<pellnet::testing::GameLinkRelay> gameLinks;
    if (bobCut) {
        gameLinks = std::make_unique<pellnet::testing::GameLinkRelay>();
        ASSERT_TRUE(gameLinks->Started());
        ASSERT_NO_FATAL_FAILURE(PlayThrough(*gameLinks));
    }
    std::unique_ptr<Child> alice =
        Player("alice", SignsIn(false) + Click("create") + Shows("setup", 1500) + "print game created\n" +
                            "wait 6000 _level0.Rows p ~ \"Bob  READY\"\n"
                            "print bob ready\n" +
                            Click("start") + Shows("match", 1500) +
                            "print match on\n" + end.aliceKeys +
                            (aliceGoes ? "wait 1500 _level0.Read ball0._visible = true\nprint ball in\n" : "") +
                            (end.aliceQuitsAtOnce ? "wait 60 _level0.Read ended = true\nquit\n" : ended));
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    // Bob's lobby link alone goes through a proxy that can reset it.
    std::unique_ptr<pellnet::testing::FaultProxy> bobsLobbyLink;
    if (end.action == MatchEnd::kResetBobsLobbyLink || bobCut) {
        bobsLobbyLink = std::make_unique<pellnet::testing::FaultProxy>(uint16_t(m_Port), pellnet::testing::NetworkFault{});
        ASSERT_TRUE(bobsLobbyLink->Started());
        m_Port = bobsLobbyLink->Port();
        WriteOptions();
    }
    std::unique_ptr<Child> bob =
        Player("bob", SignsIn(true) + "wait 3000 _level0.Rows g = \"> Alice  WAITING  3 POINTS TO WIN\"\n" +
                          "key Return\n" + Shows("setup", 1500) + "key Right\n" + Shows("match") + "print match on\n" +
                          end.bobKeys + ended);
    if (end.action == MatchEnd::kStopBobUntilAliceIsGone) {
        // All of it comes to Bob at once: the start from the lobby, and her
        // word of leaving and her link's close while his set-up still holds
        // the peers' stream, before his match is there to hear them.
        ASSERT_TRUE(AwaitOutput(*alice, "bob ready", 120)) << Steps(*alice);
        bob->Signal(SIGSTOP);
        EXPECT_NE(alice->Wait(240), -1) << Steps(*alice);
        bob->Signal(SIGCONT);
    }
    ASSERT_TRUE(AwaitOutput(*bob, "match on", 120)) << Steps(*bob);
    ASSERT_TRUE(AwaitOutput(*alice, "match on", 60)) << Steps(*alice);
    const bool bobStopped = end.action == MatchEnd::kStopBobFor15s || end.action == MatchEnd::kStopBobForGood;
    if (end.action == MatchEnd::kKillBob) {
        bob->Signal(SIGKILL);
        EXPECT_EQ(bob->Wait(20), 128 + SIGKILL);
    } else if (bobStopped) {
        // Bob's host stands still: Alice's screen says at once that the
        // match waits for his connection.
        ASSERT_TRUE(AwaitOutput(*bob, "ball in", 60)) << Steps(*bob);
        bob->Signal(SIGSTOP);
        const auto stopped = std::chrono::steady_clock::now();
        EXPECT_TRUE(AwaitOutput(*alice, "host: the match waits for the other player's connection (the band shows)", 10))
            << Steps(*alice);
        if (end.action == MatchEnd::kStopBobFor15s) {
            std::this_thread::sleep_until(stopped + std::chrono::seconds(15));
            bob->Signal(SIGCONT);
        }
    } else if (aliceGoes) {
        ASSERT_TRUE(AwaitOutput(*alice, "ball in", 60)) << Steps(*alice);
        alice->Signal(end.action == MatchEnd::kKillAlice ? SIGKILL : SIGINT);
        EXPECT_EQ(alice->Wait(60), end.action == MatchEnd::kKillAlice ? 128 + SIGKILL : 130) << Steps(*alice);
        // The hosting player's host gone without a word: Bob's screen says
        // at once that the match waits for her connection, until it ends.
        if (end.action == MatchEnd::kKillAlice) {
            EXPECT_TRUE(AwaitOutput(*bob, "host: the match waits for the other player's connection (the band shows)", 10))
                << Steps(*bob);
        }
    } else if (end.action == MatchEnd::kStopServer) {
        StopServer();
    } else if (end.action == MatchEnd::kResetBobsLobbyLink) {
        ASSERT_TRUE(AwaitOutput(*bob, "ball in", 60)) << Steps(*bob);
        bobsLobbyLink->ResetAll();
    } else if (bobCut) {
        // Nothing reaches Bob's host, nothing leaves it: both screens say at
        // once that the match waits for the other's connection.
        ASSERT_TRUE(AwaitOutput(*bob, "ball in", 60)) << Steps(*bob);
        gameLinks->HoldSilent(true);
        bobsLobbyLink->HoldSilent(true);
        const auto cut = std::chrono::steady_clock::now();
        for (const Child* host : {alice.get(), bob.get()}) {
            EXPECT_TRUE(AwaitOutput(*host, "host: the match waits for the other player's connection (the band shows)", 10))
                << Steps(*host);
        }
        std::this_thread::sleep_until(cut + std::chrono::seconds(15));
        gameLinks->HoldSilent(false);
        bobsLobbyLink->HoldSilent(false);
    }
    const auto lineOf = [](const Child& host, const std::string& start) {
        const std::string output = host.Output();
        const size_t at = output.find(start);
        return at == std::string::npos ? std::string() : output.substr(at + start.size(), output.find('\n', at) - at - start.size());
    };
    // Alice's host exits after its line, also without a server.
    EXPECT_NE(alice->Wait(240), -1) << Steps(*alice);
    if (end.action == MatchEnd::kStopBobForGood) {
        bob->Signal(SIGKILL);
        EXPECT_EQ(bob->Wait(20), 128 + SIGKILL);
    }
    const auto expectLine = [&](const Child& host, const char* line, const char* log) {
        // What the screen shows once all is said (a server lost is heard a
        // moment after the match ended); a match ended by its players
        // showed it from its end on.
        const std::string final = lineOf(host, ": at last: ");
        // A settled verdict stays: what the screen said at the end is what it
        // says a moment later, whatever came after (a server lost since).
        EXPECT_EQ(lineOf(host, ": final: "), final) << "the score line changed after the end\n" << Steps(host);
        EXPECT_TRUE(final.size() >= strlen(line) && final.compare(final.size() - strlen(line), strlen(line), line) == 0)
            << final << " does not end with " << line << "\n" << Steps(host);
        EXPECT_NE(host.Output().find(log), std::string::npos) << log << "\n" << host.Output();
        // The report's line says the end the report carries: a match that lost
        // its server is "LOST" there too.
        if (std::strstr(line, "THE SERVER WAS LOST") != nullptr) {
            EXPECT_NE(host.Output().find("(END=LOST, its lobby server was lost: it counts for nobody)"), std::string::npos)
                << host.Output();
        }
        return final;
    };
    // pelld's word on the match, once it has both reports or knows the
    // other player went.
    const auto expectSettled = [&] {
        if (end.settled[0] == '\0') return;
        EXPECT_TRUE(AwaitOutput(*m_Server, end.settled, 180)) << end.settled << "\n" << m_Server->Output();
    };
    if (end.aliceQuitsAtOnce || aliceGoes) {
        if (end.aliceLog[0] != '\0') {
            EXPECT_NE(alice->Output().find(end.aliceLog), std::string::npos) << end.aliceLog << "\n" << alice->Output();
        }
        EXPECT_NE(bob->Wait(240), -1) << Steps(*bob);
        expectLine(*bob, end.bobLine, end.bobLog);
        expectSettled();
        return;
    }
    const std::string aliceFinal = expectLine(*alice, end.aliceLine, end.aliceLog);
    if (end.action != MatchEnd::kKillBob && end.action != MatchEnd::kStopBobForGood) {
        EXPECT_NE(bob->Wait(240), -1) << Steps(*bob);
        const std::string bobFinal = expectLine(*bob, end.bobLine, end.bobLog);
        if (strcmp(end.aliceLine, end.bobLine) == 0) {
            EXPECT_EQ(bobFinal, aliceFinal) << "both screens show the same";
        }
    }
    expectSettled();
}

const char kDrawAgreed[] = "pelld: match 1: Alice 0, Bob 0 (a draw), both reports agree";

const MatchEnd kMatchEnds[] = {
    {"ToItsEnd", "", "", MatchEnd::kNone, "Alice 3  Bob 0  Alice WON", "Alice 3  Bob 0  Alice WON",
     "a player reached the points to win): Alice 3, Bob 0; Alice won",
     "a player reached the points to win): Alice 3, Bob 0; Alice won",
     "pelld: match 1: Alice 3, Bob 0 (the first wins), both reports agree"},
    {"BobsEscape", "", kEscapeOnceTheBallIsIn, MatchEnd::kNone, "Alice 0  Bob 0  NOBODY WON", "Alice 0  Bob 0  NOBODY WON",
     "): Alice 0, Bob 0; nobody won",
     "NetworkField: the match ended (the local player left it): Alice 0, Bob 0; nobody won", kDrawAgreed},
    {"AlicesEscape", kEscapeOnceTheBallIsIn, "", MatchEnd::kNone, "Alice 0  Bob 0  NOBODY WON",
     "Alice 0  Bob 0  NOBODY WON", "NetworkField: the match ended (the local player left it): Alice 0, Bob 0; nobody won",
     "NetworkField: the match ended (the host left): Alice 0, Bob 0; nobody won", kDrawAgreed},
    {"AlicesEscapeAndHerHostQuitsAtOnce", kEscapeOnceTheBallIsIn, "", MatchEnd::kNone, "", "Alice 0  Bob 0  NOBODY WON",
     "NetworkField: the match ended (the local player left it): Alice 0, Bob 0; nobody won",
     "NetworkField: the match ended (the host left): Alice 0, Bob 0; nobody won", kDrawAgreed, true},
    // ... before Bob's match began: his set-up's stream took her word of
    // leaving, and his match, made after her link went, still hears it.
    {"AlicesEscapeAndQuitBeforeBobsMatchShows", kEscapeOnceTheBallIsIn, "", MatchEnd::kStopBobUntilAliceIsGone, "",
     "Alice 0  Bob 0  NOBODY WON", "NetworkField: the match ended (the local player left it): Alice 0, Bob 0; nobody won",
     "NetworkField: the match ended (the host left): Alice 0, Bob 0; nobody won", kDrawAgreed, true},
    {"AlicesCtrlC", "", "", MatchEnd::kInterruptAlice, "", "Alice 0  Bob 0  NOBODY WON",
     "NetworkField: the match ended (the local player left it): Alice 0, Bob 0; nobody won",
     "NetworkField: the match ended (the host left): Alice 0, Bob 0; nobody won", kDrawAgreed},
    {"BobKilled", "", "", MatchEnd::kKillBob, "  Alice WON", "", "; Alice won", "",
     "(the first wins), one report, the other player signed out or left"},
    {"AliceKilled", "", "", MatchEnd::kKillAlice, "", "  Bob WON", "",
     "Bob won: Alice vanished from it",
     "(the second wins), one report, the other player signed out or left"},
    {"PelldStopped", "", "", MatchEnd::kStopServer, "  THE SERVER WAS LOST: NOBODY WON",
     "  THE SERVER WAS LOST: NOBODY WON", "(the lobby server was lost)", "(the lobby server was lost)", ""},
    {"BobsLobbyLinkReset", "", "wait 1500 _level0.Read ball0._visible = true\nprint ball in\n",
     MatchEnd::kResetBobsLobbyLink, "Alice 0  Bob 0  THE SERVER WAS LOST: NOBODY WON",
     "Alice 0  Bob 0  THE SERVER WAS LOST: NOBODY WON", "(the lobby server was lost)", "(the lobby server was lost)",
     "pelld: match 1 of Alice and Bob lost its lobby server: no result"},
    // Bob's host stopped for 15 s: his link goes quiet past its time-out,
    // and Alice's lobby answers, so he vanished and she won; back, his own
    // field knows it stood still and says the same.
    {"BobsHostStoppedFor15s", "", "wait 1500 _level0.Read ball0._visible = true\nprint ball in\n",
     MatchEnd::kStopBobFor15s, "  Alice WON", "  Alice WON",
     "(the peer's link closed without a word of leaving): Alice 0, Bob 0; Alice won: Bob vanished from it",
     "(this side stood still: its own player was away): Alice 0, Bob 0; Alice won: Bob vanished from it",
     "pelld: match 1: Alice 0, Bob 0 (the first wins), both reports agree"},
    // Bob's network cut for 15 s: his game link and his lobby link are held
    // silent. Alice's lobby answers, so he vanished and she won; his own
    // lobby went unheard while she was silent, and his lobby link is given
    // up at its time-out, so his field knows his side was the one cut off,
    // and says the same. His report waits for his next sign-in; pelld
    // settles on hers once his session is gone.
    {"BobsNetworkCutFor15s", "", "wait 1500 _level0.Read ball0._visible = true\nprint ball in\n",
     MatchEnd::kCutBobsNetworkFor15s, "  Alice WON", "  Alice WON", "Alice 0, Bob 0; Alice won: Bob vanished from it",
     "(this side's network was cut: its lobby went unheard while the peer was silent): Alice 0, Bob 0; Alice won: Bob "
     "vanished from it",
     "(the first wins), one report, the other player signed out or left"},
    // ... and never resumed: as if killed, but his links stay open.
    {"BobsHostStoppedForGood", "", "wait 1500 _level0.Read ball0._visible = true\nprint ball in\n",
     MatchEnd::kStopBobForGood, "  Alice WON", "",
     "(the peer's link closed without a word of leaving): Alice 0, Bob 0; Alice won: Bob vanished from it", "",
     "(the first wins), one report, the other player signed out or left"},
};

INSTANTIATE_TEST_SUITE_P(Ends, MatchEnds, ::testing::ValuesIn(kMatchEnds),
                         [](const ::testing::TestParamInfo<MatchEnd>& info) { return std::string(info.param.name); });

// Alice's game set-up lists Bob in the lobby; his row's pop-up holds the
// SDK's actions for him, and Invite sends him an invitation, which his
// lobby shows; he accepts, is in her game's set-up, gets ready and reads
// her chat line there.
TEST_F(OnlineScreens, AnInvitationFromTheUsersPopUpIsAcceptedAndTheSetUpShowsTheChat) {
    std::unique_ptr<Child> bob =
        Player("bob", SignsIn(true) + "print in the lobby\n"
                                      "wait 6000 _level0.Read modal = invite\n"
                                      "expect _level0.Read invite.head = Alice\n" +
                          Click("inviteAccept") + Shows("setup", 1500) + "key Right\n" +
                          "wait 3000 _level0.Read chat = \"Alice: see you on the field\"\n" + kQuitsWithThePicture);
    ASSERT_TRUE(AwaitOutput(*bob, "in the lobby", 120)) << Steps(*bob);
    std::unique_ptr<Child> alice = Player(
        "alice", SignsIn(false) + Click("create") + Shows("setup", 1500) + "wait 3000 _level0.Rows u = Bob\n" +
                     ClickRow(kSampleSetUpFrame, "u", 0) + "wait 300 _level0.Read modal = popup\n" +
                     "wait 300 _level0.Rows popup.popupAction ~ \"> INVITE\"\n" + ClickRow(0, "popupAction", 0) +
                     "wait 6000 _level0.Rows p ~ \"Bob  READY\"\n"
                     "type see you on the field\n"
                     "wait 600 _level0.Read chatLine = \"see you on the field\"\n" +
                     Click("send") + "wait 600 _level0.Read chat = \"Alice: see you on the field\"\n" +
                     "wait 3000 _level0.Read message = \"BOTH OF YOU ARE HERE: PRESS START.\"\n"
                     // Until Bob has taken his picture and gone: her leaving
                     // first would change his set-up under his picture.
                     "wait 6000 _level0.Read message = \"WAITING FOR A SECOND PLAYER.\"\n" +
                     kQuitsWithThePicture);
    ExpectPassed(*bob);
    ExpectPassed(*alice);
    ExpectScreen(Picture("bob"), "online_screens_set_up");
    for (const Child* host : {alice.get(), bob.get()})
        EXPECT_EQ(Steps(*host).find(": QUIB_"), std::string::npos) << Steps(*host);
}

// A game whose seats are taken: the third player's join is refused in
// words that say it is full.
TEST_F(OnlineScreens, AJoinOfAFullGameSaysTheGameIsFull) {
    std::unique_ptr<Child> alice = Player("alice", SignsIn(false) + Click("create") + Shows("setup", 1500) +
                                                       "wait 6000 _level0.Rows p ~ \"Bob  READY\"\n"
                                                       "print both in\n"
                                                       "wait 6000 _level0.Rows u = Carol\n"
                                                       // Until Carol has gone.
                                                       "wait 6000 _level0.Rows u = \"\"\nquit\n");
    std::unique_ptr<Child> bob = Player("bob", SignsIn(true) + "wait 3000 _level0.Rows g ~ \"> Alice  WAITING  3 POINTS TO WIN\"\n" +
                                                   "key Return\n" + Shows("setup", 1500) + "key Right\n" +
                                                   // Once he saw Carol in the lobby; she leaves after him.
                                                   "wait 6000 _level0.Rows u = Carol\nquit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "both in", 120)) << Steps(*alice);
    std::unique_ptr<Child> carol =
        Player("carol", SignsIn(true) + "wait 3000 _level0.Read games.length > 0\n" +
                            "key Return\nwait 3000 _level0.Read modal = alert\n"
                            "expect _level0.Read alert.body = \"THE GAME COULD NOT BE JOINED: IT IS FULL.\"\n"
                            // Until Bob has gone.
                            "wait 6000 _level0.Read users.length = 2\nquit\n");
    ExpectPassed(*carol);
    ExpectPassed(*alice);
    ExpectPassed(*bob);
}

// Declined: the inviter's screen says so, and no longer marks the user
// invited.
TEST_F(OnlineScreens, ADeclinedInvitationIsToldToTheInviter) {
    std::unique_ptr<Child> bob = Player("bob", SignsIn(true) + "print in the lobby\n"
                                                              "wait 6000 _level0.Read modal = invite\n" +
                                                   Click("inviteDecline") + "wait 300 _level0.Read modal = \"\"\n" +
                                                   // Until Alice has gone.
                                                   "wait 6000 _level0.Rows u = Bob\nquit\n");
    ASSERT_TRUE(AwaitOutput(*bob, "in the lobby", 120)) << Steps(*bob);
    std::unique_ptr<Child> alice = Player(
        "alice", SignsIn(false) + Click("create") + Shows("setup", 1500) + "wait 3000 _level0.Rows u = Bob\n" +
                     ClickRow(kSampleSetUpFrame, "u", 0) + "wait 300 _level0.Read modal = popup\n" +
                     "wait 300 _level0.Rows popup.popupAction ~ \"> INVITE\"\n" + ClickRow(0, "popupAction", 0) +
                     "wait 6000 _level0.Read message = \"INVITATION DECLINED BY Bob\"\n" +
                     "wait 600 _level0.Rows u = Bob\nquit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
}

// A wrong password: the sign-in screen shows the login's alert in the
// string database's words (its picture), its OK leads back to the form,
// which signs in again to the same alert.
TEST_F(OnlineScreens, AWrongPasswordShowsTheAlertOnScreenAndLeadsBackToTheForm) {
    const std::string toTheAlert = Shows("splash", 600) + "click 640 553\n" + Shows("menu", 600) +
                                   Click("goOnline") + Shows("signin", 600) + Click("signIn") +
                                   "wait 3000 _level0.Read modal = alert\n";
    std::unique_ptr<Child> shown = Host("alice", "wrong.pw",
                                        toTheAlert + "expect _level0.Read alert.head = WARNING\n"
                                                     "expect _level0.Read alert.body = "
                                                     "\"THE ACCOUNT NAME AND THE PASSWORD DO NOT MATCH.\"\n" +
                                            kQuitsWithThePicture,
                                        {"--opengl", "--screenshot", Picture("alert")});
    ExpectPassed(*shown);
    ExpectScreen(Picture("alert"), "online_screens_sign_in_alert");
    std::unique_ptr<Child> again =
        Host("alice", "wrong.pw",
             toTheAlert + "key Return\n"
                          "wait 600 _level0.Read modal = \"\"\n"
                          "wait 3000 _level0.Read message = \"SIGN IN TO PLAY ONLINE.\"\n" +
                 Shows("signin", 10) + Click("signIn") + "wait 3000 _level0.Read modal = alert\n" +
                 Click("alertOk") + "wait 600 _level0.Read modal = \"\"\n" + Shows("signin", 10) + "quit\n");
    ExpectPassed(*again);
    for (const Child* host : {shown.get(), again.get()})
        EXPECT_EQ(host->Output().find("not-her-password"), std::string::npos);
}

}  // namespace

namespace {

// A question the sign-in asks, from a pelld asked to raise it: its pop-up
// (the picture), the answers typed, clicked or keyed on it, and where the
// sign-in ends.
struct SignInQuestion {
    const char* name;
    std::vector<std::string> pelld;  // the options that raise the question
    const char* user;
    const char* head;         // the pop-up's head as it reads
    const char* reference;    // its picture, tests/e2e/reference/sign_in_question_NAME.png
    std::string beforePicture;  // input on the pop-up before its picture (a field typed)
    std::string answer;       // the answer, from the pop-up on
    std::string end;          // what the screens show at the end
    std::string again;        // the walk once more, from that end
    std::string nextStart;    // a new start of the game signs in again: what it meets
    const char* asked;        // pelld's line for the question
    int times;                // how often pelld asked it in all
};

void PrintTo(const SignInQuestion& q, std::ostream* out) { *out << q.name; }

// From the lobby: sign out (back to the main menu), and in again.
std::string ToTheLobbyAgain() {
    return Click("signOut") + Shows("menu", 600) + Click("goOnline") + Shows("signin", 600) + Click("signIn") +
           Shows("lobby");
}

std::string Backspaces(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += "key Backspace\n";
    return keys;
}

// The question pop-up's fields read so (typed text arrives a character a
// frame).
std::string Fields(const std::string& rows) { return "wait 600 _level0.Rows ask.askField = \"" + rows + "\"\n"; }

// A pop-up up: it takes the click of the frame it shows in.
std::string PopUp(const std::string& modal, int frames = 600) {
    return "wait " + std::to_string(frames) + " _level0.Read modal = " + modal + "\n";
}

std::vector<SignInQuestion> Questions() {
    const std::string ask = PopUp("ask", 3000);
    const std::string lobby = Shows("lobby");
    const std::string declined = PopUp("alert") +
                                 "expect _level0.Read alert.body = \"ONLINE PLAY NEEDS THE TERMS OF SERVICE ACCEPTED.\"\n"
                                 "wait 600 _level0.Read message = \"SIGN IN TO PLAY ONLINE.\"\n";
    return {
        // Accepted terms are not asked again; declined ones are, each time.
        {"TermsAccepted", {"--terms", "2"}, "alice", "TERMS OF SERVICE", "Terms", "", "key Return\n", lobby,
         ToTheLobbyAgain(), lobby, "the sign-in of alice from 127.0.0.1:", 2},
        // Declined by a click, and once more by a key after the alert's OK.
        {"TermsDeclined", {"--terms", "2"}, "alice", "TERMS OF SERVICE", "Terms", "", Click("askNo"),
         declined + Click("alertOk") + "wait 600 _level0.Read modal = \"\"\n" + Shows("signin", 10),
         Click("signIn") + ask + "key Left\n" + declined + "key Return\n" + "wait 600 _level0.Read modal = \"\"\n" +
             Shows("signin", 10),
         ask + Click("askNo") + declined, "the sign-in of alice from 127.0.0.1:", 4},
        {"Sharing", {"--ask-sharing"}, "bob", "SHARING", "Sharing", "", "key Left\n", lobby, ToTheLobbyAgain(), lobby,
         "asks sharing", 2},
        // The form offers the name the game signed in with as the e-mail;
        // an e-mail typed there is only the e-mail: the account takes the
        // game's name and its own password (the form has no password
        // field), so that the game signs in as the new account later; then
        // the service welcomes it.
        {"NewAccount", {"--create-accounts", "--welcome"}, "newbie", "NEW ACCOUNT", "NewAccount",
         Fields("> E-MAIL: newbie") + Backspaces(6) + "type newbie@example.com\n" +
             Fields("> E-MAIL: newbie@example.com"),
         "key Right\nwait 600 _level0.Read ask.head = WELCOME\n" + ask +
             "expect _level0.Read ask.body = \"YOUR ONLINE ACCOUNT IS MADE. WELCOME!\"\n" + Click("askYes"),
         lobby, ToTheLobbyAgain(), lobby, "newbie logged in as newbie", 2},
        {"Welcome", {"--welcome"}, "carol", "WELCOME", "Welcome", "", Click("askYes"), lobby, ToTheLobbyAgain(), lobby,
         "asks welcome", 2},
        // The other forms. A closed account takes a new address (typed on
        // to the one it had; Return answers a form) and is open again at the
        // next start.
        {"ClosedAccount", {"--deactivated", "alice"}, "alice", "ACCOUNT CLOSED", "ClosedAccount",
         "type @example.com\nwait 600 _level0.Rows ask.askField = \"> E-MAIL: alice@example.com\"\n", "key Return\n",
         lobby, ToTheLobbyAgain(), lobby, "asks closed account", 2},
        // A parent's e-mail; the next start offers to send the request again.
        {"ParentsEmail", {"--parental", "bob"}, "bob", "A PARENT'S CONSENT", "ParentsEmail",
         "type mum@example.com\nwait 600 _level0.Rows ask.askField = \"> PARENT'S E-MAIL: mum@example.com\"\n",
         Click("askYes"), lobby, ToTheLobbyAgain(),
         ask + "expect _level0.Read ask.body = \"NO PARENT HAS AGREED YET. SEND THE REQUEST AGAIN, TO THIS ADDRESS OR "
             "ANOTHER.\"\n" +
             "expect _level0.Rows ask.askField = \"> PARENT'S E-MAIL: mum@example.com\"\n" + "key Right\n" + lobby,
         "asks parent's e-mail", 3},
        // An e-mail in use: its password cannot be sent (the alert says why,
        // in the lobby server's words), then another e-mail makes the
        // account.
        {"EmailInUse", {"--create-accounts"}, "newbie", "NEW ACCOUNT", "EmailInUse",
         Backspaces(6) + "type alice\n" + Fields("> E-MAIL: alice") +
             "key Right\nwait 600 _level0.Read ask.head = \"E-MAIL IN USE\"\n" + ask + Fields("> E-MAIL: alice"),
         Click("askOther") + PopUp("alert") + "expect _level0.Read alert.head = \"ACCOUNT ERROR\"\n" +
             "expect _level0.Read alert.body = \"THE ACCOUNT DETAILS ARE NOT VALID. THE LOBBY SERVER SAYS: this lobby "
             "server sends no e-mail.\"\n" + "key Return\n" +
             "wait 600 _level0.Read ask.head = \"E-MAIL IN USE\"\n" + ask +
             Backspaces(5) + "type newbie\n" + Fields("> E-MAIL: newbie") + "key Right\n",
         lobby, ToTheLobbyAgain(), lobby, "the password of alice is not sent", 1},
    };
}

class SignInQuestions : public OnlineScreens, public ::testing::WithParamInterface<SignInQuestion> {
  protected:
    void SetUp() override {
        m_ServerOptions = GetParam().pelld;
        OnlineScreens::SetUp();
        WriteWhole("newbie.pw", "sunlit\n");
    }
};

// The pop-up's picture, then the answer and the sign-in's end, and the walk
// once more: all by input on the screens, none through the binding layer.
TEST_P(SignInQuestions, ThePopUpAsksAndTheAnswerEndsTheSignInAsItShould) {
    const SignInQuestion& q = GetParam();
    const std::string toThePopUp = Shows("splash", 600) + "click 640 553\n" + Shows("menu", 600) + Click("goOnline") +
                                   Shows("signin", 600) + Click("signIn") + PopUp("ask", 3000) +
                                   "expect _level0.Read ask.head = \"" + q.head + "\"\n";
    const std::string user = q.user;
    std::unique_ptr<Child> shown = Host(user, user + ".pw", toThePopUp + q.beforePicture + kQuitsWithThePicture,
                                        {"--opengl", "--screenshot", Picture("question")});
    ExpectPassed(*shown);
    ExpectScreen(Picture("question"), std::string("sign_in_question_") + q.reference);
    std::unique_ptr<Child> answered =
        Host(user, user + ".pw", toThePopUp + q.beforePicture + q.answer + q.end + q.again + "quit\n");
    ExpectPassed(*answered);
    // The game started again signs in to what the answer left.
    std::unique_ptr<Child> again = Host(user, user + ".pw",
                                        Shows("splash", 600) + "click 640 553\n" + Shows("menu", 600) +
                                            Click("goOnline") + Shows("signin", 600) + Click("signIn") + q.nextStart +
                                            "quit\n");
    ExpectPassed(*again);
    for (const Child* host : {shown.get(), answered.get(), again.get()})
        EXPECT_EQ(Steps(*host).find(": QUIB_"), std::string::npos) << Steps(*host);
    const std::string log = m_Server->Output();
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    int times = 0;
    for (size_t at = log.find(q.asked); at != std::string::npos; at = log.find(q.asked, at + 1)) ++times;
    EXPECT_EQ(times, q.times) << log;
}

INSTANTIATE_TEST_SUITE_P(OnlineScreens, SignInQuestions, ::testing::ValuesIn(Questions()),
                         [](const ::testing::TestParamInfo<SignInQuestion>& info) { return info.param.name; });

// The start of a sign-in, from the splash to the sign-in screen.
std::string ToTheSignIn() {
    return Shows("splash", 600) + "click 640 553\n" + Shows("menu", 600) + Click("goOnline") + Shows("signin", 600);
}

// A form the sign-in raises: what reaches it from the first pop-up, and the
// answer that signs in.
struct SignInForm {
    const char* name;
    std::vector<std::string> pelld;  // the options that raise the form
    const char* user;
    std::string prelude;  // a game started before, from its sign-in screen: what makes pelld raise the form
    const char* head;     // the form's head as it reads
    std::string toForm;   // from the first pop-up to the form
    std::string answer;   // the answer on the form that signs in
};

void PrintTo(const SignInForm& f, std::ostream* out) { *out << f.name; }

std::vector<SignInForm> Forms() {
    const std::string ask = PopUp("ask", 3000);
    const std::string parent = "type mum@example.com\n" + Fields("> PARENT'S E-MAIL: mum@example.com");
    return {
        {"NewAccount", {"--create-accounts"}, "newbie", "", "NEW ACCOUNT", "", "key Right\n"},
        {"EmailInUse", {"--create-accounts"}, "newbie", "", "E-MAIL IN USE",
         Backspaces(6) + "type alice\n" + Fields("> E-MAIL: alice") + "key Right\n" +
             "wait 600 _level0.Read ask.head = \"E-MAIL IN USE\"\n" + ask,
         Backspaces(5) + "type newbie\n" + Fields("> E-MAIL: newbie") + "key Right\n"},
        {"ClosedAccount", {"--deactivated", "alice"}, "alice", "", "ACCOUNT CLOSED", "",
         "type @example.com\n" + Fields("> E-MAIL: alice@example.com") + "key Right\n"},
        {"ParentsEmail", {"--parental", "bob"}, "bob", "", "A PARENT'S CONSENT", "", parent + Click("askYes")},
        // The resend, offered from the next start of the game on.
        {"ParentsEmailResend", {"--parental", "bob"}, "bob",
         Click("signIn") + ask + parent + Click("askYes") + Shows("lobby") + Click("signOut") + Shows("menu", 600),
         "A PARENT'S CONSENT", "", "key Right\n"},
    };
}

class SignInForms : public OnlineScreens, public ::testing::WithParamInterface<SignInForm> {
  protected:
    void SetUp() override {
        m_ServerOptions = GetParam().pelld;
        OnlineScreens::SetUp();
        WriteWhole("newbie.pw", "sunlit\n");
    }
};

// CANCEL on each form, by its key and by a click, ends the sign-in in the
// sign-in screen's words and leaves the host going; a sign-in right after,
// in the same game, meets the form again, and the form's answer signs in.
TEST_P(SignInForms, CancelByKeyAndByClickEndsTheSignInAndTheNextOneSignsIn) {
    const SignInForm& f = GetParam();
    const std::string form = Click("signIn") + PopUp("ask", 3000) + f.toForm + "expect _level0.Read ask.head = \"" +
                             f.head + "\"\n";
    const std::string ended = std::string("wait 600 _level0.Read modal = \"\"\n") +
                              "wait 600 _level0.Read message = \"SIGN IN TO PLAY ONLINE.\"\n" + Shows("signin", 10);
    if (!f.prelude.empty()) {
        std::unique_ptr<Child> before = Host(f.user, std::string(f.user) + ".pw", ToTheSignIn() + f.prelude + "quit\n");
        ExpectPassed(*before);
    }
    std::unique_ptr<Child> host =
        Host(f.user, std::string(f.user) + ".pw",
             ToTheSignIn() + form + "key Left\n" + ended + form + Click("askNo") + ended + form + f.answer +
                 Shows("lobby") + Click("signOut") + Shows("menu", 600) + "quit\n");
    ExpectPassed(*host);
    EXPECT_EQ(Steps(*host).find(": QUIB_"), std::string::npos) << Steps(*host);
}

INSTANTIATE_TEST_SUITE_P(OnlineScreens, SignInForms, ::testing::ValuesIn(Forms()),
                         [](const ::testing::TestParamInfo<SignInForm>& info) { return info.param.name; });

// pelld's answer to the credentials rewritten on its way into one that
// leads nowhere (the question just answered asked again, a context no login
// has, no number, no next step at all): the alert says so at once, its OK
// leaves the sign-in screen's words, BACK returns to the main menu, and a
// sign-in right after, with the answer untouched, reaches the lobby.
class LeadsNowhere : public OnlineScreens {
  protected:
    // Names no account has go to the new-account form, so that the answer
    // to the credentials is a step (GOTO) for the proxy to rewrite, for
    // each new name.
    void SetUp() override {
        m_ServerOptions = {"--create-accounts"};
        OnlineScreens::SetUp();
    }
};

TEST_F(LeadsNowhere, AnAnswerThatLeadsNowhereEndsInWordsAndBackReturnsToTheMenu) {
    pellnet::testing::FaultProxy proxy(uint16_t(m_Port), {});
    ASSERT_TRUE(proxy.Started());
    m_Port = proxy.Port();
    WriteOptions();
    const std::string leadsNowhere =
        PopUp("alert", 3000) +
        "expect _level0.Read alert.body = \"THE ONLINE SERVICE ANSWERED WITH A STEP THIS GAME DOES NOT KNOW.\"\n";
    int row = 0;
    for (const char* answer : {"GOTO=3", "GOTO=9", "GOTO=abc", "MAIL=someone"}) {
        const std::string user = "nowhere" + std::to_string(++row);
        WriteWhole(user + ".pw", "sunlit\n");
        proxy.PlantFrameFault("auth", pellnet::testing::FrameFault::kBody, answer);
        std::unique_ptr<Child> host =
            Host(user, user + ".pw",
                 ToTheSignIn() + Click("signIn") + leadsNowhere + "key Return\n" + "wait 600 _level0.Read modal = \"\"\n" +
                     "wait 600 _level0.Read message = \"SIGN IN TO PLAY ONLINE.\"\n" + Click("signIn") +
                     PopUp("ask", 3000) + "expect _level0.Read ask.head = \"NEW ACCOUNT\"\n" + "key Right\n" +
                     Shows("lobby") + Click("signOut") + Shows("menu", 600) + "quit\n");
        ExpectPassed(*host);
        EXPECT_TRUE(proxy.FrameFaultMet()) << answer;
        // BACK once the alert of one is answered by its key.
        const std::string other = "back" + std::to_string(row);
        WriteWhole(other + ".pw", "sunlit\n");
        proxy.PlantFrameFault("auth", pellnet::testing::FrameFault::kBody, answer);
        std::unique_ptr<Child> back = Host(other, other + ".pw",
                                           ToTheSignIn() + Click("signIn") + leadsNowhere + "key Left\n" +
                                               "wait 600 _level0.Read modal = \"\"\n" + Click("back") +
                                               Shows("menu", 600) + "quit\n");
        ExpectPassed(*back);
        EXPECT_TRUE(proxy.FrameFaultMet()) << answer;
    }
}

// BACK, by its key and by a click, while the sign-in waits on an honest but
// slow server ("CONNECTING..."): the main menu, and a sign-in right after,
// in the same game, reaches the lobby.
TEST_F(OnlineScreens, BackWhileTheSignInWaitsReturnsToTheMenuAndTheNextSignInWorks) {
    pellnet::testing::NetworkFault slow;
    slow.kind = pellnet::testing::NetworkFault::kDelay;
    slow.delayMs = 400;
    pellnet::testing::FaultProxy proxy(uint16_t(m_Port), slow);
    ASSERT_TRUE(proxy.Started());
    m_Port = proxy.Port();
    WriteOptions();
    const std::string waiting = Click("signIn") + "wait 600 _level0.Read message = \"CONNECTING...\"\n";
    std::unique_ptr<Child> host =
        Host("alice", "alice.pw",
             ToTheSignIn() + waiting + Click("back") + Shows("menu", 600) + Click("goOnline") + Shows("signin", 600) +
                 waiting + "key Left\n" + Shows("menu", 600) + Click("goOnline") + Shows("signin", 600) +
                 Click("signIn") + Shows("lobby", 6000) + Click("signOut") + Shows("menu", 600) + "quit\n");
    ExpectPassed(*host);
    EXPECT_EQ(Steps(*host).find(": QUIB_"), std::string::npos) << Steps(*host);
}

}  // namespace
namespace {

// A board answer whose counts lie (a man in the middle rewrites pelld's
// answer): the board shows its first rows, the host goes on drawing frames,
// and a SIGTERM ends it in order with the board drawn whole.
struct HugeBoard {
    const char* name;
    const char* counts;  // what the answer names
    int rows;            // the rows that follow
    const char* lastShown;
    const char* pastShown;  // a row the board must not show
};

const HugeBoard kHugeBoards[] = {
    // 2,600 rows sent, 2147483647 named: the board shows its six.
    {"Rows", "COLS=5 ROWS=2147483647", 2600, "6. P5 WON 1 LOST 0 DRAWN 0", "7. P6"},
    // Two rows and 2147483647 columns named: each row read, the own row's
    // fetch included, builds the columns that came, not the columns named.
    {"Columns", "COLS=2147483647 ROWS=2", 2, "2. P1 WON 1 LOST 0 DRAWN 0", "3. P2"},
};

void PrintTo(const HugeBoard& board, std::ostream* out) { *out << board.name; }

class HugeBoards : public OnlineScreens, public ::testing::WithParamInterface<HugeBoard> {};

TEST_P(HugeBoards, ABoardAnswerWithAHugeCountShowsItsRowsAndTheHostStaysResponsive) {
    const HugeBoard& c = GetParam();
    pellnet::testing::FaultProxy proxy(uint16_t(m_Port), {});
    ASSERT_TRUE(proxy.Started());
    m_Port = proxy.Port();
    WriteOptions();
    std::string board = std::string(c.counts) +
                        " COL0=Rank COL0.TYPE=~rnk COL1=Name COL1.TYPE=name COL2=Won COL2.TYPE=~num "
                        "COL3=Lost COL3.TYPE=~num COL4=Drawn COL4.TYPE=~num";
    for (int i = 0; i < c.rows; ++i)
        board += " ROW" + std::to_string(i) + "=" + std::to_string(i + 1) + ",P" + std::to_string(i) + ",1,0,0";
    // The board asks for the player's own row first, then for the rows:
    // both answers lie.
    proxy.PlantFrameFault("lget", pellnet::testing::FrameFault::kBody, board, 0, 2);
    std::unique_ptr<Child> alice =
        Player("alice", SignsIn(false) + Click("board") + Shows("board", 600) +
                            "wait 3000 _level0.Rows b ~ \"1. P0 WON 1 LOST 0 DRAWN 0\"\n"
                            "wait 3000 _level0.Rows b ~ \"" + c.lastShown + "\"\n"
                            "print board shown\npause 120\nprint still drawing\npause 100000\n");
    ASSERT_TRUE(AwaitOutput(*alice, ": still drawing\n", 180)) << Steps(*alice);
    EXPECT_TRUE(proxy.FrameFaultMet());
    EXPECT_EQ(Steps(*alice).find(c.pastShown), std::string::npos) << "a row past the board's own";
    alice->Signal(SIGTERM);
    EXPECT_EQ(alice->Wait(60), 0) << Steps(*alice);
    // No pop-up is drawn over the board: the board's own alert, placed at
    // another depth than the lobby's, is the one its script hides.
    const RgbImage image = Read(Picture("alice"));
    ASSERT_EQ(image.width, uint32_t(kSampleStageWidth));
    const uint32_t middleX = uint32_t(kSamplePopUp.x0 + kSamplePopUp.x1) / 2;
    const uint32_t middleY = uint32_t(kSamplePopUp.y0 + kSamplePopUp.y1) / 2;
    EXPECT_EQ(image.Rgb(middleX, middleY), Rgb(kSampleOnlineColour));
}

INSTANTIATE_TEST_SUITE_P(OnlineScreens, HugeBoards, ::testing::ValuesIn(kHugeBoards),
                         [](const ::testing::TestParamInfo<HugeBoard>& info) { return std::string(info.param.name); });

}  // namespace
