/*
 * Inverts pixel channels in place by XOR: Apply turns the four channel flags into a byte mask,
 * then hands the shared level walker a row function that applies it. One format list stands behind
 * both GetAbout and Apply's own check, so what is advertised and what is accepted stay the same.
 */
#include "engine/imageoperate/filters/invert/invert.h"

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/common/level_walk.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8};
class InvertAbout final : public FormatListFilterAbout {
  public:
    InvertAbout() : FormatListFilterAbout(kFormats, 1, false, false, 0) {}
};
const InvertAbout sAbout;
}  // namespace

const IFilterAbout& Invert::GetAbout() { return sAbout; }

int Invert::Apply(Image& image) const {
    if (!image.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to invert correct NULL pixel data");
    if (!sAbout.IsSupported(image.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to invert correct an unsupported image format");
    // XOR masks per byte in memory order blue, green, red, alpha.
    const uint8_t mask[4] = {static_cast<uint8_t>(mBlue ? 0xFF : 0), static_cast<uint8_t>(mGreen ? 0xFF : 0),
                             static_cast<uint8_t>(mRed ? 0xFF : 0), static_cast<uint8_t>(mAlpha ? 0xFF : 0)};
    return ForEachRowOfEveryLevel(image, [&mask](uint8_t* row, uint32_t width) {
        // width counts pixels, hence the step of 4 bytes. XOR with 0xFF gives 255 - v, so 200
        // becomes 55; a mask of 0 keeps the byte.
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < 4; ++k) row[4 * x + k] ^= mask[k];
    });
}

}  // namespace qv::graphics::imageoperate
