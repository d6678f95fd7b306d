/*
 * Copies a rectangle of pixels from the filter's source image to a destination of the same format,
 * touching mipmap level 0 only. Apply validates both images, clips the rectangles, converts pixel
 * positions to whole blocks, and then copies row by row between the two locks. Work that clips
 * away to nothing counts as success.
 */
#include "engine/imageoperate/filters/copyrectangle/copyrectangle.h"

#include <cstring>

#include "engine/imageoperate/filters/common/filter_about.h"
#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/filters/rectangle/rectangle.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::imageoperate {
namespace {
constexpr uint32_t kFormats[] = {
    Image::FORMAT_A16B16G16R16, Image::FORMAT_A16B16G16R16F, Image::FORMAT_A16L16,       Image::FORMAT_A16R16G16B16,
    Image::FORMAT_A1B5G5R5,     Image::FORMAT_A1R5G5B5,      Image::FORMAT_A2B10G10R10,  Image::FORMAT_A2R10G10B10,
    Image::FORMAT_A2W10V10U10,  Image::FORMAT_A32B32G32R32F, Image::FORMAT_A32R32G32B32F, Image::FORMAT_A4L4,
    Image::FORMAT_A4R4G4B4,     Image::FORMAT_A8,            Image::FORMAT_A8B8G8R8,     Image::FORMAT_A8L8,
    Image::FORMAT_A8P8,         Image::FORMAT_A8R3G3B2,      Image::FORMAT_A8R8G8B8,     Image::FORMAT_B8G8R8,
    Image::FORMAT_B8G8R8A8,     Image::FORMAT_CxV8U8,        Image::FORMAT_D15S1,        Image::FORMAT_D16,
    Image::FORMAT_D24FS8,       Image::FORMAT_D24S8,         Image::FORMAT_D24X4S4,      Image::FORMAT_D24X8,
    Image::FORMAT_D32,          Image::FORMAT_DXN,           Image::FORMAT_DXT1,         Image::FORMAT_DXT1_SWAPPED,
    Image::FORMAT_DXT2,         Image::FORMAT_DXT2_SWAPPED,  Image::FORMAT_DXT3,         Image::FORMAT_DXT3_SWAPPED,
    Image::FORMAT_DXT4,         Image::FORMAT_DXT4_SWAPPED,  Image::FORMAT_DXT5,         Image::FORMAT_DXT5_SWAPPED,
    Image::FORMAT_F16,          Image::FORMAT_F24S8,         Image::FORMAT_G16R16,       Image::FORMAT_G16R16F,
    Image::FORMAT_G32R32F,      Image::FORMAT_G8B8,          Image::FORMAT_G8R8,         Image::FORMAT_G8R8_G8B8,
    Image::FORMAT_INDEX16,      Image::FORMAT_INDEX32,       Image::FORMAT_L16,          Image::FORMAT_L1,
    Image::FORMAT_L4,           Image::FORMAT_L6V5U5,        Image::FORMAT_L8,           Image::FORMAT_MULTI2_ARGB8,
    Image::FORMAT_P4,           Image::FORMAT_P4HH,          Image::FORMAT_P4HL,         Image::FORMAT_P8,
    Image::FORMAT_P8H,          Image::FORMAT_Q16W16V16U16,  Image::FORMAT_Q4W4V4U4,     Image::FORMAT_Q8W8V8U8,
    Image::FORMAT_R16F,         Image::FORMAT_R32F,          Image::FORMAT_R3G3B2,       Image::FORMAT_R4G4B4,
    Image::FORMAT_R4G4B4A4,     Image::FORMAT_R5G5B5A1,      Image::FORMAT_R5G6B5,       Image::FORMAT_R6G5B5,
    Image::FORMAT_R8B8,         Image::FORMAT_R8G8_B8G8,     Image::FORMAT_R8G8B8,       Image::FORMAT_R8G8B8A8,
    Image::FORMAT_UYVY,         Image::FORMAT_V16U16,        Image::FORMAT_V8U8,         Image::FORMAT_X1R5G5B5,
    Image::FORMAT_X4R4G4B4,     Image::FORMAT_X8B8G8R8,      Image::FORMAT_X8L8V8U8,     Image::FORMAT_X8R8G8B8,
    Image::FORMAT_Z16,          Image::FORMAT_Z24,           Image::FORMAT_Z32,
};
// Ties the table to the literal count passed to the base class below: adding a format means
// changing both numbers, or the lookup would miss entries or run past the end.
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == 87);
class CopyRectangleAbout final : public FormatListFilterAbout {
  public:
    CopyRectangleAbout() : FormatListFilterAbout(kFormats, 87, false, false, 0) {}
};
const CopyRectangleAbout sAbout;
}  // namespace

const IFilterAbout& CopyRectangle::GetAbout() { return sAbout; }

int CopyRectangle::Apply(Image& destination) const {
    if (!destination.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to copy to a non-existent destination image");
    if (!mSourceImage.IsValid())
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER, "Attempt to copy from a non-existent source image");
    // Blocks are copied as raw bytes with no conversion, so the formats must match exactly. This
    // also lets the single block description fetched below serve both images.
    if (mSourceImage.GetFormat() != destination.GetFormat())
        return QV_FILTER_REFUSE(FILTER_INVALID_PARAMETER,
                                "Source and destination images must have the same Image::Format");
    // A negative size makes no rectangle: nothing to copy.
    if (mWidth < 0 || mHeight < 0) return 0;

    Rectangle srcRect(mSourceX, mSourceY, mWidth, mHeight);
    Rectangle dstRect(mDestinationX, mDestinationY, mWidth, mHeight);
    // Each rectangle is clipped against its own image, since the two images may differ in size.
    srcRect.ClipToRectangle(Rectangle(0, 0, static_cast<int32_t>(mSourceImage.GetWidth()),
                                      static_cast<int32_t>(mSourceImage.GetHeight())));
    dstRect.ClipToRectangle(Rectangle(0, 0, static_cast<int32_t>(destination.GetWidth()),
                                      static_cast<int32_t>(destination.GetHeight())));
    // The smaller extent fits both images: if 32 of 64 columns remain in the source and all 64 in
    // the destination, 32 are copied.
    const uint32_t width = static_cast<uint32_t>(srcRect.Width() < dstRect.Width() ? srcRect.Width() : dstRect.Width());
    const uint32_t height =
        static_cast<uint32_t>(srcRect.Height() < dstRect.Height() ? srcRect.Height() : dstRect.Height());
    // Leaves before any lock is taken, so there is nothing to release.
    if (width == 0 || height == 0) return 0;

    ImageFormatInfo::BlockDescription blockDesc;
    ImageFormatInfo::GetBlockDescription(&blockDesc, destination.GetFormat());
    // The copy below moves whole blocks and its divisions round down, so sizes and edges have to
    // be multiples of the block. In a format with 4 x 4 blocks, a width of 10 would count as only
    // 2 blocks, which is 8 pixels.
    QV_ASSERT_MSG(width % blockDesc.numHorizontalPixels == 0, "Rectangle width must be a multiple of the block width");
    QV_ASSERT_MSG(height % blockDesc.numVerticalPixels == 0, "Rectangle height must be a multiple of the block height");
    QV_ASSERT_MSG(srcRect.X() % blockDesc.numHorizontalPixels == 0,
                  "Left edge of source rectangle must be aligned to the block width");
    QV_ASSERT_MSG(srcRect.Y() % blockDesc.numVerticalPixels == 0,
                  "Top edge of source rectangle must be aligned to the block height");
    QV_ASSERT_MSG(dstRect.X() % blockDesc.numHorizontalPixels == 0,
                  "Left edge of destination rectangle must be aligned to the block width");
    QV_ASSERT_MSG(dstRect.Y() % blockDesc.numVerticalPixels == 0,
                  "Top edge of destination rectangle must be aligned to the block height");

    Image::LockInfo srcLock;
    int result = mSourceImage.Lock(Image::LOCK_READ, srcLock, 0, 0);
    if (result < 0) return result;
    Image::LockInfo dstLock;
    result = destination.Lock(Image::LOCK_WRITE, dstLock, 0, 0);
    if (result < 0) {
        // The source is already locked at this point and must be released before the destination's
        // error is returned.
        mSourceImage.Unlock(srcLock);
        return result;
    }
    const uint32_t blocksAcross = width / blockDesc.numHorizontalPixels;
    // The pitch steps over one row of blocks, not of pixels: with blocks 4 pixels high, a height
    // of 16 takes 4 steps.
    const uint32_t blockRows = height / blockDesc.numVerticalPixels;
    // The division comes before the multiplication to give a whole block index. With 4 x 4 blocks
    // of 8 bytes, x = 8 and y = 4 start 16 bytes into the second block row.
    const uint8_t* src = srcLock.pixelData + srcRect.X() / blockDesc.numHorizontalPixels * blockDesc.numBytesPerBlock +
                         static_cast<size_t>(srcRect.Y() / blockDesc.numVerticalPixels) * srcLock.pitch;
    // The same block arithmetic, but with the destination's own edges and pitch, as the two images
    // may have different row lengths.
    uint8_t* dst = dstLock.pixelData + dstRect.X() / blockDesc.numHorizontalPixels * blockDesc.numBytesPerBlock +
                   static_cast<size_t>(dstRect.Y() / blockDesc.numVerticalPixels) * dstLock.pitch;
    // Only the bytes of the rectangle are moved; any others in a destination row are not written.
    // memmove allows the two byte ranges of a row to overlap, which memcpy does not.
    for (uint32_t r = 0; r < blockRows; ++r, src += srcLock.pitch, dst += dstLock.pitch)
        std::memmove(dst, src, static_cast<size_t>(blocksAcross) * blockDesc.numBytesPerBlock);
    // The result comes from releasing the destination, the image that was written; the source was
    // only read, and its unlock result is not passed on.
    result = destination.Unlock(dstLock);
    mSourceImage.Unlock(srcLock);
    return result;
}

}  // namespace qv::graphics::imageoperate
