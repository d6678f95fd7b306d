// Single precision throughout; each formula is evaluated in the order written.
#include "engine/imageoperate/filters/resize/resize_kernels.h"

#include <cmath>

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {

// Half open, so a sample midway between two outputs counts once: reducing 8 pixels to 2, source
// pixel 4 has argument 0.5 for output 1 and -0.5 for output 0.
float BoxFilter(float t) { return (t > -0.5f && t <= 0.5f) ? 1.0f : 0.0f; }

float TriangleFilter(float t) {
    const float a = t < 0.0f ? -t : t;
    return a < 1.0f ? 1.0f - a : 0.0f;
}

// Falls from 1 to 0 with 0.5 halfway and no negative part, so weighted sums cannot overshoot.
float CubicFilter(float t) {
    const float a = t < 0.0f ? -t : t;
    return a < 1.0f ? (2.0f * a - 3.0f) * a * a + 1.0f : 0.0f;
}

// The two pieces meet at 0.5, where both give 0.5. Weights between 1.125 and 1.5 are slightly
// negative.
float QuadraticFilter(float t) {
    const float q = 0.8f;
    const float a = t < 0.0f ? -t : t;
    if (a <= 0.5f) return -2.0f * q * a * a + (q + 1.0f) / 2.0f;
    if (a <= 1.5f) return q * a * a - (2.0f * q + 0.5f) * a + 0.75f * (q + 1.0f);
    return 0.0f;
}

// Neighbours at distance 1 weigh 0.125 against 0.75 in the middle, so this blurs even at scale 1.
float BellFilter(float t) {
    const float a = t < 0.0f ? -t : t;
    if (a < 0.5f) return 0.75f - a * a;
    if (a < 1.5f) {
        const float d = a - 1.5f;
        return 0.5f * (d * d);
    }
    return 0.0f;
}

// Weighs 2/3 at 0 and 1/6 at 1, and is not negative anywhere.
float BSplineFilter(float t) {
    const float a = t < 0.0f ? -t : t;
    if (a < 1.0f) return 0.5f * a * a * a - a * a + 2.0f / 3.0f;
    if (a < 2.0f) {
        const float d = 2.0f - a;
        return (1.0f / 6.0f) * (d * d * d);
    }
    return 0.0f;
}

// Weighs 8/9 at 0, 1/18 at 1 and about -0.035 at 1.5.
float MitchellFilter(float t) {
    const float b = 1.0f / 3.0f;
    const float c = 1.0f / 3.0f;
    const float inv6 = 1.0f / 6.0f;
    const float a = t < 0.0f ? -t : t;
    const float a2 = a * a;
    const float a3 = a2 * a;
    if (a < 1.0f)
        return ((12.0f - 9.0f * b - 6.0f * c) * a3 + (-18.0f + 12.0f * b + 6.0f * c) * a2 + (6.0f - 2.0f * b)) * inv6;
    if (a < 2.0f)
        return ((-b - 6.0f * c) * a3 + (6.0f * b + 30.0f * c) * a2 + (-12.0f * b - 48.0f * c) * a +
                (8.0f * b + 24.0f * c)) *
               inv6;
    return 0.0f;
}

float Lanczos3Filter(float t) {
    // The formula below would divide zero by zero here; its limit is 1.
    if (t == 0.0f) return 1.0f;
    const float a = t < 0.0f ? -t : t;
    if (a >= 3.0f) return 0.0f;
    const float x = 3.1415927f * a;
    return ((std::sin(x) / x) * std::sin(x * (1.0f / 3.0f)) * 3.0f) / x;
}

// The case numbers are the values of Resize::SampleMode. GetFilterSupport must cover the same
// ones, giving the distance beyond which each kernel is zero.
ResizeKernel GetFilterKernel(int32_t samplingMode) {
    switch (samplingMode) {
        case 2: return BoxFilter;
        case 3: return TriangleFilter;
        case 4: return CubicFilter;
        case 5: return QuadraticFilter;
        case 6: return BellFilter;
        case 7: return BSplineFilter;
        case 8: return MitchellFilter;
        case 9: return Lanczos3Filter;
        default: return nullptr;
    }
}

float GetFilterSupport(int32_t samplingMode) {
    switch (samplingMode) {
        case 2: return 0.5f;
        case 3:
        case 4: return 1.0f;
        case 5:
        case 6: return 1.5f;
        case 7:
        case 8: return 2.0f;
        case 9: return 3.0f;
        default:
            QV_FAIL_MSG("Unknown sampling mode; No filter support.");
            return 0.0f;
    }
}

}  // namespace qv::graphics::imageoperate
