// The field screen's keys for the local paddle: each held arrow moves it
// along its axis at its top speed for the frame's time, never past the
// playing area, never while the match stands still, and never a paddle of
// another player.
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

TEST_F(PaddleKeysTest, EachArrowMovesTheLocalPaddleAlongItsAxisAtItsTopSpeed) {
  // The paddle's top speed is 750 units a second: 20 ms move it 15.
  const struct {
    const char* what;
    uint32_t location;
    HeldArrows keys;
    float dx, dy;
  } cases[] = {
      {"Up, along y", 0, {true, false, false, false}, 0, 15},
      {"Down, along y", 1, {false, true, false, false}, 0, -15},
      {"Right does not move a paddle along y", 0, {false, false, false, true}, 0, 0},
      {"Up and Down together cancel", 0, {true, true, false, false}, 0, 0},
      {"Right, along x", 2, {false, false, false, true}, 15, 0},
      {"Left, along x", 3, {false, false, true, false}, -15, 0},
      {"Up does not move a paddle along x", 2, {true, false, false, false}, 0, 0},
  };
  for (const auto& c : cases) {
    Build(c.location);
    const Vec4 before = Local(), other = Other();
    MovePaddleByArrows(mField, c.keys, 20);
    EXPECT_FLOAT_EQ(Local().x - before.x, c.dx) << c.what;
    EXPECT_FLOAT_EQ(Local().y - before.y, c.dy) << c.what;
    EXPECT_FLOAT_EQ(Other().x, other.x) << c.what;
    EXPECT_FLOAT_EQ(Other().y, other.y) << c.what;
    delete mField;
    mField = nullptr;
  }
}

TEST_F(PaddleKeysTest, TheWallStopsThePaddleAndAPausedMatchKeepsIt) {
  Build(0);
  // Held for seconds: the paddle (200 high) stops 100 inside the wall at 950.
  for (int i = 0; i < 40; ++i) MovePaddleByArrows(mField, {true, false, false, false}, 100);
  EXPECT_FLOAT_EQ(Local().y, 850.0f);
  // A stall of a second moves it no more than a tenth of one.
  MovePaddleByArrows(mField, {false, true, false, false}, 1000);
  EXPECT_FLOAT_EQ(Local().y, 775.0f);
  mField->Pause(true);
  MovePaddleByArrows(mField, {false, true, false, false}, 100);
  EXPECT_FLOAT_EQ(Local().y, 775.0f);
  // No field, no local player: nothing happens.
  MovePaddleByArrows(nullptr, {true, false, false, false}, 100);
}

}  // namespace
}  // namespace gametest
