// Camera operations and the fly-through camera controller of viewer
// programs. Each operation reads the camera's placement (rows right, up, at
// and position), changes it and writes it back. The controller keeps one
// camera and turns key and mouse events of the skeleton into movement, which
// SKControllerUpdate applies once per frame. Game thread only.
#pragma once

#include <cstdint>

#include "engine/math/vector.h"

namespace qv::graphics {
class Camera;
}

namespace sk {

// The position row becomes (x, y, z).
int32_t SKCameraSetPosition(qv::graphics::Camera* camera, float x, float y, float z);
// The position moves by `direction` times `scale`, in world space.
int32_t SKCameraTranslate(qv::graphics::Camera* camera, const qv::math::Vector3& direction, float scale);
// The position moves along the at row by `distance`.
int32_t SKCameraMove(qv::graphics::Camera* camera, float distance);
// Turns the camera in place: by `pitch` degrees about its own right row,
// then by `yaw` degrees about the world's up axis (0, 1, 0).
int32_t SKCameraViewRotate(qv::graphics::Camera* camera, float yaw, float pitch);
// The position moves by right * x + up * y + at * z.
int32_t SKCameraViewTranslate(qv::graphics::Camera* camera, float x, float y, float z);
// Aims the at row at `target`; `up` must not be parallel to the view.
int32_t SKCameraLookAt(qv::graphics::Camera* camera, const qv::math::Vector3& target, const qv::math::Vector3& up);

// The controller: registers its event handler and keeps the camera (a
// second call with a camera already set changes nothing and answers 1).
int32_t SKControllerInitialize(qv::graphics::Camera* camera);
void SKControllerTerminate();
// Speeds: x of the translation speed is the walk and strafe speed; the mouse
// turns by its delta times rotation speed times rotation scale (x yaw, y pitch).
void SKControllerSetTranslationSpeed(const qv::math::Vector3& speed);
void SKControllerSetRotationSpeed(const qv::math::Vector3& speed);
void SKControllerSetRotationScale(const qv::math::Vector3& scale);
// Applies this frame's movement for `seconds` of elapsed time.
int32_t SKControllerUpdate(float seconds);
// The controller's event handler (registered by SKControllerInitialize).
int32_t skControllerHandler(int32_t event, void* data);

}  // namespace sk
