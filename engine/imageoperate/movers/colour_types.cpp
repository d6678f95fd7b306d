// Colour types, half floats and float quantisation.
#include "engine/imageoperate/movers/colour_types.h"

#include <cmath>

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr float kInv255 = 0.003921569f;

// Clamps before the cast because converting an out-of-range float to a byte is undefined. The
// fraction is dropped, so 0.5 gives 127, and NaN ends up as 0.
uint8_t ToByteClamped(float x) { return static_cast<uint8_t>(std::fmin(std::fmax(x * 255.0f, 0.0f), 255.0f)); }
// The step through int32_t makes values outside 0 to 1 wrap to their low byte: 1.5 gives 382,
// stored as 126.
uint8_t ToByteTruncated(float x) { return static_cast<uint8_t>(static_cast<int32_t>(x * 255.0f)); }
}  // namespace

ColorRGBA ARGB8::ToColor() const {
    return {GetR() * kInv255, GetG() * kInv255, GetB() * kInv255, GetA() * kInv255};
}
YUVTriple ARGB8::GetYUV() const {
    YUVTriple yuv;
    RGBToYUV(&yuv, GetRGB());
    return yuv;
}
uint8_t ARGB8::GetLuminance() const { return Luminance8(GetR(), GetG(), GetB()); }
// Yields a float from 0 to 1 with its own decimal weights, so it need not match GetLuminance
// exactly.
float ARGB8::GetGrey() const { return 0.3f * GetR() * kInv255 + 0.59f * GetG() * kInv255 + 0.11f * GetB() * kInv255; }
// Alpha keeps its old value; SetColor is the variant that also writes it.
void ARGB8::SetRGB(float r, float g, float b) {
    SetR(ToByteClamped(r));
    SetG(ToByteClamped(g));
    SetB(ToByteClamped(b));
}
void ARGB8::SetColor(const ColorRGBA& color) {
    SetRGB(color.r, color.g, color.b);
    SetA(ToByteClamped(color.a));
}
void ARGB8::SetYUV(const YUVTriple& yuv) {
    RGBTriple rgb;
    YUVToRGB(&rgb, yuv);
    SetR(rgb.r);
    SetG(rgb.g);
    SetB(rgb.b);
}
// Truncates each product and leaves alpha alone. Factors from 0 to 1 keep the products within a
// byte.
void ARGB8::Scale(float factor) {
    SetR(static_cast<uint8_t>(static_cast<int32_t>(GetR() * factor)));
    SetG(static_cast<uint8_t>(static_cast<int32_t>(GetG() * factor)));
    SetB(static_cast<uint8_t>(static_cast<int32_t>(GetB() * factor)));
}

uint16_t ARGB16::GetLuminance() const { return Luminance16(GetR(), GetG(), GetB()); }

// A NaN channel becomes 0, because std::fmax returns its other operand.
void ARGB32F::SetClamped(const ColorRGBA& color) {
    SetR(std::fmin(std::fmax(color.r, 0.0f), 1.0f));
    SetG(std::fmin(std::fmax(color.g, 0.0f), 1.0f));
    SetB(std::fmin(std::fmax(color.b, 0.0f), 1.0f));
    SetA(std::fmin(std::fmax(color.a, 0.0f), 1.0f));
}
RGBTriple ARGB32F::GetTruncatedRGB() const {
    return {ToByteTruncated(GetR()), ToByteTruncated(GetG()), ToByteTruncated(GetB())};
}
// Works on the truncated bytes, so the integer weights are the same ones ARGB8 uses.
uint8_t ARGB32F::GetLuminance() const {
    const RGBTriple rgb = GetTruncatedRGB();
    return Luminance8(rgb.r, rgb.g, rgb.b);
}
YUVTriple ARGB32F::GetYUV() const {
    YUVTriple yuv;
    RGBToYUV(&yuv, GetTruncatedRGB());
    return yuv;
}

uint32_t QuantizeFloat(float x, uint32_t bits) {
    // The largest n-bit value: 5 bits give 31, so 0.5 becomes 15.5 and rounds to 16. The shift
    // needs bits below 32.
    const float scale = static_cast<float>((1u << bits) - 1);
    // NaN compares false everywhere; it takes the lower bound.
    const float clamped = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
    return static_cast<uint32_t>(RoundToNearest(clamped * scale));
}

namespace QvReal16 {

void Tofloat32_t(float* out, uint16_t in) {
    QV_ASSERT(out != NULL);
    if (out == nullptr) return;
    const uint32_t sign = static_cast<uint32_t>(in & 0x8000) << 16;
    const uint32_t exponent = (in >> 10) & 0x1F;
    uint32_t mantissa = in & 0x3FF;
    uint32_t bits;
    // Infinity and NaN keep an all-ones exponent; the mantissa is carried over, so NaN stays NaN.
    if (exponent == 31) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        // 112 is the difference of the exponent biases, 127 - 15: 0x3C00 has exponent 15, which
        // becomes 127, the float 1.0.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        uint32_t shifts = 0;
        // Subnormal halves are normal as floats, so the leading one is shifted up to the implicit
        // position. Mantissa 1 takes 10 shifts and gets exponent 103, which is 2^-24.
        while ((mantissa & 0x400) == 0) {
            mantissa <<= 1;
            ++shifts;
        }
        bits = sign | ((113 - shifts) << 23) | ((mantissa & 0x3FF) << 13);
    } else {
        bits = sign;
    }
    std::memcpy(out, &bits, 4);
}

void Fromfloat32_t(uint16_t* out, float in) {
    QV_ASSERT(out != NULL);
    if (out == nullptr) return;
    uint32_t bits;
    std::memcpy(&bits, &in, 4);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    // The exponent picks the case: above 142 (65536 and up) becomes infinity, 113 to 142 a normal
    // half, 103 to 112 a subnormal, and less a signed zero. Dropped mantissa bits are truncated,
    // so 65535 becomes 65504.
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent == 255) {
        uint32_t m = mantissa >> 13;
        // A NaN whose set bits all lie in the dropped part would turn into infinity, so one bit is
        // kept.
        if (mantissa != 0 && m == 0) m = 1;
        *out = static_cast<uint16_t>(sign | 0x7C00 | m);
    } else if (exponent > 142) {
        *out = static_cast<uint16_t>(sign | 0x7C00);
    } else if (exponent >= 113) {
        *out = static_cast<uint16_t>(sign | ((exponent - 112) << 10) | (mantissa >> 13));
    } else if (exponent >= 103) {
        *out = static_cast<uint16_t>(sign | (((mantissa | 0x800000) >> (126 - exponent)) & 0x3FF));
    } else {
        *out = sign;
    }
}

}  // namespace QvReal16
}  // namespace qv::graphics::imageoperate
