// Pixel-format codes: names, enumeration, kinds, blocks and row and surface sizes.
#include "engine/imageoperate/image_format_info.h"

#include <gtest/gtest.h>

#include "engine/imageoperate/image.h"

namespace {

using qv::graphics::imageoperate::Image;
namespace Info = qv::graphics::imageoperate::ImageFormatInfo;

TEST(ImageFormatInfo, NamesAndLookups) {
    EXPECT_STREQ(Info::GetFormatName(0), "NA");
    EXPECT_STREQ(Info::GetFormatName(0x12345678), "NA");
    EXPECT_STREQ(Info::GetFormatName(Image::FORMAT_A8R8G8B8), "A8R8G8B8");
    EXPECT_EQ(Info::GetFormatFromName("DXT5"), 0x32034108u);
    EXPECT_EQ(Info::GetFormatFromName("Image::FORMAT_DXT5"), 0x32034108u);
    EXPECT_EQ(Info::GetFormatFromName("dxt5"), 0u);
    EXPECT_EQ(Info::GetFormatFromName("Image::FORMAT_"), 0u);
    EXPECT_EQ(Info::GetNumFormats(), 93u);
    EXPECT_EQ(Info::GetFormatByIndex(0), 0x10004140u);
    EXPECT_EQ(Info::GetFormatByIndex(92), 0x63008020u);
    EXPECT_EQ(Info::GetFormatByIndex(93), 0u);
    EXPECT_EQ(Info::GetFormatByIndex(36), Image::FORMAT_DXT3_SWAPPED);  // sorts before DXT3A
    // Every row's name finds its own code again.
    for (uint32_t i = 0; i < Info::GetNumFormats(); ++i) {
        const uint32_t code = Info::GetFormatByIndex(i);
        EXPECT_EQ(Info::GetFormatFromName(Info::GetFormatName(code)), code) << i;
    }
}

TEST(ImageFormatInfo, KindsAndFlags) {
    const uint32_t indexed[] = {Image::FORMAT_A8P8, Image::FORMAT_INDEX16, Image::FORMAT_INDEX32, Image::FORMAT_P4,
                                Image::FORMAT_P4HH, Image::FORMAT_P4HL,    Image::FORMAT_P8,      Image::FORMAT_P8H};
    uint32_t indexedCount = 0, compressedCount = 0;
    for (uint32_t i = 0; i < Info::GetNumFormats(); ++i) {
        const uint32_t code = Info::GetFormatByIndex(i);
        indexedCount += Info::IsIndexed(code);
        compressedCount += Info::IsCompressed(code);
    }
    EXPECT_EQ(indexedCount, 8u);
    EXPECT_EQ(compressedCount, 15u);  // CTX1, DXN and the DXT family
    for (uint32_t f : indexed) EXPECT_TRUE(Info::IsIndexed(f)) << Info::GetFormatName(f);
    EXPECT_TRUE(Info::SupportsAlpha(Image::FORMAT_DXT3));
    EXPECT_TRUE(Info::SupportsAlpha(Image::FORMAT_P8));
    EXPECT_FALSE(Info::SupportsAlpha(Image::FORMAT_DXT1));
    EXPECT_FALSE(Info::SupportsAlpha(Image::FORMAT_X8R8G8B8));
    EXPECT_FALSE(Info::SupportsAlpha(Image::FORMAT_R5G6B5));
    EXPECT_EQ(Info::GetMaxPaletteEntries(Image::FORMAT_P8), 256u);
    EXPECT_EQ(Info::GetMaxPaletteEntries(Image::FORMAT_INDEX16), 65536u);
    EXPECT_EQ(Info::GetMaxPaletteEntries(Image::FORMAT_P4), 16u);
    EXPECT_EQ(Info::GetMaxPaletteEntries(Image::FORMAT_P4HH), 16u);
    EXPECT_EQ(Info::GetMaxPaletteEntries(Image::FORMAT_INDEX32), 2147483647u);
    EXPECT_EQ(Info::GetMaxPaletteEntries(Image::FORMAT_A8R8G8B8), 0u);
    EXPECT_EQ(Info::GetEndianSwapMode(Image::FORMAT_A8R8G8B8), 2u);
    EXPECT_EQ(Info::GetEndianSwapMode(Image::FORMAT_R5G6B5), 1u);
    EXPECT_EQ(Info::GetEndianSwapMode(Image::FORMAT_R8G8B8), 0u);
}

TEST(ImageFormatInfo, RowPitches) {
    struct Case {
        uint32_t format, width, level, pitch;
    };
    const Case cases[] = {
        {Image::FORMAT_DXT1, 10, 0, 24},  // 3 blocks across
        {Image::FORMAT_DXT1, 10, 3, 8},   // 10 >> 3 = 1: one block
        {Image::FORMAT_DXT1, 10, 5, 8},   // 10 >> 5 = 0: still one block
        {Image::FORMAT_YUY2, 5, 0, 12},   // 3 pixel pairs
        {Image::FORMAT_L4, 5, 0, 3},
        {Image::FORMAT_R4G4B4, 1, 0, 2},
        {Image::FORMAT_R4G4B4, 2, 0, 3},
        {Image::FORMAT_R4G4B4, 3, 0, 5},
        {Image::FORMAT_L1, 1, 0, 1},
        {Image::FORMAT_L1, 8, 0, 1},
        {Image::FORMAT_L1, 9, 0, 2},
        {Image::FORMAT_A8R8G8B8, 7, 1, 12},
        {Image::FORMAT_A32B32G32R32F, 1, 0, 16},
        {Image::FORMAT_A8R8G8B8, 7, 33, 12},  // the shift count is taken modulo 32
    };
    for (const Case& c : cases)
        EXPECT_EQ(Info::GetRowPitch(c.format, c.width, c.level), c.pitch)
            << Info::GetFormatName(c.format) << " width " << c.width << " level " << c.level;
}

TEST(ImageFormatInfo, SurfaceSizes) {
    EXPECT_EQ(Info::GetSurfaceSize(Image::FORMAT_DXT1, 12, 12, 0), 72u);
    EXPECT_EQ(Info::GetSurfaceSize(Image::FORMAT_A8R8G8B8, 256, 1, 0), 1024u);
    // YV12: luminance plane plus two quarter chroma planes, each padded to the row pitch.
    EXPECT_EQ(Info::GetSurfaceSize(Image::FORMAT_YV12, 4, 4, 0), 16u + 16u + 16u);
    EXPECT_EQ(Info::GetSurfaceSize(Image::FORMAT_YV12, 8, 8, 0), 64u + 32u + 32u);
}

TEST(ImageFormatInfo, BlockDescriptions) {
    Info::BlockDescription b;
    Info::GetBlockDescription(&b, Image::FORMAT_DXT5);
    EXPECT_EQ(b.numHorizontalPixels, 4u);
    EXPECT_EQ(b.numBytesPerBlock, 16u);
    Info::GetBlockDescription(&b, Image::FORMAT_CTX1);
    EXPECT_EQ(b.numBytesPerBlock, 8u);
    Info::GetBlockDescription(&b, Image::FORMAT_UYVY);
    EXPECT_EQ(b.numHorizontalPixels, 2u);
    EXPECT_EQ(b.numBytesPerBlock, 4u);
    Info::GetBlockDescription(&b, 0x12345620);  // unknown: 1 x 1 of its depth
    EXPECT_EQ(b.numBitsPerBlock, 32u);
    EXPECT_EQ(b.numBytesPerBlock, 4u);
}

}  // namespace
