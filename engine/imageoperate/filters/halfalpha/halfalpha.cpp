/*
 * Scales alpha by 128/255, in the pixels themselves for the two 32-bit formats and in the palette
 * for indexed ones. Both routes end in HalveAlpha, which Apply reaches only after checking the
 * format and, for indexed images, the palette format too.
 */
#include "engine/imageoperate/filters/halfalpha/halfalpha.h"

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/common/level_walk.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8B8G8R8, Image::FORMAT_A8R8G8B8, Image::FORMAT_P8,
                                 Image::FORMAT_P4,       Image::FORMAT_P8H,      Image::FORMAT_P4HH,
                                 Image::FORMAT_P4HL,     Image::FORMAT_INDEX32,  Image::FORMAT_INDEX16};
class HalfAlphaAbout final : public FormatListFilterAbout {
  public:
    // The 9 has to equal the number of entries in kFormats.
    HalfAlphaAbout() : FormatListFilterAbout(kFormats, 9, false, false, 0) {}
};
const HalfAlphaAbout sAbout;

int HalveAlpha(Image& image) {
    return ForEachRowOfEveryLevel(image, [](uint8_t* row, uint32_t width) {
        // Alpha is byte 3 in both accepted channel orders, so one loop serves both. The division
        // truncates: 255 becomes 128, 128 becomes 64 and 1 becomes 0. Each further run scales the
        // alpha again.
        for (uint32_t x = 0; x < width; ++x) row[4 * x + 3] = static_cast<uint8_t>(row[4 * x + 3] * 128u / 255u);
    });
}
}  // namespace

const IFilterAbout& HalfAlpha::GetAbout() { return sAbout; }

int HalfAlpha::Apply(Image& image) const {
    if (!image.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to half alpha NULL pixel data");
    if (!sAbout.IsSupported(image.GetFormat()))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Attempt to half alpha an unsupported image format");
    if (!ImageFormatInfo::IsIndexed(image.GetFormat())) return HalveAlpha(image);

    const uint32_t paletteFormat = image.GetPaletteFormat();
    // HalveAlpha steps 4 bytes per entry and changes the last one, so other palette layouts are
    // refused.
    if (paletteFormat != Image::FORMAT_A8B8G8R8 && paletteFormat != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT,
                                "Indexed images must have a palette format of A8B8G8R8 or A8R8G8B8");
    // The palette as a one-row image of its entries.
    Image palette;
    palette.SetImageDescriptor(Image::Descriptor(image.GetNumPaletteEntries(), 1, paletteFormat));
    palette.SetPixelBuffer(image.GetPalette());
    return HalveAlpha(palette);
}

}  // namespace qv::graphics::imageoperate
