/*
 * Grows an image by a border and paints a coloured silhouette beneath it. GetOutputDescriptor
 * tells the caller how large a destination Apply needs; Apply then checks both images, locks them,
 * clears the drawing area and blends the shifted silhouettes before the source itself. Every blend
 * goes through BlendPixelOverInt, so the order of the calls decides what ends up on top.
 */
#include "engine/imageoperate/filters/outline/outline.h"

#include <cstring>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {Image::FORMAT_A8R8G8B8};
class OutlineAbout final : public FormatListFilterAbout {
  public:
    OutlineAbout() : FormatListFilterAbout(kFormats, 1, false, true, 0) {}
};
const OutlineAbout sAbout;
}  // namespace

void BlendPixelOverInt(ARGB8& d, const ARGB8& s) {
    const uint32_t as = s.GetA();
    // The two weights add up to 255, so the sum is at most 255 * 255 and the quotient fits a byte.
    // The division truncates.
    auto channel = [as](uint32_t sc, uint32_t dc) { return static_cast<uint8_t>((sc * as + dc * (255 - as)) / 255); };
    // Coverage accumulates: alpha 128 over alpha 128 gives 255 - (127 * 127) / 255 = 255 - 63 =
    // 192. A source alpha of 0 leaves the destination unchanged.
    const uint8_t alpha = static_cast<uint8_t>(255 - ((255 - as) * (255u - d.GetA())) / 255);
    d.SetR(channel(s.GetR(), d.GetR()));
    d.SetG(channel(s.GetG(), d.GetG()));
    d.SetB(channel(s.GetB(), d.GetB()));
    d.SetA(alpha);
}

const IFilterAbout& Outline::GetAbout() { return sAbout; }

int Outline::GetOutputDescriptor(Image::Descriptor* out, const Image& source) const {
    if (out == nullptr) return FILTER_BAD_ARGUMENT;
    if (!sAbout.IsSupported(source.GetFormat())) return FILTER_UNSUPPORTED_INPUT;
    *out = source.GetDescriptor();
    // One thickness is added on both sides: a 10 x 6 source with thickness 2 asks for 14 x 10.
    out->SetWidth(source.GetWidth() + 2 * static_cast<uint32_t>(mThickness));
    out->SetHeight(source.GetHeight() + 2 * static_cast<uint32_t>(mThickness));
    // The copied pitch belongs to the narrower source rows, and Apply draws level 0 only, so
    // neither the pitch nor the mip count is carried over.
    out->SetPitch(0);
    out->SetNumMipmapLevels(1);
    return 0;
}

int Outline::Apply(Image& destination, const Image& source) const {
    QV_ASSERT_MSG(mThickness >= 0, "Outline thickness shouldn't be negative");
    // All refusals come before the first lock, so they have nothing to release.
    if (!source.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Outline input image pixels are NULL");
    if (!destination.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_OUTPUT, "Outline output image pixels are NULL");
    if (source.GetFormat() != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_INPUT, "Outline input image format not supported");
    if (destination.GetFormat() != Image::FORMAT_A8R8G8B8)
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Outline output image format not supported");
    // The drawing fills (W + 2t) x (H + 2t): a smaller destination would be written past its rows.
    const int32_t t = mThickness > 0 ? mThickness : 0;
    // Signed sizes, because the offsets dx and dy below run negative.
    const int32_t w = static_cast<int32_t>(source.GetWidth()), h = static_cast<int32_t>(source.GetHeight());
    if (destination.GetWidth() < static_cast<uint32_t>(w + 2 * t) ||
        destination.GetHeight() < static_cast<uint32_t>(h + 2 * t))
        return QV_FILTER_REFUSE(FILTER_UNSUPPORTED_OUTPUT, "Outline output image is too small");

    Image::LockInfo srcLock;
    int result = source.Lock(Image::LOCK_READ, srcLock, 0, 0);
    if (result < 0) return result;
    Image::LockInfo dstLock;
    result = destination.Lock(Image::LOCK_WRITE, dstLock, 0, 0);
    if (result < 0) {
        source.Unlock(srcLock);
        return result;
    }
    QV_ASSERT(srcLock.numSlices == dstLock.numSlices);
    // The smaller count keeps the loop inside both locks even where the assert is compiled out.
    const uint32_t slices = srcLock.numSlices < dstLock.numSlices ? srcLock.numSlices : dstLock.numSlices;
    for (uint32_t i = 0; i < slices; ++i) {
        const uint8_t* src = srcLock.pixelData + static_cast<intptr_t>(i) * srcLock.slicePitch;
        uint8_t* dst = dstLock.pixelData + static_cast<intptr_t>(i) * dstLock.slicePitch;
        auto in = [&](int32_t y) { return reinterpret_cast<const ARGB8*>(src + static_cast<size_t>(y) * srcLock.pitch); };
        auto out = [&](int32_t y) { return reinterpret_cast<ARGB8*>(dst + static_cast<size_t>(y) * dstLock.pitch); };
        // Blending reads the destination, so the area must start as transparent black. Pixels of a
        // larger destination outside this area keep their contents.
        for (int32_t y = 0; y < h + 2 * t; ++y) std::memset(static_cast<void*>(out(y)), 0, 4 * static_cast<size_t>(w + 2 * t));
        // With t equal to 0 the stamping is skipped and only the source is composited.
        for (int32_t dy = -t; dy <= t && t > 0; ++dy) {
            for (int32_t dx = -t; dx <= t; ++dx) {
                // Keeps offsets within a disc: for t = 1 the corners give 1 + 1 > 1 and drop out,
                // which leaves five stamps.
                if (dx * dx + dy * dy > t * t) continue;
                for (int32_t y = 0; y < h; ++y) {
                    for (int32_t x = 0; x < w; ++x) {
                        ARGB8 stamp = mColor;
                        stamp.SetA(in(y)[x].GetA());
                        BlendPixelOverInt(out(t + dy + y)[t + dx + x], stamp);
                    }
                }
            }
        }
        // Comes last so that the image covers the stamps; source pixel (0, 0) lands at (t, t).
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) BlendPixelOverInt(out(t + y)[t + x], in(y)[x]);
    }
    destination.Unlock(dstLock);
    source.Unlock(srcLock);
    return 0;
}

}  // namespace qv::graphics::imageoperate
