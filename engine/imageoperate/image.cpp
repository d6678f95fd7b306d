// Images: descriptor checks, the pixel buffer layout, owned and single-block
// buffers, locking and views.
#include "engine/imageoperate/image.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/debug/deprecated.h"
#include "engine/core/memory/align.h"
#include "engine/imageoperate/image_format_info.h"
#include "engine/imageoperate/manager.h"
#include "engine/imageoperate/texel_iterator.h"

namespace qv::graphics::imageoperate {
namespace {

// An allocator passed by the caller wins, and the manager's allocator is used only when the
// argument is null. The result is null when neither exists, so callers must test it before
// allocating or freeing. The instance is checked before the manager is asked for its allocator.
qv::IResourceAllocator* AllocatorOr(qv::IResourceAllocator* allocator) {
    if (allocator != nullptr) return allocator;
    return Manager::GetInstance() != nullptr ? Manager::GetAllocator() : nullptr;
}

// Whether the buffers of a descriptor can be sized in 32 bits at all: a
// 65535 x 65535 image of 16-byte pixels would otherwise wrap to a small size.
bool SizesFit(const Image::Descriptor& d) {
    // The total is an upper bound rather than the exact size. It adds one full alignment per
    // level, which covers whatever padding GetLevelOffset inserts.
    uint64_t total = 0;
    for (uint32_t level = 0; level < d.GetNumMipmapLevels(); ++level) {
        // The cast on the first factor makes the whole product 64-bit. Without it, the
        // multiplication would wrap before the comparison at the end could see the overflow.
        const uint64_t bytes = static_cast<uint64_t>(d.GetBlockRowsAtLevel(level)) * d.GetPitch(level) *
                               d.GetSurfacesAtLevel(level);
        total += bytes + d.GetAlignment();
    }
    // The palette is counted whenever a palette format is set, even if the pixel format is not
    // indexed, because GetPaletteSize decides the same way. A palette count of zero is counted as
    // one palette here.
    if (d.GetPaletteFormat() != 0)
        total += static_cast<uint64_t>(ImageFormatInfo::GetRowPitch(d.GetPaletteFormat(), d.GetNumPaletteEntries(), 0)) *
                 (d.GetNumPalettes() == 0 ? 1 : d.GetNumPalettes());
    // The Image object itself is included because CreateImage puts it in the same block as the
    // pixels and palette. The extra 64 bytes leave room for rounding between the parts.
    return total + sizeof(Image) + 64 <= UINT32_MAX;
}

}  // namespace

// --- Descriptor -------------------------------------------------------------

void Image::Descriptor::SetWidth(uint32_t width) {
    // The low 16 bits are tested because they are what the field keeps. 65536 masks to 0 and trips
    // this check, while 65537 masks to 1, passes it and is caught by the overflow check below.
    QV_ASSERT_MSG((width & 0xFFFF) != 0, "Image::Descriptor::SetWidth: Width must be greater than 0");
    QV_ASSERT_MSG(width <= 0xFFFF, "Image::Descriptor::SetWidth: Width overflow");
    mWidth = static_cast<uint16_t>(width);
}

void Image::Descriptor::SetHeight(uint32_t height) {
    QV_ASSERT_MSG((height & 0xFFFF) != 0, "Image::Descriptor::SetHeight: Height must be greater than 0");
    QV_ASSERT_MSG(height <= 0xFFFF, "Image::Descriptor::SetHeight: Height overflow");
    mHeight = static_cast<uint16_t>(height);
}

// The slice count also drives the image type. More than one slice turns a NORMAL image into a
// VOLUME, and a single slice turns a VOLUME back into NORMAL. Cubemaps and arrays are not expected
// here and trip the assertions.
void Image::Descriptor::SetNumVolumeSlices(uint32_t slices) {
    QV_ASSERT_MSG((slices & 0xFFFF) != 0, "Image::Descriptor::SetNumVolumeSlices: Z-axis depth must be greater than 0");
    QV_ASSERT_MSG(slices <= 0xFFFF, "Image::Descriptor::SetNumVolumeSlices: Z-axis depth overflow");
    if (slices > 1) {
        if (mType != VOLUME) {
            QV_ASSERT_MSG(mType == NORMAL, "Image::Descriptor::SetNumVolumeSlices: image must be of type Image::VOLUME");
            mType = VOLUME;
        }
    } else if (mType != NORMAL) {
        QV_ASSERT_MSG(mType == VOLUME, "Image::Descriptor::SetNumVolumeSlices: image must be of type Image::NORMAL");
        mType = NORMAL;
    }
    mNumVolumeSlices = static_cast<uint16_t>(slices);
}

// No face count is stored. The choice between 1 and 6 lives entirely in the type, and
// GetSurfacesAtLevel later derives the six surfaces from CUBEMAP. Any other count leaves the type
// unchanged.
void Image::Descriptor::SetNumCubeFaces(uint32_t faces) {
    if (faces == 1) {
        QV_ASSERT_MSG(mType == NORMAL || mType == CUBEMAP,
                      "Image::Descriptor::SetNumCubeFaces: image must be of type Image::NORMAL");
        mType = NORMAL;
    } else if (faces == 6) {
        QV_ASSERT_MSG(mType == NORMAL || mType == CUBEMAP,
                      "Image::Descriptor::SetNumCubeFaces: image must be of type Image::CUBEMAP");
        mType = CUBEMAP;
    } else {
        QV_FAIL_MSG("Image::Descriptor::SetNumCubeFaces: num faces must be 1 or 6");
    }
}

// At least one level is required because the size functions assert a non-zero count and sum over
// the levels.
void Image::Descriptor::SetNumMipmapLevels(uint32_t levels) {
    QV_ASSERT_MSG(levels >= 1 && levels <= 15,
                  "Image::Descriptor::SetNumMipmapLevels: invalid number of mipmaps, min = 1, max = 15");
    mNumMipLevels = static_cast<uint8_t>(levels);
}

// Zero is accepted here, unlike for width, height and slices, since an image may have no palette.
void Image::Descriptor::SetNumPalettes(uint32_t palettes) {
    QV_ASSERT_MSG(palettes <= 0xFFFF, "Invalid number of palettes, out of range");
    mNumPalettes = static_cast<uint16_t>(palettes);
}

// An explicit pitch applies to level 0 only. Smaller levels, and level 0 when mPitch is 0, get
// their pitch from the format and width. This lets a view made by GetSubrectangle keep the row
// step of its parent image.
uint32_t Image::Descriptor::GetPitch(uint32_t level) const {
    if (level == 0 && mPitch != 0) return mPitch;
    return ImageFormatInfo::GetRowPitch(mFormat, mWidth, level);
}

// Values below ENDIAN_LITTLE are treated as a query for little endian, and ENDIAN_SWAP matches no
// image. Only the remaining values are reported as invalid, so the order of these tests matters.
bool Image::Descriptor::QueryEndiannessIs(uint32_t endianness) const {
    if (endianness == ENDIAN_LITTLE || endianness == ENDIAN_BIG) return GetEndianness() == endianness;
    if (endianness < ENDIAN_LITTLE) return GetEndianness() == ENDIAN_LITTLE;
    if (endianness == ENDIAN_SWAP) return false;
    QV_FAIL_MSG("Endianness parameter is invalid");
    return false;
}

// Counts the 2D surfaces stored together in one level. Volume depth is computed per level through
// LevelSize, whereas an array keeps its full element count at every level. An array count of 0 is
// treated as 1.
uint32_t Image::Descriptor::GetSurfacesAtLevel(uint32_t level) const {
    switch (mType) {
        case CUBEMAP:
            return 6;
        case VOLUME:
            return LevelSize(mNumVolumeSlices, level);
        case ARRAY:
            return mNumVolumeSlices > 1 ? mNumVolumeSlices : 1;
        default:
            return 1;
    }
}

// Rows are counted in blocks, not pixels, so that multiplying by the pitch gives bytes for
// compressed formats too. With blocks 4 pixels high, a 64-pixel level has 16 rows.
uint32_t Image::Descriptor::GetBlockRowsAtLevel(uint32_t level) const {
    ImageFormatInfo::BlockDescription block;
    ImageFormatInfo::GetBlockDescription(&block, mFormat);
    return ImageFormatInfo::GetBlocksAtLevel(mHeight, block.numVerticalPixels, level);
}

// The size covers all surfaces of the level without trailing alignment. For a cubemap with 16
// block rows and a pitch of 256, it is 16 * 256 * 6 = 24576 bytes. The product is 32-bit, so the
// descriptor must have passed IsSizeRepresentable first.
uint32_t Image::Descriptor::GetLevelSizeUnpadded(uint32_t level) const {
    return GetBlockRowsAtLevel(level) * GetPitch(level) * GetSurfacesAtLevel(level);
}

// Levels are stored one after another, each padded to the alignment so that the next one starts
// aligned. With an alignment of 128 and levels of 1000 and 250 bytes, level 1 starts at 1024 and
// level 2 at 1280. The cost grows with the level, since nothing is cached.
uint32_t Image::Descriptor::GetLevelOffset(uint32_t level) const {
    uint32_t offset = 0;
    for (uint32_t l = 0; l < level; ++l) offset += SizeAlign(GetLevelSizeUnpadded(l), mAlignment);
    return offset;
}

bool Image::IsSizeRepresentable(const Descriptor& descriptor) { return SizesFit(descriptor); }

// --- Sizes --------------------------------------------------------------------

uint32_t Image::GetPixelBufferSize(const Descriptor& descriptor) {
    QV_ASSERT(descriptor.GetNumMipmapLevels() != 0);
    // The offset of the level just past the last one equals the total size, including the padding
    // after the last level.
    return descriptor.GetLevelOffset(descriptor.GetNumMipmapLevels());
}

// This is the size without padding, so adding it up over the levels can give less than
// GetPixelBufferSize. Use GetLevelOffset to find where a level starts.
uint32_t Image::GetMipmapLevelSize(const Descriptor& descriptor, uint32_t level) {
    QV_ASSERT(descriptor.GetNumMipmapLevels() != 0);
    return descriptor.GetLevelSizeUnpadded(level);
}

// Depends on the palette format alone. Without one the size is 0, which CreateBuffers takes as the
// sign to allocate no palette.
uint32_t Image::GetPaletteSize(const Descriptor& descriptor) {
    QV_ASSERT(descriptor.GetNumMipmapLevels() != 0);
    if (descriptor.GetPaletteFormat() == 0) return 0;
    return ImageFormatInfo::GetSurfaceSize(descriptor.GetPaletteFormat(), descriptor.GetNumPaletteEntries(),
                                           descriptor.GetNumPalettes(), 0);
}

// The sum must follow the same layout as Initialize: pixels, padding, palette, rounding to 4
// bytes, then the Image object. If one changes without the other, the Image would be constructed
// outside the block. For 1280 pixel bytes aligned to 128 and a 1024-byte palette, the Image sits
// at offset 2304 and the total is 2304 + sizeof(Image).
uint32_t Image::GetEntireImageSize(const Descriptor& descriptor) {
    uint32_t size = SizeAlign(GetPixelBufferSize(descriptor), descriptor.GetAlignment());
    if (descriptor.GetPaletteFormat() != 0) size += GetPaletteSize(descriptor);
    return SizeAlign(size, 4u) + static_cast<uint32_t>(sizeof(Image));
}

uint32_t Image::GetPixelBufferSize() const {
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::GetPixelBufferSize contained image descriptor is not valid");
    return GetPixelBufferSize(mDescriptor);
}

uint32_t Image::GetMipmapLevelSize(uint32_t level) const {
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::GetMipmapLevelSize contained image descriptor is not valid");
    return GetMipmapLevelSize(mDescriptor, level);
}

uint32_t Image::GetPaletteSize() const {
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::GetPaletteSize contained image descriptor is not valid");
    return GetPaletteSize(mDescriptor);
}

uint32_t Image::GetEntireImageSize() const {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::GetEntireImageSize contained image descriptor is not valid");
    return GetEntireImageSize(mDescriptor);
}

uint32_t Image::GetDepth() const {
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::GetDepth contained image descriptor is not valid");
    return ImageFormatInfo::GetDepth(GetFormat());
}
uint32_t Image::GetPaletteEntryDepth() const {
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::GetPaletteDepth contained image descriptor is not valid");
    return ImageFormatInfo::GetDepth(GetPaletteFormat());
}
bool Image::IsCompressed() const {
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::IsCompressed contained image descriptor is not valid");
    return ImageFormatInfo::IsCompressed(GetFormat());
}
bool Image::IsIndexed() const {
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::IsIndexed contained image descriptor is not valid");
    return ImageFormatInfo::IsIndexed(GetFormat());
}
bool Image::SupportsAlpha() const {
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::SupportsAlpha contained image descriptor is not valid");
    return ImageFormatInfo::SupportsAlpha(GetFormat());
}

// An image needs a usable descriptor and pixels, and an indexed format also needs a palette. A
// non-indexed image is valid with a null palette even if a palette format is set.
bool Image::IsValid() const {
    if (!IsDescriptorValid() || mPixelBuffer == nullptr) return false;
    return !ImageFormatInfo::IsIndexed(GetFormat()) || mPalette != nullptr;
}

// --- Buffers ------------------------------------------------------------------

void Image::SetPixelBuffer(void* pixels) {
    QV_ASSERT_MSG(!IsPixelBufferOwned(), "Image::SetPixelBuffer image owns pixel buffer, two usage styles cannot be "
                                         "used as once (memory leak imminent).");
    mPixelBuffer = static_cast<uint8_t*>(pixels);
    mFlags &= ~kOwnsPixelBuffer;
}

void Image::SetPalette(void* palette) {
    QV_ASSERT_MSG(!IsPaletteOwned(), "Image::SetPalette image owns palette, two usage styles cannot be used as once "
                                     "(memory leak imminent).");
    mPalette = static_cast<uint8_t*>(palette);
    mFlags &= ~kOwnsPalette;
}

// Allocates pixels and palette as two separate blocks owned by the image, unlike CreateImage,
// which uses a single block. Returns 0 on success and -1 on failure. Pair it with DestroyBuffers
// and pass the same allocator there, as it is not stored here.
int Image::CreateBuffers(qv::IResourceAllocator* allocator) {
    if (mPixelBuffer != nullptr || mPalette != nullptr) {
        QV_FAIL_MSG("Cannot create buffers when pixel buffer or palette is non-NULL.");
        return -1;
    }
    allocator = AllocatorOr(allocator);
    QV_ASSERT_MSG(allocator != NULL, "ImageOperate manager instance does not exist, call Manager::Initialize.");
    if (allocator == nullptr) return -1;
    QV_ASSERT_MSG(!ImageFormatInfo::IsIndexed(GetFormat()) ||
                      (GetPaletteFormat() != 0 && !ImageFormatInfo::IsIndexed(GetPaletteFormat())),
                  "Images with an indexed image format must have a valid, non-indexed palette format.");
    // This must come before the sizes below, which are computed in 32 bits and could wrap to a
    // buffer that is too small.
    if (!SizesFit(mDescriptor)) return -1;
    const uint32_t alignment = GetAlignment();
    const uint32_t pixelSize = GetPixelBufferSize(mDescriptor);
    const uint32_t paletteSize = GetPaletteSize(mDescriptor);
    mPixelBuffer = static_cast<uint8_t*>(allocator->Allocate(ResourceDescriptor(pixelSize, alignment), kAllocationTag)
                                             .GetMainMemory());
    if (mPixelBuffer == nullptr) return -1;
    // The flag is set before the palette is allocated because the failure path below relies on it.
    // DestroyBuffers frees only owned buffers, so without the flag the pixels would leak when the
    // palette allocation fails.
    mFlags |= kOwnsPixelBuffer;
    if (paletteSize != 0) {
        mPalette = static_cast<uint8_t*>(
            allocator->Allocate(ResourceDescriptor(paletteSize, alignment), kAllocationTag).GetMainMemory());
        if (mPalette == nullptr) {
            DestroyBuffers(allocator);
            return -1;
        }
        mFlags |= kOwnsPalette;
    }
    return 0;
}

int Image::DestroyBuffers(qv::IResourceAllocator* allocator) {
    allocator = AllocatorOr(allocator);
    QV_ASSERT_MSG(allocator != NULL, "ImageOperate manager instance does not exist, call Manager::Initialize.");
    if (allocator == nullptr) return 0;
    // Only owned memory is freed. Borrowed buffers, and those placed by Initialize, keep their
    // pointers. A freed pointer is set to null, so calling this twice does not free twice and
    // CreateBuffers can be used again.
    if (IsPixelBufferOwned() && mPixelBuffer != nullptr) {
        allocator->Free(mPixelBuffer);
        mPixelBuffer = nullptr;
    }
    mFlags &= ~kOwnsPixelBuffer;
    if (IsPaletteOwned() && mPalette != nullptr) {
        allocator->Free(mPalette);
        mPalette = nullptr;
    }
    mFlags &= ~kOwnsPalette;
    return 0;
}

// Gives the size and alignment of the single block that Initialize expects, for callers that
// allocate the memory themselves.
ResourceDescriptor Image::GetResourceDescriptor(const Descriptor& descriptor) {
    // Sizes that do not fit 32 bits give an empty descriptor.
    if (!SizesFit(descriptor)) return ResourceDescriptor();
    return ResourceDescriptor(GetEntireImageSize(descriptor), descriptor.GetAlignment());
}

// Lays out an image in one caller-provided block and returns null if the block is null. The block
// must have at least the size and alignment given by GetResourceDescriptor. The descriptor's size
// is not checked here, so it must already be known to fit 32 bits, as CreateImage ensures.
Image* Image::Initialize(const Resource& resource, const Descriptor& descriptor) {
    uint8_t* block = static_cast<uint8_t*>(resource.GetMainMemory());
    if (block == nullptr) return nullptr;
    const uint32_t pixelSize = GetPixelBufferSize(descriptor);
    // Padding the pixel size makes the palette start on the descriptor's alignment, given an
    // aligned block.
    uint32_t offset = SizeAlign(pixelSize, descriptor.GetAlignment());
    uint8_t* palette = nullptr;
    if (descriptor.GetPaletteFormat() != 0) {
        palette = block + offset;
        offset += GetPaletteSize(descriptor);
    }
    // The Image is constructed in place behind its own data, so its address is not the start of
    // the block and must not be passed to the allocator directly. DestroyImage recovers the start.
    Image* image = new (block + SizeAlign(offset, 4u)) Image(descriptor);
    // The pointers are assigned directly and no ownership flag is set, because the buffers are
    // parts of a larger block and cannot be freed on their own.
    image->mPixelBuffer = block;
    image->mPalette = palette;
    return image;
}

Image* Image::CreateImage(const Descriptor& descriptor, qv::IResourceAllocator* allocator) {
    allocator = AllocatorOr(allocator);
    QV_ASSERT_MSG(allocator != NULL, "ImageOperate manager instance does not exist, call Manager::Initialize");
    if (allocator == nullptr || !SizesFit(descriptor)) return nullptr;
    // A null block from the allocator is passed on to Initialize, which turns it into a null
    // image.
    return Initialize(allocator->Allocate(GetResourceDescriptor(descriptor), kAllocationTag), descriptor);
}

// Frees an image made by CreateImage or Clone, together with its pixels and palette. Use the
// allocator that created it.
void Image::DestroyImage(Image* image, qv::IResourceAllocator* allocator) {
    if (image == nullptr) return;
    allocator = AllocatorOr(allocator);
    QV_ASSERT_MSG(allocator != NULL, "ImageOperate manager instance does not exist, call Manager::Initialize");
    if (allocator == nullptr) return;
    // The allocator needs the lowest address of the block, which is the pixel buffer in the layout
    // of Initialize. With a block at 0x1000 and the Image at 0x1900, start moves down to 0x1000.
    // This relies on the buffer pointers still being the ones Initialize set.
    uint8_t* start = reinterpret_cast<uint8_t*>(image);
    if (image->mPixelBuffer != nullptr && image->mPixelBuffer < start) start = image->mPixelBuffer;
    if (image->mPalette != nullptr && image->mPalette < start) start = image->mPalette;
    allocator->Free(start);
}

// Makes a deep copy in a single new block, so the result is released with DestroyImage even if the
// source uses separate or borrowed buffers. Returns null for an invalid source or a failed
// allocation.
Image* Image::Clone(qv::IResourceAllocator* allocator) const {
    QV_ASSERT_MSG(IsValid(), "Attempt to clone and invalid image");
    allocator = AllocatorOr(allocator);
    QV_ASSERT_MSG(allocator != NULL, "Image operate manager instance does not exist, call Manager::Initialize");
    if (allocator == nullptr || !IsValid()) return nullptr;
    Image* clone = CreateImage(mDescriptor, allocator);
    if (clone == nullptr) return nullptr;
    // The cube face is not part of the descriptor, so it has to be copied separately.
    clone->mCubeFace = mCubeFace;
    // Both images share the same descriptor, including any explicit pitch, so their level offsets
    // match and one copy covers all levels with their padding.
    std::memcpy(clone->mPixelBuffer, mPixelBuffer, GetPixelBufferSize());
    // Only indexed formats guarantee a source palette through IsValid. A non-indexed image may
    // have a null mPalette that must not be read.
    if (ImageFormatInfo::IsIndexed(GetFormat()) && clone->mPalette != nullptr)
        std::memcpy(clone->mPalette, mPalette, GetPaletteSize());
    return clone;
}

// --- Locking --------------------------------------------------------------------

int Image::Lock(uint32_t flags, LockInfo& lockInfo, uint32_t mipmapLevel, uint32_t face) {
    QV_ASSERT_MSG(mipmapLevel < GetNumMipmapLevels(), "Image::Lock mipmap level out of range");
    if (mPixelBuffer == nullptr) return -1;
    if ((flags & LOCK_WRITE) != 0 && IsLockedForWrite()) return -1;
    // Out-of-range levels and faces would address memory past the buffer.
    if (mipmapLevel >= GetNumMipmapLevels()) return -1;
    // The face is checked for every image type, although only cubemaps use it below. Other types
    // should pass a value from 0 to 5 as well.
    if (face > 5) return -1;
    lockInfo.pixelData = mPixelBuffer + mDescriptor.GetLevelOffset(mipmapLevel);
    lockInfo.palette = mPalette;
    lockInfo.image = this;
    lockInfo.pitch = GetPitch(mipmapLevel);
    lockInfo.flags = flags;
    lockInfo.slicePitch = 0;
    lockInfo.numSlices = 1;
    // This is the distance between neighbouring surfaces of a level. It contains no padding, since
    // alignment is applied only after all surfaces of the level.
    const uint32_t surfaceBytes = lockInfo.pitch * mDescriptor.GetBlockRowsAtLevel(mipmapLevel);
    switch (GetType()) {
        case VOLUME:
        case ARRAY:
            // For volumes and arrays, pixelData stays at the first slice and the caller steps
            // through the others with slicePitch.
            lockInfo.slicePitch = static_cast<int32_t>(surfaceBytes);
            lockInfo.numSlices = mDescriptor.GetSurfacesAtLevel(mipmapLevel);
            break;
        case CUBEMAP:
            lockInfo.slicePitch = static_cast<int32_t>(surfaceBytes);
            lockInfo.numSlices = 6;
            // Moves to the requested face. With a pitch of 256 and 64 rows, a face takes 16384
            // bytes, so face 2 starts 32768 bytes into the level.
            lockInfo.pixelData += face * surfaceBytes;
            break;
        default:
            break;
    }
    // Set only after all checks have passed, so a failed lock leaves the image's state unchanged.
    if ((flags & LOCK_WRITE) != 0) mFlags |= kLockedForWrite;
    return 0;
}

int Image::Lock(uint32_t flags, LockInfo& lockInfo, uint32_t mipmapLevel, uint32_t face) const {
    if ((flags & LOCK_WRITE) != 0) {
        QV_FAIL_MSG("Cannot lock a constant image for write");
        return -1;
    }
    // The cast does not lead to a change of the image, because the non-const version modifies
    // mFlags only for write locks, and those were rejected above.
    return const_cast<Image*>(this)->Lock(flags, lockInfo, mipmapLevel, face);
}

// Pass the same lockInfo that Lock filled in. Its flags decide whether the write lock is released,
// so unlocking a read lock leaves a writer's lock in place.
int Image::Unlock(const LockInfo& lockInfo) {
    if ((lockInfo.flags & LOCK_WRITE) != 0) mFlags &= ~kLockedForWrite;
    return 0;
}

// Nothing has to be released, since a constant image cannot be locked for write.
int Image::Unlock(const LockInfo& lockInfo) const { return 0; }

// --- Views -------------------------------------------------------------------------

void Image::GetSubrectangle(Image* outImage, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                            uint32_t mipmapLevel, uint32_t slice, uint32_t face) {
    QV_ASSERT(outImage != NULL);
    QV_ASSERT_MSG(mipmapLevel < GetNumMipmapLevels(),
                  "Mipmap level %u is out of range. This image has %u mipmap levels.", mipmapLevel,
                  GetNumMipmapLevels());
    if (outImage == nullptr || mipmapLevel >= GetNumMipmapLevels()) return;
    // These values feed only the assertion below, hence the attribute for builds where assertions
    // expand to nothing.
    [[maybe_unused]] const uint32_t mipWidth = GetWidth(mipmapLevel);
    [[maybe_unused]] const uint32_t mipHeight = GetHeight(mipmapLevel);
    QV_ASSERT_MSG(left < mipWidth && left + width <= mipWidth && top < mipHeight && top + height <= mipHeight,
                  "Rectangle bounds outside of the image bounds");
    ImageFormatInfo::BlockDescription block;
    ImageFormatInfo::GetBlockDescription(&block, GetFormat());
    QV_ASSERT_MSG(left % block.numHorizontalPixels == 0, "Left x coordinate %u is not a multiple of the block width",
                  left);
    QV_ASSERT_MSG(width % block.numHorizontalPixels == 0, "width is not a multiple of the block width");
    QV_ASSERT_MSG(top % block.numVerticalPixels == 0, "Top y coordinate is not a multiple of the block height");
    QV_ASSERT_MSG(height % block.numVerticalPixels == 0, "height is not a multiple of the block height");

    // The view describes a single rectangle. The source's type, slice count and mipmap count are
    // not carried over, because the level, slice and face are already resolved in the address.
    Descriptor view(width, height, GetFormat());
    view.SetEndianness(GetEndianness());
    view.SetAlignment(GetAlignment());
    view.SetNumPaletteEntries(GetNumPaletteEntries());
    view.SetPaletteFormat(GetPaletteFormat());
    view.SetNumPalettes(GetNumPalettes());

    TexelBlock::RandomIterator it(this, LOCK_READ | LOCK_WRITE);
    // Without pixel data there is nothing to view, and outImage is left as it was.
    if (it.GetPixelData() == nullptr) return;
    it.SetMipmapLevel(static_cast<int>(mipmapLevel));
    // The iterator addresses blocks, so pixel coordinates are divided by the block size. With 4x4
    // blocks, left 8 and top 4 become column 2 and row 1.
    uint8_t* address = it.GetTexelAddress(left / block.numHorizontalPixels, top / block.numVerticalPixels, slice, face);
    // Rows of the view are still as far apart as in the source level. A pitch derived from the
    // narrower view width would make every row after the first start at the wrong place.
    view.SetPitch(GetPitch(mipmapLevel));
    *outImage = Image();
    outImage->SetImageDescriptor(view);
    // The view borrows its pixels and palette, so destroying its buffers does not free the
    // source's memory. The palette is shared whole, since indices mean the same in any rectangle.
    outImage->SetPixelBuffer(address);
    outImage->SetPalette(mPalette);
}

void Image::GetSubrectangle(Image* outImage, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                            uint32_t mipmapLevel, uint32_t slice) {
    QV_REPORT_DEPRECATED("");
    GetSubrectangle(outImage, left, top, width, height, mipmapLevel, slice, 0);
}

// Gives a view of one whole array element at the given level. The index is passed as the slice,
// and the result shares memory with this image as in GetSubrectangle.
void Image::GetImageAtIndex(Image* outImage, uint32_t mipmapLevel, uint32_t index) {
    QV_ASSERT_MSG(GetType() == ARRAY, "Image must be of type ARRAY");
    GetSubrectangle(outImage, 0, 0, GetWidth(mipmapLevel), GetHeight(mipmapLevel), mipmapLevel, index, 0);
}

// --- Deprecated queries ---------------------------------------------------------------

uint32_t Image::GetNumMipmaps() const {
    QV_REPORT_DEPRECATED("");
    return GetNumMipmapLevels();
}
uint32_t Image::GetZDepth() const {
    QV_REPORT_DEPRECATED("");
    // Reports the slice count of level 0 only.
    return GetNumVolumeSlices(0);
}
uint32_t Image::GetPixelBufferAlignment() const {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::GetPixelBufferAlignment contained image descriptor is not valid");
    return GetAlignment();
}
uint32_t Image::GetPaletteAlignment() const {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::GetPaletteAlignment contained image descriptor is not valid");
    return GetAlignment();
}
uint32_t Image::GetEntireImageAlignment() const {
    QV_REPORT_DEPRECATED("");
    QV_ASSERT_MSG(IsDescriptorValid(), "Image::GetEntireImageAlignment contained image descriptor is not valid");
    return GetAlignment();
}

// --- DescriptorDifference ----------------------------------------------------------------

void DescriptorDifference::Compute() {
    const Image::Descriptor& a = mFirst;
    const Image::Descriptor& b = mSecond;
    SetDifferent(ALIGNMENT, a.GetAlignment() != b.GetAlignment());
    SetDifferent(ENDIANNESS, a.GetEndianness() != b.GetEndianness());
    SetDifferent(FORMAT, a.GetFormat() != b.GetFormat());
    SetDifferent(HEIGHT, a.GetHeight() != b.GetHeight());
    SetDifferent(CUBEFACES, a.GetNumCubeFaces() != b.GetNumCubeFaces());
    SetDifferent(MIPMAPLEVELS, a.GetNumMipmapLevels() != b.GetNumMipmapLevels());
    SetDifferent(VOLUMESLICES, a.GetNumVolumeSlices() != b.GetNumVolumeSlices());
    SetDifferent(PALETTEFORMAT, a.GetPaletteFormat() != b.GetPaletteFormat());
    SetDifferent(PALETTEENTRIES, a.GetNumPaletteEntries() != b.GetNumPaletteEntries());
    // Compares effective pitches, not the stored overrides. An explicit pitch of 256 and an unset
    // one that works out to 256 count as equal.
    SetDifferent(PITCH, a.GetPitch(0) != b.GetPitch(0));
    SetDifferent(TYPE, a.GetType() != b.GetType());
    SetDifferent(WIDTH, a.GetWidth() != b.GetWidth());
}

}  // namespace qv::graphics::imageoperate
