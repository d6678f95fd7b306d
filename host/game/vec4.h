// The field's vector: four floats, 16-byte aligned; only x, y and z take
// part in lengths and motion.
#pragma once

#include <cmath>

namespace Voro {

struct alignas(16) Vec4 {
  float x = 0, y = 0, z = 0, w = 0;

  Vec4() = default;
  Vec4(float ax, float ay, float az, float aw = 0) : x(ax), y(ay), z(az), w(aw) {}

  Vec4 operator+(const Vec4& o) const { return {x + o.x, y + o.y, z + o.z, w}; }
  Vec4 operator-(const Vec4& o) const { return {x - o.x, y - o.y, z - o.z, w}; }
  Vec4 operator*(float s) const { return {x * s, y * s, z * s, w}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // A zero vector stays zero.
  Vec4 Normalized() const {
    const float length = Length();
    return length > 0 ? *this * (1.0f / length) : Vec4();
  }
};

}  // namespace Voro
