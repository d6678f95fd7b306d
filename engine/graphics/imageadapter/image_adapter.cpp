// Image <-> raster and palette copies. Rasters take their pixels level by
// level through Raster::Fill and give them back through Raster::Extract, both
// as packed rows; the adapter checks that the image holds at least what the
// raster reads or writes, so a mismatched format cannot run past the image.
#include "engine/graphics/imageadapter/image_adapter.h"

#include <algorithm>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/imageadapter/raster_format_info.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/raster.h"
#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/texel_iterator.h"

namespace qv::graphics {

namespace {

using imageoperate::Image;

// With 256 entries of four bytes this is 1024 bytes, the upper limit of both palette copies below.
constexpr uint32_t kPaletteBytes = Palette::DX9_ENTRIES * sizeof(uint32_t);

// Bytes Raster::Fill reads for one face of a level.
uint64_t RasterBytesAtLevel(const Raster& raster, uint32_t mipLevel) {
    // The streamed size covers a single slice, so a volume has to be multiplied by its slice count
    // at this level.
    uint64_t bytes = raster.D3D9GetStreamedMipLevelSize(mipLevel);
    if (raster.GetType() & Raster::TYPE_VOLUME) {
        // The depth of a volume is packed into its type flags, where GetRasterTypeFromImage puts
        // it.
        const uint32_t depth = (raster.GetType() & Raster::TYPE_D3D_VOLUME_SIZE_MASK) >> Raster::TYPE_D3D_VOLUME_SIZE_SHIFT;
        // Depth halves per level but stays at least 1: a depth of 8 gives 2 slices at level 2, and
        // at level 4 the shift gives 0, which is raised to 1.
        bytes *= std::max<uint32_t>(1, depth >> mipLevel);
    }
    return bytes;
}

// Bytes readable from a locked level (one face of a cube) of the image.
uint64_t ImageBytesAtLock(const Image& image, const Image::LockInfo& lock, uint32_t mipLevel) {
    // Counts rows of blocks, since in a block-compressed format one pitch spans a whole row of
    // blocks: a DXT1 level 64 texels high has 16 of them. The cast comes before the multiplication
    // so that the product is formed in 64 bits.
    const uint64_t surface = uint64_t(lock.pitch) * image.GetDescriptor().GetBlockRowsAtLevel(mipLevel);
    // A cube is locked one face at a time, so its slice count is left out; for other kinds a count
    // of 0 is taken as 1.
    return image.GetType() == Image::CUBEMAP ? surface : surface * std::max<uint32_t>(1, lock.numSlices);
}

// Locks one level and face of the image and fills the raster's level from it.
bool FillLevel(Raster* raster, const Image& image, uint32_t mipLevel, uint32_t face) {
    Image::LockInfo lock{};
    // A failed lock returns at once, so Unlock below is paired only with a lock that succeeded.
    if (image.Lock(Image::LOCK_READ, lock, mipLevel, face) < 0) return false;
    bool filled = false;
    // Fill receives a pointer and a level but no size, so this is the place where its read is
    // bounded. An image level larger than needed passes.
    if (ImageBytesAtLock(image, lock, mipLevel) >= RasterBytesAtLevel(*raster, mipLevel)) {
        filled = raster->Fill(lock.pixelData, mipLevel);
    } else {
        QV_PRINT(nullptr, "Image level %d is smaller than the raster's level\n", int(mipLevel));
    }
    // Reached whether the fill worked, failed or was skipped, so the lock is not left behind.
    image.Unlock(lock);
    return filled;
}

}  // namespace

// The asserts report a caller's mistake, and the tests after them turn bad sizes and levels into
// -1. Byte order is checked by the assert alone, so the caller must have converted the image
// beforehand.
int CopyToRaster(Raster* raster, const Image& image, uint32_t mipLevel) {
    QV_ASSERT_MSG(!imageoperate::Convert::EndianSwapRequired(image, Image::ENDIAN_TARGET),
                  "The given image must be in the target GPU's endian-ness before copying to a raster");
    QV_ASSERT_MSG(mipLevel < image.GetNumMipmapLevels(),
                  "Mipmap level to copy exceeds the number of mipmap levels in the image.");
    // The null test is needed because the raster is not refused until further down. A raster with
    // 0 levels skips this assert but still gets -1 below, as any mipLevel is at least 0.
    if (raster != nullptr && raster->GetNumMipLevels() != 0) {
        QV_ASSERT_MSG(mipLevel < raster->GetNumMipLevels(),
                      "Mipmap level to copy exceeds the number of mipmap levels in the raster.");
    }
    // Compares the sizes of level 0 whichever level is copied; smaller levels follow from these.
    if (raster == nullptr || raster->GetWidth() != image.GetWidth(0) || raster->GetHeight() != image.GetHeight(0))
        return -1;
    if (mipLevel >= image.GetNumMipmapLevels() || mipLevel >= raster->GetNumMipLevels()) return -1;

    if (image.GetType() == Image::CUBEMAP) {
        if ((raster->GetType() & Raster::TYPE_CUBE) == 0) {
            QV_PRINT(nullptr, "Image is a cubemap, but target raster is not a cubemap\n");
            return -1;
        }
        // Fill takes no face argument and writes to the raster's active face, so the loop has to
        // switch it. The caller's choice is kept here and put back after the loop, also when a
        // face fails. Faces filled before the failure keep their new pixels.
        const uint32_t activeFace = raster->GetActiveFace();
        int result = 0;
        for (uint32_t face = 0; face < 6; ++face) {
            raster->SetActiveFace(face);
            if (!FillLevel(raster, image, mipLevel, face)) {
                result = -1;
                break;
            }
        }
        raster->SetActiveFace(activeFace);
        return result;
    }
    // Only a volume image is tested here. A flat image given to a volume raster is caught by the
    // byte count in FillLevel, where 8 slices at level 0 ask for eight times the bytes of one.
    if (image.GetType() == Image::VOLUME && (raster->GetType() & Raster::TYPE_VOLUME) == 0) {
        QV_PRINT(nullptr, "Image is a volume texture, but target raster is not a volume texture\n");
        return -1;
    }
    return FillLevel(raster, image, mipLevel, 0) ? 0 : -1;
}

int CopyFromRaster(Raster* raster, Image* image) {
    if (raster == nullptr || image == nullptr || image->GetPixelBuffer() == nullptr) return -1;
    // The level counts must be equal because the loop below uses one index for both sides, and the
    // format must match because Extract's bytes are stored unconverted.
    if (raster->GetWidth() != image->GetWidth(0) || raster->GetHeight() != image->GetHeight(0) ||
        raster->GetNumMipLevels() != image->GetNumMipmapLevels() ||
        RasterFormatInfo::GetImageFormat(int32_t(raster->GetFormat())) != image->GetFormat())
        return -1;
    {
        imageoperate::TexelBlock::RandomIterator texels(image, Image::LOCK_WRITE);
        for (uint32_t level = 0; level < raster->GetNumMipLevels(); ++level) {
            texels.SetMipmapLevel(int(level));
            // Address of the level's first texel; the level size passed with it tells Extract how
            // much room there is.
            uint8_t* first = texels.GetTexelAddress(0, 0, 0, 0);
            // A level that cannot be read leaves the image unfinished: say so.
            if (first == nullptr || !raster->Extract(first, image->GetMipmapLevelSize(level), level)) return -1;
        }
    }
    // Set only once every level has been read, so an early return leaves the old byte-order mark
    // in place.
    image->GetMutableDescriptor().SetEndianness(Image::ENDIAN_TARGET);
    return 0;
}

int CopyToPalette(Palette* palette, const Image& image) {
    if (palette == nullptr || image.GetNumPaletteEntries() == 0 || image.GetPalette() == nullptr) return -1;
    // A palette object always takes 256 entries; a smaller image palette is
    // padded with zeros instead of being read past its end.
    uint8_t entries[kPaletteBytes] = {};
    // An image palette of 16 four-byte entries copies 64 bytes and leaves 960 zero; a larger one
    // is cut at 1024.
    std::memcpy(entries, image.GetPalette(), std::min(image.GetPaletteSize(), kPaletteBytes));
    return palette->Fill(entries) ? 0 : -1;
}

int CopyFromPalette(Palette* palette, Image* image) {
    if (palette == nullptr || image == nullptr || image->GetNumPaletteEntries() == 0 || image->GetPalette() == nullptr)
        return -1;
    LockedPalette locked;
    palette->Lock(Palette::LOCKFLAGS_READ, locked);
    // The smaller size wins, so neither the image's palette nor the locked entries are overrun.
    std::memcpy(image->GetPalette(), locked.entries, std::min(Image::GetPaletteSize(image->GetDescriptor()), kPaletteBytes));
    palette->Unlock(locked);
    return 0;
}

Image::Descriptor GetRasterImageDescriptor(const Raster& raster, uint32_t imageFormat) {
    Image::Descriptor descriptor;
    descriptor.SetWidth(raster.GetWidth());
    descriptor.SetHeight(raster.GetHeight());
    descriptor.SetFormat(imageFormat);
    // A raster that reports 0 levels is described as having one, so the descriptor does not end up
    // with no level at all.
    descriptor.SetNumMipmapLevels(raster.GetNumMipLevels() != 0 ? raster.GetNumMipLevels() : 1);
    descriptor.SetEndianness(0);
    return descriptor;
}

// Finds the image format through the format table; a raster format without a row gives FORMAT_NA
// in the descriptor.
Image::Descriptor GetRasterImageDescriptor(const Raster& raster) {
    return GetRasterImageDescriptor(raster, RasterFormatInfo::GetImageFormat(int32_t(raster.GetFormat())));
}

uint32_t GetRasterTypeFromImage(const Image& image) {
    if (image.GetType() == Image::CUBEMAP) return Raster::TYPE_TEXTURE | Raster::TYPE_CUBE;
    // The slice count of level 0 goes into the type flags and must fit the volume size mask,
    // because RasterBytesAtLevel reads it back through that mask.
    if (image.GetType() == Image::VOLUME)
        return Raster::TYPE_TEXTURE | Raster::TYPE_VOLUME | (image.GetNumVolumeSlices(0) << Raster::TYPE_D3D_VOLUME_SIZE_SHIFT);
    return Raster::TYPE_TEXTURE;
}

}  // namespace qv::graphics
