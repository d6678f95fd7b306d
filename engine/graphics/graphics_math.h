// Small math of the graphics library beyond the engine's SIMD types: the
// orthonormality tests behind the camera inverse, a plain three-float vector
// for element-by-element vertex data, and alignment helpers.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/math/matrix.h"

namespace qv::graphics {

// Squared row lengths of the 3x3 part each within the tolerance of 1: the sum
// of (|row|^2 - 1)^2 over the three rows is below the tolerance.
inline bool IsNormal3x3(const math::Matrix44Affine& m, float tolerance) {
    float sum = 0.0f;
    const math::Vector4* rows[3] = {&m.GetXAxis(), &m.GetYAxis(), &m.GetZAxis()};
    for (const math::Vector4* row : rows) {
        const float x = row->GetElement(0), y = row->GetElement(1), z = row->GetElement(2);
        const float deviation = x * x + y * y + z * z - 1.0f;
        sum += deviation * deviation;
    }
    return sum < tolerance;
}

// With E = M * M^T - I over the 3x3 part: the sum over E's rows of the
// squared length of the row, squared, is below the tolerance.
inline bool IsOrthogonal3x3(const math::Matrix44Affine& m, float tolerance) {
    const math::Vector4* rows[3] = {&m.GetXAxis(), &m.GetYAxis(), &m.GetZAxis()};
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float rowLengthSquared = 0.0f;
        for (int j = 0; j < 3; ++j) {
            float dot = 0.0f;
            for (int k = 0; k < 3; ++k) dot += rows[i]->GetElement(k) * rows[j]->GetElement(k);
            const float e = dot - (i == j ? 1.0f : 0.0f);
            rowLengthSquared += e * e;
        }
        sum += rowLengthSquared * rowLengthSquared;
    }
    return sum < tolerance;
}

// Three floats without SIMD alignment. Normalize has no guard against a
// zero length: such a vector becomes non-finite.
struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vec3 operator+(const Vec3& b) const { return Vec3(x + b.x, y + b.y, z + b.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    float Dot(const Vec3& b) const { return x * b.x + y * b.y + z * b.z; }
    float Length() const { return std::sqrt(Dot(*this)); }
    Vec3 Cross(const Vec3& b) const { return Vec3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x); }
    void Normalize() { *this = *this * (1.0f / Length()); }
};

inline bool IsAligned(const void* p, uintptr_t alignment) {
    return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}
inline uint32_t AlignUp(uint32_t value, uint32_t alignment) {
    return alignment > 1 ? (value + alignment - 1) & (0u - alignment) : value;
}
template <class T>
inline T* AddByteOffset(T* p, intptr_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) + offset);
}

}  // namespace qv::graphics
