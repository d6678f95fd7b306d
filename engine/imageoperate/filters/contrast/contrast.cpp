/*
 * Adjusts the three colour channels in place by stretching each value around mid-grey and then
 * adding a brightness offset. Apply checks the image, picks the byte or float formula by format,
 * and hands it as a row operation to the shared level walk, whose result it returns.
 */
#include "engine/imageoperate/filters/contrast/contrast.h"

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/common/level_walk.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8, Image::FORMAT_A32B32G32R32F};
class ContrastAbout final : public FormatListFilterAbout {
  public:
    ContrastAbout() : FormatListFilterAbout(kFormats, 2, false, false, 1) {}
};
const ContrastAbout sAbout;

float ClampPercent(float v) { return v < -100.0f ? -100.0f : (v > 100.0f ? 100.0f : v); }

// Scales a value centred on 0 by the contrast.
float Stretch(float v, float c) { return c < 0.0f ? v * (c + 100.0f) / 100.0f : v * 100.0f / (100.0f - c); }
}  // namespace

void Contrast::SetContrast(float contrast) { mContrast = ClampPercent(contrast); }
void Contrast::SetBrightness(float brightness) { mBrightness = ClampPercent(brightness); }

const IFilterAbout& Contrast::GetAbout() { return sAbout; }

int Contrast::Apply(Image& image) const {
    if (!image.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to contrast adjust NULL pixel data");
    if (!sAbout.IsSupported(image.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to contrast adjust an unsupported image format");
    // 100 would divide by zero.
    const float c = mContrast > 99.0f ? 99.0f : mContrast;
    const float b = mBrightness;
    if (image.GetFormat() == Image::FORMAT_A8R8G8B8) {
        // From here c is at most 99, which multiplies distances from the middle by 100; -100
        // reduces them to 0.
        return ForEachRowOfEveryLevel(image, [c, b](uint8_t* row, uint32_t width) {
            for (uint32_t x = 0; x < width; ++x) {
                for (int k = 0; k < 3; ++k) {
                    uint8_t& channel = row[4 * x + k];
                    // With contrast 50 and brightness 0, byte 192 is 64 above the middle, becomes
                    // 128 above it, and 256 is clamped to 255. With contrast -50 it becomes 32
                    // above, giving 160.
                    float v = Stretch(static_cast<float>(channel) - 128.0f, c);
                    v = b * 128.0f / 100.0f + v + 128.0f;
                    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
                    // The clamp must come first, since converting a float outside the byte range
                    // is undefined; the fraction is dropped.
                    channel = static_cast<uint8_t>(v);
                }
            }
        });
    }
    // Only the float format is left here. The middle is 0.5, and brightness 100 adds 0.5.
    return ForEachRowOfEveryLevel(image, [c, b](uint8_t* row, uint32_t width) {
        float* p = reinterpret_cast<float*>(row);
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) p[4 * x + k] = b * 0.5f / 100.0f + Stretch(p[4 * x + k] - 0.5f, c) + 0.5f;
    });
}

}  // namespace qv::graphics::imageoperate
