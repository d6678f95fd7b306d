// The sample movie's online screens by keys alone: every control a click
// reaches, a key reaches too (the lobby's and the set-up's user rows, the
// results board, a user's actions), and what each of a user's actions led
// to shows on the screen. The hosts get only key taps and typed text (the
// automation's input steps; the other steps only wait for what the screens
// show).
#include <memory>
#include <string>

#include "tests/e2e/online_harness.h"
#include "tests/e2e/picture_checks.h"
#include "tests/e2e/png_image.h"
#include "tools/kivsample/online_screens.h"

namespace {

using online_e2e::Child;
using online_e2e::OnlineEndToEnd;

std::string Shows(const std::string& screen, int frames = 3000) {
    return "wait " + std::to_string(frames) + " _level0.Read screen = " + screen + "\n";
}

// Return on the splash, on the main menu (ONLINE) and on the sign-in
// screen (LOG IN).
std::string SignsInByKeys() {
    return Shows("splash", 600) + "key Return\n" + Shows("menu", 600) + "key Return\n" + Shows("signin", 600) +
           "key Return\n" + Shows("lobby");
}

// Down in a user's actions until `label` is chosen, the `index`th.
std::string ChooseAction(int index, const std::string& label) {
    std::string steps;
    for (int i = 1; i <= index; ++i) steps += "key Down\nwait 60 _level0.Read popupSelected = " + std::to_string(i) + "\n";
    return steps + "wait 60 _level0.Rows popup.popupAction ~ \"> " + label + "\"\n";
}

// Return opens the chosen user's actions, `index` Downs choose one, Return
// runs it and its outcome shows as an alert with the user's name.
std::string RunsAction(int index, const std::string& label, const std::string& head) {
    return "key Return\nwait 300 _level0.Read modal = popup\nwait 300 _level0.Rows popup.popupAction ~ \"> INVITE\"\n" +
           ChooseAction(index, label) + "key Return\nwait 3000 _level0.Read modal = alert\n" +
           "expect _level0.Read alert.head = \"" + head + "\"\n";
}

const char kAlertOkByKey[] = "key Return\nwait 300 _level0.Read modal = \"\"\n";

class OnlineKeys : public OnlineEndToEnd {
  protected:
    std::unique_ptr<Child> Player(const std::string& user, const std::string& script,
                                  const std::string& picture = "") {
        if (picture.empty()) return Host(user, user + ".pw", script);
        return Host(user, user + ".pw", script, {"--opengl", "--screenshot", picture});
    }
    static void ExpectNoBindingCalls(const Child& host) {
        EXPECT_EQ(Steps(host).find(": QUIB_"), std::string::npos) << Steps(host);
    }
};

// In the lobby Bob chooses Alice with Tab and opens her actions with
// Return; Invite without a game says why, the statistics show what the
// lobby's book of results has, Add friend says what the lobby answered,
// twice; B opens the board, Left leads back, Left again logs out to the
// main menu. A second run ends on the statistics for the picture.
TEST_F(OnlineKeys, TheLobbysUsersTheBoardAndAUsersActionsTakeKeysAndShowWhatTheyDid) {
    std::unique_ptr<Child> alice = Player("alice", SignsInByKeys() + "print in the lobby\n"
                                                                     "wait 6000 _level0.Rows u ~ Bob\n"
                                                                     "wait 12000 _level0.Rows u = Alice\n"
                                                                     "wait 6000 _level0.Rows u ~ Bob\n"
                                                                     "wait 12000 _level0.Rows u = Alice\n"
                                                                     "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "in the lobby", 120)) << Steps(*alice);
    const std::string toAlice = SignsInByKeys() + "wait 3000 _level0.Rows u = Alice,Bob\n" +
                                "key Tab\nwait 60 _level0.Rows u = \"> Alice,Bob\"\n";
    std::unique_ptr<Child> bob = Player(
        "bob", toAlice + RunsAction(0, "INVITE", "Alice") +
                   "expect _level0.Read alert.body = \"THERE IS NO GAME TO INVITE TO: CREATE A GAME FIRST, THEN "
                   "INVITE FROM ITS SET-UP.\"\n" +
                   kAlertOkByKey + RunsAction(2, "VIEW STATISTICS", "VIEW STATISTICS") +
                   "expect _level0.Read alert.body = \"Alice: NO RESULTS YET.\"\n" + kAlertOkByKey +
                   RunsAction(4, "COMPARE STATISTICS", "COMPARE STATISTICS") +
                   // The alert's lines, as the screen kept them.
                   "expect _level0.Read statsLines = \"Alice: NO RESULTS YET.,YOU: NO RESULTS YET.\"\n" +
                   kAlertOkByKey + RunsAction(5, "ADD FRIEND", "Alice") +
                   "expect _level0.Read alert.body = \"ADDED TO YOUR FRIENDS.\"\n" + kAlertOkByKey +
                   RunsAction(5, "ADD FRIEND", "Alice") +
                   "expect _level0.Read alert.body = \"ALREADY ONE OF YOUR FRIENDS.\"\n" + kAlertOkByKey +
                   // Tab past the last other user (the player himself is no
                   // one to choose) chooses none: Return then joins the
                   // chosen game, of which there is none.
                   "key Tab\nwait 60 _level0.Rows u = Alice,Bob\n"
                   "key Return\nwait 60 _level0.Read message = \"CHOOSE AN OPEN GAME FIRST.\"\n"
                   "key B\n" +
                   Shows("board", 600) + "key Left\n" + Shows("lobby", 600) + "key Left\n" + Shows("menu", 600) +
                   "quit\n");
    ExpectPassed(*bob);
    // Again, to the statistics' picture.
    const std::string picture = TestFileName() + ".statistics.png";
    std::unique_ptr<Child> looks =
        Player("bob", toAlice + RunsAction(2, "VIEW STATISTICS", "VIEW STATISTICS") + "pause 50\nquit\n", picture);
    ExpectPassed(*looks);
    ExpectPassed(*alice);
    RgbImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(picture, &image, &error)) << error;
    ASSERT_EQ(image.width, uint32_t(kSampleStageWidth));
    CompareWithReference("online_keys_statistics", image);
    for (const Child* host : {alice.get(), bob.get(), looks.get()}) ExpectNoBindingCalls(*host);
}

// On the set-up Alice chooses Bob with Tab (the chat line takes no keys
// then), invites him with Return; her screen says the invitation went and
// marks him invited until he accepts, by key; Tab past him gives the chat
// line its keys again.
TEST_F(OnlineKeys, TheSetUpsUsersTakeKeysAndTheInvitersScreenShowsTheInvitationWent) {
    std::unique_ptr<Child> bob = Player("bob", SignsInByKeys() + "print in the lobby\n"
                                                                 "wait 6000 _level0.Read modal = invite\n"
                                                                 "expect _level0.Read invite.head = Alice\n"
                                                                 // Long enough for her screen to show it.
                                                                 "pause 120\n"
                                                                 "key Return\n" +
                                                                 Shows("setup", 1500) + "key Right\n"
                                                                 "wait 3000 _level0.Read chat = \"Alice: hi\"\n"
                                                                 "quit\n");
    ASSERT_TRUE(AwaitOutput(*bob, "in the lobby", 120)) << Steps(*bob);
    std::unique_ptr<Child> alice = Player(
        "alice",
        SignsInByKeys() + "key Right\n" + Shows("setup", 1500) + "wait 3000 _level0.Rows u = Bob\n" +
            "key Tab\nwait 60 _level0.Rows u = \"> Bob\"\n"
            "type x\npause 20\nexpect _level0.Read chatLine = \"\"\n"
            // The letter A is the pad's select too: where letters type it
            // presses nothing (Return, below, opens the chosen user's actions).
            "key A\npause 20\nexpect _level0.Read modal = \"\"\n"
            "key Return\nwait 300 _level0.Read modal = popup\n"
            "wait 300 _level0.Rows popup.popupAction ~ \"> INVITE\"\n"
            "key Return\n"
            "wait 3000 _level0.Rows u = \"> Bob  (INVITED)\"\n"
            "wait 60 _level0.Read message = \"INVITATION SENT TO Bob\"\n"
            "wait 6000 _level0.Rows p ~ \"Bob  READY\"\n"
            "wait 300 _level0.Read userFocus = -1\n"
            "type hi\nwait 600 _level0.Read chatLine = hi\n"
            "key Down\nwait 600 _level0.Read chat = \"Alice: hi\"\n"
            "quit\n");
    ExpectPassed(*alice);
    ExpectPassed(*bob);
    for (const Child* host : {alice.get(), bob.get()}) ExpectNoBindingCalls(*host);
}

}  // namespace
