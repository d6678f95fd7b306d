// The field screen's keys for the local paddle: each held arrow gives it its
// top speed along its axis, which the field's step turns into motion; never
// past the playing area, never while the match stands still, and never a
// paddle of another player.
#include "host/screens/paddle_keys.h"
#include "tests/host/game/game_fixture.h"

namespace gametest {
namespace {

using Voro::Ball;
using Voro::Field;
using Voro::HeldArrows;
using Voro::MovePaddleByArrows;
using Voro::NormalField;
using Voro::Vec4;

class PaddleKeysTest : public GameTest {
 protected:
  // The local player at `location` (0 and 1 run along y, 2 and 3 along x)
  // against a computer.
  void Build(uint32_t location) {
    mField = new NormalField(Field::kTypeLocal, 5);
    mField->AddLocalPlayer(0, 0, location);
    mField->AddAiPlayer(location ^ 1, 0);
    mField->AddBall(Ball::SPEED_SLOW);
    mField->SetupField();
  }
  void TearDown() override {
    delete mField;
    GameTest::TearDown();
  }
  Vec4 Local() const { return mField->GetLocalPlayer(0)->GetPaddle()->GetPosition(); }
  Vec4 Other() const { return mField->GetPlayer(1)->GetPaddle()->GetPosition(); }

  NormalField* mField = nullptr;
};

// The held key gives the local paddle its top speed (750 units a second)
// along its axis through the player's velocity setter, and the field's
// motion step moves it: a 16 ms step takes it 12 units.
TEST_F(PaddleKeysTest, EachArrowGivesTheLocalPaddleItsTopSpeedAlongItsAxis) {
  const struct {
    const char* what;
    uint32_t location;
    HeldArrows keys;
    float vx, vy;
  } cases[] = {
      {"Up, along y", 0, {true, false, false, false}, 0, 750},
      {"Down, along y", 1, {false, true, false, false}, 0, -750},
      {"Right does not move a paddle along y", 0, {false, false, false, true}, 0, 0},
      {"Up and Down together cancel", 0, {true, true, false, false}, 0, 0},
      {"Right, along x", 2, {false, false, false, true}, 750, 0},
      {"Left, along x", 3, {false, false, true, false}, -750, 0},
      {"Up does not move a paddle along x", 2, {true, false, false, false}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.location);
    Voro::VoroObject* other = mField->GetPlayer(1)->GetPaddle();
    other->SetVelocity(Vec4());
    const Vec4 before = Local();
    MovePaddleByArrows(mField, c.keys, 16);
    const Vec4 speed = mField->GetLocalPlayer(0)->GetPaddle()->GetVelocity();
    EXPECT_FLOAT_EQ(speed.x, c.vx);
    EXPECT_FLOAT_EQ(speed.y, c.vy);
    EXPECT_FLOAT_EQ(other->GetVelocity().Length(), 0) << "only the local paddle";
    EXPECT_FLOAT_EQ(Local().y, before.y) << "the step moves it, not the screen";
    Frame(*mField, 16);
    EXPECT_NEAR(Local().x - before.x, c.vx * 0.016f, 1e-3);
    EXPECT_NEAR(Local().y - before.y, c.vy * 0.016f, 1e-3);
    delete mField;
    mField = nullptr;
  }
}

TEST_F(PaddleKeysTest, TheWallStopsThePaddleAndAStillMatchGivesItNoSpeed) {
  Build(0);
  // Held for seconds: the paddle (200 high) stops 100 inside the wall at 950.
  for (int i = 0; i < 200; ++i) {
    MovePaddleByArrows(mField, {true, false, false, false}, 16);
    Frame(*mField, 16);
  }
  MovePaddleByArrows(mField, {true, false, false, false}, 16);
  EXPECT_FLOAT_EQ(Local().y, 850.0f);
  EXPECT_FLOAT_EQ(mField->GetLocalPlayer(0)->GetPaddle()->GetVelocity().y, 0) << "no further up at the wall";
  MovePaddleByArrows(mField, {false, true, false, false}, 16);
  EXPECT_FLOAT_EQ(mField->GetLocalPlayer(0)->GetPaddle()->GetVelocity().y, -750) << "away from it again";
  mField->Pause(true);
  MovePaddleByArrows(mField, {false, true, false, false}, 100);
  EXPECT_FLOAT_EQ(mField->GetLocalPlayer(0)->GetPaddle()->GetVelocity().y, 0) << "a paused match";
  // No field, no local player: nothing happens.
  MovePaddleByArrows(nullptr, {true, false, false, false}, 100);
}

}  // namespace
}  // namespace gametest
