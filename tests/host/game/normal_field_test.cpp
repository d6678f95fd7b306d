// The local field: set-up, the frame clock and periods, goals, bounces,
// serves, the end of a match, and the limits of its lists.
#include "host/game/match_signals.h"
#include "tests/host/game/game_fixture.h"
#include "tests/support/needs_assertions.h"

namespace gametest {
namespace {

using Voro::Ball;
using Voro::Field;
using Voro::NormalField;
using Voro::Vec4;

class NormalFieldTest : public GameTest {
 protected:
  // Two players whose paddles stand still: "East" at location 0 and
  // "West" at location 1.
  void Build(uint32_t pointsToWin = 5) {
    mField = new NormalField(Field::kTypeLocal, pointsToWin);
    mField->AddDummyPlayer("East", 0);
    mField->AddDummyPlayer("West", 1);
    mField->AddBall(Ball::SPEED_SLOW);
    mField->SetupField();
    mField->AddObserver(&mLog);
    mBall = BallOf(*mField);
  }
  void TearDown() override {
    delete mField;
    GameTest::TearDown();
  }
  // Sends the ball into the east goal, above the east paddle, with
  // `hitter` as its last hitter (a serve towards location 0 credits West).
  void ShootEast(uint32_t serveTo = 0) {
    mField->Serve(mBall, serveTo);
    mBall->SetPosition(Vec4(985, 700, 0));
    mBall->SetVelocity(Vec4(400, 0, 0));
    Frame(*mField);
  }

  NormalField* mField = nullptr;
  Ball* mBall = nullptr;
  EventLog mLog;
};

TEST_F(NormalFieldTest, SetupPlacesPaddlesAndWallsAndAwardsLocalPlayers) {
  zqtest::DispatchCapture capture;
  NormalField field(Field::kTypeLocal, 5);
  field.AddLocalPlayer(2, 0, 1);
  field.AddAiPlayer(0, 0);
  field.AddBall(Ball::SPEED_MEDIUM);
  field.SetupField();
  EXPECT_EQ(field.GetState(), Field::kRunning);
  EXPECT_STREQ(field.GetPlayer(0)->GetName(), "Local Player");
  EXPECT_STREQ(field.GetPlayer(1)->GetName(), "Computer");
  EXPECT_EQ(field.GetLocalPlayer(2), field.GetPlayer(0));
  EXPECT_EQ(field.GetLocalPlayer(4), nullptr);
  // Two paddles, the ball and the four walls.
  EXPECT_EQ(field.GetNumberOfObjects(), 7u);
  const struct {
    uint32_t location;
    float x, y;
    uint32_t colour;
  } paddles[] = {{0, 920, 0, 0x00FFFF},        {1, -920, 0, 0xFFFF00},     {2, 0, -920, 0xFFA500},
                 {3, 0, 920, 0x009F00},        {4, -1200, 400, 0xFFD2F0}, {9, -1200, 850, 0xFFD2A0}};
  for (const auto& p : paddles) {
    SCOPED_TRACE(p.location);
    EXPECT_EQ(field.GetPaddle(p.location)->GetPosition().x, p.x);
    EXPECT_EQ(field.GetPaddle(p.location)->GetPosition().y, p.y);
    EXPECT_EQ(field.GetPaddle(p.location)->GetColour(), p.colour);
  }
  EXPECT_EQ(field.GetWall(0)->GetPosition().x, 2500);
  EXPECT_EQ(field.GetWall(3)->GetPosition().y, 2450);
  EXPECT_EQ(CountTraces(capture, "AwardAchievement 2 980001"), 1);
}

TEST_F(NormalFieldTest, ASideWithATeamTakesTheTeamsColour) {
  Voro::SetLocationTeam(0, 4, 1);
  Build();
  EXPECT_EQ(mField->GetPaddle(0)->GetColour(), 0x000000u);  // the away colour
  Voro::SetLocationTeam(0, -1, -1);
}

TEST_F(NormalFieldTest, AFrameStepsAtMost16Milliseconds) {
  Build();
  mBall->SetPosition(Vec4(0, 0, 0));
  mBall->SetVelocity(Vec4(300, 400, 0));
  Frame(*mField, 100);
  EXPECT_NEAR(mBall->GetPosition().x, 300 * 0.016f, 1e-3f);
  EXPECT_NEAR(mBall->GetPosition().y, 400 * 0.016f, 1e-3f);
}

TEST_F(NormalFieldTest, PeriodsChangeAtMostFourTimes) {
  Build();
  mField->RemoveObserver(&mLog);
  EventLog periods;
  mField->AddObserver(&periods);
  mField->GetPlayer(0)->m_uPeriodScore = 3;
  for (int frame = 0; frame < 6 * 15001 / 16 + 10; ++frame) {
    // Keep the ball away from everything.
    mBall->SetPosition(Vec4(0, 0, 0));
    mBall->SetVelocity(Vec4(0, 0, 0));
    Frame(*mField);
  }
  EXPECT_EQ(mField->GetPeriod(), 4u);
  // One notification per player at each change.
  EXPECT_EQ(periods.Count("period 1"), 2);
  EXPECT_EQ(periods.Count("period 4"), 2);
  EXPECT_EQ(periods.Count("period 5"), 0);
  EXPECT_EQ(mField->GetPlayer(0)->m_uPeriodScore, 0u);
  mField->RemoveObserver(&periods);
}

TEST_F(NormalFieldTest, GoalsScoreForTheLastHitterOnly) {
  Build();
  ShootEast();  // West hit it last
  EXPECT_EQ(mField->GetPlayer(1)->m_uScore, 1u);
  EXPECT_EQ(mField->GetPlayer(0)->m_uMisses, 1u);
  EXPECT_EQ(mLog.Count("scored West"), 1);
  EXPECT_EQ(mLog.Count("MISS East"), 1);
  // Served away again, towards the player who conceded.
  EXPECT_EQ(mBall->GetPosition().x, 0);
  EXPECT_GT(mBall->GetVelocity().x, 0);

  // Into the goal of its own last hitter: no point, but a miss.
  mField->Serve(mBall, 1);  // East becomes the last hitter
  mBall->SetPosition(Vec4(985, 700, 0));
  mBall->SetVelocity(Vec4(400, 0, 0));
  Frame(*mField);
  EXPECT_EQ(mField->GetPlayer(0)->m_uScore, 0u);
  EXPECT_EQ(mField->GetPlayer(0)->m_uMisses, 2u);
}

TEST_F(NormalFieldTest, AGoalWithoutAPlayerIsAWall) {
  Build();
  mBall->SetPosition(Vec4(300, 930, 0));  // the +y side has no player
  mBall->SetVelocity(Vec4(100, 300, 0));
  Frame(*mField);
  EXPECT_LT(mBall->GetVelocity().y, 0);
  EXPECT_EQ(mLog.Count("MISS East") + mLog.Count("MISS West"), 0);
}

TEST_F(NormalFieldTest, ServesCreditTheServedPlayer) {
  NormalField field(Field::kTypeLocal, 5);
  field.AddDummyPlayer("North", 2);
  field.AddDummyPlayer("South", 3);
  field.AddBall(Ball::SPEED_SLOW);
  field.SetupField();
  Ball* ball = BallOf(field);
  const uint32_t before = field.GetPlayer(0)->m_uServes;
  field.Serve(ball, 2);
  EXPECT_EQ(field.GetPlayer(0)->m_uServes, before + 1);
  EXPECT_EQ(ball->GetVelocity().y, 200);
  EXPECT_EQ(field.GetLastHitter(0), field.GetPlayer(0));
  // Into the opposite goal it is North's point.
  ball->SetPosition(Vec4(300, 930, 0));
  ball->SetVelocity(Vec4(0, 400, 0));
  Frame(field);
  EXPECT_EQ(field.GetPlayer(0)->m_uScore, 1u);
}

TEST_F(NormalFieldTest, TheFifthPointWinsAndTheBallIsNotServedAgain) {
  zqtest::DispatchCapture capture;
  Build(5);
  for (int goal = 0; goal < 5; ++goal) ShootEast();
  EXPECT_EQ(mLog.winner, mField->GetPlayer(1));
  EXPECT_EQ(mField->GetState(), Field::kOver);
  EXPECT_GT(mBall->GetPosition().x, 900);  // left where it scored
  // Nothing moves once the match is over.
  Frame(*mField);
  EXPECT_EQ(mLog.Count("over"), 1);
}

TEST_F(NormalFieldTest, TheEndOfMatchSignalEndsAtTheNextGoalWithPlayerZero) {
  Build(0);
  Voro::SetScreenField(nullptr);
  Voro::SignalEndOfMatch(true);
  ShootEast();
  EXPECT_EQ(mLog.winner, mField->GetPlayer(0));
  EXPECT_EQ(mField->GetState(), Field::kOver);
  delete mField;  // a field that goes clears the flag
  mField = nullptr;
  EXPECT_FALSE(Voro::IsEndOfMatchSignalled());
}

// A match ends once: the game's end signal after the field's own end (the
// sample host gives the screen back at every networked match's end) tells
// the observers nothing more; and an end signalled while no match was on
// does not end the next match at its first goal.
TEST_F(NormalFieldTest, AMatchEndsOnceAndAnEarlierEndSignalIsNotTheNextMatchs) {
  Build(1);
  ShootEast();
  ASSERT_EQ(mField->GetState(), Field::kOver);
  mField->EndGame();
  EXPECT_EQ(mLog.Count("over"), 1);
  delete mField;
  mField = nullptr;
  Voro::SetScreenField(nullptr);
  Voro::SignalEndOfMatch(true);
  Build(5);
  EXPECT_FALSE(Voro::IsEndOfMatchSignalled());
  ShootEast();
  EXPECT_NE(mField->GetState(), Field::kOver);
}

TEST_F(NormalFieldTest, PaddleHitsDeflectByTheEdgesAndCountEveryContactFrame) {
  zqtest::DispatchCapture capture;
  Build();
  const struct {
    float y;
    float deflection;
  } cases[] = {{0, -400}, {100, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    mBall->SetPosition(Vec4(-880, c.y, 0));
    mBall->SetVelocity(Vec4(-300, 0, 0));
    mBall->SetAcceleration(Vec4());
    Frame(*mField);
    // The velocity is the direction of (300, deflection) at the old speed.
    const Vec4 expected = Vec4(300, c.deflection, 0).Normalized() * 300;
    EXPECT_NEAR(mBall->GetVelocity().x, expected.x, 0.5f);
    EXPECT_NEAR(mBall->GetVelocity().y, expected.y, 0.5f);
  }
  EXPECT_EQ(mField->GetPlayer(1)->m_uHits, 2u);
  EXPECT_EQ(mLog.Count("hit West"), 2);
  EXPECT_EQ(CountTraces(capture, "AwardGameplayCredit West 1"), 2);
}

TEST_F(NormalFieldTest, StreaksEarnExtraCreditAndAGoalEndsTheOwnersStreak) {
  zqtest::DispatchCapture capture;
  Build();
  Voro::Player* west = mField->GetPlayer(1);
  west->SetHitStreak(4);
  mBall->SetPosition(Vec4(-880, 0, 0));
  mBall->SetVelocity(Vec4(-300, 0, 0));
  Frame(*mField);
  EXPECT_EQ(west->m_uHitStreak, 5u);
  EXPECT_EQ(CountTraces(capture, "AwardGameplayCredit West 2"), 1);
  // East scores into the west goal: West's streak ends, the best stays.
  mField->Serve(mBall, 1);
  mBall->SetPosition(Vec4(-985, 700, 0));
  mBall->SetVelocity(Vec4(-400, 0, 0));
  Frame(*mField);
  EXPECT_EQ(west->m_uHitStreak, 0u);
  EXPECT_EQ(west->m_uBestStreak, 5u);
}

TEST_F(NormalFieldTest, APaddleThatTouchesAWallStops) {
  Build();
  Voro::Paddle* east = mField->GetPaddle(0);
  east->SetPosition(Vec4(920, 845, 0));
  east->SetVelocity(Vec4(0, 600, 0));
  Frame(*mField);
  EXPECT_EQ(east->GetVelocity().Length(), 0);
}

TEST_F(NormalFieldTest, ListsKeepTheirLimitsAndReportOverflow) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  NormalField field(Field::kTypeLocal, 5);
  field.AddDummyPlayer("A", 0);
  field.AddBall(Ball::SPEED_SLOW);
  field.AddBall(Ball::SPEED_SLOW);
  EXPECT_TRUE(capture.ReportedMessage("Can't add another ball, too many are added."));
  EXPECT_EQ(field.GetNumberOfBalls(), 2u);
  capture.Clear();
  field.AddBall(Ball::SPEED_SLOW);  // a third is not kept
  EXPECT_EQ(field.GetNumberOfBalls(), 2u);
  for (uint32_t location = 1; location < Field::MAX_LOCATIONS; ++location) field.AddDummyPlayer("B", location);
  field.AddDummyPlayer("C", 0);
  EXPECT_TRUE(capture.ReportedMessage("Can't add another player, too many are added."));
  EXPECT_EQ(field.GetNumberOfPlayers(), 10u);
  field.SetupField();  // ten paddles, two balls and four walls
  EXPECT_EQ(field.GetNumberOfObjects(), 16u);
  capture.Clear();
  EXPECT_EQ(field.GetVoroObject(16), nullptr);
  EXPECT_TRUE(capture.ReportedMessage("Index is out of range."));
  Frame(field);  // steps only the objects that are kept
  field.AddDummyPlayer("D", 0);
  EXPECT_TRUE(capture.ReportedMessage("Can't add players after the field is setup."));

  // A ball on a field without players is served towards location 0 rather
  // than dividing by the player count.
  NormalField empty(Field::kTypeLocal, 5);
  empty.AddBall(Ball::SPEED_SLOW);
  EXPECT_EQ(BallOf(empty)->GetVelocity().x, 200);
}

TEST_F(NormalFieldTest, AComputerTakesOverAPlaceAfterSetup) {
  NormalField field(Field::kTypeLocal, 5);
  field.AddLocalPlayer(0, 0, 1);
  field.AddDummyPlayer("Rival", 0);
  field.AddBall(Ball::SPEED_SLOW);
  field.SetupField();
  const uint32_t objects = field.GetNumberOfObjects();
  field.AddAiPlayer(1, 1);
  EXPECT_STREQ(field.GetPlayer(0)->GetName(), "Local Player");
  EXPECT_EQ(field.GetLocalPlayer(0), nullptr);  // the local player is gone
  EXPECT_EQ(field.GetNumberOfPlayers(), 2u);
  EXPECT_EQ(field.GetNumberOfObjects(), objects);
  Frame(field);
}

TEST_F(NormalFieldTest, PauseAndResume) {
  Build();
  mField->Pause(true);
  EXPECT_EQ(mField->GetState(), Field::kPausedByUser);
  const Vec4 before = mBall->GetPosition();
  Frame(*mField);
  EXPECT_EQ(mBall->GetPosition().x, before.x);
  mField->Resume();
  mField->Pause(false);
  EXPECT_EQ(mField->GetState(), Field::kPausedBySystem);
  NormalField waiting(Field::kTypeNetworked, 0);
  waiting.Pause(true);
  EXPECT_EQ(waiting.GetState(), Field::kWaiting);
}

}  // namespace
}  // namespace gametest
