// The font library's two small geometry values. Screen convention: x grows
// to the right, y downwards. An Angle is an unsigned 32-bit fixed-point
// turn (2^32 a full turn, counter-clockwise on screen); two angles are the
// same rotation for the glyph cache when their top 16 bits match.
#pragma once

#include <cmath>
#include <cstdint>

namespace qv::graphics::font {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kPi = 3.14159265358979f;

struct FloatPair {
    FloatPair() {}  // leaves the value undefined
    FloatPair(float x_, float y_) : x(x_), y(y_) {}

    float GetX() const { return x; }
    float GetY() const { return y; }
    void SetX(float v) { x = v; }
    void SetY(float v) { y = v; }
    FloatPair& operator+=(const FloatPair& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    FloatPair& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    float Length() const { return std::sqrt(x * x + y * y); }
    float InverseLength() const { return 1.0f / std::sqrt(x * x + y * y); }
    FloatPair Unit() const {
        const float inv = InverseLength();
        return FloatPair(x * inv, y * inv);
    }

    float x;
    float y;
};

inline FloatPair operator-(const FloatPair& a, const FloatPair& b) { return FloatPair(a.x - b.x, a.y - b.y); }
inline FloatPair operator+(const FloatPair& a, const FloatPair& b) { return FloatPair(a.x + b.x, a.y + b.y); }
inline FloatPair operator*(float s, const FloatPair& v) { return FloatPair(s * v.x, s * v.y); }
inline float Dot(const FloatPair& a, const FloatPair& b) { return a.x * b.x + a.y * b.y; }

struct Angle {
    Angle() = default;
    explicit Angle(uint32_t raw) : value(raw) {}

    static Angle FromDegrees(float degrees) {
        while (degrees > 360.0f) degrees -= 360.0f;
        while (degrees < 0.0f) degrees += 360.0f;
        return Angle(static_cast<uint32_t>(static_cast<int64_t>(degrees * 11930465.0f)));
    }
    static Angle FromRadians(float radians) {
        const float turn = kPi * 2.0f;
        while (radians > turn) radians -= turn;
        while (radians < 0.0f) radians += turn;
        return Angle(static_cast<uint32_t>(static_cast<int64_t>(radians * (4294967296.0f / turn))));
    }
    static Angle FromShort(uint16_t v) { return Angle(static_cast<uint32_t>(v) * 65537u); }

    float Radians() const { return static_cast<float>(value) / 4294967296.0f * (kPi * 2.0f); }
    uint16_t Key() const { return static_cast<uint16_t>(value >> 16); }  // what the glyph cache compares
    bool SameRotation(const Angle& o) const { return Key() == o.Key(); }

    uint32_t value = 0;
};

}  // namespace qv::graphics::font
