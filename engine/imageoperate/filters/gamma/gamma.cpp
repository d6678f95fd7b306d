/*
 * Applies a separate power curve to each channel of an image, in place. Apply refuses invalid
 * images and formats outside kFormats, then picks one of two row functions for
 * ForEachRowOfEveryLevel to run. Byte pixels go through GammaByte, while float pixels are raised
 * directly.
 */
#include "engine/imageoperate/filters/gamma/gamma.h"

#include <cmath>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/common/level_walk.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8, Image::FORMAT_A32B32G32R32F};
class GammaAbout final : public FormatListFilterAbout {
  public:
    GammaAbout() : FormatListFilterAbout(kFormats, 2, false, false, 0) {}
};
const GammaAbout sAbout;

// The result is truncated, not rounded: x = 128 with g = 2 gives about 64.25 and is stored as 64.
// A NaN fails both comparisons and becomes 0, so the cast never sees a value a byte cannot hold.
uint8_t GammaByte(uint8_t x, float g) {
    const float curve = std::pow(static_cast<float>(x / 255.0), g);
    const float v = static_cast<float>(curve * 255.0);
    // A negative exponent sends 0 to infinity: hold the byte in range.
    return static_cast<uint8_t>(v >= 0.0f && v <= 255.0f ? v : (v > 255.0f ? 255.0f : 0.0f));
}
}  // namespace

const IFilterAbout& Gamma::GetAbout() { return sAbout; }

int Gamma::Apply(Image& image) const {
    if (!image.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to gamma correct NULL pixel data");
    if (!sAbout.IsSupported(image.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to gamma correct an unsupported image format");
    const Gamma g = *this;
    if (image.GetFormat() == Image::FORMAT_A8R8G8B8) {
        return ForEachRowOfEveryLevel(image, [&g](uint8_t* row, uint32_t width) {
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* p = row + 4 * x;
                // Bytes lie in memory as blue, green, red, alpha.
                p[3] = GammaByte(p[3], g.mAlpha);
                p[2] = GammaByte(p[2], g.mRed);
                p[1] = GammaByte(p[1], g.mGreen);
                p[0] = GammaByte(p[0], g.mBlue);
            }
        });
    }
    return ForEachRowOfEveryLevel(image, [&g](uint8_t* row, uint32_t width) {
        float* p = reinterpret_cast<float*>(row);
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            // Here red comes first and alpha last, unlike the byte case. Nothing is clamped:
            // values above 1 are kept, and a negative value with a fractional exponent becomes
            // NaN.
            p[3] = std::pow(p[3], g.mAlpha);
            p[0] = std::pow(p[0], g.mRed);
            p[1] = std::pow(p[1], g.mGreen);
            p[2] = std::pow(p[2], g.mBlue);
        }
    });
}

}  // namespace qv::graphics::imageoperate
