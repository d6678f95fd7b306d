/*
 * Overwrites an image with the stored colour: Apply turns away invalid images and other formats,
 * then hands ForEachRowOfEveryLevel a function that fills one row.
 */
#include "engine/imageoperate/filters/clear/clear.h"

#include <cstring>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/common/level_walk.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8};
class ClearAbout final : public FormatListFilterAbout {
  public:
    ClearAbout() : FormatListFilterAbout(kFormats, 1, false, false, 0) {}
};
const ClearAbout sAbout;
}  // namespace

const IFilterAbout& Clear::GetAbout() { return sAbout; }

int Clear::Apply(Image& image) const {
    if (!image.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to clear NULL pixel data");
    if (!sAbout.IsSupported(image.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to clear an unsupported image format");
    const ARGB8 color = mColor;
    return ForEachRowOfEveryLevel(image, [&color](uint8_t* row, uint32_t width) {
        // Writes exactly four bytes per pixel and only width pixels, so padding at the end of a
        // row is untouched. This relies on the A8R8G8B8 check above.
        for (uint32_t x = 0; x < width; ++x) std::memcpy(row + 4 * x, &color, 4);
    });
}

}  // namespace qv::graphics::imageoperate
