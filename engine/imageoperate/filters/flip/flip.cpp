/*
 * Mirrors surfaces in place by exchanging whole blocks and then, for DXT1 to DXT5, reordering the
 * texel codes within each block. Apply derives a BlockKind from the format and passes a lambda to
 * ForEachSurface, which locks each level and supplies block counts and sizes. The lambda handles
 * the horizontal and the vertical flip as separate passes, so asking for both simply runs one
 * after the other. Inside a block only codes move; the endpoint values stay put, so each code
 * keeps its meaning.
 */
#include "engine/imageoperate/filters/flip/flip.h"

#include <algorithm>
#include <cstring>

#include "engine/imageoperate/filters/common/filter_result.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::imageoperate {
namespace {

// Accepts every code except the packed-pair, planar and swapped block formats.
class FlipAbout final : public IFilterAbout {
  public:
    bool IsSupported(const uint32_t& format) const override {
        switch (format) {
            case Image::FORMAT_MULTI2_ARGB8:
            case Image::FORMAT_R8G8_B8G8:
            case Image::FORMAT_UYVY:
            case Image::FORMAT_YUY2:
            case Image::FORMAT_YV12:
            case Image::FORMAT_DXT1_SWAPPED:
            case Image::FORMAT_DXT2_SWAPPED:
            case Image::FORMAT_DXT3_SWAPPED:
            case Image::FORMAT_DXT4_SWAPPED:
            case Image::FORMAT_DXT5_SWAPPED:
                return false;
            default:
                return true;
        }
    }
    int GetNumImageTypes() const override { return 0; }
    uint32_t GetImageType(int) const override { return 0; }
    bool HasMemoryPoolDescriptor() const override { return false; }
    bool HasOutputDescriptor() const override { return false; }
    int32_t GetFilterCode() const override { return 0; }
};
const FlipAbout sAbout;

// Names the layout to mirror inside a block. BLOCK_DXT1 is 8 bytes of colour; the other two put 8
// bytes of alpha in front, as explicit 4-bit values for BLOCK_DXT3 and as 3-bit codes for
// BLOCK_DXT5. BLOCK_PLAIN blocks are moved but not altered.
enum BlockKind { BLOCK_PLAIN, BLOCK_DXT1, BLOCK_DXT3, BLOCK_DXT5 };

BlockKind KindOf(uint32_t format) {
    switch (format) {
        case Image::FORMAT_DXT1: return BLOCK_DXT1;
        // DXT2 and DXT3 share one bit layout and differ only in whether colour is premultiplied by
        // alpha; the same holds for DXT4 and DXT5.
        case Image::FORMAT_DXT2:
        case Image::FORMAT_DXT3: return BLOCK_DXT3;
        case Image::FORMAT_DXT4:
        case Image::FORMAT_DXT5: return BLOCK_DXT5;
        default: return BLOCK_PLAIN;
    }
}

// Reverses the order of four 2-bit codes without reversing the bits of a code: 0x1B (codes 3, 2,
// 1, 0 from the low end) becomes 0xE4.
uint8_t ReverseCodes2(uint8_t b) {
    return static_cast<uint8_t>(((b & 0x03) << 6) | ((b & 0x0C) << 2) | ((b & 0x30) >> 2) | ((b & 0xC0) >> 6));
}

// Built from single bytes, so the result is little-endian on any host and the pointer needs no
// alignment.
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint64_t Load48(const uint8_t* p) {
    uint64_t v = 0;
    // Runs from the last byte down so that p[0] ends up in the lowest bits, where the code of the
    // first texel sits.
    for (int i = 5; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
void Store48(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 6; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes 0 to 3 hold the two endpoint colours and must not change, as their order also selects the
// DXT1 mode. Bytes 4 to 7 hold one row of codes each.
void MirrorColorCodesHorizontal(uint8_t* colorBlock) {
    for (int r = 0; r < 4; ++r) colorBlock[4 + r] = ReverseCodes2(colorBlock[4 + r]);
}
void MirrorColorCodesVertical(uint8_t* colorBlock) {
    std::swap(colorBlock[4], colorBlock[7]);
    std::swap(colorBlock[5], colorBlock[6]);
}

// The four 3-bit codes of each 12-bit row of an interpolated alpha block.
void MirrorAlphaCodes(uint8_t* alphaBlock, bool horizontal) {
    // The first two bytes are the alpha endpoints and are left alone; the 16 codes fill the
    // remaining 48 bits.
    const uint64_t codes = Load48(alphaBlock + 2);
    uint64_t out = 0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The code of row r, column c starts at bit 3 * (4 * r + c). For r = 1, c = 0 that is
            // bit 12; a horizontal flip moves it to column 3, bit 21, and a vertical one to row 2,
            // bit 24.
            const uint64_t code = (codes >> (3 * (4 * r + c))) & 7;
            const int tr = horizontal ? r : 3 - r;
            const int tc = horizontal ? 3 - c : c;
            out |= code << (3 * (4 * tr + tc));
        }
    }
    Store48(alphaBlock + 2, out);
}

void MirrorInsideBlock(uint8_t* block, BlockKind kind, bool horizontal) {
    switch (kind) {
        case BLOCK_DXT1:
            horizontal ? MirrorColorCodesHorizontal(block) : MirrorColorCodesVertical(block);
            break;
        case BLOCK_DXT3:
            if (horizontal) {
                for (int r = 0; r < 4; ++r) {
                    const uint16_t w = Load16(block + 2 * r);
                    // Each row is four 4-bit alphas, so reversing the nibbles mirrors it: 0x1234
                    // becomes 0x4321.
                    Store16(block + 2 * r, static_cast<uint16_t>(((w & 0xF) << 12) | ((w & 0xF0) << 4) |
                                                                 ((w & 0xF00) >> 4) | ((w & 0xF000) >> 12)));
                }
                MirrorColorCodesHorizontal(block + 8);
            } else {
                // Rows are 2 bytes each: k = 0 exchanges bytes 0-1 with 6-7, and k = 1 exchanges
                // 2-3 with 4-5.
                for (int k = 0; k < 2; ++k) std::swap_ranges(block + 2 * k, block + 2 * k + 2, block + 6 - 2 * k);
                MirrorColorCodesVertical(block + 8);
            }
            break;
        case BLOCK_DXT5:
            MirrorAlphaCodes(block, horizontal);
            horizontal ? MirrorColorCodesHorizontal(block + 8) : MirrorColorCodesVertical(block + 8);
            break;
        case BLOCK_PLAIN:
            break;
    }
}

// Calls surfaceOp(first row, blocks per row, block rows, bytes per block,
// row pitch) for every surface of every level.
template <class SurfaceOp>
void ForEachSurface(Image& image, SurfaceOp surfaceOp) {
    ImageFormatInfo::BlockDescription block;
    ImageFormatInfo::GetBlockDescription(&block, image.GetFormat());
    for (uint32_t level = 0; level < image.GetNumMipmapLevels(); ++level) {
        Image::LockInfo lock;
        [[maybe_unused]] const int result = image.Lock(Image::LOCK_READ | Image::LOCK_WRITE, lock, level, 0);
        QV_ASSERT(result >= 0);
        if (result < 0) continue;
        // Counts blocks, not pixels, and rounds up: a width of 10 with blocks 4 pixels wide gives
        // 3.
        const uint32_t across = (image.GetWidth(level) + block.numHorizontalPixels - 1) / block.numHorizontalPixels;
        const uint32_t down = (image.GetHeight(level) + block.numVerticalPixels - 1) / block.numVerticalPixels;
        for (uint32_t s = 0; s < lock.numSlices; ++s)
            surfaceOp(lock.pixelData + static_cast<intptr_t>(s) * lock.slicePitch, across, down,
                      block.numBytesPerBlock, lock.pitch);
        image.Unlock(lock);
    }
}

}  // namespace

const IFilterAbout& Flip::GetAbout() { return sAbout; }

int Flip::Apply(Image& image) const {
    if (!image.IsValid()) return QV_FILTER_REFUSE(FILTER_INVALID_INPUT, "Attempt to flip an invalid image");
    const BlockKind kind = KindOf(image.GetFormat());
    const bool horizontal = mHorizontal;
    const bool vertical = mVertical;
    ForEachSurface(image, [=](uint8_t* surface, uint32_t across, uint32_t down, uint32_t bytes, uint32_t pitch) {
        if (horizontal) {
            for (uint32_t r = 0; r < down; ++r) {
                uint8_t* row = surface + static_cast<size_t>(r) * pitch;
                // Stops at half the row, as going further would swap the pairs back. With 5
                // blocks, 0 and 4 then 1 and 3 change places, and block 2 stays.
                for (uint32_t i = 0; i < across / 2; ++i)
                    std::swap_ranges(row + i * bytes, row + (i + 1) * bytes, row + (across - 1 - i) * bytes);
                // Covers the whole row, not half of it, because the middle block that did not move
                // still needs its codes mirrored.
                if (kind != BLOCK_PLAIN)
                    for (uint32_t i = 0; i < across; ++i) MirrorInsideBlock(row + i * bytes, kind, true);
            }
        }
        if (vertical) {
            // Only the bytes that hold blocks are exchanged, so padding between rowBytes and pitch
            // is left as it was.
            const size_t rowBytes = static_cast<size_t>(across) * bytes;
            for (uint32_t i = 0; i < down / 2; ++i) {
                uint8_t* top = surface + static_cast<size_t>(i) * pitch;
                std::swap_ranges(top, top + rowBytes, surface + static_cast<size_t>(down - 1 - i) * pitch);
            }
            if (kind != BLOCK_PLAIN)
                for (uint32_t r = 0; r < down; ++r)
                    for (uint32_t i = 0; i < across; ++i)
                        MirrorInsideBlock(surface + static_cast<size_t>(r) * pitch + i * bytes, kind, false);
        }
    });
    return 0;
}

}  // namespace qv::graphics::imageoperate
