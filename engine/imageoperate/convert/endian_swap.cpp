// Bringing an image's pixels and palette into a byte order: the readers and
// writers call this around every file transfer.
#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::imageoperate {
namespace {

// Swaps a run of bytes in units of 2 or 4 as the mode says. The division drops a remainder, so 7
// bytes in mode 1 are swapped as three pairs and the last byte stays as it is.
bool SwapUnits(uint8_t* data, uint32_t bytes, uint32_t mode) {
    switch (mode) {
        case 0:
            return true;
        case 1:
            SwapBytes16(data, bytes / 2);
            return true;
        case 2:
            SwapBytes32(data, bytes / 4);
            return true;
        default:
            QV_FAIL_MSG("Unknown endian swap mode: %d.", static_cast<int>(mode));
            return false;
    }
}

}  // namespace

bool Convert::EndianSwapRequired(const Image& image, uint32_t endianness) {
    return !image.QueryEndiannessIs(endianness);
}

// Does nothing when the image already has the wanted order; otherwise the pixels of each level are
// swapped in their own storage.
int Convert::EndianSwapPixelBuffer(Image& image, uint32_t endianness) {
    const bool endianSwapRequired = EndianSwapRequired(image, endianness);
    if (!endianSwapRequired) return 0;
    const uint32_t mode = ImageFormatInfo::GetEndianSwapMode(image.GetFormat());
    for (uint32_t level = 0; level < image.GetNumMipmapLevels(); ++level) {
        Image::LockInfo lock;
        const int result = image.Lock(Image::LOCK_READ | Image::LOCK_WRITE, lock, level, 0);
        if (result < 0) return result;
        const uint32_t rows = image.GetDescriptor().GetBlockRowsAtLevel(level);
        const uint32_t surfaces = image.GetDescriptor().GetSurfacesAtLevel(level);
        // The whole level at once: faces and slices follow each other unpadded.
        SwapUnits(lock.pixelData, rows * lock.pitch * surfaces, mode);
        image.Unlock(lock);
    }
    // The palette has a format of its own, so its swap unit may differ from that of the pixels.
    if (image.GetPalette() != nullptr && image.GetPaletteFormat() != 0)
        SwapUnits(image.GetPalette(), image.GetPaletteSize(),
                  ImageFormatInfo::GetEndianSwapMode(image.GetPaletteFormat()));
    // Marked last, once pixels and palette are both done, because the check at the top decides
    // from this record whether to swap.
    image.GetMutableDescriptor().SetEndianness(Image::ENDIAN_SWAP);
    return 0;
}

}  // namespace qv::graphics::imageoperate
