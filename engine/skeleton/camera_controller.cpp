// The fly-through camera controller: A/D and the cursor keys strafe, W/S and
// the cursor keys walk, the right button walks forward, and either button
// held turns the camera with the mouse.
#include <cstddef>

#include "engine/core/debug/assert.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_camera.h"

namespace sk {
namespace {

// Turns keyboard and mouse events into motion of one camera held in file-wide state. Key and
// button events only record speeds and a turning flag; SKControllerUpdate later moves the camera
// by those speeds times the elapsed seconds, while mouse movement turns it at once.
// SKControllerInitialize must come first, and the speeds and scales start at zero, so nothing
// moves or turns until the setters have been called. Handled keys and turning mouse moves return
// 0, and all other events return 1, button events included.
constexpr int32_t kConsumed = 0;
constexpr int32_t kPassed = 1;

// Key codes of the skeleton's key-code table.
constexpr int32_t kKeyA = 'a', kKeyD = 'd', kKeyW = 'w', kKeyS = 's';
constexpr int32_t kKeyUp = 147, kKeyDown = 148, kKeyLeft = 149, kKeyRight = 150;

// The translation speeds are units per second. The forward and strafe speeds are the signed values
// now in force, copied from translationSpeed[0] when a key or button goes down, so a later change
// of the setting does not alter a motion already under way.
struct ControllerState {
  qv::graphics::Camera* camera = nullptr;
  float translationSpeed[3] = {};
  float rotationSpeed[3] = {};
  float rotationScale[3] = {};
  float forwardSpeed = 0.0f;
  float strafeSpeed = 0.0f;
  bool rotating = false;
};

ControllerState gController;

void Store(float (&out)[3], const qv::math::Vector3& v) {
  for (int i = 0; i < 3; ++i) out[i] = v.GetElement(i);
}

// The two directions of an axis share one field, so the latest key event decides its value. A
// key-up stores zero and does not subtract the key's own share.
int32_t OnKey(int32_t event, const SKKeyRecord& key) {
  const bool down = event == SKEVENT_KEYDOWN;
  const float speed = gController.translationSpeed[0];
  switch (key.keyCode) {
    case kKeyA:
    case kKeyLeft: gController.strafeSpeed = down ? speed : 0.0f; return kConsumed;
    case kKeyD:
    case kKeyRight: gController.strafeSpeed = down ? -speed : 0.0f; return kConsumed;
    case kKeyW:
    case kKeyUp: gController.forwardSpeed = down ? speed : 0.0f; return kConsumed;
    case kKeyS:
    case kKeyDown: gController.forwardSpeed = down ? -speed : 0.0f; return kConsumed;
    default: return kPassed;
  }
}

int32_t OnMouseMove(const SKMouseRecord& mouse) {
  if (!gController.rotating) return kPassed;
  // The result is in degrees, as SKCameraViewRotate expects. A horizontal delta of 10 with speed
  // 0.5 and scale 0.5 gives a yaw of -2.5. Elapsed time plays no part, because the delta is
  // already a distance moved.
  const float yaw = -mouse.delta[0] * gController.rotationSpeed[0] * gController.rotationScale[0];
  const float pitch = mouse.delta[1] * gController.rotationSpeed[1] * gController.rotationScale[1];
  SKCameraViewRotate(gController.camera, yaw, pitch);
  return kConsumed;
}

}  // namespace

// The event code decides what data points to: a key record for key events, a mouse record for
// moves. Button events do not read it, so they work whatever it holds.
int32_t skControllerHandler(int32_t event, void* data) {
  switch (event) {
    case SKEVENT_KEYDOWN:
    case SKEVENT_KEYUP: return OnKey(event, *static_cast<const SKKeyRecord*>(data));
    case SKEVENT_LEFTBUTTONDOWN: gController.rotating = true; return kPassed;
    case SKEVENT_RIGHTBUTTONDOWN:
      gController.forwardSpeed = gController.translationSpeed[0];
      gController.rotating = true;
      return kPassed;
    case SKEVENT_RIGHTBUTTONUP:
      gController.forwardSpeed = 0.0f;
      gController.rotating = false;
      return kPassed;
    case SKEVENT_LEFTBUTTONUP: gController.rotating = false; return kPassed;
    case SKEVENT_MOUSEMOVE: return OnMouseMove(*static_cast<const SKMouseRecord*>(data));
    default: return kPassed;
  }
}

int32_t SKControllerInitialize(qv::graphics::Camera* camera) {
  QV_ASSERT(camera != NULL);
  // A second call keeps the first camera and still reports success; changing cameras needs
  // SKControllerTerminate in between.
  if (gController.camera != nullptr) return 1;
  if (!SKRegisterEventHandler(skControllerHandler)) {
    SKInfoMessage(" Couldn't add the skControllerHandler callback.");
    return 0;
  }
  // Stored only after the handler is registered, so a failed registration leaves the controller
  // uninitialised and the call can be repeated.
  gController.camera = camera;
  return 1;
}

void SKControllerTerminate() {
  SKUnregisterEventHandler(skControllerHandler);
  // This also clears the speeds and scales, which must be set again after the next initialisation.
  gController = ControllerState{};
}

void SKControllerSetTranslationSpeed(const qv::math::Vector3& speed) { Store(gController.translationSpeed, speed); }
void SKControllerSetRotationSpeed(const qv::math::Vector3& speed) { Store(gController.rotationSpeed, speed); }
void SKControllerSetRotationScale(const qv::math::Vector3& scale) { Store(gController.rotationScale, scale); }

int32_t SKControllerUpdate(float seconds) {
  QV_ASSERT_MSG(gController.camera != nullptr,
                "To update the controller, SKControllerInitialize(camera) must have been called first");
  if (gController.camera == nullptr) return 0;
  // Strafing follows the camera's right axis and walking its at axis, so both depend on where it
  // looks. A speed of 5 over 0.02 seconds moves it 0.1 units. With both speeds zero the matrix is
  // not rewritten.
  if (gController.forwardSpeed != 0.0f || gController.strafeSpeed != 0.0f)
    SKCameraViewTranslate(gController.camera, gController.strafeSpeed * seconds, 0.0f,
                          gController.forwardSpeed * seconds);
  return 1;
}

}  // namespace sk
