#include "engine/imageoperate/movers/dxt/dxt_movers.h"

#include <cstring>
#include <utility>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/movers/dxt/dxt_block_decode.h"

namespace qv::graphics::imageoperate {
namespace {

enum Kind { KIND_DXT1, KIND_DXT3, KIND_DXT5, KIND_DXN };

[[maybe_unused]] bool Accepts(Kind kind, bool swapped, uint32_t format) {
    switch (kind) {
        case KIND_DXT1: return format == (swapped ? Image::FORMAT_DXT1_SWAPPED : Image::FORMAT_DXT1);
        case KIND_DXT3:
            return swapped ? (format == Image::FORMAT_DXT2_SWAPPED || format == Image::FORMAT_DXT3_SWAPPED)
                           : (format == Image::FORMAT_DXT2 || format == Image::FORMAT_DXT3);
        case KIND_DXT5:
            return swapped ? (format == Image::FORMAT_DXT4_SWAPPED || format == Image::FORMAT_DXT5_SWAPPED)
                           : (format == Image::FORMAT_DXT4 || format == Image::FORMAT_DXT5);
        case KIND_DXN: return format == Image::FORMAT_DXN;
    }
    return false;
}

// The 16 texels of one block, raster order, as A8R8G8B8 words.
void DecodeBlock(Kind kind, const uint8_t* block, uint8_t tile[64]) {
    if (kind == KIND_DXN) {
        DecodeDxnChannel(tile, 2, block);
        DecodeDxnChannel(tile, 0, block);
        DecodeDxnChannel(tile, 3, block + 8);
        DecodeDxnChannel(tile, 1, block + 8);
        return;
    }
    const uint8_t* colorBlock = kind == KIND_DXT1 ? block : block + 8;
    DxtColor palette[MaxNumDXTColorChoices];
    DecodeDxtColorPalette(palette, colorBlock);
    uint8_t alphaPalette[8];
    if (kind == KIND_DXT5) DecodeDxtAlphaPalette(alphaPalette, block);
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            const uint32_t choice = (colorBlock[4 + r] >> (2 * c)) & 3;
            QV_ASSERT(choice < MaxNumDXTColorChoices);
            DxtColor texel = palette[choice];
            if (kind == KIND_DXT3) {
                const uint32_t word = block[2 * r] | (block[2 * r + 1] << 8);
                texel.a = static_cast<uint8_t>(17 * ((word >> (4 * c)) & 15));
            } else if (kind == KIND_DXT5) {
                texel.a = alphaPalette[DxtAlphaCode(block, 4 * r + c)];
            }
            std::memcpy(tile + 4 * (4 * r + c), &texel, 4);
        }
    }
}

int Decode(Kind kind, bool swapped, Image& out, const Image& in) {
    QV_ASSERT(out.GetWidth() == in.GetWidth());
    QV_ASSERT(out.GetHeight() == in.GetHeight());
    QV_ASSERT_MSG(Accepts(kind, swapped, in.GetFormat()), "Unexpected source format");
    QV_ASSERT(out.GetNumMipmapLevels() == in.GetNumMipmapLevels());
    QV_ASSERT(out.GetType() == in.GetType());
    QV_ASSERT(out.GetNumVolumeSlices() == in.GetNumVolumeSlices());
    Image::Descriptor& d = out.GetMutableDescriptor();
    d.SetFormat(Image::FORMAT_A8R8G8B8);
    d.SetPaletteFormat(0);
    out.SetPalette(nullptr);

    const uint32_t blockBytes = kind == KIND_DXT1 ? 8 : 16;
    const uint32_t levels = in.GetNumMipmapLevels() < out.GetNumMipmapLevels() ? in.GetNumMipmapLevels()
                                                                               : out.GetNumMipmapLevels();
    for (uint32_t level = 0; level < levels; ++level) {
        Image::LockInfo src, dst;
        int result = in.Lock(Image::LOCK_READ, src, level, 0);
        QV_ASSERT(result >= 0);
        if (result < 0) continue;
        result = out.Lock(Image::LOCK_WRITE, dst, level, 0);
        QV_ASSERT(result >= 0);
        if (result < 0) {
            in.Unlock(src);
            continue;
        }
        QV_ASSERT((dst.pitch % 4) == 0);
        const uint32_t w = in.GetWidth(level), h = in.GetHeight(level);
        const uint32_t slices = src.numSlices < dst.numSlices ? src.numSlices : dst.numSlices;
        for (uint32_t j = 0; j < slices; ++j) {
            const uint8_t* blockRow = src.pixelData + static_cast<intptr_t>(j) * src.slicePitch;
            uint8_t* outRow = dst.pixelData + static_cast<intptr_t>(j) * dst.slicePitch;
            for (uint32_t k = 0; k < (h + 3) / 4; ++k, blockRow += src.pitch, outRow += 4 * static_cast<size_t>(dst.pitch)) {
                const uint32_t rows = h - 4 * k < 4 ? h - 4 * k : 4;
                for (uint32_t l = 0; l < (w + 3) / 4; ++l) {
                    const uint32_t columns = w - 4 * l < 4 ? w - 4 * l : 4;
                    uint8_t block[16];
                    std::memcpy(block, blockRow + l * blockBytes, blockBytes);
                    if (swapped)
                        for (uint32_t b = 0; b < blockBytes; b += 2) std::swap(block[b], block[b + 1]);
                    uint8_t tile[64];
                    DecodeBlock(kind, block, tile);
                    for (uint32_t r = 0; r < rows; ++r)
                        std::memcpy(outRow + static_cast<size_t>(r) * dst.pitch + 16 * l, tile + 16 * r, 4 * columns);
                }
            }
        }
        out.Unlock(dst);
        in.Unlock(src);
    }
    return 0;
}

}  // namespace

int ImageMover_DXT1_to_A8R8G8B8(const Resource&, Image& out, const Image& in) {
    return Decode(KIND_DXT1, false, out, in);
}
int ImageMover_DXT1_SWAPPED_to_A8R8G8B8(const Resource&, Image& out, const Image& in) {
    return Decode(KIND_DXT1, true, out, in);
}
int ImageMover_DXT3_to_A8R8G8B8(const Resource&, Image& out, const Image& in) {
    return Decode(KIND_DXT3, false, out, in);
}
int ImageMover_DXT3_SWAPPED_to_A8R8G8B8(const Resource&, Image& out, const Image& in) {
    return Decode(KIND_DXT3, true, out, in);
}
int ImageMover_DXT5_to_A8R8G8B8(const Resource&, Image& out, const Image& in) {
    return Decode(KIND_DXT5, false, out, in);
}
int ImageMover_DXT5_SWAPPED_to_A8R8G8B8(const Resource&, Image& out, const Image& in) {
    return Decode(KIND_DXT5, true, out, in);
}
int ImageMover_DXN_to_A8R8G8B8(const Resource&, Image& out, const Image& in) {
    return Decode(KIND_DXN, false, out, in);
}

}  // namespace qv::graphics::imageoperate
