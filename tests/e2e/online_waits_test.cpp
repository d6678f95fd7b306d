// Every wait of the sample movie's lobby, set-up and pop-ups ends in its
// result or in words.
#include <memory>
#include <string>

#include "pellnet/testing/lobby_fixture.h"
#include "tests/e2e/online_harness.h"
#include "tests/e2e/screen_input.h"

namespace {

using namespace online_e2e;

class OnlineWaits : public OnlineEndToEnd {
  protected:
    std::unique_ptr<Child> Player(const std::string& user, const std::string& script, const std::string& picture = "") {
        if (picture.empty()) return Host(user, user + ".pw", script);
        return Host(user, user + ".pw", script, {"--opengl", "--screenshot", picture});
    }
};

// JOIN GAME in the pop-up of a user in a game joins that game, by click and
// by key: the joiner's set-up opens and the host's lists him.
TEST_F(OnlineWaits, JoinGameFromAUsersPopUpJoinsTheirGame) {
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "by keys" : "by clicks");
        std::unique_ptr<Child> alice = Player("alice", SignsIn(false) + Click("create") + Shows("setup", 1500) +
                                                           "print game created\n"
                                                           "wait 6000 _level0.Rows p ~ Bob\n"
                                                           "print joined\n"
                                                           "pause 60\nquit\n");
        ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
        const std::string opens = byKeys ? std::string("key Tab\nwait 60 _level0.Rows u ~ \"> Alice  (IN A GAME)\"\n"
                                                       "key Return\n")
                                         : ClickRow(kSampleLobbyFrame, "u", 0);
        const std::string runs = byKeys ? std::string("key Return\n") : ClickRow(kSampleLobbyFrame, "popupAction", 0);
        std::unique_ptr<Child> bob = Player(
            "bob", SignsIn(byKeys) + "wait 3000 _level0.Rows u = \"Alice  (IN A GAME),Bob\"\n" + opens +
                       "wait 300 _level0.Read modal = popup\n"
                       "wait 300 _level0.Rows popup.popupAction ~ \"> JOIN GAME\"\n"
                       "expect _level0.Read popup.popupClose.label = CANCEL\n" +
                       runs + "wait 60 _level0.Read message = \"JOINING THE GAME...\"\n" + Shows("setup", 1500) +
                       "wait 3000 _level0.Rows p ~ Bob\n"
                       "pause 60\nquit\n");
        ExpectPassed(*bob);
        ExpectPassed(*alice);
        EXPECT_NE(Steps(*alice).find("joined"), std::string::npos) << Steps(*alice);
    }
}

// The alert a screen shows: its body, then its OK by click.
std::string AlertSays(const std::string& body) {
    return "wait 3000 _level0.Read modal = alert\nexpect _level0.Read alert.body = \"" + body + "\"\n" +
           Click("alertOk") + "wait 300 _level0.Read modal = \"\"\n";
}

// The automation's name of a key the screens map.
std::string KeyName(int code) {
    switch (code) {
        case kSampleKeyLeft: return "Left";
        case kSampleKeyUp: return "Up";
        case kSampleKeyRight: return "Right";
        case kSampleKeyDown: return "Down";
        case kSampleKeySelect: return "Return";
        case kSampleKeyPadB: return "B";
        case kSampleKeyPadX: return "X";
        case kSampleKeyPadY: return "Y";
    }
    ADD_FAILURE() << "no key name for " << code;
    return "";
}

const OnlineScreen& ScreenOf(int frame) {
    for (const OnlineScreen& screen : OnlineScreens())
        if (screen.frame == frame) return screen;
    ADD_FAILURE() << "no screen " << frame;
    return OnlineScreens().front();
}

const OnlineButton& ButtonOf(const std::vector<OnlineButton>& buttons, const std::string& name) {
    for (const OnlineButton& b : buttons)
        if (name == b.name) return b;
    ADD_FAILURE() << "no button " << name;
    return buttons.front();
}

std::string Press(const OnlineButton& button, bool byKeys) {
    return byKeys ? "key " + KeyName(button.keys.front()) + "\n" : Click(button.name);
}

int PopUpRows() {
    for (const OnlinePanel& panel : OnlinePanels())
        for (const OnlineRows& rows : panel.rows)
            if (std::string(rows.prefix) == "popupAction") return rows.count;
    ADD_FAILURE() << "no pop-up rows";
    return 0;
}

const std::vector<OnlineButton>& PopUpButtons() {
    for (const OnlinePanel& panel : OnlinePanels())
        if (std::string(panel.name) == "popup") return panel.buttons;
    ADD_FAILURE() << "no pop-up";
    return OnlinePanels().front().buttons;
}

// Alice's pop-up (the lobby's first user) open: by Tab and Return, or by a
// click on her row.
std::string OpensAlicesPopUp(bool byKeys) {
    return (byKeys ? std::string("key Tab\nwait 60 _level0.Read userFocus = 0\nkey Return\n")
                   : ClickRow(kSampleLobbyFrame, "u", 0)) +
           "wait 300 _level0.Read modal = popup\nwait 300 _level0.Read popupUser = Alice\n";
}

// The pop-up's action `index` chosen and run: by Down and Return, or by
// clicks (the list's MORE button down to it, then its row).
std::string RunsPopUpAction(int index, bool byKeys) {
    std::string steps;
    const bool scrolls = !byKeys && index >= PopUpRows();
    for (int i = 1; (byKeys || scrolls) && i <= index; ++i)
        steps += Press(ButtonOf(PopUpButtons(), "popupDown"), byKeys) + "wait 60 _level0.Read popupSelected = " +
                 std::to_string(i) + "\n";
    if (byKeys) return steps + "key Return\n";
    return steps + ClickRow(kSampleLobbyFrame, "popupAction", scrolls ? PopUpRows() - 1 : index);
}

// An alert with this head and body; its OK, by key or click, closes it.
std::string AlertReads(const std::string& head, const std::string& body, bool byKeys) {
    return "wait 3000 _level0.Read modal = alert\nexpect _level0.Read alert.head = \"" + head + "\"\n" + body +
           (byKeys ? std::string("key Return\n") : Click("alertOk")) + "wait 300 _level0.Read modal = \"\"\n";
}
std::string Body(const std::string& text) { return "expect _level0.Read alert.body = \"" + text + "\"\n"; }

// What each of a user's actions leads to, in the order the pop-up lists them
// for a player in a game of his own whom the looker has neither befriended
// nor blocked: the alert's head and what it says, the first time and again.
struct PopUpOutcome {
    const char* label;
    const char* head;
    std::string first, again;
};

const char kNoGame[] = "THERE IS NO GAME TO INVITE TO: CREATE A GAME FIRST, THEN INVITE FROM ITS SET-UP.";
const char kNoResults[] = "Alice: NO RESULTS YET.";

const std::vector<PopUpOutcome>& PopUpOutcomes() {
    static const std::vector<PopUpOutcome> outcomes = {
        {"JOIN GAME", "", "", ""},  // into her game: the walk's last
        {"INVITE", "Alice", Body(kNoGame), Body(kNoGame)},
        {"INVITE TO A GAME", "Alice", Body(kNoGame), Body(kNoGame)},
        {"VIEW STATISTICS", "VIEW STATISTICS", Body(kNoResults), Body(kNoResults)},
        {"VIEW CAREER", "VIEW CAREER", Body(kNoResults), Body(kNoResults)},
        {"COMPARE STATISTICS", "COMPARE STATISTICS",
         "expect _level0.Read statsLines = \"Alice: NO RESULTS YET.,YOU: NO RESULTS YET.\"\n",
         "expect _level0.Read statsLines = \"Alice: NO RESULTS YET.,YOU: NO RESULTS YET.\"\n"},
        {"ADD FRIEND", "Alice", Body("ADDED TO YOUR FRIENDS."), Body("ALREADY ONE OF YOUR FRIENDS.")},
        {"BLOCK", "Alice", Body("BLOCKED."), Body("ALREADY BLOCKED.")},
        {"REMOVE FRIEND", "Alice", Body("NO LONGER ONE OF YOUR FRIENDS."), Body("NOT ONE OF YOUR FRIENDS.")},
        {"UNBLOCK", "Alice", Body("NO LONGER BLOCKED."), Body("NOT BLOCKED.")},
    };
    return outcomes;
}

// Into Alice's game's set-up and out again by its LEAVE.
std::string InHerSetUpAndBack(bool byKeys) {
    return Shows("setup", 1500) + "wait 3000 _level0.Rows p ~ \"Alice  (HOST)\"\n" +
           Press(ButtonOf(ScreenOf(kSampleSetUpFrame).buttons, "leave"), byKeys) + Shows("lobby", 1500) +
           "wait 3000 _level0.Rows u ~ \"Alice  (IN A GAME)\"\n";
}

// What each of the lobby's buttons leads to, and back to the lobby where it
// leaves it (sign-out ends the walk on the main menu).
std::string LobbyButtonOutcome(const std::string& name, bool byKeys, int time) {
    if (name == "create")
        return Shows("setup", 1500) + "wait 600 _level0.Rows p = \"Bob  (HOST)\"\n" +
               Press(ButtonOf(ScreenOf(kSampleSetUpFrame).buttons, "leave"), byKeys) + Shows("lobby", 1500);
    if (name == "join") return InHerSetUpAndBack(byKeys);
    if (name == "board")
        return Shows("board", 600) + "wait 3000 _level0.Read boardReady = true\n" +
               Press(ButtonOf(ScreenOf(kSampleBoardFrame).buttons, "leaveBoard"), byKeys) + Shows("lobby", 600);
    if (name == "speed")
        return std::string("wait 60 _level0.Read speed.label = \"") + (time == 0 ? "BALL: MEDIUM" : "BALL: FAST") +
               "\"\n";
    if (name == "signOut") return Shows("menu", 600);
    ADD_FAILURE() << "the lobby's button " << name << " has no outcome in the walk";
    return "";
}

// Every action of a user's pop-up and every button of the lobby, each taken
// by key and by click, ends in its result or in words, and the next action
// works: the walk goes through the movie's own tables (a button or an
// action the walk does not know fails it). JOIN GAME, last, joins the
// user's game; the pop-up's CANCEL (labelled) closes it.
TEST_F(OnlineWaits, EveryActionOfTheLobbyAndAUsersPopUpByKeyAndByClickEndsAndTheNextWorks) {
    std::unique_ptr<Child> alice = Host("alice", "alice.pw",
                                        SignsIn(false) + Click("create") + Shows("setup", 1500) +
                                            "print game created\n"
                                            "wait 60000 _level0.Read screen = lobby\n",
                                        {"--frames", "80000"});
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    std::string labels;
    for (const PopUpOutcome& outcome : PopUpOutcomes()) labels += std::string(labels.empty() ? "" : ",") + outcome.label;
    std::string bob = SignsIn(true) + "wait 3000 _level0.Rows u = \"Alice  (IN A GAME),Bob\"\n" + OpensAlicesPopUp(true) +
                      "expect _level0.Read popupLines = \"" + labels + "\"\n" +
                      "expect _level0.Read popup.popupClose.label = CANCEL\n" +
                      Press(ButtonOf(PopUpButtons(), "popupClose"), true) + "wait 60 _level0.Read modal = \"\"\n" +
                      OpensAlicesPopUp(false) + Press(ButtonOf(PopUpButtons(), "popupClose"), false) +
                      "wait 60 _level0.Read modal = \"\"\n" +
                      // Tab chooses the others, never the player himself; his own
                      // row's pop-up compares nothing.
                      "key Tab\nwait 60 _level0.Read userFocus = 0\nkey Tab\nwait 60 _level0.Read userFocus = -1\n" +
                      ClickRow(kSampleLobbyFrame, "u", 1) + "wait 300 _level0.Read modal = popup\npause 30\n"
                      "expect _level0.Read popupLines = \"VIEW STATISTICS,VIEW CAREER\"\n" +
                      Press(ButtonOf(PopUpButtons(), "popupClose"), false) + "wait 60 _level0.Read modal = \"\"\n";
    const std::vector<PopUpOutcome>& outcomes = PopUpOutcomes();
    for (size_t i = 1; i < outcomes.size(); ++i)
        for (const bool byKeys : {true, false})
            bob += OpensAlicesPopUp(byKeys) + RunsPopUpAction(int(i), byKeys) +
                   AlertReads(outcomes[i].head, byKeys ? outcomes[i].first : outcomes[i].again, byKeys);
    for (const bool byKeys : {true, false})
        bob += OpensAlicesPopUp(byKeys) + RunsPopUpAction(0, byKeys) + "wait 60 _level0.Read message = \"JOINING THE GAME...\"\n" +
               InHerSetUpAndBack(byKeys);
    // The lobby's buttons, sign-out last; then in again, and out by the other way.
    const OnlineScreen& lobby = ScreenOf(kSampleLobbyFrame);
    std::string signOut;
    for (const OnlineButton& button : lobby.buttons)
        for (int time = 0; time < 2; ++time) {
            const bool byKeys = time == 0;
            const std::string steps = "wait 3000 _level0.Rows g ~ \"> Alice  WAITING  3 POINTS TO WIN\"\n" +
                                      Press(button, byKeys) + LobbyButtonOutcome(button.name, byKeys, time);
            if (std::string(button.name) == "signOut")
                signOut += steps + (time == 0 ? Click("goOnline") + Shows("signin", 600) + Click("signIn") + Shows("lobby")
                                              : std::string());
            else
                bob += steps;
        }
    bob += signOut + "quit\n";
    std::unique_ptr<Child> walker = Host("bob", "bob.pw", bob, {"--frames", "60000"});
    ExpectPassed(*walker);
}

// The game's host quits while its joiner waits on the set-up: the lobby
// hands the game to the joiner, whose screen says so; his LEAVE then takes
// him back to the lobby.
TEST_F(OnlineWaits, AJoinerWhoseHostQuitHearsItOnTheSetUp) {
    std::unique_ptr<Child> alice = Player("alice", SignsIn(false) + Click("create") + Shows("setup", 1500) +
                                                       "print game created\n"
                                                       "wait 6000 _level0.Rows p ~ \"Bob  READY\"\n"
                                                       "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    // Bob gets ready once his set-up shows her its host: she quits then.
    std::unique_ptr<Child> bob =
        Player("bob", SignsIn(true) + "wait 3000 _level0.Rows g ~ \"> Alice  WAITING  3 POINTS TO WIN\"\n" +
                          "key Return\n" + Shows("setup", 1500) + "wait 3000 _level0.Rows p ~ \"Alice  (HOST)\"\n" +
                          "key Right\n" +
                          AlertSays("Alice LEFT THE GAME: YOU HOST IT NOW.") +
                          "wait 600 _level0.Rows p = \"Bob  (HOST)  READY\"\n" + Click("leave") + Shows("lobby", 1500) +
                          "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
}

const char kBadRecord[] = "THE LOBBY'S RECORD OF THE GAME DISAGREES WITH ITSELF: THE GAME WAS LEFT.";
const char kLeftForABadRecord[] = "THE LOBBY'S RECORD OF THE GAME DISAGREES WITH ITSELF: YOU LEFT THE GAME.";

// A lobby whose game texts name a COUNT other than the players they list
// (pelld's control request GAMECOUNT): the record is refused, the game left
// on both sides, each wait ends in words, and the next action works.
class LyingGameCount : public OnlineWaits, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        m_ServerOptions = {"--control"};
        OnlineWaits::SetUp();
    }
    void Lie(const std::string& count, const std::string& which) {
        pellnet::testing::TestClient carol;
        ASSERT_TRUE(carol.ConnectAndLogin(uint16_t(m_Port), "carol", "carols-pw"));
        ASSERT_EQ(carol.Request("ctrl", "GAMECOUNT=" + count + which), 0);
    }
};

// CREATE GAME under the lie says so, and CREATE GAME again makes a game;
// JOIN GAME into it under the lie says so to the joiner, and the host
// hears why he left; the joiner's CREATE GAME then makes his own.
TEST_P(LyingGameCount, CreateAndJoinEndInWordsAndTheNextActionWorks) {
    ASSERT_NO_FATAL_FAILURE(Lie(GetParam(), " NEXT=1"));
    std::unique_ptr<Child> alice =
        Player("alice", SignsIn(false) + Click("create") + AlertSays(kBadRecord) + Click("create") + Shows("setup", 1500) +
                            "print game created\n" + AlertSays(kLeftForABadRecord) + Shows("lobby", 600) + "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    ASSERT_NO_FATAL_FAILURE(Lie(GetParam(), ""));
    std::unique_ptr<Child> bob =
        Player("bob", SignsIn(true) + "wait 3000 _level0.Rows u = \"Alice  (IN A GAME),Bob\"\n" +
                          ClickRow(kSampleLobbyFrame, "u", 0) + "wait 300 _level0.Read modal = popup\n"
                          "wait 300 _level0.Rows popup.popupAction ~ \"> JOIN GAME\"\n" +
                          ClickRow(kSampleLobbyFrame, "popupAction", 0) + AlertSays(kBadRecord) + Click("create") +
                          Shows("setup", 1500) + "quit\n");
    ExpectPassed(*bob);
    ExpectPassed(*alice);
}

// The update that starts the match lies: both players leave the game and
// hear why, back in the lobby, where CREATE GAME makes the next.
TEST_P(LyingGameCount, TheMatchsStartEndsInWordsOnBothSidesAndTheNextActionWorks) {
    ASSERT_NO_FATAL_FAILURE(Lie(GetParam(), " NEXT=1 START=1"));
    std::unique_ptr<Child> alice =
        Player("alice", SignsIn(false) + Click("create") + Shows("setup", 1500) + "print game created\n" +
                            "wait 6000 _level0.Rows p ~ \"Bob  READY\"\n" + Click("start") +
                            AlertSays(kLeftForABadRecord) + Shows("lobby", 600) + Click("create") +
                            Shows("setup", 1500) + "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    std::unique_ptr<Child> bob =
        Player("bob", SignsIn(true) + "wait 3000 _level0.Rows g ~ \"> Alice  WAITING  3 POINTS TO WIN\"\n" +
                          "key Return\n" + Shows("setup", 1500) + "key Right\n" + AlertSays(kLeftForABadRecord) +
                          Shows("lobby", 600) + "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
}

INSTANTIATE_TEST_SUITE_P(Counts, LyingGameCount, ::testing::Values("2147483647", "4294967297", "+1000", "+1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string lie = info.param;
                             return lie == "+1" ? std::string("OneMore")
                                    : lie == "+1000" ? std::string("AThousandMore")
                                    : lie == "2147483647" ? std::string("TwoToTheThirtyFirstLessOne")
                                                          : std::string("TwoToTheThirtySecondAndOne");
                         });

}  // namespace
