// What the device layer knows about each D3DFORMAT: bits per pixel, block
// compression, depth and stencil, and how a level of a given size is laid out
// in memory (row pitch, number of rows: block rows for DXT formats).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

struct FormatInfo {
    uint32_t bitsPerPixel;  // per texel; 4 for DXT1, 8 for DXT2-5
    uint32_t blockBytes;    // bytes per 4x4 block; 0 when not block-compressed
    bool depth;             // a depth(-stencil) format
    bool stencil;           // has stencil bits
    bool index;             // an index-buffer format
};

// False for formats the layer does not know (info untouched).
bool DescribeFormat(D3DFORMAT format, FormatInfo* info);

// Every D3DFORMAT that a texture can have, in the order the Direct3D 9
// headers declare them (59 entries, D3DFMT_R8G8B8 first, D3DFMT_CxV8U8 last).
const D3DFORMAT* TextureFormatList(size_t* count);

// Bytes per row of a level `width` texels wide: block rows for compressed
// formats; otherwise rounded up to `alignment` (a power of two, at least 1).
uint32_t LevelRowPitch(const FormatInfo& info, uint32_t width, uint32_t alignment);
// Rows of a level `height` texels high: one per 4 texel rows when compressed.
uint32_t LevelRowCount(const FormatInfo& info, uint32_t height);
// Number of levels of a full mipmap chain down to 1x1x1.
uint32_t FullMipChainLength(uint32_t width, uint32_t height, uint32_t depth);

constexpr bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace d3d9
