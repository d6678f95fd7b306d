// The image library's in-memory image and the descriptor that says what its
// pixels are. The descriptor is a 32-byte record that images stored in
// arenas keep byte for byte, so its field order and widths are fixed.
//
// An image either owns its buffers (CreateBuffers, released by
// DestroyBuffers), borrows memory the caller attached (SetPixelBuffer,
// SetPalette), or lives with its buffers in one block (CreateImage,
// Initialize, Clone; released by DestroyImage). Copies share the buffers and
// own nothing. The pixel buffer holds the mipmap levels one after the other,
// each level rounded up to the descriptor's alignment; a level holds its cube
// faces or volume slices back to back.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/imageoperate/image_format_codes.h"

namespace qv::graphics::imageoperate {

class Image : public ImageFormatCodes {
  public:
    enum Type : uint8_t { NORMAL = 0, CUBEMAP = 1, VOLUME = 2, ARRAY = 3 };

    // 0 to 3 stand for the target's own order, which is little-endian here.
    enum Endianness : uint32_t { ENDIAN_TARGET = 2, ENDIAN_LITTLE = 4, ENDIAN_BIG = 5, ENDIAN_SWAP = 6 };

    enum LockFlags : uint32_t { LOCK_READ = 1, LOCK_WRITE = 2 };

    class Descriptor {
      public:
        Descriptor() : Descriptor(0, 0, FORMAT_NA) {}
        Descriptor(uint32_t width, uint32_t height, uint32_t format)
            : mFormat(format),
              mPaletteFormat(0),
              mAlignment(kDefaultMipLevelAlignment),
              mPitch(0),
              mWidth(static_cast<uint16_t>(width)),
              mHeight(static_cast<uint16_t>(height)),
              mNumVolumeSlices(1),
              mNumPaletteEntries(0),
              mNumPalettes(1),
              mReserved0(0),
              mType(NORMAL),
              mNumMipLevels(1),
              mFlags(0),
              mReserved1(0) {
            SetEndianness(0);
        }
        Descriptor(const Descriptor&) = default;

        Descriptor& operator=(const Descriptor& rhs) {
            if (this != &rhs) {
                mFormat = rhs.mFormat;
                mPaletteFormat = rhs.mPaletteFormat;
                mAlignment = rhs.mAlignment;
                mPitch = rhs.mPitch;
                mWidth = rhs.mWidth;
                mHeight = rhs.mHeight;
                mNumVolumeSlices = rhs.mNumVolumeSlices;
                mNumPaletteEntries = rhs.mNumPaletteEntries;
                mNumPalettes = rhs.mNumPalettes;
                mReserved0 = rhs.mReserved0;
                mType = rhs.mType;
                mNumMipLevels = rhs.mNumMipLevels;
                mFlags = rhs.mFlags;
                mReserved1 = rhs.mReserved1;
            }
            return *this;
        }

        // Equal when the same object, or width, height and format agree.
        bool operator==(const Descriptor& rhs) const {
            return this == &rhs || (mWidth == rhs.mWidth && mHeight == rhs.mHeight && mFormat == rhs.mFormat);
        }
        bool operator!=(const Descriptor& rhs) const { return !(*this == rhs); }

        // Bytes to which the pixel buffer, the palette and every mipmap level align.
        uint32_t GetMipLevelAlignment() const { return mAlignment; }

        // The field is 16 bits wide: a larger count is reported and cut to its low half.
        void SetNumPaletteEntries(uint32_t numEntries) {
            QV_ASSERT_MSG((numEntries & 0xFFFF0000) == 0, "Invalid palette size, out of range");
            mNumPaletteEntries = static_cast<uint16_t>(numEntries);
        }
        void SetPaletteFormat(uint32_t format) { mPaletteFormat = format; }

        // Keeps the order in bit 0 of the flags (set: big-endian). ENDIAN_SWAP
        // turns the current order over; an unknown value is reported and
        // taken as little-endian.
        void SetEndianness(uint32_t endianness) {
            bool big = false;
            if (endianness == ENDIAN_BIG) {
                big = true;
            } else if (endianness == ENDIAN_SWAP) {
                big = (mFlags & kFlagBigEndian) == 0;
            } else if (endianness > ENDIAN_SWAP) {
                QV_FAIL_MSG("Endianness parameter is invalid");
            }
            mFlags = static_cast<uint8_t>(big ? (mFlags | kFlagBigEndian) : (mFlags & ~kFlagBigEndian));
        }

        // Setters that check their limits; after a report the value is kept
        // cut to the field's width.
        void SetFormat(uint32_t format) { mFormat = format; }
        void SetAlignment(uint32_t alignment) { mAlignment = alignment; }
        void SetPitch(uint32_t pitch) { mPitch = pitch; }
        void SetType(uint32_t type) { mType = static_cast<uint8_t>(type); }
        void SetWidth(uint32_t width);
        void SetHeight(uint32_t height);
        // More than one slice makes the image a VOLUME, one slice NORMAL; an
        // ARRAY sets its slice count first and its type afterwards.
        void SetNumVolumeSlices(uint32_t slices);
        // 1 makes the image NORMAL, 6 a CUBEMAP; no count is stored.
        void SetNumCubeFaces(uint32_t faces);
        void SetNumMipmapLevels(uint32_t levels);
        void SetNumPalettes(uint32_t palettes);

        uint32_t GetFormat() const { return mFormat; }
        uint32_t GetPaletteFormat() const { return mPaletteFormat; }
        uint32_t GetAlignment() const { return mAlignment; }
        uint32_t GetNumMipmapLevels() const { return mNumMipLevels; }
        uint32_t GetNumPaletteEntries() const { return mNumPaletteEntries; }
        uint32_t GetNumPalettes() const { return mNumPalettes; }
        uint32_t GetType() const { return mType; }
        uint32_t GetWidth(uint32_t level = 0) const { return LevelSize(mWidth, level); }
        uint32_t GetHeight(uint32_t level = 0) const { return LevelSize(mHeight, level); }
        uint32_t GetNumVolumeSlices(uint32_t level = 0) const {
            return mType == VOLUME ? LevelSize(mNumVolumeSlices, level) : mNumVolumeSlices;
        }
        uint32_t GetNumCubeFaces() const { return mType == CUBEMAP ? 6 : 1; }
        // Row pitch of a level: the explicit pitch at level 0, else computed.
        uint32_t GetPitch(uint32_t level) const;
        uint32_t GetEndianness() const { return (mFlags & kFlagBigEndian) ? ENDIAN_BIG : ENDIAN_LITTLE; }
        bool QueryEndiannessIs(uint32_t endianness) const;
        bool IsBigEndian() const { return GetEndianness() == ENDIAN_BIG; }
        bool HasPaletteFormat() const { return mPaletteFormat != 0; }
        bool IsPitchComputed() const { return mPitch == 0; }
        bool IsDescriptorValid() const { return mWidth != 0 && mHeight != 0 && mFormat != 0; }

        // Surfaces (faces or slices) at a level, block rows at a level, bytes
        // of a level unpadded.
        uint32_t GetSurfacesAtLevel(uint32_t level) const;
        uint32_t GetBlockRowsAtLevel(uint32_t level) const;
        uint32_t GetLevelSizeUnpadded(uint32_t level) const;
        // Byte offset of a level in the pixel buffer.
        uint32_t GetLevelOffset(uint32_t level) const;

      protected:
        static constexpr uint32_t kDefaultMipLevelAlignment = 128;
        static constexpr uint8_t kFlagBigEndian = 0x01;

        static uint32_t LevelSize(uint32_t size, uint32_t level) {
            const uint32_t shifted = size >> (level & 31);
            return shifted == 0 ? 1 : shifted;
        }

        uint32_t mFormat;
        uint32_t mPaletteFormat;
        uint32_t mAlignment;
        uint32_t mPitch;  // row pitch of level 0; 0: computed from format and width
        uint16_t mWidth;
        uint16_t mHeight;
        uint16_t mNumVolumeSlices;
        uint16_t mNumPaletteEntries;
        uint16_t mNumPalettes;
        uint16_t mReserved0;
        uint8_t mType;
        uint8_t mNumMipLevels;
        uint8_t mFlags;
        uint8_t mReserved1;
    };
    static_assert(sizeof(Descriptor) == 32, "the stored descriptor record is 32 bytes");

    // One locked level (and face) of an image.
    struct LockInfo {
        uint8_t* pixelData;
        uint8_t* palette;
        Image* image;
        uint32_t pitch;
        int32_t slicePitch;  // bytes from one face or slice to the next; 0 for NORMAL
        uint32_t flags;
        uint32_t numSlices;
    };

    Image() = default;
    Image(const Image& other) { CopyFrom(other); }
    Image& operator=(const Image& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~Image() = default;

    // The same pixel buffer.
    bool operator==(const Image& rhs) const { return mPixelBuffer == rhs.mPixelBuffer; }
    bool operator!=(const Image& rhs) const { return !(*this == rhs); }

    const Descriptor& GetDescriptor() const { return mDescriptor; }
    const Descriptor& GetImageDescriptor() const { return mDescriptor; }
    int SetImageDescriptor(const Descriptor& descriptor) {
        mDescriptor = descriptor;
        return 0;
    }
    // Changing the descriptor of an image in place (readers, movers).
    Descriptor& GetMutableDescriptor() { return mDescriptor; }

    bool IsValid() const;

    uint32_t GetFormat() const { return mDescriptor.GetFormat(); }
    uint32_t GetPaletteFormat() const { return mDescriptor.GetPaletteFormat(); }
    uint32_t GetAlignment() const { return mDescriptor.GetAlignment(); }
    uint32_t GetNumMipmapLevels() const { return mDescriptor.GetNumMipmapLevels(); }
    uint32_t GetNumPaletteEntries() const { return mDescriptor.GetNumPaletteEntries(); }
    uint32_t GetNumPalettes() const { return mDescriptor.GetNumPalettes(); }
    uint32_t GetType() const { return mDescriptor.GetType(); }
    uint32_t GetWidth(uint32_t level = 0) const { return mDescriptor.GetWidth(level); }
    uint32_t GetHeight(uint32_t level = 0) const { return mDescriptor.GetHeight(level); }
    uint32_t GetNumVolumeSlices(uint32_t level = 0) const { return mDescriptor.GetNumVolumeSlices(level); }
    uint32_t GetNumCubeFaces() const { return mDescriptor.GetNumCubeFaces(); }
    uint32_t GetPitch(uint32_t level) const { return mDescriptor.GetPitch(level); }
    uint32_t GetEndianness() const { return mDescriptor.GetEndianness(); }
    bool QueryEndiannessIs(uint32_t endianness) const { return mDescriptor.QueryEndiannessIs(endianness); }
    bool IsBigEndian() const { return mDescriptor.IsBigEndian(); }
    bool IsDescriptorValid() const { return mDescriptor.IsDescriptorValid(); }

    uint8_t* GetPixelBuffer() const { return mPixelBuffer; }
    uint8_t* GetPalette() const { return mPalette; }
    bool IsPixelBufferOwned() const { return (mFlags & kOwnsPixelBuffer) != 0; }
    bool IsPaletteOwned() const { return (mFlags & kOwnsPalette) != 0; }
    bool IsLockedForWrite() const { return (mFlags & kLockedForWrite) != 0; }
    void SetCubeFace(uint32_t face) { mCubeFace = face; }
    uint32_t GetCubeFace() const { return mCubeFace; }

    // Attach caller-owned memory.
    void SetPixelBuffer(void* pixels);
    void SetPalette(void* palette);

    // Owned buffers through an allocator (null: the manager's).
    int CreateBuffers(IResourceAllocator* allocator = nullptr);
    int DestroyBuffers(IResourceAllocator* allocator = nullptr);

    // Single-block images: pixel buffer, palette, then the Image object.
    static ResourceDescriptor GetResourceDescriptor(const Descriptor& descriptor);
    static Image* Initialize(const Resource& resource, const Descriptor& descriptor);
    static Image* CreateImage(const Descriptor& descriptor, IResourceAllocator* allocator = nullptr);
    static void DestroyImage(Image* image, IResourceAllocator* allocator = nullptr);
    Image* Clone(IResourceAllocator* allocator = nullptr) const;

    uint32_t GetPixelBufferSize() const;
    uint32_t GetMipmapLevelSize(uint32_t level) const;
    uint32_t GetPaletteSize() const;
    uint32_t GetEntireImageSize() const;
    static uint32_t GetPixelBufferSize(const Descriptor& descriptor);
    // Whether the descriptor's buffers can be sized in 32 bits; the buffer
    // operations refuse descriptors that cannot.
    static bool IsSizeRepresentable(const Descriptor& descriptor);
    static uint32_t GetMipmapLevelSize(const Descriptor& descriptor, uint32_t level);
    static uint32_t GetPaletteSize(const Descriptor& descriptor);
    static uint32_t GetEntireImageSize(const Descriptor& descriptor);

    uint32_t GetDepth() const;
    uint32_t GetPaletteEntryDepth() const;
    bool IsCompressed() const;
    bool IsIndexed() const;
    bool SupportsAlpha() const;

    // 0, or -1 without a pixel buffer, for a second write lock, or for a
    // write lock on a constant image.
    int Lock(uint32_t flags, LockInfo& lockInfo, uint32_t mipmapLevel, uint32_t face);
    int Lock(uint32_t flags, LockInfo& lockInfo, uint32_t mipmapLevel) {
        return Lock(flags, lockInfo, mipmapLevel, mCubeFace);
    }
    int Lock(uint32_t flags, LockInfo& lockInfo, uint32_t mipmapLevel, uint32_t face) const;
    int Lock(uint32_t flags, LockInfo& lockInfo, uint32_t mipmapLevel) const {
        return Lock(flags, lockInfo, mipmapLevel, mCubeFace);
    }
    int Unlock(const LockInfo& lockInfo);
    int Unlock(const LockInfo& lockInfo) const;

    // A NORMAL one-level view of a rectangle of one level, slice and face.
    void GetSubrectangle(Image* outImage, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                         uint32_t mipmapLevel, uint32_t slice, uint32_t face);
    void GetSubrectangle(Image* outImage, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                         uint32_t mipmapLevel, uint32_t slice);
    // A view of the whole level of one slice of an ARRAY image.
    void GetImageAtIndex(Image* outImage, uint32_t mipmapLevel, uint32_t index);

    // Deprecated queries; each reports itself.
    uint32_t GetNumMipmaps() const;
    uint32_t GetZDepth() const;
    uint32_t GetPixelBufferAlignment() const;
    uint32_t GetPaletteAlignment() const;
    uint32_t GetEntireImageAlignment() const;

    // The 48-byte arena record of an image.
    static constexpr uint32_t QVGOBJECTTYPE_IMAGE = 0x20018;

  protected:
    explicit Image(const Descriptor& descriptor) : mDescriptor(descriptor) {}

    static constexpr uint32_t kLockedForWrite = 2;
    static constexpr uint32_t kOwnsPalette = 4;
    static constexpr uint32_t kOwnsPixelBuffer = 8;

    void CopyFrom(const Image& other) {
        mDescriptor = other.mDescriptor;
        mPixelBuffer = other.mPixelBuffer;
        mPalette = other.mPalette;
        mFlags = other.mFlags & ~(kLockedForWrite | kOwnsPalette | kOwnsPixelBuffer);
        mCubeFace = other.mCubeFace;
    }

    Descriptor mDescriptor;
    uint8_t* mPixelBuffer = nullptr;
    uint8_t* mPalette = nullptr;
    uint32_t mFlags = 0;
    uint32_t mCubeFace = 0;
};

// Which of twelve properties two descriptors differ in.
class DescriptorDifference {
  public:
    enum Bit : uint32_t {
        ALIGNMENT = 0,
        ENDIANNESS = 1,
        FORMAT = 2,
        HEIGHT = 3,
        CUBEFACES = 4,
        MIPMAPLEVELS = 5,
        VOLUMESLICES = 6,
        PALETTEFORMAT = 7,
        PALETTEENTRIES = 8,
        PITCH = 9,
        TYPE = 10,
        WIDTH = 11,
    };

    DescriptorDifference() = default;
    void SetFirst(const Image::Descriptor& descriptor) { mFirst = descriptor; }
    void SetSecond(const Image::Descriptor& descriptor) { mSecond = descriptor; }
    void Compute();
    bool IsDifferent(uint32_t bit) const { return (mDifference >> bit) & 1; }
    void SetDifferent(uint32_t bit, bool on) {
        mDifference = on ? (mDifference | (1u << bit)) : (mDifference & ~(1u << bit));
    }

  private:
    Image::Descriptor mFirst;
    Image::Descriptor mSecond;
    uint32_t mDifference = 0;
};

}  // namespace qv::graphics::imageoperate
