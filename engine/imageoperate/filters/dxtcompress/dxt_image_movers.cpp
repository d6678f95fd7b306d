/*
 * Turns whole images into block formats, either by compressing A8R8G8B8 pixels or by exchanging
 * the two bytes of each 16-bit word in data that is already compressed. Both movers assert that
 * the images agree in shape, then put the target format on the output's descriptor, and only then
 * touch pixels. Compression is handed to DxtCompress, while the swap works on the pixel buffers
 * directly.
 */
#include "engine/imageoperate/filters/dxtcompress/dxt_image_movers.h"

#include <cstring>
#include <utility>

#include "engine/imageoperate/filters/dxtcompress/dxtcompress.h"

namespace qv::graphics::imageoperate {
namespace {

void CheckSameShape(const Image& out, const Image& in) {
    QV_ASSERT(out.GetWidth() == in.GetWidth());
    QV_ASSERT(out.GetHeight() == in.GetHeight());
    QV_ASSERT(out.GetNumMipmapLevels() == in.GetNumMipmapLevels());
    QV_ASSERT(out.GetType() == in.GetType());
    QV_ASSERT(out.GetNumVolumeSlices() == in.GetNumVolumeSlices());
}

void BecomeFormat(Image& out, uint32_t format) {
    Image::Descriptor& d = out.GetMutableDescriptor();
    d.SetFormat(format);
    d.SetPaletteFormat(0);
    out.SetPalette(nullptr);
}

}  // namespace

template <uint32_t kTarget>
int ImageMover_A8R8G8B8_to_DXT(const Resource&, Image& out, const Image& in) {
    CheckSameShape(out, in);
    QV_ASSERT(in.GetFormat() == Image::FORMAT_A8R8G8B8);
    // Has to come before Apply, which refuses a destination whose descriptor is not the source's
    // with the target format put in.
    BecomeFormat(out, kTarget);
    DxtCompress compress;
    compress.SetDxtFormat(static_cast<int32_t>(kTarget));
    return compress.Apply(out, in);
}

template <uint32_t kTarget>
int ImageMover_DXT_to_DXT_SWAPPED(const Resource&, Image& out, const Image& in) {
    CheckSameShape(out, in);
    BecomeFormat(out, kTarget);
    Image::LockInfo src, dst;
    [[maybe_unused]] int result = in.Lock(Image::LOCK_READ, src, 0, 0);
    QV_ASSERT(result >= 0);
    result = out.Lock(Image::LOCK_WRITE, dst, 0, 0);
    QV_ASSERT(result >= 0);
    QV_ASSERT_MSG(src.pitch == dst.pitch, "Change in pitch not yet supported for this conversion");
    // Never past the destination's own buffer.
    uint32_t bytes = in.GetPixelBufferSize();
    if (out.GetPixelBufferSize() < bytes) bytes = out.GetPixelBufferSize();
    uint8_t* target = out.GetPixelBuffer();
    if (target != nullptr && in.GetPixelBuffer() != nullptr) {
        // In place both pointers are equal, and memcpy must not be given overlapping ranges.
        if (target != in.GetPixelBuffer()) std::memcpy(target, in.GetPixelBuffer(), bytes);
        // Swapping pairs undoes itself, so the same loop serves both directions: bytes 12 34
        // become 34 12, and a second pass restores them.
        for (uint32_t i = 0; i + 1 < bytes; i += 2) std::swap(target[i], target[i + 1]);
    }
    out.Unlock(dst);
    in.Unlock(src);
    return 0;
}

#define QV_DXT_TARGET(format)                                                                        \
    template int ImageMover_A8R8G8B8_to_DXT<Image::format>(const Resource&, Image&, const Image&); \
    template int ImageMover_DXT_to_DXT_SWAPPED<Image::format>(const Resource&, Image&, const Image&);
// The header only declares the templates, so a target left out of this list compiles in its
// callers but fails to link.
QV_DXT_TARGET(FORMAT_DXN)
QV_DXT_TARGET(FORMAT_DXT1)
QV_DXT_TARGET(FORMAT_DXT1_SWAPPED)
QV_DXT_TARGET(FORMAT_DXT2)
QV_DXT_TARGET(FORMAT_DXT2_SWAPPED)
QV_DXT_TARGET(FORMAT_DXT3)
QV_DXT_TARGET(FORMAT_DXT3_SWAPPED)
QV_DXT_TARGET(FORMAT_DXT4)
QV_DXT_TARGET(FORMAT_DXT4_SWAPPED)
QV_DXT_TARGET(FORMAT_DXT5)
QV_DXT_TARGET(FORMAT_DXT5_SWAPPED)
#undef QV_DXT_TARGET

}  // namespace qv::graphics::imageoperate
