// The reconstruction kernels of the resize filter (sampling modes 2 to 9)
// and their supports. Each kernel is even (the box excepted: it is open at
// -0.5 and closed at +0.5, so a half-way sample belongs to the left pixel).
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate {

using ResizeKernel = float (*)(float t);

float BoxFilter(float t);
float TriangleFilter(float t);
float CubicFilter(float t);
float QuadraticFilter(float t);
float BellFilter(float t);
float BSplineFilter(float t);
float MitchellFilter(float t);
float Lanczos3Filter(float t);

// The kernel of a sampling mode, or none for modes without one (0, 1, 10...).
ResizeKernel GetFilterKernel(int32_t samplingMode);
// The support of a sampling mode's kernel; other modes are reported and give 0.
float GetFilterSupport(int32_t samplingMode);

}  // namespace qv::graphics::imageoperate
