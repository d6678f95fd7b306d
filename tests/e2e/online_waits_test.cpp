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
    void Lie(const std::string& count, bool nextGame) {
        pellnet::testing::TestClient carol;
        ASSERT_TRUE(carol.ConnectAndLogin(uint16_t(m_Port), "carol", "carols-pw"));
        ASSERT_EQ(carol.Request("ctrl", "GAMECOUNT=" + count + (nextGame ? " NEXT=1" : "")), 0);
    }
};

// CREATE GAME under the lie says so, and CREATE GAME again makes a game;
// JOIN GAME into it under the lie says so to the joiner, and the host
// hears why he left; the joiner's CREATE GAME then makes his own.
TEST_P(LyingGameCount, CreateAndJoinEndInWordsAndTheNextActionWorks) {
    ASSERT_NO_FATAL_FAILURE(Lie(GetParam(), true));
    std::unique_ptr<Child> alice =
        Player("alice", SignsIn(false) + Click("create") + AlertSays(kBadRecord) + Click("create") + Shows("setup", 1500) +
                            "print game created\n" + AlertSays(kLeftForABadRecord) + Shows("lobby", 600) + "quit\n");
    ASSERT_TRUE(AwaitOutput(*alice, "game created", 120)) << Steps(*alice);
    ASSERT_NO_FATAL_FAILURE(Lie(GetParam(), false));
    std::unique_ptr<Child> bob =
        Player("bob", SignsIn(true) + "wait 3000 _level0.Rows u = \"Alice  (IN A GAME),Bob\"\n" +
                          ClickRow(kSampleLobbyFrame, "u", 0) + "wait 300 _level0.Read modal = popup\n"
                          "wait 300 _level0.Rows popup.popupAction ~ \"> JOIN GAME\"\n" +
                          ClickRow(kSampleLobbyFrame, "popupAction", 0) + AlertSays(kBadRecord) + Click("create") +
                          Shows("setup", 1500) + "quit\n");
    ExpectPassed(*bob);
    ExpectPassed(*alice);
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
