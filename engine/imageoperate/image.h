// The image library's in-memory image and the descriptor that says what its
// pixels are. The descriptor is a 32-byte record that images stored in
// arenas keep byte for byte, so its field order and widths are fixed.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::graphics::imageoperate {

class Image {
  public:
    enum Type : uint8_t { NORMAL = 0, CUBEMAP = 1, VOLUME = 2, ARRAY = 3 };

    // 0 to 3 stand for the target's own order, which is little-endian here.
    enum Endianness : uint32_t { ENDIAN_TARGET = 2, ENDIAN_LITTLE = 4, ENDIAN_BIG = 5, ENDIAN_SWAP = 6 };

    class Descriptor {
      public:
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

      protected:
        static constexpr uint32_t kDefaultMipLevelAlignment = 128;
        static constexpr uint8_t kFlagBigEndian = 0x01;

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

    const Descriptor& GetDescriptor() const { return mDescriptor; }

  protected:
    explicit Image(const Descriptor& descriptor) : mDescriptor(descriptor) {}

    Descriptor mDescriptor;
};

}  // namespace qv::graphics::imageoperate
