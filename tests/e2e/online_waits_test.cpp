// Every wait of the sample movie's lobby, set-up and pop-ups ends in its
// result or in words.
#include <memory>
#include <string>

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

}  // namespace
