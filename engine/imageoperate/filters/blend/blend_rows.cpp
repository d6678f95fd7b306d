// Byte arithmetic is single precision and truncates toward zero; the float
// normalise mode stores unit-length colours (float channels span [0, 1]).
#include "engine/imageoperate/filters/blend/blend_rows.h"

#include <cmath>
#include <cstring>

namespace qv::graphics::imageoperate {
namespace {

// Rounded up slightly from 1/255, so 255 * kInv255 comes out as exactly 1.0f in single precision;
// a fully opaque detail pixel therefore reaches the base without losing a step to truncation.
constexpr float kInv255 = 0.003921569f;  // bit pattern 0x3B808081
// Combined alpha at or below this counts as zero in the two Over functions, which then skip the
// division by it.
constexpr float kTiny = 1.1920929e-7f;   // 2^-23

// Goes through int32_t to drop the fraction, so 150.9 becomes 150; nothing is clamped, so callers
// must pass values whose whole part lies in 0 to 255.
inline uint8_t TruncByte(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v)); }

// memmove rather than memcpy lets the two rows overlap, as they may when an image is blended onto
// itself.
int Copy32(void* base, const void* detail, uint32_t count, uint32_t) {
    std::memmove(base, detail, static_cast<size_t>(count) * 4);
    return 0;
}

// Alpha is the top byte, so its high bit is the sign of the signed word: alpha 128 and above
// replaces the whole base pixel, alpha included, and 127 and below leaves it alone.
int AlphaTest32(void* base, const void* detail, uint32_t count, uint32_t) {
    uint32_t* b = static_cast<uint32_t*>(base);
    const uint32_t* d = static_cast<const uint32_t*>(detail);
    for (uint32_t i = 0; i < count; ++i)
        if (static_cast<int32_t>(d[i]) < 0) b[i] = d[i];
    return 0;
}

// Takes the three colour bytes from the detail and keeps the base's own alpha.
int Color32(void* base, const void* detail, uint32_t count, uint32_t) {
    uint32_t* b = static_cast<uint32_t*>(base);
    const uint32_t* d = static_cast<const uint32_t*>(detail);
    for (uint32_t i = 0; i < count; ++i) b[i] = (b[i] & 0xFF000000u) | (d[i] & 0x00FFFFFFu);
    return 0;
}

// Mixes colour by detail alpha and never writes base alpha. With detail alpha 128, base 100 and
// detail 200, s is about 0.502 and t about 0.498, the sum is 150.2 and 150 is stored.
int AlphaBlend32(void* base, const void* detail, uint32_t count, uint32_t) {
    uint8_t* b = static_cast<uint8_t*>(base);
    const uint8_t* d = static_cast<const uint8_t*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4) {
        const float s = d[3] * kInv255;
        const float t = (255 - d[3]) * kInv255;
        for (int k = 0; k < 3; ++k) b[k] = TruncByte(b[k] * t + d[k] * s);
    }
    return 0;
}

// Composites with colours that are not premultiplied: each side is weighted by its coverage, and
// the sum is divided by the combined alpha q. With both alphas 128, base 100 and detail 200, q is
// about 0.752, so alpha becomes 191 and colour 125.4 / 0.752, stored as 166.
int Over32(void* base, const void* detail, uint32_t count, uint32_t) {
    uint8_t* b = static_cast<uint8_t*>(base);
    const uint8_t* d = static_cast<const uint8_t*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4) {
        const float p = b[3] * kInv255;
        const float s = d[3] * kInv255;
        const float t = (255 - d[3]) * kInv255;
        const float q = t * p + s;
        b[3] = TruncByte(q * 255.0f);
        // Both alphas are zero here; the division would fail, so alpha is stored as 0 and the
        // colour bytes keep their old values.
        if (std::fabs(q) <= kTiny) continue;
        const float m = 1.0f / q;
        for (int k = 0; k < 3; ++k) {
            const float under = t * static_cast<float>(b[k] * p);
            b[k] = TruncByte(static_cast<float>(under + d[k] * s) * m);
        }
    }
    return 0;
}

// Unit vector of (x, y, z); the zero vector stays zero.
void Normalize3(float& x, float& y, float& z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) return;
    const float inv = 1.0f / length;
    x *= inv;
    y *= inv;
    z *= inv;
}

// Mixes as AlphaBlend32 does, then scales the colour to unit length, so only the ratio between
// channels survives: opaque greys of 10 and of 100 both give 0.577 per channel, stored as 147.
// Base alpha is kept.
int Normalize32(void* base, const void* detail, uint32_t count, uint32_t) {
    uint8_t* b = static_cast<uint8_t*>(base);
    const uint8_t* d = static_cast<const uint8_t*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4) {
        const float s = d[3] * kInv255;
        const float t = (255 - d[3]) * kInv255;
        float r = b[2] * t + d[2] * s;
        float g = b[1] * t + d[1] * s;
        float bl = b[0] * t + d[0] * s;
        Normalize3(r, g, bl);
        b[2] = TruncByte(255.0f * r);
        b[1] = TruncByte(255.0f * g);
        b[0] = TruncByte(255.0f * bl);
    }
    return 0;
}

// Scales base colour by the detail's luminance; detail alpha plays no part. Detail red 200, green
// 100, blue 50 gives 124.5 / 255, about 0.488, so a base byte of 100 becomes 48.
int Modulate32(void* base, const void* detail, uint32_t count, uint32_t) {
    uint8_t* b = static_cast<uint8_t*>(base);
    const uint8_t* d = static_cast<const uint8_t*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4) {
        const float l = 0.3f * d[2] * kInv255 + 0.59f * d[1] * kInv255 + 0.11f * d[0] * kInv255;
        for (int k = 0; k < 3; ++k) {
            const int32_t v = static_cast<int32_t>(b[k] * l);
            b[k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
    return 0;
}

int Copy128(void* base, const void* detail, uint32_t count, uint32_t) {
    std::memmove(base, detail, static_cast<size_t>(count) * 16);
    return 0;
}

// The 0.5 threshold agrees with the byte version: 128 / 255 is just above it and 127 / 255 just
// below.
int AlphaTest128(void* base, const void* detail, uint32_t count, uint32_t) {
    float* b = static_cast<float*>(base);
    const float* d = static_cast<const float*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4)
        if (d[3] >= 0.5f) std::memmove(b, d, 16);
    return 0;
}

int Color128(void* base, const void* detail, uint32_t count, uint32_t) {
    float* b = static_cast<float*>(base);
    const float* d = static_cast<const float*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4)
        for (int k = 0; k < 3; ++k) b[k] = d[k];
    return 0;
}

// Nothing is clamped, so a detail alpha outside [0, 1] extrapolates beyond the two colours.
int AlphaBlend128(void* base, const void* detail, uint32_t count, uint32_t) {
    float* b = static_cast<float*>(base);
    const float* d = static_cast<const float*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4)
        for (int k = 0; k < 3; ++k) b[k] = d[k] * d[3] + b[k] * (1.0f - d[3]);
    return 0;
}

int Over128(void* base, const void* detail, uint32_t count, uint32_t) {
    float* b = static_cast<float*>(base);
    const float* d = static_cast<const float*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4) {
        const float t = 1.0f - d[3];
        // Saved because b[3] is overwritten before the colour loop, which still needs the base's
        // former coverage. With both alphas 0.5, base 0.2 and detail 0.8, q is 0.75 and the colour
        // (0.05 + 0.4) / 0.75 = 0.6.
        const float alphaOld = b[3];
        const float q = d[3] + t * alphaOld;
        b[3] = q;
        if (std::fabs(q) <= kTiny) continue;
        const float m = 1.0f / q;
        for (int k = 0; k < 3; ++k) b[k] = (t * (b[k] * alphaOld) + d[k] * d[3]) * m;
    }
    return 0;
}

int Normalize128(void* base, const void* detail, uint32_t count, uint32_t) {
    float* b = static_cast<float*>(base);
    const float* d = static_cast<const float*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4) {
        float c[3];
        for (int k = 0; k < 3; ++k) c[k] = d[k] * d[3] + b[k] * (1.0f - d[3]);
        Normalize3(c[0], c[1], c[2]);
        for (int k = 0; k < 3; ++k) b[k] = c[k];
    }
    return 0;
}

int Modulate128(void* base, const void* detail, uint32_t count, uint32_t) {
    float* b = static_cast<float*>(base);
    const float* d = static_cast<const float*>(detail);
    for (uint32_t i = 0; i < count; ++i, b += 4, d += 4) {
        // Red is lane 0 here, whereas the byte rows hold it at index 2, so the same weights appear
        // in the opposite order.
        const float l = 0.3f * d[0] + 0.59f * d[1] + 0.11f * d[2];
        for (int k = 0; k < 3; ++k) b[k] *= l;
    }
    return 0;
}

}  // namespace

// Entries must follow the order of BlendMode, which is the index, and both tables must agree. The
// last slot belongs to BLENDMODE_CUSTOM, whose function comes from the caller, so that mode must
// be handled before a table entry is called.
const BlendFunction kBlendRows32[Blend::BLENDMODE_INTERNALNUMMODES] = {
    Copy32, AlphaTest32, Color32, AlphaBlend32, Over32, Normalize32, Modulate32, nullptr};
const BlendFunction kBlendRows128[Blend::BLENDMODE_INTERNALNUMMODES] = {
    Copy128, AlphaTest128, Color128, AlphaBlend128, Over128, Normalize128, Modulate128, nullptr};

}  // namespace qv::graphics::imageoperate
