/*
 * Replaces red, green and blue by one weighted sum in integer arithmetic, row by row through
 * ForEachRowOfEveryLevel, once Apply has accepted the image.
 */
#include "engine/imageoperate/filters/grey/grey.h"

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/common/level_walk.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8};
class GreyAbout final : public FormatListFilterAbout {
  public:
    GreyAbout() : FormatListFilterAbout(kFormats, 1, false, false, 0) {}
};
const GreyAbout sAbout;
}  // namespace

const IFilterAbout& Grey::GetAbout() { return sAbout; }

int Grey::Apply(Image& image) const {
    if (!image.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to grey NULL pixel data");
    // Tests the format directly, not through sAbout, so a change to kFormats has to be matched
    // here.
    if (image.GetFormat() != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to grey from an unsupported image format");
    return ForEachRowOfEveryLevel(image, [](uint8_t* row, uint32_t width) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = row + 4 * x;
            // The weights add up to 256, so the shift by 8 normalises the sum, and 128 rounds to
            // nearest. White gives 65408 >> 8 = 255, so the byte cannot overflow; pure red gives
            // 19763 >> 8 = 77.
            const uint32_t grey = (77u * p[2] + 151u * p[1] + 28u * p[0] + 128u) >> 8;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(grey);
        }
    });
}

}  // namespace qv::graphics::imageoperate
