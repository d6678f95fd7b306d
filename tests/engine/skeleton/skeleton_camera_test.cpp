// Camera operations against placements worked out by hand, and the
// fly-through controller driven by skeleton events.
#include <gtest/gtest.h>

#include <new>

#include "engine/graphics/camera.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_camera.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::math::Vector3;

// The expected world matrix: the right, up and at axes, then the position. The fourth column is
// not part of the comparison.
struct Rows {
  float m[4][3];
};

// Gives each test a camera with an identity world matrix, so that every expected placement can be
// worked out from the origin.
class CameraOps : public ::testing::Test {
 protected:
  void SetUp() override {
    // The camera is built inside the fixture's own aligned storage, so nothing is deleted and
    // TearDown calls the destructor by hand. Some tests call SetUp again in the middle to return
    // to the identity placement.
    camera = new (memory) qv::graphics::Camera();
    qv::math::Matrix44Affine identity;
    identity.SetIdentity();
    camera->SetWorldMatrix(identity);
  }
  void TearDown() override { camera->~Camera(); }

  void ExpectRows(const Rows& expected) {
    const qv::math::Matrix44Affine& m = camera->GetWorldMatrix();
    const qv::math::Vector4* rows[4] = {&m.GetXAxis(), &m.GetYAxis(), &m.GetZAxis(), &m.GetWAxis()};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(rows[r]->GetElement(c), expected.m[r][c], 1e-5f) << r << "," << c;
  }

  alignas(16) unsigned char memory[sizeof(qv::graphics::Camera)];
  qv::graphics::Camera* camera = nullptr;
};

TEST_F(CameraOps, PositionOperations) {
  EXPECT_EQ(sk::SKCameraSetPosition(camera, 1, 2, 3), 1);
  ExpectRows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}}});
  // The direction is scaled by the distance and added: (1, 2, 3) + 2 * (1, 0, -1) = (3, 2, 1).
  EXPECT_EQ(sk::SKCameraTranslate(camera, Vector3(1, 0, -1), 2.0f), 1);
  ExpectRows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 2, 1}}});
  // Moves along the camera's at row, here (0, 0, 1), so only z changes: 1 + 4 = 5.
  EXPECT_EQ(sk::SKCameraMove(camera, 4.0f), 1);
  ExpectRows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 2, 5}}});
}

TEST_F(CameraOps, YawTurnsAboutTheWorldUpAxis) {
  sk::SKCameraSetPosition(camera, 5, 6, 7);
  EXPECT_EQ(sk::SKCameraViewRotate(camera, 90.0f, 0.0f), 1);
  // About y by +90 degrees: x goes to -z, z goes to +x; the position stays.
  ExpectRows({{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {5, 6, 7}}});
}

TEST_F(CameraOps, PitchTurnsAboutTheOwnRightRowBeforeYaw) {
  // Up (0, 1, 0) turns to (0, 0, 1), and at (0, 0, 1) turns to (0, -1, 0). The right row is the
  // axis and stays.
  EXPECT_EQ(sk::SKCameraViewRotate(camera, 0.0f, 90.0f), 1);
  ExpectRows({{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 0}}});
  // Pitch first about the camera's own right row (now -z after a yaw), then yaw.
  SetUp();
  sk::SKCameraViewRotate(camera, 90.0f, 0.0f);
  sk::SKCameraViewRotate(camera, 0.0f, 90.0f);
  ExpectRows({{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 0, 0}}});
  // One call with both angles must end in the same placement as the two separate calls above.
  SetUp();
  sk::SKCameraViewRotate(camera, 90.0f, 90.0f);
  // Pitch about x, then yaw about y: up (0,0,1) -> (1,0,0), at (0,-1,0) stays.
  ExpectRows({{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 0, 0}}});
}

TEST_F(CameraOps, ViewTranslateMovesAlongTheCameraRows) {
  sk::SKCameraViewRotate(camera, 90.0f, 0.0f);  // right (0,0,-1), at (1,0,0)
  // Each amount goes along one row: 1 * (0, 0, -1) + 2 * (0, 1, 0) + 3 * (1, 0, 0) = (3, 2, -1).
  EXPECT_EQ(sk::SKCameraViewTranslate(camera, 1.0f, 2.0f, 3.0f), 1);
  ExpectRows({{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {3, 2, -1}}});
}

TEST_F(CameraOps, LookAtBuildsAnOrthonormalBasis) {
  sk::SKCameraSetPosition(camera, 1, 1, 1);
  // The target is 3 units away and the up vector has length 2, yet the rows must come out with
  // length 1. The position does not change.
  EXPECT_EQ(sk::SKCameraLookAt(camera, Vector3(4, 1, 1), Vector3(0, 2, 0)), 1);
  ExpectRows({{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}}});
  // Looking down the diagonal: at = (0, -1, 1) / sqrt 2, right = up x at.
  const float h = 0.70710678f;
  EXPECT_EQ(sk::SKCameraLookAt(camera, Vector3(1, 0, 2), Vector3(0, 1, 0)), 1);
  ExpectRows({{{1, 0, 0}, {0, h, h}, {0, -h, h}, {1, 1, 1}}});
}

TEST_F(CameraOps, MisuseIsReported) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  EXPECT_EQ(sk::SKCameraViewRotate(nullptr, 1.0f, 1.0f), 0);
  EXPECT_EQ(sk::SKCameraViewTranslate(nullptr, 1.0f, 1.0f, 1.0f), 0);
  // The camera sits at the origin and the target lies straight along the up vector. Their dot
  // product is 1, and no right axis can be derived from two parallel vectors.
  sk::SKCameraLookAt(camera, Vector3(0, 5, 0), Vector3(0, 1, 0));
  ASSERT_EQ(capture.asserts.size(), 3u);
  EXPECT_EQ(capture.asserts[0].expression, "camera != NULL");
  EXPECT_EQ(capture.asserts[2].expression, "dot*dot != 1.0f");
}

// Adds a running controller to the camera fixture. The camera must exist before the controller is
// initialised with it, and the controller is terminated before the camera is destroyed.
class Controller : public CameraOps {
 protected:
  void SetUp() override {
    CameraOps::SetUp();
    ASSERT_EQ(sk::SKControllerInitialize(camera), 1);
    // The x speed serves both walking and strafing. For the mouse, each unit of dx gives 2 * 0.5 =
    // 1 degree of yaw and each unit of dy gives 3 * 2 = 6 degrees of pitch.
    sk::SKControllerSetTranslationSpeed(Vector3(10, 0, 0));
    sk::SKControllerSetRotationSpeed(Vector3(2, 3, 0));
    sk::SKControllerSetRotationScale(Vector3(0.5f, 2, 0));
  }
  void TearDown() override {
    sk::SKControllerTerminate();
    CameraOps::TearDown();
  }
  // Sends one key event through the dispatcher. The result is 0 when the controller consumed the
  // key and 1 when it let it pass.
  static int32_t Key(int32_t event, int32_t keyCode) {
    sk::SKKeyRecord key{0, keyCode};
    return sk::SKDispatchEvent(event, &key);
  }
  static int32_t Mouse(int32_t event, float dx, float dy) {
    sk::SKMouseRecord mouse = {};
    mouse.delta[0] = dx;
    mouse.delta[1] = dy;
    return sk::SKDispatchEvent(event, &mouse);
  }
};

TEST_F(Controller, KeysWalkAndStrafeForTheElapsedTime) {
  EXPECT_EQ(Key(sk::SKEVENT_KEYDOWN, 'w'), 0);
  EXPECT_EQ(Key(sk::SKEVENT_KEYDOWN, 149), 0);  // cursor left strafes by +x speed
  // Half a second at speed 10 moves the camera 5 along its at row and 5 along its right row.
  sk::SKControllerUpdate(0.5f);
  ExpectRows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 5}}});
  EXPECT_EQ(Key(sk::SKEVENT_KEYUP, 149), 0);
  EXPECT_EQ(Key(sk::SKEVENT_KEYDOWN, 's'), 0);
  // The new key replaces the walk forward although 'w' was not released: z goes from 5 to 5 - 10 =
  // -5. If the two keys cancelled out, z would stay at 5.
  sk::SKControllerUpdate(1.0f);
  ExpectRows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, -5}}});
  EXPECT_EQ(Key(sk::SKEVENT_KEYDOWN, 'q'), 1) << "other keys pass";
  // Releasing 's' ends the walk altogether; the earlier 'w' does not come back.
  EXPECT_EQ(Key(sk::SKEVENT_KEYUP, 's'), 0);
  sk::SKControllerUpdate(1.0f);
  ExpectRows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, -5}}});
}

TEST_F(Controller, TheMouseTurnsOnlyWhileAButtonIsHeld) {
  EXPECT_EQ(Mouse(sk::SKEVENT_MOUSEMOVE, 90, 0), 1) << "no button: passes";
  Mouse(sk::SKEVENT_LEFTBUTTONDOWN, 0, 0);
  // yaw = -dx * 2 * 0.5 = -90 degrees: x goes to +z, z goes to -x.
  EXPECT_EQ(Mouse(sk::SKEVENT_MOUSEMOVE, 90, 0), 0);
  ExpectRows({{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}}});
  Mouse(sk::SKEVENT_LEFTBUTTONUP, 0, 0);
  EXPECT_EQ(Mouse(sk::SKEVENT_MOUSEMOVE, 90, 0), 1);

  // The camera is rebuilt at the same address, so the controller's pointer still leads to it.
  SetUp();  // a second initialise keeps the first camera
  Mouse(sk::SKEVENT_RIGHTBUTTONDOWN, 0, 0);  // walks forward and turns
  Mouse(sk::SKEVENT_MOUSEMOVE, 0, 15);       // pitch = 15 * 3 * 2 = 90
  sk::SKControllerUpdate(1.0f);
  // The turn happens at the mouse event and the walk at the update, so the step of 10 follows the
  // pitched at row (0, -1, 0).
  ExpectRows({{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, -10, 0}}});
  Mouse(sk::SKEVENT_RIGHTBUTTONUP, 0, 0);
  sk::SKControllerUpdate(1.0f);
  ExpectRows({{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, -10, 0}}});
}

}  // namespace
