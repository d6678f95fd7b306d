// Rewards at the end of a match and the built-in roster.
#include <cstring>

#include "host/framework/quib_access.h"
#include "host/game/rewards.h"
#include "host/game/roster.h"
#include "quib/core/dictionary/dictionary.h"
#include "tests/host/game/game_fixture.h"
#include "tests/support/needs_assertions.h"

namespace gametest {
namespace {

using Voro::Field;
using Voro::NormalField;
using Voro::Rewards;

class StateQuib : public Voro::QuibAccess {
 public:
  // Each test sets this before its match: 4 is enough for a local game to be reported, 3 is not.
  int32_t state = 0;
  int32_t GetState() override { return state; }
  bool IsLobbyPersistentAvailable() override { return true; }
  // The report must carry this login name, not the name the field gives its local player.
  const char* GetLocalUserLoginName() override { return "Ann"; }
};

class ReportLobby : public Voro::PersistentLobbyLink {
 public:
  int reports = 0;
  // -1 is also the default of the reads below, so a missing key cannot pass for a real 0.
  int32_t points = -1, score = -1, kind = -1;
  char name[32] = {};
  void ReportOfflineGame(int32_t k, Quib::Dictionary* report) override {
    ++reports;
    kind = k;
    // The values are copied out during the call, so the tests do not depend on how long the report
    // lives.
    points = report->GetInteger("POINTS", -1);
    score = report->GetInteger("SCORE0", -1);
    EXPECT_EQ(report->GetInteger("GTYP", -1), 7);
    EXPECT_EQ(report->GetInteger("QUIT0", -1), 0);
    report->GetString("NAME0", "", name, sizeof name);
  }
  void RequestKeepAlive() override {}
  void WithdrawKeepAlive() override {}
};

class RewardsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Rewards is a single instance that outlives each test, so a streak left by an earlier test
    // would count here.
    Rewards::GetInstance().ResetStreak();
    Voro::SetQuibAccess(&mQuib);
    Voro::SetPersistentLobbyLink(&mLobby);
  }
  void TearDown() override {
    // Both links point at members of this fixture and have to be taken back before those are
    // destroyed.
    Voro::SetQuibAccess(nullptr);
    Voro::SetPersistentLobbyLink(nullptr);
    GameTest::TearDown();
  }
  // A finished one-against-one match: the local player (channel 1) scored
  // `mine`, the opponent `theirs`; the winner is whoever has more.
  void Match(uint32_t type, const char* opponent, uint32_t mine, uint32_t theirs, bool thirdPlayer = false) {
    NormalField field(type, 5);
    field.AddLocalPlayer(1, 0, 1);
    field.AddDummyPlayer(opponent, 0);
    if (thirdPlayer) field.AddDummyPlayer("Third", 2);
    // The field is never set up or stepped: the scores are written straight into the players and
    // MatchEnded is called by hand. Equal scores would make the opponent the winner.
    field.GetPlayer(0)->m_uScore = mine;
    field.GetPlayer(1)->m_uScore = theirs;
    Rewards::GetInstance().MatchEnded(field.GetPlayer(mine > theirs ? 0 : 1), &field);
  }

  StateQuib mQuib;
  ReportLobby mLobby;
};

TEST_F(RewardsTest, FiveNetworkedWinsInARowAgainstOneOpponentEarnTheStreak) {
  zqtest::DispatchCapture capture;
  // Every win here brings achievement 3, but 5 comes only with the fifth in a row, so four wins
  // must not show it yet.
  for (int i = 0; i < 4; ++i) Match(Field::kTypeNetworked, "Bob", 5, 2);
  EXPECT_EQ(CountTraces(capture, "AwardAchievement 1 3"), 4);
  EXPECT_EQ(CountTraces(capture, "AwardAchievement 1 5"), 0);
  Match(Field::kTypeNetworked, "Bob", 5, 2);
  EXPECT_EQ(CountTraces(capture, "AwardAchievement 1 5"), 1);

  // A loss resets; so does another opponent.
  Match(Field::kTypeNetworked, "Bob", 1, 5);
  EXPECT_EQ(Rewards::GetInstance().GetStreak(), 0u);
  for (int i = 0; i < 3; ++i) Match(Field::kTypeNetworked, "Bob", 5, 2);
  // The win that changes the opponent does not count as the first of a new streak: after three
  // wins over Bob, one over Cy leaves 0, not 1.
  Match(Field::kTypeNetworked, "Cy", 5, 2);
  EXPECT_EQ(Rewards::GetInstance().GetStreak(), 0u);
}

TEST_F(RewardsTest, ALocalWinEarnsLeadAchievementsAndIsReportedOffline) {
  zqtest::DispatchCapture capture;
  mQuib.state = 4;
  Match(Field::kTypeLocal, "Computer", 5, 0);
  // One win by 5 to 0 brings all four at once. The defeat further down still brings 980002, so
  // that one needs no win, while 980003 does.
  for (const char* id : {"980003", "980009", "980008", "980002"})
    EXPECT_EQ(CountTraces(capture, std::string("AwardAchievement 1 ") + id), 1) << id;
  EXPECT_EQ(CountTraces(capture, "980010"), 0);
  ASSERT_EQ(mLobby.reports, 1);
  EXPECT_EQ(mLobby.points, 5);
  EXPECT_EQ(mLobby.score, 5);
  EXPECT_STREQ(mLobby.name, "Ann");

  // Below the lobby the game is not reported; a loss still ends the match.
  capture.Clear();
  mQuib.state = 3;
  Match(Field::kTypeLocal, "Computer", 2, 5);
  // The count carries over from the first match, so 1 means that no second report came.
  EXPECT_EQ(mLobby.reports, 1);
  EXPECT_EQ(CountTraces(capture, "AwardAchievement 1 980002"), 1);
  EXPECT_EQ(CountTraces(capture, "980003"), 0);
}

TEST_F(RewardsTest, ThreePlayersEarnNoMatchAwards) {
  zqtest::DispatchCapture capture;
  mQuib.state = 8;
  Match(Field::kTypeNetworked, "Bob", 5, 0, true);
  // With two players a 5 to 0 local win earned four achievements and a report in the test above;
  // the third player is what rules them out here.
  Match(Field::kTypeLocal, "Bob", 5, 0, true);
  EXPECT_EQ(CountTraces(capture, "AwardAchievement"), 0);
  EXPECT_EQ(mLobby.reports, 0);
}

TEST_F(RewardsTest, UnlockablePaddles) {
  EXPECT_STREQ(Rewards::GetPaddleName("983003"), "PaddleRed");
  // An id without a paddle gives null rather than an empty name, so callers have to check before
  // using the result.
  EXPECT_EQ(Rewards::GetPaddleName("983006"), nullptr);
}

TEST(Roster, CountsLeaguesTeamsAndColours) {
  Voro::RosterHandler& roster = Voro::RosterHandler::GetInstance();
  EXPECT_EQ(roster.GetNumberOfEntries(), 32);
  EXPECT_EQ(roster.GetNumberOfLogoEntries(), 20);
  EXPECT_EQ(roster.GetNumberOfTrophyEntries(), 3);
  EXPECT_EQ(roster.GetNumberOfLeagueEntries(), 5);
  EXPECT_EQ(roster.GetNumberOfLeagueTeamEntries(2), 6);
  char buffer[32];
  EXPECT_STREQ(roster.GetLeagueName(4, buffer, sizeof buffer), "Central");
  // Indices start at 0, so 19 is the last of the 20 logos, and its name is built on the index.
  EXPECT_STREQ(roster.GetLogoName(19, buffer, sizeof buffer), "VORO_LOGO19");
  EXPECT_STREQ(roster.GetTrophyName(2, buffer, sizeof buffer), "VORO_TROPHY2");

  Voro::RosterMember member;
  // This is the last place of the last league and also the last of the 32 entries, team 31.
  roster.GetLeagueTeam(&member, 4, 5);
  EXPECT_EQ(member.GetTeamId(), 31);
  EXPECT_STREQ(member.GetName(buffer, sizeof buffer), "Dragons");
  EXPECT_EQ(member.GetHomeColour(), 0xFFFFFFu);
  // The same member is used again, so a place past the league's end has to overwrite team 31 with
  // -1 rather than leave the old team in it.
  roster.GetLeagueTeam(&member, 4, 6);
  EXPECT_EQ(member.GetTeamId(), -1);
  // A team number past the 32 entries likewise clears the name and the colour that the member
  // held.
  roster.GetTeamMember(&member, 40);
  EXPECT_STREQ(member.GetName(buffer, sizeof buffer), "");
  EXPECT_EQ(member.GetHomeColour(), 0u);
}

TEST(Roster, MissingEntriesAndSmallBuffersAreReported) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  Voro::RosterHandler& roster = Voro::RosterHandler::GetInstance();
  // There are five leagues, so 9 does not exist: the count comes back as 0 and the failed read is
  // reported.
  EXPECT_EQ(roster.GetNumberOfLeagueTeamEntries(9), 0);
  EXPECT_TRUE(capture.ReportedMessage("Unable to read roster"));
  // "Central" needs eight bytes with its terminator. The test looks only at the report, not at
  // what is left in the buffer.
  char small[4];
  roster.GetLeagueName(4, small, sizeof small);
  EXPECT_TRUE(capture.ReportedMessage("pBuffer too small for field value"));
}

}  // namespace
}  // namespace gametest
