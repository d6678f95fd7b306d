// The automation script's text: every step form, quoting and the member
// selectors, and the errors that stop a script before it runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/shell/testtools/automation_script.h"

namespace {

using voro::AutomationOp;
using voro::AutomationParse;
using voro::ParseAutomationScript;

// The length goes along with the pointer, so the parser needs no terminating zero. The text is
// often a temporary that is gone once this returns, while the tests read the steps afterwards: a
// result has to own its strings and not point into the script.
AutomationParse Parse(const std::string& text) { return ParseAutomationScript(text.data(), text.size()); }

TEST(AutomationScriptTest, EveryStepFormIsRead) {
  AutomationParse p = Parse(
      "# a comment, then a blank line\n"
      "\n"
      "at 12\n"
      "pause 30\n"
      "call QUIB_LoginAdaptor.StartLogin 0\n"
      "keep me QUIB_GeneralAdaptor.GetLocalUserName\n"
      "expect QUIB_LoginAdaptor.IsLoggedIntoVy 0 = true\n"
      "wait 600 QUIB_LobbyListAdaptor.GetPopulations @ 1 = 2\n"
      "event 900 QUIB_LoginAdaptor EVENT_LOGIN_SUCCESS\n"
      "on QUIB_LoginAdaptor EVENT_LOGIN_WEB_OFFER QUIB_LoginAdaptor.LoginWebOfferContinue 0\n"
      "state 300 8\n"
      "print hello   $me\n"
      "report SCORE0 $a NOTE \"3\"\n"
      "endgame\n"
      "quit\n");
  ASSERT_TRUE(p.error.empty()) << p.error << " at line " << p.errorLine;
  // An ASSERT, because the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(p.steps.size(), 13u);
  EXPECT_EQ(p.steps[0].op, AutomationOp::kAt);
  EXPECT_EQ(p.steps[0].frames, 12);
  EXPECT_EQ(p.steps[0].line, 3);
  EXPECT_EQ(p.steps[1].op, AutomationOp::kPause);
  EXPECT_EQ(p.steps[1].frames, 30);
  // From here on each index is one lower than the step's place in the script: 0 is the pause, 1
  // the call, and 11 the quit.
  p.steps.erase(p.steps.begin());
  EXPECT_EQ(p.steps[1].object, "QUIB_LoginAdaptor");
  EXPECT_EQ(p.steps[1].method, "StartLogin");
  ASSERT_EQ(p.steps[1].arguments.size(), 1u);
  // Arguments are kept as written, even numbers; the quoted flag is what tells a bare 0 from a "0"
  // in quotes.
  EXPECT_EQ(p.steps[1].arguments[0].text, "0");
  EXPECT_FALSE(p.steps[1].arguments[0].quoted);
  EXPECT_EQ(p.steps[2].name, "me");
  EXPECT_TRUE(p.steps[2].arguments.empty());
  EXPECT_EQ(p.steps[3].expected, "true");
  EXPECT_FALSE(p.steps[3].contains);
  EXPECT_EQ(p.steps[4].frames, 600);
  EXPECT_EQ(p.steps[4].select, "1");
  // The "@ 1" is taken out as the selector, so it must not show up among the call's arguments.
  EXPECT_TRUE(p.steps[4].arguments.empty());
  EXPECT_EQ(p.steps[4].expected, "2");
  // An event step holds its adaptor in name, whereas a call holds the part before the method in
  // object.
  EXPECT_EQ(p.steps[5].name, "QUIB_LoginAdaptor");
  EXPECT_EQ(p.steps[5].event, "EVENT_LOGIN_SUCCESS");
  EXPECT_EQ(p.steps[6].op, AutomationOp::kOn);
  EXPECT_EQ(p.steps[6].event, "EVENT_LOGIN_WEB_OFFER");
  EXPECT_EQ(p.steps[6].method, "LoginWebOfferContinue");
  EXPECT_EQ(p.steps[7].number, 8);
  // Unquoted words are joined by one blank, so the three blanks in the script become one. "$me" is
  // still unreplaced after parsing.
  EXPECT_EQ(p.steps[8].text, "hello $me");
  EXPECT_EQ(p.steps[9].op, AutomationOp::kReport);
  // Names and values lie flat in one list: SCORE0, $a, NOTE, 3. Values therefore have the odd
  // indices, 1 and 3.
  ASSERT_EQ(p.steps[9].arguments.size(), 4u);
  EXPECT_EQ(p.steps[9].arguments[1].text, "$a");
  EXPECT_TRUE(p.steps[9].arguments[3].quoted) << "a quoted value stays a text";
  EXPECT_EQ(p.steps[10].op, AutomationOp::kEndGame);
  EXPECT_EQ(p.steps[11].op, AutomationOp::kQuit);
}

// The input steps: a click at a window point, a key by SDL's name, typed
// text (quotes keep its blanks as they are).
TEST(AutomationScriptTest, TheInputStepsAreRead) {
  AutomationParse p = Parse("click 640 553\nkey Return\nkey Up\ntype good luck\ntype \"a  b\"\n");
  ASSERT_TRUE(p.error.empty()) << p.error << " at line " << p.errorLine;
  ASSERT_EQ(p.steps.size(), 5u);
  EXPECT_EQ(p.steps[0].op, AutomationOp::kClick);
  EXPECT_EQ(p.steps[0].x, 640);
  EXPECT_EQ(p.steps[0].y, 553);
  EXPECT_EQ(p.steps[1].op, AutomationOp::kKey);
  EXPECT_EQ(p.steps[1].name, "Return");
  EXPECT_EQ(p.steps[2].name, "Up");
  EXPECT_EQ(p.steps[3].op, AutomationOp::kType);
  EXPECT_EQ(p.steps[3].text, "good luck");
  EXPECT_EQ(p.steps[4].text, "a  b");
}

// "> N" waits for a number above N (a kept result may stand for N).
TEST(AutomationScriptTest, AWaitMayAskForANumberAboveABound) {
  // The bound stays a text because it may be a "$" name as well as a number. The dot in "o2.y"
  // belongs to the selector and splits no path.
  const AutomationParse p = Parse("wait 300 FieldAdaptor.GetObjects @ o2.y > 100\nexpect A.B > $low\n");
  ASSERT_TRUE(p.error.empty()) << p.error;
  ASSERT_EQ(p.steps.size(), 2u);
  EXPECT_TRUE(p.steps[0].above);
  EXPECT_FALSE(p.steps[0].contains);
  EXPECT_EQ(p.steps[0].select, "o2.y");
  EXPECT_EQ(p.steps[0].expected, "100");
  EXPECT_TRUE(p.steps[1].above);
  EXPECT_EQ(p.steps[1].expected, "$low");
}

TEST(AutomationScriptTest, QuotesMakeOneTextArgumentAndTheLastDotSplitsThePath) {
  const AutomationParse p = Parse("call _global.gKelo.Chat \"two words\" \"a \\\"q\\\" \\\\\" \"\" 7 @ *.name\r\n"
                                  "wait 5 A.B \"=\" ~ bob");
  ASSERT_TRUE(p.error.empty()) << p.error;
  ASSERT_EQ(p.steps.size(), 2u);
  EXPECT_EQ(p.steps[0].object, "_global.gKelo");
  EXPECT_EQ(p.steps[0].method, "Chat");
  ASSERT_EQ(p.steps[0].arguments.size(), 4u);
  EXPECT_EQ(p.steps[0].arguments[0].text, "two words");
  EXPECT_TRUE(p.steps[0].arguments[0].quoted);
  EXPECT_EQ(p.steps[0].arguments[1].text, "a \"q\" \\");
  EXPECT_EQ(p.steps[0].arguments[2].text, "");
  EXPECT_EQ(p.steps[0].select, "*.name");
  // A quoted "=" is an argument, not the comparison.
  ASSERT_EQ(p.steps[1].arguments.size(), 1u);
  EXPECT_EQ(p.steps[1].arguments[0].text, "=");
  // "~" sets contains, where "=" leaves both contains and above false.
  EXPECT_TRUE(p.steps[1].contains);
  EXPECT_EQ(p.steps[1].expected, "bob");
}

TEST(AutomationScriptTest, AFaultyLineStopsTheWholeScriptAndIsNamed) {
  struct Case {
    const char* text;
    int line;
  };
  // Numbers must be whole, unsigned and within range: "-3", "1x" and 99999999999 all fail. Quoting
  // a step's word or its path makes it a plain text, so both are refused. "report" needs complete
  // pairs, nine arguments are too many for a call, and an unknown key name already fails here, not
  // when the step runs.
  const Case cases[] = {
      {"frobnicate\n", 1},
      {"quit\nat\n", 2},
      {"at -3\n", 1},
      {"at 99999999999\n", 1},
      {"at 1x\n", 1},
      {"pause\n", 1},
      {"call NoMethod\n", 1},
      {"call .Method\n", 1},
      {"call Object.\n", 1},
      {"call \"A.B\"\n", 1},
      {"expect A.B 1\n", 1},
      {"expect A.B =\n", 1},
      {"wait A.B = 1\n", 1},
      {"wait 5 A.B @ = 1\n", 1},
      {"event 5 A\n", 1},
      {"on A B\n", 1},
      {"state 5\n", 1},
      {"quit now\n", 1},
      {"endgame now\n", 1},
      {"report\n", 1},
      {"report SCORE0\n", 1},
      {"report SCORE0 1 SCORE1\n", 1},
      {"keep A.B\n", 1},
      {"call A.B 1 2 3 4 5 6 7 8 9\n", 1},
      {"\n\ncall A.B \"open\n", 3},
      {"\"at\" 5\n", 1},
      {"click 640\n", 1},
      {"click -1 5\n", 1},
      {"click 1 2 3\n", 1},
      {"key\n", 1},
      {"key NoSuchKeyAnywhere\n", 1},
      {"key Up Down\n", 1},
      {"type\n", 1},
  };
  for (const Case& c : cases) {
    const AutomationParse p = Parse(c.text);
    EXPECT_FALSE(p.error.empty()) << c.text;
    EXPECT_EQ(p.errorLine, c.line) << c.text;
    EXPECT_TRUE(p.steps.empty()) << c.text;
  }
}

TEST(AutomationScriptTest, AnEmptyTextIsAnEmptyScriptAndTheLastLineNeedsNoNewline) {
  EXPECT_TRUE(Parse("").steps.empty());
  EXPECT_TRUE(Parse("").error.empty());
  const AutomationParse p = Parse("print a\nquit");
  ASSERT_EQ(p.steps.size(), 2u);
  EXPECT_EQ(p.steps[1].line, 2);
}

}  // namespace
