// TGA reading and writing: orientation, colour maps, run-length packets and
// damaged files.
#include <gtest/gtest.h>

#include <vector>

#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/formats/modules.h"
#include "tests/engine/imageoperate/formats/format_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;
using zqtest::MemoryStream;
using Tga = zqtest::ImageLibrary;

std::vector<uint8_t> TgaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t descriptor,
                               uint8_t idLength = 0, uint8_t mapType = 0, uint16_t mapLength = 0,
                               uint8_t entrySize = 0, int16_t x = 0, int16_t y = 0) {
    return {idLength,
            mapType,
            type,
            0,
            0,
            static_cast<uint8_t>(mapLength),
            static_cast<uint8_t>(mapLength >> 8),
            entrySize,
            static_cast<uint8_t>(x),
            static_cast<uint8_t>(x >> 8),
            static_cast<uint8_t>(y),
            static_cast<uint8_t>(y >> 8),
            static_cast<uint8_t>(w),
            static_cast<uint8_t>(w >> 8),
            static_cast<uint8_t>(h),
            static_cast<uint8_t>(h >> 8),
            depth,
            descriptor};
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Tga, BottomUpFileLoadsWithItsFirstRowLast) {
    MemoryStream stream(Concat(TgaHeader(2, 1, 2, 24, 0, 0, 0, 0, 0, 5, 7), {1, 2, 3, 4, 5, 6}));
    zqtest::ReadResult r;
    Meta meta;
    zqtest::ReadImage(stream, &r, &meta);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_R8G8B8);
    const uint8_t* p = r.image.GetPixelBuffer();
    const uint32_t pitch = r.image.GetPitch(0);
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[pitch], 1);
    int32_t x = 0, y = 0, compression = -1;
    ASSERT_TRUE(MetaRecord::GetOffset(&meta, &x, &y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, -7);
    ASSERT_TRUE(MetaRecord::GetInt32(&meta, Meta::METANAME_COMPRESSION, &compression));
    EXPECT_EQ(compression, 0);
}

TEST_F(Tga, ColourMappedFileReadsItsPaletteBehindTheIdField) {
    // ID field of 3 bytes, a 2-entry 24-bit map, then 2 x 1 indices.
    MemoryStream stream(
        Concat(TgaHeader(1, 2, 1, 8, 0x20, 3, 1, 2, 24), {9, 9, 9, 10, 20, 30, 40, 50, 60, 1, 0}));
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_P8);
    EXPECT_EQ(r.image.GetPaletteFormat(), Image::FORMAT_R8G8B8);
    EXPECT_EQ(r.image.GetNumPaletteEntries(), 2u);
    EXPECT_EQ(r.image.GetPalette()[0], 10);
    EXPECT_EQ(r.image.GetPalette()[5], 60);
    EXPECT_EQ(r.image.GetPixelBuffer()[0], 1);
    EXPECT_EQ(r.image.GetPixelBuffer()[1], 0);
}

TEST_F(Tga, RightToLeftRowsAreMirrored) {
    MemoryStream stream(Concat(TgaHeader(3, 4, 1, 8, 0x30), {1, 2, 3, 4}));
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_L8);
    const uint8_t* p = r.image.GetPixelBuffer();
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST_F(Tga, SixteenBitFilesAreA1R5G5B5) {
    MemoryStream stream(Concat(TgaHeader(2, 1, 1, 16, 0x20), {0x34, 0x12}));
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_A1R5G5B5);
}

TEST_F(Tga, RunLengthRowsEncodeAsPacketsOfTheirRuns) {
    struct Case {
        std::vector<uint8_t> row;
        std::vector<uint8_t> packets;
    };
    const Case cases[] = {
        {{5, 5, 7, 7, 7}, {0x81, 5, 0x82, 7}},
        {{5, 5, 6, 7}, {0x03, 5, 5, 6, 7}},           // two equal pixels start a run only before another run
        {{1, 2, 3, 3, 3}, {0x04, 1, 2, 3, 3, 3}},     // a raw packet ending near the row's end takes the rest
        {{1, 2, 3, 3, 3, 4, 5}, {0x01, 1, 2, 0x82, 3, 0x01, 4, 5}},
    };
    for (const Case& c : cases) {
        Image image;
        zqtest::MakeImage(&image, static_cast<uint32_t>(c.row.size()), 1, Image::FORMAT_L8, c.row);
        MemoryStream stream;
        ASSERT_EQ(zqtest::WriteRunLengthImage(stream, MODULE_TGA, image), 0);
        EXPECT_EQ(stream.data[2], 11);  // grey, run-length encoded
        EXPECT_EQ(std::vector<uint8_t>(stream.data.begin() + 18, stream.data.end()), c.packets);
        // And it reads back to the same row.
        zqtest::ReadResult r;
        zqtest::ReadImage(stream, &r);
        ASSERT_EQ(r.read, 0);
        EXPECT_EQ(std::vector<uint8_t>(r.image.GetPixelBuffer(), r.image.GetPixelBuffer() + c.row.size()), c.row);
        image.DestroyBuffers();
    }
}

TEST_F(Tga, RoundTripsTrueColourImages) {
    for (uint32_t format : {Image::FORMAT_A8R8G8B8, Image::FORMAT_R8G8B8, Image::FORMAT_A1R5G5B5}) {
        Image image;
        std::vector<uint8_t> pixels(3 * 2 * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
        zqtest::MakeImage(&image, 3, 2, format, pixels);
        MemoryStream stream;
        ASSERT_EQ(zqtest::WriteImage(stream, MODULE_TGA, image), 0);
        EXPECT_EQ(stream.data[17] & 0x20, 0x20);  // written top-down
        zqtest::ReadResult r;
        zqtest::ReadImage(stream, &r);
        ASSERT_EQ(r.read, 0);
        EXPECT_EQ(r.image.GetFormat(), format);
        for (uint32_t y = 0; y < 2; ++y)
            EXPECT_EQ(std::memcmp(r.image.GetPixelBuffer() + y * r.image.GetPitch(0),
                                  image.GetPixelBuffer() + y * image.GetPitch(0), image.GetPitch(0)),
                      0);
        image.DestroyBuffers();
    }
}

TEST_F(Tga, WritesOnlyItsFourFormats) {
    Image image;
    image.SetImageDescriptor(Image::Descriptor(2, 2, Image::FORMAT_P8));
    image.GetMutableDescriptor().SetPaletteFormat(Image::FORMAT_A8R8G8B8);
    image.GetMutableDescriptor().SetNumPaletteEntries(4);
    image.CreateBuffers();
    MemoryStream stream;
    EXPECT_EQ(zqtest::WriteImage(stream, MODULE_TGA, image), IMAGEIO_FORMAT_NOT_WRITABLE);
    EXPECT_TRUE(stream.data.empty());
    image.DestroyBuffers();
}

TEST_F(Tga, IdentifyScoresPlausibleHeadersHigher) {
    struct Case {
        std::vector<uint8_t> header;
        int score;
    };
    const Case cases[] = {
        {TgaHeader(2, 4096, 16, 32, 0), 100},
        {TgaHeader(2, 4097, 16, 32, 0), 60},
        {TgaHeader(2, 16, 16, 32, 0, 0, 0, 0, 0, -1, 0), 60},  // negative origins fail the range test
        {TgaHeader(4, 16, 16, 32, 0), 0},
        {TgaHeader(2, 16, 16, 12, 0), 0},
        {{1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.header);
        EXPECT_EQ(TgaReaderTable().Identify(&stream), c.score);
    }
}

TEST_F(Tga, DamagedFilesAreRefused) {
    // Rows stop at the end of the data: the read fails with the rows read so far.
    MemoryStream truncated(Concat(TgaHeader(3, 2, 2, 8, 0x20), {1, 2, 3}));
    zqtest::ReadResult r;
    zqtest::ReadImage(truncated, &r);
    EXPECT_EQ(r.read, -1);
    EXPECT_EQ(r.image.GetPixelBuffer()[0], 1);

    // A run that overruns its row is cut at the row's end.
    MemoryStream overrun(Concat(TgaHeader(11, 2, 2, 8, 0x20), {0xFF, 7, 0x81, 9}));
    zqtest::ReadResult o;
    zqtest::ReadImage(overrun, &o);
    EXPECT_EQ(o.read, 0);
    EXPECT_EQ(o.image.GetPixelBuffer()[o.image.GetPitch(0)], 9);

    // A colour map larger than the palette the image was given is refused.
    MemoryStream map(Concat(TgaHeader(1, 1, 1, 8, 0x20, 0, 1, 4, 32), std::vector<uint8_t>(17, 1)));
    ImageReader<ANY> reader;
    ASSERT_EQ(reader.Open(&map), 0);
    Image::Descriptor d;
    ASSERT_EQ(reader.ReadMeta(0, &d, nullptr), 0);
    d.SetNumPaletteEntries(2);
    Image small;
    small.SetImageDescriptor(d);
    small.CreateBuffers();
    EXPECT_EQ(reader.Read(0, &small), -1);
    reader.Close();
    small.DestroyBuffers();

    // Pixels deeper than the image's rows are refused rather than written past them.
    MemoryStream deep(Concat(TgaHeader(2, 2, 1, 32, 0x20), std::vector<uint8_t>(8, 1)));
    ImageReader<ANY> deepReader;
    ASSERT_EQ(deepReader.Open(&deep), 0);
    Image::Descriptor deepDescriptor;
    ASSERT_EQ(deepReader.ReadMeta(0, &deepDescriptor, nullptr), 0);
    Image narrow;
    zqtest::MakeImage(&narrow, 2, 1, Image::FORMAT_L8);
    EXPECT_EQ(deepReader.Read(0, &narrow), -1);
    deepReader.Close();
    narrow.DestroyBuffers();
}

}  // namespace
