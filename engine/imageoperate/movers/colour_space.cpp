// Colour-space conversions of single colours.
#include "engine/imageoperate/movers/colour_space.h"

#include <cmath>

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {
namespace {
// std::fmax skips a NaN operand, so one NaN channel leaves the largest of the other two as the
// result.
float Max3(float a, float b, float c) { return std::fmax(std::fmax(a, b), c); }
float Min3(float a, float b, float c) { return std::fmin(std::fmin(a, b), c); }
}  // namespace

// Floors before the cast because a bare cast truncates towards zero: -0.5 gives -1 here, not 0.
int32_t FloorToInt(float x) { return static_cast<int32_t>(std::floor(x)); }
int32_t ClampInt(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }
// A NaN value comes out as low, since std::fmax returns its other operand.
float Clamp(float value, float low, float high) { return std::fmin(std::fmax(value, low), high); }
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float RoundToNearest(float value) { return std::floor(value + 0.5f); }

void RGBToYUV(YUVTriple* out, const RGBTriple& in) {
    QV_ASSERT(out != NULL);
    if (out == nullptr) return;
    const int32_t r = in.r, g = in.g, b = in.b;
    // The weights sum to 220, so white gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235, and
    // black gives 16. The 128 inside the shift rounds to nearest.
    out->y = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    // The weights of u and of v each sum to zero, so any grey gives 128. The extremes are 16 and
    // 240, which is why no clamp is needed before the cast.
    out->u = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    out->v = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

void YUVToRGB(RGBTriple* out, const YUVTriple& in) {
    QV_ASSERT(out != NULL);
    if (out == nullptr) return;
    // Removes the offsets that RGBToYUV adds. All terms stay scaled by 256 until the final shift.
    const int32_t c = 298 * (in.y - 16), d = in.u - 128, e = in.v - 128;
    // Byte triples outside the range of RGBToYUV overshoot: y = 255 with neutral chroma gives 278,
    // clamped to 255.
    out->r = static_cast<uint8_t>(ClampInt((c + 409 * e + 128) >> 8, 0, 255));
    out->g = static_cast<uint8_t>(ClampInt((c - 100 * d - 208 * e + 128) >> 8, 0, 255));
    out->b = static_cast<uint8_t>(ClampInt((c + 516 * d + 128) >> 8, 0, 255));
}

void HSVToRGB(RGBFloat* out, const HSV& in) {
    QV_ASSERT(out != NULL);
    if (out == nullptr) return;
    float hue = static_cast<float>(in.h);
    // Whole turns at once: a huge hue would otherwise loop for long.
    if (hue >= 360.0f || hue < 0.0f) hue -= 360.0f * std::floor(hue / 360.0f);
    // Rounding in the subtraction above can leave 360, which would select sector 6, and the switch
    // has no case for it.
    if (hue >= 360.0f) hue -= 360.0f;
    const float s = Clamp(static_cast<float>(in.s) * 0.01f, 0.0f, 1.0f);
    const float v = Clamp(static_cast<float>(in.v) * 0.01f, 0.0f, 1.0f);
    if (s <= 0.0f) {
        *out = {v, v, v};
        return;
    }
    // Splits the hue into a 60-degree sector i and the position f within it. Hue 90 at full
    // saturation and value gives i = 1, f = 0.5, p = 0 and q = 0.5, so the result is {0.5, 1, 0}.
    const float h = hue / 60.0f;
    const int32_t i = FloorToInt(h);
    const float f = h - static_cast<float>(i);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            *out = {v, t, p};
            break;
        case 1:
            *out = {q, v, p};
            break;
        case 2:
            *out = {p, v, t};
            break;
        case 3:
            *out = {p, q, v};
            break;
        case 4:
            *out = {t, p, v};
            break;
        case 5:
            *out = {v, p, q};
            break;
        default:
            QV_FAIL_MSG("Hue angle too large: %f.", static_cast<double>(h));
            break;
    }
}

void RGBToHSV(HSV* out, const RGBFloat& in) {
    QV_ASSERT(out != NULL);
    if (out == nullptr) return;
    const float max = Max3(in.r, in.g, in.b), min = Min3(in.r, in.g, in.b);
    const float delta = max - min;
    // Black has max 0 and would divide by zero; it gets saturation 0 and, through the test below,
    // hue 0.
    const float s = max != 0.0f ? delta / max : 0.0f;
    float hue = 0.0f;
    if (s > 0.0f) {
        QV_ASSERT(delta > 0.0f);
        // Ties may take either branch: with red and green both at the maximum, each formula gives
        // 1, which is 60 degrees.
        if (in.r >= max)
            hue = (in.g - in.b) / delta;
        else if (in.g >= max)
            hue = (in.b - in.r) / delta + 2;
        else if (in.b >= max)
            hue = (in.r - in.g) / delta + 4;
        else
            QV_FAIL_MSG("max should refer to the max of the rgb specified. max=%f, rgb=[%f, %f, %f]",
                        static_cast<double>(max), static_cast<double>(in.r), static_cast<double>(in.g),
                        static_cast<double>(in.b));
        hue *= 60.0f;
        // Red at the maximum with more blue than green gives a negative angle: {1, 0, 0.5} gives
        // -30, stored as 330.
        if (hue < 0.0f) hue += 360.0f;
    }
    // All three results round down, so a trip through HSV and back need not restore the exact
    // colour.
    out->h = FloorToInt(hue);
    out->s = FloorToInt(s * 100.0f);
    out->v = FloorToInt(max * 100.0f);
}

}  // namespace qv::graphics::imageoperate
