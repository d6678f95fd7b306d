// Single colours between RGB and HSV or YUV. The YUV pair (integer BT.601
// studio-range arithmetic) is the colour arithmetic of every YUV mover.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate {

struct RGBFloat {
    float r, g, b;
};
struct HSV {
    int32_t h, s, v;  // degrees, percent, percent
};
struct RGBTriple {
    uint8_t r, g, b;
};
struct YUVTriple {
    uint8_t y, u, v;
};

void HSVToRGB(RGBFloat* out, const HSV& in);
void RGBToHSV(HSV* out, const RGBFloat& in);
void RGBToYUV(YUVTriple* out, const RGBTriple& in);
void YUVToRGB(RGBTriple* out, const YUVTriple& in);

int32_t FloorToInt(float x);
int32_t ClampInt(int32_t value, int32_t low, int32_t high);
float Clamp(float value, float low, float high);
float RoundToNearest(float value);

}  // namespace qv::graphics::imageoperate
