// The field's objects and the computer player: speed limits, the motion
// step, the ball's speed regulation and the computer's choice of ball.
#include "engine/core/random/random_generator.h"
#include "tests/host/game/game_fixture.h"

namespace gametest {
namespace {

using Voro::Ball;
using Voro::Paddle;
using Voro::Vec4;

void ExpectVec(const Vec4& v, float x, float y, float z = 0) {
  // The tolerance absorbs float rounding. As z defaults to 0, calls that leave it out also check
  // that the vector is flat.
  EXPECT_NEAR(v.x, x, 1e-3f);
  EXPECT_NEAR(v.y, y, 1e-3f);
  EXPECT_NEAR(v.z, z, 1e-3f);
}

class ObjectsTest : public GameTest {};

TEST_F(ObjectsTest, KindsAndSpeedLimits) {
  const struct {
    uint32_t speed;
    float max;
  } balls[] = {{Ball::SPEED_SLOW, 500}, {Ball::SPEED_MEDIUM, 1200}, {Ball::SPEED_FAST, 2000}};
  for (const auto& b : balls) {
    Ball* ball = new Ball(b.speed);
    EXPECT_EQ(ball->GetMaxSpeed(), b.max);
    EXPECT_EQ(ball->GetTag(), 0x62616C6Cu);  // "ball", first letter on top
    delete ball;
  }
  Paddle* side = new Paddle(1);
  Paddle* end = new Paddle(0);
  EXPECT_EQ(side->GetWidth(), 60);
  EXPECT_EQ(side->GetHeight(), 200);
  EXPECT_EQ(end->GetWidth(), 200);
  side->SetVelocity(Vec4(480, 640, 0));  // length 800
  // The limit is 750 and the direction is kept: 750 / 800 = 0.9375, so 480 becomes 450 and 640
  // becomes 600.
  ExpectVec(side->GetVelocity(), 450, 600);
  side->SetVelocity(Vec4(300, 400, 0));  // within the limit: unchanged
  ExpectVec(side->GetVelocity(), 300, 400);
  delete side;
  delete end;
}

TEST_F(ObjectsTest, StepMovesThenAcceleratesAndKeepsPlanarObjectsFlat) {
  Paddle* paddle = new Paddle(1);
  paddle->SetPosition(Vec4(10, 10, 5));
  paddle->SetVelocity(Vec4(100, 0, 50));
  paddle->SetAcceleration(Vec4(0, 1000, 0));
  // The setters above may mark the paddle as moved; clearing that makes HasMoved below answer for
  // Step alone.
  paddle->ClearMoved();
  // Half a second at the old velocity moves x from 10 to 60 and leaves y at 10; only then does the
  // acceleration add 1000 * 0.5 = 500 to the y velocity. Accelerating first would have moved y as
  // well. The z values, 5 and 50, are dropped.
  paddle->Step(500);
  ExpectVec(paddle->GetPosition(), 60, 10, 0);
  ExpectVec(paddle->GetVelocity(), 100, 500, 0);
  EXPECT_TRUE(paddle->HasMoved());
  delete paddle;
}

TEST_F(ObjectsTest, SlowBallIsNudgedAndAcceleratedFastBallIsHeld) {
  Ball* ball = new Ball(Ball::SPEED_SLOW);
  ball->SetVelocity(Vec4(50, 0, 0));
  ball->Update(16);
  // The working copy is (80, 30); the stored velocity stays.
  const Vec4 direction = Vec4(80, 30, 0).Normalized();
  // In the copy a small component is pushed 30 away from zero: x from 50 to 80, y from 0 to 30.
  // The acceleration has length 200 along that direction.
  ExpectVec(ball->GetAcceleration(), direction.x * 200, direction.y * 200);
  ExpectVec(ball->GetVelocity(), 50, 0);

  // This velocity is about 498.6 long, so SetVelocity does not shorten it. Only the nudge of x to
  // -90 takes the copy to about 503.1, past the limit, and Update then stores it cut to 500.
  ball->SetVelocity(Vec4(-60, 495, 0));
  ball->Update(16);  // the copy (-90, 495) is longer than 500
  const Vec4 held = Vec4(-90, 495, 0).Normalized() * 500;
  ExpectVec(ball->GetVelocity(), held.x, held.y);
  ExpectVec(ball->GetAcceleration(), 0, 0);
  delete ball;
}

TEST_F(ObjectsTest, ComputerTargetsTheEarlierOfTwoEqualBallsAndMovesAtMostAtPaddleSpeed) {
  zqtest::DispatchCapture capture;  // a second ball is reported
  Voro::NormalField field(Voro::Field::kTypeLocal, 5);
  field.AddAiPlayer(0, 2);
  field.AddBall(Ball::SPEED_SLOW);
  field.AddBall(Ball::SPEED_SLOW);
  field.SetupField();
  auto* computer = static_cast<Voro::AiPlayer*>(field.GetPlayer(0));
  EXPECT_EQ(computer->GetAccuracy(), 95);
  Ball* first = nullptr;
  Ball* second = nullptr;
  for (uint32_t i = 0; i < field.GetNumberOfObjects(); ++i) {
    Voro::VoroObject* o = field.GetVoroObject(i);
    // The object list also holds the paddle and the walls, so the tag has to be checked before the
    // cast.
    if (o->GetTag() != Voro::kTagBall) continue;
    (first == nullptr ? first : second) = static_cast<Ball*>(o);
  }
  ASSERT_NE(second, nullptr);
  // The balls mirror each other about y = 0, so neither is nearer to paddle 0, which set-up places
  // at y = 0. The tie goes to the ball that comes first in the object list.
  first->SetPosition(Vec4(0, 500, 0));
  second->SetPosition(Vec4(0, -500, 0));
  computer->Update(16);
  EXPECT_EQ(computer->GetTargetBall(), first);
  EXPECT_LE(field.GetPaddle(0)->GetVelocity().Length(), 750.0f + 1e-3f);
  // A serve of the targeted ball makes the computer choose again.
  computer->BallServed(first);
  EXPECT_EQ(computer->GetTargetBall(), nullptr);
}

TEST_F(ObjectsTest, ComputerAimsMostlyNearTheBallAndOtherwiseWellBeside) {
  // A fixed seed gives the same draws in every run, so the bounds at the end cannot fail by
  // chance.
  qv::SeedGlobalRandom(1234);
  Voro::NormalField field(Voro::Field::kTypeLocal, 5);
  field.AddAiPlayer(0, 2);
  field.AddBall(Ball::SPEED_SLOW);
  field.SetupField();
  auto* computer = static_cast<Voro::AiPlayer*>(field.GetPlayer(0));
  int near = 0;
  for (int draw = 0; draw < 1000; ++draw) {
    computer->PlayerScored(nullptr);  // forget the target: the next update draws
    // Only the computer is updated, not the field, so no frame of the match runs between two
    // draws.
    computer->Update(16);
    const float offset = computer->GetWantedAimOffset();
    // 100 is half the paddle's length of 200; the other offsets, 120 and 184 to either side, lie
    // past its end.
    if (offset >= -100 && offset <= 100) {
      ++near;
    } else {
      EXPECT_TRUE(offset == 120 || offset == 184 || offset == -120 || offset == -184) << offset;
    }
  }
  // At an accuracy of 95 about 950 of the 1000 draws should be near; the bounds leave room around
  // that.
  EXPECT_GT(near, 900);
  EXPECT_LT(near, 990);
}

}  // namespace
}  // namespace gametest
