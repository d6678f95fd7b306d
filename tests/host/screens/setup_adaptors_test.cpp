// The set-up and statistics adaptors: the game's lists split into entries,
// the host's roster lists, the choices handed to the game, and the league
// summary's shape whatever the game writes.
#include <algorithm>
#include <string>

#include "host/game/match_signals.h"
#include "host/screens/game_setup_adaptor.h"
#include "host/screens/online_leagues_setup_adaptor.h"
#include "host/screens/zarn_adaptor.h"
#include "tests/host/screens/screen_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Adds to the screen fixture a clean-up of the process-wide team choices and a reader that
// flattens a script array into one comparable text.
class SetupAdaptorsTest : public zqtest::ScreenTest {
 protected:
  // The sides' teams are process-wide: the choices made here go, so the
  // program's later cases see the sides without a team.
  void TearDown() override {
    for (uint32_t location = 0; location < Voro::kSideLocations; ++location) Voro::SetLocationTeam(location, -1, -1);
    zqtest::ScreenTest::TearDown();
  }
  // "id=name" per entry of an array of objects.
  static std::string Entries(KivValue* array, const char* id, const char* name) {
    // Values keep Describe's kind prefix, so text and number identifiers can be told apart:
    // "s:3=s:Premier " against "i:3=s:Premier ". Every entry ends in a space, an empty name shows
    // as "s:", and an empty array gives an empty text.
    std::string all;
    for (int i = 0; i < Length(array); ++i) all += M(At(array, i), id) + "=" + M(At(array, i), name) + " ";
    return all;
  }
};

// Both adaptors read the same text from the game but shape it differently: the set-up screen keeps
// team identifiers as text, the online one turns them into numbers.
TEST_F(SetupAdaptorsTest, GameListsSplitIntoPairsOfTexts) {
  Register<Voro::GameSetupAdaptor>();
  Register<Voro::OnlineLeaguesSetupAdaptor>();
  zarn.leagues = "3;Premier;7;Second;";
  Call("GameSetupAdaptor", "GetZARNLeagues");
  EXPECT_EQ(Entries(Result(), "leagueID", "leagueName"), "s:3=s:Premier s:7=s:Second ");
  Call("OnlineLeaguesSetupAdaptor", "GetLeagueList");
  EXPECT_EQ(Entries(Result(), "leagueID", "leagueName"), "s:3=s:Premier s:7=s:Second ") << "asked the same way";

  struct Case {
    const char* text;
    const char* setup;   // "teamID"/"teamName" texts
    const char* online;  // "teamOLID" as a number
  };
  // In order: empty texts between separators are skipped and don't shift the pairs; an identifier
  // that isn't a number stays "x9" as text and becomes 0 as a number; a last identifier without a
  // name still makes an entry, with an empty name; an empty list makes none.
  const Case cases[] = {
      {"12;Reds;;;40;Blues;", "s:12=s:Reds s:40=s:Blues ", "i:12=s:Reds i:40=s:Blues "},
      {"x9;Odd;", "s:x9=s:Odd ", "i:0=s:Odd "},
      {"5;Five;6", "s:5=s:Five s:6=s: ", "i:5=s:Five i:6=s: "},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    zarn.teams = c.text;
    Call("GameSetupAdaptor", "GetZARNTeams", {"2"});
    EXPECT_EQ(Entries(Result(), "teamID", "teamName"), c.setup) << c.text;
    Call("OnlineLeaguesSetupAdaptor", "GetTeamList", {"2"});
    EXPECT_EQ(Entries(Result(), "teamOLID", "teamOLName"), c.online) << c.text;
  }
  EXPECT_EQ(zarn.calls.back(), "GetTeams(2)");
}

TEST_F(SetupAdaptorsTest, ListsBeyondTheirCapacityAreCut) {
  Register<Voro::OnlineLeaguesSetupAdaptor>();
  std::string text;
  // The 40 pairs take 190 characters, well within the 1024 bytes of GetTeams, so it is the
  // adaptor's capacity that cuts the list and not the game's buffer.
  for (int i = 0; i < 40; ++i) text += std::to_string(i) + ";T;";
  zarn.teams = text;
  Call("OnlineLeaguesSetupAdaptor", "GetTeamList", {"0"});
  EXPECT_EQ(Length(Result()), Voro::OnlineLeaguesSetupAdaptor::kMaxTeams);
}

// The script's slot and the game's side run opposite ways: slot 1 arrives as side 0 and slot 0 as
// side 1. The selection tables, in contrast, are indexed by the slot itself.
TEST_F(SetupAdaptorsTest, ChoicesGoToTheGameAndTheSelectionTables) {
  Register<Voro::GameSetupAdaptor>();
  Call("GameSetupAdaptor", "SetTeam", {"1", "12"});
  Call("GameSetupAdaptor", "SetTeam", {"0", "12"});
  Call("GameSetupAdaptor", "SetJersey", {"1", "1"});
  // The slot may also come as a boolean: true acts like 1 and reaches the game as side 0.
  Call("GameSetupAdaptor", "SetZARNLeague", {"true", "4"});
  Call("GameSetupAdaptor", "SetZARNLeague", {"0", "4"});
  Call("GameSetupAdaptor", "SetFormUsage", {"2", "3", "true"});
  Call("GameSetupAdaptor", "SetZARNBooking", {"1"});
  EXPECT_EQ(Voro::GetLocationTeam(1), 12);
  EXPECT_EQ(Voro::GetLocationTeam(0), 12);
  EXPECT_EQ(Voro::GetLocationJersey(1), 1);
  const std::vector<std::string> expected = {"SetTeam(12,0)",   "SetTeam(12,1)",   "SetJersey(1,0)",
                                             "SetLeague(4,0)",  "SetLeague(4,1)",  "SetFormUsage(2,3,true)",
                                             "SetBooking(1)"};
  // Compares the whole list, so an extra, missing or reordered call fails too.
  EXPECT_EQ(zarn.calls, expected);
  // Slot 9 is non-zero, so the game still hears of side 0.
  Call("GameSetupAdaptor", "SetTeam", {"9", "3"});
  EXPECT_EQ(zarn.calls.back(), "SetTeam(3,0)") << "a slot past the table is not stored";
  Call("GameSetupAdaptor", "GetTeamPrestige", {"7"});
  EXPECT_EQ(R(), "i:70");
}

TEST_F(SetupAdaptorsTest, AMissingArgumentNamesWhatIsMissing) {
  ZQ_NEEDS_ASSERTIONS();
  Register<Voro::GameSetupAdaptor>();
  Call("GameSetupAdaptor", "SetZARNBooking");
  Call("GameSetupAdaptor", "SetZARNInjury");
  Call("GameSetupAdaptor", "GetZARNTeams");
  EXPECT_TRUE(capture.ReportedMessage("Expected Booking parameter is missing."));
  EXPECT_TRUE(capture.ReportedMessage("Expected Injury parameter is missing."));
  EXPECT_TRUE(capture.ReportedMessage("Expected parameter is missing."));
  // Two outcomes pass: the game was not called at all, or the last call was a team request with
  // the missing league read as 0. A booking sent without its argument as the last call would fail.
  EXPECT_TRUE(zarn.calls.empty() || zarn.calls.back() == "GetTeams(0)");
}

// The game's own lists stay empty here, so the entries can't have come from it.
TEST_F(SetupAdaptorsTest, HostListsComeFromTheDefaultRoster) {
  Register<Voro::GameSetupAdaptor>();
  Register<Voro::OnlineLeaguesSetupAdaptor>();
  Call("GameSetupAdaptor", "GetTeams");
  // ASSERT rather than EXPECT, because the next check indexes the last entry.
  ASSERT_EQ(Length(Result()), 32);
  EXPECT_EQ(M(At(Result(), 31), "teamID"), "i:31");
  Call("GameSetupAdaptor", "GetJerseys");
  EXPECT_EQ(Entries(Result(), "jerseyID", "jerseyName"), "i:0=s:VORO_HOME_JERSEY i:1=s:VORO_AWAY_JERSEY ");
  Call("OnlineLeaguesSetupAdaptor", "GetLogoList");
  ASSERT_EQ(Length(Result()), 20);
  EXPECT_EQ(M(At(Result(), 19), "logoName"), "s:VORO_LOGO19");
  Call("OnlineLeaguesSetupAdaptor", "GetTrophyList");
  EXPECT_EQ(Entries(Result(), "trophyID", "trophyName"), "i:0=s:VORO_TROPHY0 i:1=s:VORO_TROPHY1 i:2=s:VORO_TROPHY2 ");
}

// Three leagues give four entries. Entry 0 is the whole game, asked with scope -1, and entry n + 1
// is the league with index n, so entry 3 has identifier 100 + 2 and 7 + 2 form changes.
TEST_F(SetupAdaptorsTest, TheSummaryHasOneEntryPerLeagueAfterTheWholeGame) {
  zarn.summaryLeagues = 3;
  Register<Voro::ZarnAdaptor>();
  Call("ZarnAdaptor", "GetSummary");
  KivValue* summary = Result();
  ASSERT_EQ(Length(summary), 4);
  EXPECT_EQ(M(At(summary, 0), "leagueId"), "i:-1");
  EXPECT_EQ(M(At(summary, 0), "formChanges"), "i:6");
  EXPECT_EQ(M(At(summary, 3), "leagueId"), "i:102");
  EXPECT_EQ(M(At(summary, 3), "formChanges"), "i:9") << "asked by index, not identifier";
  for (const char* list : {"heroes", "gems", "hotPlayers", "coldPlayers", "formDistribution", "topTeam"})
    EXPECT_EQ(Length(Member(At(summary, 1), list)), 5) << list;
  KivValue* hero = At(Member(At(summary, 0), "heroes"), 1);
  // The game fills all 64 bytes with 'p'; 63 remain once the last place is given to the
  // terminator.
  EXPECT_EQ(M(hero, "playerName"), "s:" + std::string(63, 'p')) << "an unterminated name is cut at its buffer";
  EXPECT_EQ(M(hero, "teamName"), "s:team1");
  EXPECT_EQ(M(hero, "playerOverall"), "i:89");
  // Entry 2 is the league with index 1, so rank 4 and form index 3 give 143.
  KivValue* hot = At(Member(At(summary, 2), "hotPlayers"), 4);
  EXPECT_EQ(Length(Member(hot, "form")), 4);
  EXPECT_EQ(Describe(At(Member(hot, "form"), 3)), "i:143");
  EXPECT_EQ(M(At(Member(At(summary, 0), "formDistribution"), 0), "formName"), "s:level1");
  EXPECT_EQ(zarn.summaryAsks.front(), "hero -1 0");
  // The last level of the last league, which shows that both loops run to their ends.
  EXPECT_NE(std::find(zarn.summaryAsks.begin(), zarn.summaryAsks.end(), "form 2 5"), zarn.summaryAsks.end());
  EXPECT_EQ(std::count(zarn.summaryAsks.begin(), zarn.summaryAsks.end(), "form -1 0"), 0) << "levels start at 1";
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(std::find(zarn.summaryAsks.begin(), zarn.summaryAsks.end(), "id " + std::to_string(i)),
              zarn.summaryAsks.end());
}

// summaryLeagues keeps its default of 0.
TEST_F(SetupAdaptorsTest, WithoutLeaguesTheSummaryIsTheWholeGameOnly) {
  Register<Voro::ZarnAdaptor>();
  Call("ZarnAdaptor", "GetSummary");
  ASSERT_EQ(Length(Result()), 1);
  EXPECT_EQ(M(At(Result(), 0), "leagueId"), "i:-1");
}

}  // namespace
