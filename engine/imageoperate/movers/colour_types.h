// The small colour types and channel helpers the movers are built from:
// ARGB8 (A8R8G8B8 memory order: blue, green, red, alpha), ARGB16, ARGB32F,
// half floats and bit replication.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/imageoperate/movers/colour_space.h"

namespace qv::graphics::imageoperate {

struct ColorRGBA {
    float r, g, b, a;
};

// Widens an n-bit channel to m bits by repeating its top bits into the low ones.
constexpr uint32_t Expand(uint32_t value, uint32_t fromBits, uint32_t toBits) {
    uint32_t result = 0;
    int32_t shift = static_cast<int32_t>(toBits) - static_cast<int32_t>(fromBits);
    while (shift > -static_cast<int32_t>(fromBits)) {
        result |= shift >= 0 ? value << shift : value >> -shift;
        shift -= static_cast<int32_t>(fromBits);
    }
    return result & ((1u << toBits) - 1);
}

// The field of `bits` bits at `shift` of a value.
constexpr uint32_t GetBits(uint32_t value, uint32_t shift, uint32_t bits) {
    return (value >> shift) & ((bits >= 32 ? 0u : (1u << bits)) - 1);
}

class ARGB8 {
  public:
    ARGB8() { std::memset(mBytes, 0x66, 4); }
    ARGB8(uint8_t a, uint8_t r, uint8_t g, uint8_t b) : mBytes{b, g, r, a} {}
    // From the packed value alpha << 24 | red << 16 | green << 8 | blue.
    explicit ARGB8(uint32_t argb)
        : mBytes{static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb >> 16),
                 static_cast<uint8_t>(argb >> 24)} {}
    ~ARGB8() = default;
    ARGB8(const ARGB8&) = default;
    ARGB8& operator=(const ARGB8& rhs) {
        if (this != &rhs) std::memcpy(mBytes, rhs.mBytes, 4);
        return *this;
    }
    bool operator==(const ARGB8& rhs) const { return std::memcmp(mBytes, rhs.mBytes, 4) == 0; }

    static ARGB8 FromUInt(uint32_t argb) {
        return ARGB8(static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                     static_cast<uint8_t>(argb));
    }
    uint32_t ToUInt() const {
        return static_cast<uint32_t>(mBytes[3]) << 24 | static_cast<uint32_t>(mBytes[2]) << 16 |
               static_cast<uint32_t>(mBytes[1]) << 8 | mBytes[0];
    }
    uint32_t ToUInt32() const { return ToUInt(); }
    uint8_t GetA() const { return mBytes[3]; }
    uint8_t GetR() const { return mBytes[2]; }
    uint8_t GetG() const { return mBytes[1]; }
    uint8_t GetB() const { return mBytes[0]; }
    void SetA(uint8_t v) { mBytes[3] = v; }
    void SetR(uint8_t v) { mBytes[2] = v; }
    void SetG(uint8_t v) { mBytes[1] = v; }
    void SetB(uint8_t v) { mBytes[0] = v; }

    ColorRGBA ToColor() const;
    RGBTriple GetRGB() const { return {GetR(), GetG(), GetB()}; }
    YUVTriple GetYUV() const;
    uint8_t GetLuminance() const;
    float GetGrey() const;
    void SetRGB(float r, float g, float b);
    void SetColor(const ColorRGBA& color);
    void SetYUV(const YUVTriple& yuv);
    void Scale(float factor);

  private:
    uint8_t mBytes[4];
};
static_assert(sizeof(ARGB8) == 4);

class ARGB16 {
  public:
    ARGB16() : mChannels{0x6666, 0x6666, 0x6666, 0x6666} {}
    uint16_t GetA() const { return mChannels[3]; }
    uint16_t GetR() const { return mChannels[2]; }
    uint16_t GetG() const { return mChannels[1]; }
    uint16_t GetB() const { return mChannels[0]; }
    void SetA(uint16_t v) { mChannels[3] = v; }
    void SetR(uint16_t v) { mChannels[2] = v; }
    void SetG(uint16_t v) { mChannels[1] = v; }
    void SetB(uint16_t v) { mChannels[0] = v; }
    uint16_t GetLuminance() const;

  private:
    uint16_t mChannels[4];
};

class ARGB32F {
  public:
    ARGB32F() : mChannels{0, 0, 0, 0} {}
    ARGB32F(float a, float r, float g, float b) : mChannels{b, g, r, a} {}
    float GetA() const { return mChannels[3]; }
    float GetR() const { return mChannels[2]; }
    float GetG() const { return mChannels[1]; }
    float GetB() const { return mChannels[0]; }
    void SetA(float v) { mChannels[3] = v; }
    void SetR(float v) { mChannels[2] = v; }
    void SetG(float v) { mChannels[1] = v; }
    void SetB(float v) { mChannels[0] = v; }
    // Each channel clamped to [0, 1].
    void SetClamped(const ColorRGBA& color);
    // Red, green and blue turned into bytes by truncation, without clamping.
    RGBTriple GetTruncatedRGB() const;
    uint8_t GetLuminance() const;
    YUVTriple GetYUV() const;

  private:
    float mChannels[4];
};

namespace QvReal16 {
void Tofloat32_t(float* out, uint16_t in);
void Fromfloat32_t(uint16_t* out, float in);
}  // namespace QvReal16

// Luminance of 8-bit red, green and blue.
constexpr uint8_t Luminance8(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint8_t>((77 * r + 151 * g + 28 * b + 128) >> 8);
}
constexpr uint16_t Luminance16(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((19661ull * r + 38666ull * g + 7209ull * b + 32768) >> 16);
}
// Float channel to n bits: clamped, scaled and rounded.
uint32_t QuantizeFloat(float x, uint32_t bits);

}  // namespace qv::graphics::imageoperate
