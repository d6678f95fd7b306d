// The format name table and the block and size arithmetic of pixel formats.
#include "engine/imageoperate/image_format_info.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/align.h"
#include "engine/imageoperate/image_format_codes.h"

namespace qv::graphics::imageoperate::ImageFormatInfo {
namespace {

using Image = ImageFormatCodes;

// One row ties a format code to its bare name, without the prefix that GetFormatFromName also
// accepts. Both lookups and the enumeration read this same table.
struct FormatName {
    uint32_t format;
    const char* name;
};

// Sorted by name compared as lower case; the row index is the enumeration order.
constexpr FormatName kFormatNames[] = {
    {Image::FORMAT_A16B16G16R16, "A16B16G16R16"},
    {Image::FORMAT_A16B16G16R16F, "A16B16G16R16F"},
    {Image::FORMAT_A16L16, "A16L16"},
    {Image::FORMAT_A16R16G16B16, "A16R16G16B16"},
    {Image::FORMAT_A1B5G5R5, "A1B5G5R5"},
    {Image::FORMAT_A1R5G5B5, "A1R5G5B5"},
    {Image::FORMAT_A2B10G10R10, "A2B10G10R10"},
    {Image::FORMAT_A2R10G10B10, "A2R10G10B10"},
    {Image::FORMAT_A2W10V10U10, "A2W10V10U10"},
    {Image::FORMAT_A32B32G32R32F, "A32B32G32R32F"},
    {Image::FORMAT_A32R32G32B32F, "A32R32G32B32F"},
    {Image::FORMAT_A4L4, "A4L4"},
    {Image::FORMAT_A4R4G4B4, "A4R4G4B4"},
    {Image::FORMAT_A8, "A8"},
    {Image::FORMAT_A8B8G8R8, "A8B8G8R8"},
    {Image::FORMAT_A8L8, "A8L8"},
    {Image::FORMAT_A8P8, "A8P8"},
    {Image::FORMAT_A8R3G3B2, "A8R3G3B2"},
    {Image::FORMAT_A8R8G8B8, "A8R8G8B8"},
    {Image::FORMAT_B8G8R8, "B8G8R8"},
    {Image::FORMAT_B8G8R8A8, "B8G8R8A8"},
    {Image::FORMAT_CTX1, "CTX1"},
    {Image::FORMAT_CxV8U8, "CxV8U8"},
    {Image::FORMAT_D15S1, "D15S1"},
    {Image::FORMAT_D16, "D16"},
    {Image::FORMAT_D24FS8, "D24FS8"},
    {Image::FORMAT_D24S8, "D24S8"},
    {Image::FORMAT_D24X4S4, "D24X4S4"},
    {Image::FORMAT_D24X8, "D24X8"},
    {Image::FORMAT_D32, "D32"},
    {Image::FORMAT_DXN, "DXN"},
    {Image::FORMAT_DXT1, "DXT1"},
    {Image::FORMAT_DXT1_SWAPPED, "DXT1_SWAPPED"},
    {Image::FORMAT_DXT2, "DXT2"},
    {Image::FORMAT_DXT2_SWAPPED, "DXT2_SWAPPED"},
    {Image::FORMAT_DXT3, "DXT3"},
    {Image::FORMAT_DXT3_SWAPPED, "DXT3_SWAPPED"},
    {Image::FORMAT_DXT3A, "DXT3A"},
    {Image::FORMAT_DXT3A_1111, "DXT3A_1111"},
    {Image::FORMAT_DXT4, "DXT4"},
    {Image::FORMAT_DXT4_SWAPPED, "DXT4_SWAPPED"},
    {Image::FORMAT_DXT5, "DXT5"},
    {Image::FORMAT_DXT5_SWAPPED, "DXT5_SWAPPED"},
    {Image::FORMAT_DXT5A, "DXT5A"},
    {Image::FORMAT_F16, "F16"},
    {Image::FORMAT_F24S8, "F24S8"},
    {Image::FORMAT_G16R16, "G16R16"},
    {Image::FORMAT_G16R16F, "G16R16F"},
    {Image::FORMAT_G32R32F, "G32R32F"},
    {Image::FORMAT_G8B8, "G8B8"},
    {Image::FORMAT_G8R8, "G8R8"},
    {Image::FORMAT_G8R8_G8B8, "G8R8_G8B8"},
    {Image::FORMAT_INDEX16, "INDEX16"},
    {Image::FORMAT_INDEX32, "INDEX32"},
    {Image::FORMAT_L1, "L1"},
    {Image::FORMAT_L16, "L16"},
    {Image::FORMAT_L4, "L4"},
    {Image::FORMAT_L6V5U5, "L6V5U5"},
    {Image::FORMAT_L8, "L8"},
    {Image::FORMAT_MULTI2_ARGB8, "MULTI2_ARGB8"},
    {Image::FORMAT_P4, "P4"},
    {Image::FORMAT_P4HH, "P4HH"},
    {Image::FORMAT_P4HL, "P4HL"},
    {Image::FORMAT_P8, "P8"},
    {Image::FORMAT_P8H, "P8H"},
    {Image::FORMAT_Q16W16V16U16, "Q16W16V16U16"},
    {Image::FORMAT_Q4W4V4U4, "Q4W4V4U4"},
    {Image::FORMAT_Q8W8V8U8, "Q8W8V8U8"},
    {Image::FORMAT_R16F, "R16F"},
    {Image::FORMAT_R32F, "R32F"},
    {Image::FORMAT_R3G3B2, "R3G3B2"},
    {Image::FORMAT_R4G4B4, "R4G4B4"},
    {Image::FORMAT_R4G4B4A4, "R4G4B4A4"},
    {Image::FORMAT_R5G5B5A1, "R5G5B5A1"},
    {Image::FORMAT_R5G6B5, "R5G6B5"},
    {Image::FORMAT_R6G5B5, "R6G5B5"},
    {Image::FORMAT_R8B8, "R8B8"},
    {Image::FORMAT_R8G8_B8G8, "R8G8_B8G8"},
    {Image::FORMAT_R8G8B8, "R8G8B8"},
    {Image::FORMAT_R8G8B8A8, "R8G8B8A8"},
    {Image::FORMAT_UYVY, "UYVY"},
    {Image::FORMAT_V16U16, "V16U16"},
    {Image::FORMAT_V8U8, "V8U8"},
    {Image::FORMAT_X1R5G5B5, "X1R5G5B5"},
    {Image::FORMAT_X4R4G4B4, "X4R4G4B4"},
    {Image::FORMAT_X8B8G8R8, "X8B8G8R8"},
    {Image::FORMAT_X8L8V8U8, "X8L8V8U8"},
    {Image::FORMAT_X8R8G8B8, "X8R8G8B8"},
    {Image::FORMAT_YUY2, "YUY2"},
    {Image::FORMAT_YV12, "YV12"},
    {Image::FORMAT_Z16, "Z16"},
    {Image::FORMAT_Z24, "Z24"},
    {Image::FORMAT_Z32, "Z32"},
};
constexpr uint32_t kNumFormats = sizeof(kFormatNames) / sizeof(kFormatNames[0]);
// Adding or removing a row means changing this number too. It also shifts the index of the rows
// that follow, which matters to code that keeps indices from GetFormatByIndex.
static_assert(kNumFormats == 93);

constexpr char kPrefix[] = "Image::FORMAT_";
// Leaves out the terminating zero, so 14 characters are compared. With it included, only a string
// that ends right after the prefix would match.
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;

// Whole-byte blocks use the byte count; others are packed by bits and the total is rounded up to a
// byte. Ten blocks of 1 bit take (10 + 7) / 8 = 2 bytes. The products are 32-bit, so the count
// must be small enough for them to fit.
uint32_t BytesOfBlocks(const BlockDescription& block, uint32_t count) {
    if (block.numBitsPerBlock % 8 == 0) return count * block.numBytesPerBlock;
    return (count * block.numBitsPerBlock + 7) / 8;
}

}  // namespace

// A code without a row gives "NA", never null, so the result can be printed directly. That string
// has no row of its own, and GetFormatFromName turns it into 0.
const char* GetFormatName(uint32_t format) {
    for (const FormatName& row : kFormatNames)
        if (row.format == format) return row.name;
    return "NA";
}

uint32_t GetFormatFromName(const char* name) {
    if (name == nullptr) return 0;
    // "Image::FORMAT_DXT1" and "DXT1" both find the same row. The prefix is skipped once, and the
    // rest must match in full and in case: "dxt1" gives 0.
    if (std::strncmp(name, kPrefix, kPrefixLength) == 0) name += kPrefixLength;
    for (const FormatName& row : kFormatNames)
        if (std::strcmp(row.name, name) == 0) return row.format;
    return 0;
}

uint32_t GetNumFormats() { return kNumFormats; }

// Index 0 is A16B16G16R16 and index 92 is Z32. An index past the end gives 0, the value a
// descriptor counts as no format.
uint32_t GetFormatByIndex(uint32_t index) { return index < kNumFormats ? kFormatNames[index].format : 0; }

uint32_t GetMaxPaletteEntries(uint32_t format) {
    // Formats that are not indexed have no palette, so they leave before the shift below is
    // reached.
    if (!IsIndexed(format)) return 0;
    switch (format) {
        case Image::FORMAT_A8P8:
        case Image::FORMAT_P8H:
            return 256;
        case Image::FORMAT_INDEX32:
            // Returned as a constant, 2 to the power 31 minus 1, instead of going through the
            // shift, which is undefined for a 32-bit value once the count reaches 32.
            return 2147483647u;
        case Image::FORMAT_P4HH:
        case Image::FORMAT_P4HL:
            return 16;
        default:
            // One entry for each value an index can take: a depth of 8 gives 256 and a depth of 4
            // gives 16. A new indexed format whose depth is not its index width needs a case of
            // its own above.
            return 1u << GetDepth(format);
    }
}

// Fills in pixels across, pixels down, bits and bytes of the smallest unit the format stores. The
// pitch and size functions below take their numbers from here, so a new format with blocks larger
// than one pixel must get a case.
void GetBlockDescription(BlockDescription* outBlockDesc, uint32_t format) {
    QV_ASSERT(outBlockDesc != NULL);
    // After the report nothing is written, so the caller's description stays as it was.
    if (outBlockDesc == nullptr) return;
    switch (format) {
        case Image::FORMAT_DXN:
        case Image::FORMAT_DXT2:
        case Image::FORMAT_DXT3:
        case Image::FORMAT_DXT4:
        case Image::FORMAT_DXT5:
        case Image::FORMAT_DXT2_SWAPPED:
        case Image::FORMAT_DXT3_SWAPPED:
        case Image::FORMAT_DXT4_SWAPPED:
        case Image::FORMAT_DXT5_SWAPPED:
            *outBlockDesc = {4, 4, 128, 16};
            break;
        case Image::FORMAT_DXT1:
        case Image::FORMAT_DXT1_SWAPPED:
        case Image::FORMAT_DXT3A:
        case Image::FORMAT_DXT3A_1111:
        case Image::FORMAT_DXT5A:
        // Same 4 by 4 pixels as the group above in half the space: 8 bytes a block, or 4 bits a
        // pixel.
        case Image::FORMAT_CTX1:
            *outBlockDesc = {4, 4, 64, 8};
            break;
        case Image::FORMAT_G8R8_G8B8:
        case Image::FORMAT_R8G8_B8G8:
        case Image::FORMAT_UYVY:
        // Two neighbouring pixels share 4 bytes, so an odd width is rounded up to a pair: 5 pixels
        // take 3 blocks, 12 bytes.
        case Image::FORMAT_YUY2:
            *outBlockDesc = {2, 1, 32, 4};
            break;
        case Image::FORMAT_L4:
        // Two pixels share one byte, which makes the block a whole byte and each row start on a
        // byte boundary: 5 pixels take 3 bytes.
        case Image::FORMAT_P4:
            *outBlockDesc = {2, 1, 8, 1};
            break;
        // Any other code, known or not, is treated as one pixel per block. The byte count is read
        // from bits 3 to 7 of the format code itself.
        default:
            *outBlockDesc = {1, 1, GetDepth(format), (format >> 3) & 0x1F};
            break;
    }
    QV_ASSERT((outBlockDesc->numHorizontalPixels * outBlockDesc->numVerticalPixels) > 0);
}

// The level is applied to the pixels before rounding up to blocks. With 10 pixels and blocks of 4,
// level 0 has 3 blocks, level 1 has 5 pixels and so 2 blocks, and level 4 shifts to 0 pixels but
// still counts as 1 block.
uint32_t GetBlocksAtLevel(uint32_t pixels, uint32_t blockPixels, uint32_t mipmapLevel) {
    // The mask keeps the shift below 32, as a wider shift of a 32-bit value is undefined.
    uint32_t count = pixels >> (mipmapLevel & 31);
    if (blockPixels > 1) count = (count + blockPixels - 1) / blockPixels;
    return count == 0 ? 1 : count;
}

// Bytes in one row of blocks, which for 4 by 4 blocks covers four pixel rows. DXT1 at width 10,
// level 1, has 2 blocks and a pitch of 16. No alignment is added.
uint32_t GetRowPitch(uint32_t format, uint32_t width, uint32_t mipmapLevel) {
    BlockDescription block;
    GetBlockDescription(&block, format);
    return BytesOfBlocks(block, GetBlocksAtLevel(width, block.numHorizontalPixels, mipmapLevel));
}

// Size of a single face or slice at one level, without the padding between levels. DXT1 at 10 by
// 10, level 0, is 3 by 3 blocks: a pitch of 24 times 3 rows gives 72 bytes.
uint32_t GetSurfaceSize(uint32_t format, uint32_t width, uint32_t height, uint32_t mipmapLevel) {
    BlockDescription block;
    GetBlockDescription(&block, format);
    const uint32_t across = GetBlocksAtLevel(width, block.numHorizontalPixels, mipmapLevel);
    const uint32_t down = GetBlocksAtLevel(height, block.numVerticalPixels, mipmapLevel);
    const uint32_t pitch = BytesOfBlocks(block, across);
    if (format == Image::FORMAT_YV12) {
        // Planar: the luminance plane and two quarter-size chroma planes,
        // each rounded up to the row pitch.
        uint32_t size = SizeAlign(across * down, pitch);
        // Each chroma plane halves both counts: at 16 by 8 the luminance plane has 128 bytes and
        // each chroma plane 8 * 4 = 32, before rounding.
        size = SizeAlign(size + (across / 2) * (down / 2), pitch);
        return SizeAlign(size + (across / 2) * (down / 2), pitch);
    }
    // The row count is in blocks, not pixels, to match a pitch that covers a whole row of blocks.
    return pitch * down;
}

}  // namespace qv::graphics::imageoperate::ImageFormatInfo
