// Questions about pixel-format codes: names, depth, kind, the block a format
// stores its pixels in, and the bytes of rows and surfaces. Free functions
// without state; only the name functions scan the 93-row table.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate::ImageFormatInfo {

// The block in which a format stores pixels.
struct BlockDescription {
    uint32_t numHorizontalPixels;
    uint32_t numVerticalPixels;
    uint32_t numBitsPerBlock;
    uint32_t numBytesPerBlock;
};

// The table name ("A8R8G8B8"), or "NA" for a code not in the table.
const char* GetFormatName(uint32_t format);
// The code of a table name, with or without the "Image::FORMAT_" prefix; 0 if none.
uint32_t GetFormatFromName(const char* name);
uint32_t GetNumFormats();
// The code of table row `index`; 0 past the table.
uint32_t GetFormatByIndex(uint32_t index);

inline uint32_t GetDepth(uint32_t format) { return format & 0xFF; }
inline uint32_t GetKind(uint32_t format) { return (format >> 16) & 0xF; }
inline bool IsCompressed(uint32_t format) { return GetKind(format) == 3; }
inline bool IsIndexed(uint32_t format) { return GetKind(format) == 4; }
inline bool HasChannelFlags(uint32_t format, uint32_t mask) { return (((format >> 8) & 0x3F) & mask) == mask; }
inline bool SupportsAlpha(uint32_t format) { return HasChannelFlags(format, 1); }
inline uint32_t GetEndianSwapMode(uint32_t format) { return (format >> 14) & 0x3; }

uint32_t GetMaxPaletteEntries(uint32_t format);
void GetBlockDescription(BlockDescription* outBlockDesc, uint32_t format);
// Bytes of one row of blocks of an image `width` pixels wide at a level.
uint32_t GetRowPitch(uint32_t format, uint32_t width, uint32_t mipmapLevel);
// Bytes of one surface at a level (YV12 is planar).
uint32_t GetSurfaceSize(uint32_t format, uint32_t width, uint32_t height, uint32_t mipmapLevel);
// Blocks across (or down) a level for a block dimension; at least 1.
uint32_t GetBlocksAtLevel(uint32_t pixels, uint32_t blockPixels, uint32_t mipmapLevel);

}  // namespace qv::graphics::imageoperate::ImageFormatInfo
