// Camera operations on the placement matrix. The algebra is done on plain
// floats: a few dozen operations per call, once or twice a frame. Checks are
// written as their reports read ("camera != NULL").
#include <cmath>
#include <cstddef>

#include "engine/core/debug/assert.h"
#include "engine/graphics/camera.h"
#include "engine/skeleton/skeleton_camera.h"

namespace sk {
namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

struct Vec {
  float x, y, z;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Normalized(Vec v) {
  const float length = std::sqrt(Dot(v, v));
  return length > 0.0f ? v * (1.0f / length) : v;
}

// Turns `v` by `radians` about the unit `axis` (the engine's left-handed
// sense: about y, x turns towards -z).
Vec Rotated(Vec v, Vec axis, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1.0f - c));
}

// The four rows of a placement; lane 3 of each row is kept as it was.
struct Placement {
  Vec right, up, at, position;
  float w[4];
};

Vec Row(const qv::math::Vector4& row) { return {row.GetElement(0), row.GetElement(1), row.GetElement(2)}; }

Placement Read(const qv::graphics::Camera& camera) {
  const qv::math::Matrix44Affine& m = camera.GetWorldMatrix();
  return {Row(m.GetXAxis()), Row(m.GetYAxis()), Row(m.GetZAxis()), Row(m.GetWAxis()),
          {m.GetXAxis().GetElement(3), m.GetYAxis().GetElement(3), m.GetZAxis().GetElement(3),
           m.GetWAxis().GetElement(3)}};
}

void Write(qv::graphics::Camera& camera, const Placement& p) {
  auto row = [](Vec v, float w) { return qv::math::Vector4(v.x, v.y, v.z, w); };
  camera.SetWorldMatrix(qv::math::Matrix44Affine(row(p.right, p.w[0]), row(p.up, p.w[1]), row(p.at, p.w[2]),
                                                 row(p.position, p.w[3])));
}

Vec FromVector(const qv::math::Vector3& v) { return {v.GetElement(0), v.GetElement(1), v.GetElement(2)}; }

}  // namespace

int32_t SKCameraSetPosition(qv::graphics::Camera* camera, float x, float y, float z) {
  QV_ASSERT(camera != NULL);
  if (camera == nullptr) return 0;
  Placement p = Read(*camera);
  p.position = {x, y, z};
  Write(*camera, p);
  return 1;
}

int32_t SKCameraTranslate(qv::graphics::Camera* camera, const qv::math::Vector3& direction, float scale) {
  QV_ASSERT(camera != NULL);
  if (camera == nullptr) return 0;
  Placement p = Read(*camera);
  p.position = p.position + FromVector(direction) * scale;
  Write(*camera, p);
  return 1;
}

int32_t SKCameraMove(qv::graphics::Camera* camera, float distance) {
  QV_ASSERT(camera != NULL);
  if (camera == nullptr) return 0;
  Placement p = Read(*camera);
  p.position = p.position + p.at * distance;
  Write(*camera, p);
  return 1;
}

int32_t SKCameraViewRotate(qv::graphics::Camera* camera, float yaw, float pitch) {
  QV_ASSERT(camera != NULL);
  if (camera == nullptr) return 0;
  // Only the three axis rows turn: the position stays where it is.
  Placement p = Read(*camera);
  if (pitch != 0.0f) {
    const Vec axis = Normalized(p.right);
    p.up = Rotated(p.up, axis, pitch * kRadiansPerDegree);
    p.at = Rotated(p.at, axis, pitch * kRadiansPerDegree);
  }
  if (yaw != 0.0f) {
    const Vec worldUp{0.0f, 1.0f, 0.0f};
    p.right = Rotated(p.right, worldUp, yaw * kRadiansPerDegree);
    p.up = Rotated(p.up, worldUp, yaw * kRadiansPerDegree);
    p.at = Rotated(p.at, worldUp, yaw * kRadiansPerDegree);
  }
  Write(*camera, p);
  return 1;
}

int32_t SKCameraViewTranslate(qv::graphics::Camera* camera, float x, float y, float z) {
  QV_ASSERT(camera != NULL);
  if (camera == nullptr) return 0;
  Placement p = Read(*camera);
  p.position = p.position + p.right * x + p.up * y + p.at * z;
  Write(*camera, p);
  return 1;
}

int32_t SKCameraLookAt(qv::graphics::Camera* camera, const qv::math::Vector3& target, const qv::math::Vector3& up) {
  QV_ASSERT(camera != NULL);
  if (camera == nullptr) return 0;
  Placement p = Read(*camera);
  const Vec at = Normalized(FromVector(target) - p.position);
  const Vec upAxis = Normalized(FromVector(up));
  [[maybe_unused]] const float dot = Dot(at, upAxis);
  QV_ASSERT(dot*dot != 1.0f);  // at and up must not be parallel
  p.at = at;
  p.right = Normalized(Cross(upAxis, at));
  p.up = Cross(at, p.right);
  Write(*camera, p);
  return 1;
}

}  // namespace sk
