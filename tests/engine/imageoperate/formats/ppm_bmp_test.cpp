// PPM and BMP files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/formats/modules.h"
#include "tests/engine/imageoperate/formats/format_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;
using zqtest::MemoryStream;
using Ppm = zqtest::ImageLibrary;
using Bmp = zqtest::ImageLibrary;

// A string built from a plain literal ends at its first zero byte, so texts passed here must not
// contain one; raw samples with zeros need the byte vector form.
MemoryStream Text(const std::string& text) { return MemoryStream(std::vector<uint8_t>(text.begin(), text.end())); }

TEST_F(Ppm, ReadsSamplesScaledFromTheMaximum) {
    struct Case {
        std::string file;
        uint32_t format;
        std::vector<uint8_t> pixel;
        int32_t encoding;
    };
    // The P6 samples 10, 20, 30 come back as 30, 20, 10, 255: blue first, alpha added. In the P3
    // case 15 of a maximum of 15 scales up to 255. The P5 case with a maximum of 65535 keeps its
    // two sample bytes in file order. The last member is the encoding the reader reports: 1 for
    // binary files (P5, P6) and 0 for text files (P2, P3).
    const Case cases[] = {
        {std::string("P6\n# made by hand\n2 1\n255\n") + "\x0A\x14\x1E\x28\x32\x3C", Image::FORMAT_A8R8G8B8,
         {0x1E, 0x14, 0x0A, 255}, 1},
        {"P3\n1 1\n15\n15 0 0\n", Image::FORMAT_A8R8G8B8, {0, 0, 255, 255}, 0},
        {"P2 1 1 0 7 \n\n\n", Image::FORMAT_L8, {7}, 0},  // a maximum of 0 is taken as 255
        {std::string("P5 1 1 65535\n") + "\x34\x12" + "      ", Image::FORMAT_L16, {0x34, 0x12}, 1},
    };
    for (const Case& c : cases) {
        MemoryStream stream(std::vector<uint8_t>(c.file.begin(), c.file.end()));
        zqtest::ReadResult r;
        Meta meta;
        zqtest::ReadImage(stream, &r, &meta);
        ASSERT_EQ(r.read, 0) << c.file;
        EXPECT_EQ(r.image.GetFormat(), c.format) << c.file;
        // Only as many bytes as the case lists are compared, so the second P6 pixel goes
        // unchecked.
        EXPECT_EQ(std::vector<uint8_t>(r.image.GetPixelBuffer(), r.image.GetPixelBuffer() + c.pixel.size()), c.pixel)
            << c.file;
        // Starting from -1, a value the reader did not set cannot pass for either encoding.
        int32_t encoding = -1;
        EXPECT_TRUE(MetaRecord::GetInt32(&meta, Meta::METANAME_PPMENCODING, &encoding));
        EXPECT_EQ(encoding, c.encoding);
    }
}

TEST_F(Ppm, BinaryBitmapsTakeEightPixelsPerByte) {
    std::string file = "P4\n10 1\n1\n";
    file += static_cast<char>(0xA5);
    file += static_cast<char>(0xC0);
    MemoryStream stream(std::vector<uint8_t>(file.begin(), file.end()));
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    const uint8_t* p = r.image.GetPixelBuffer();
    // Bits are taken from the high end, and a set bit gives 255: 0xA5 is 10100101, the first eight
    // values. Pixels 8 and 9 come from the top two bits of 0xC0, and the six left over are
    // ignored.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 10), (std::vector<uint8_t>{255, 0, 255, 0, 0, 255, 0, 255, 255, 255}));
}

TEST_F(Ppm, IdentifyAndWriting) {
    // The header is complete, but the text is only ten bytes long and holds no sample, which
    // scores 0.
    MemoryStream tiny = Text("P6 1 1 255");
    EXPECT_EQ(PpmReaderTable().Identify(&tiny), 0);
    MemoryStream seven = Text("P7 1 1 255 abc");
    // P7 is recognised with 79, one point under the 80 that a P6 file gets.
    EXPECT_EQ(PpmReaderTable().Identify(&seven), 79);

    Image image;
    zqtest::MakeImage(&image, 3, 1, Image::FORMAT_L8, {1, 2, 3});
    MemoryStream binary;
    ASSERT_EQ(zqtest::WriteImage(binary, MODULE_PPM, image), 0);
    // Without a meta record the writer chooses the binary form. Width and height go on lines of
    // their own, and the samples follow the single line break after the maximum.
    EXPECT_EQ(std::string(binary.data.begin(), binary.data.end()), std::string("P5\n3\n1\n255\n\x01\x02\x03"));

    Meta meta;
    MetaBuilder builder(&meta, MetaRecord::kInt32Size);
    // Encoding 0 asks for text, which turns P5 into P2. Every sample is followed by a space, the
    // last one included.
    MetaRecord::SetInt32(builder.GetNextElementHeader(MetaRecord::kInt32Size), Meta::METANAME_PPMENCODING,
                         Meta::TYPE_INT32, 0);
    builder.Finish();
    MemoryStream text;
    ASSERT_EQ(zqtest::WriteImage(text, MODULE_PPM, image, &meta), 0);
    EXPECT_EQ(std::string(text.data.begin(), text.data.end()), "P2\n3\n1\n255\n1 2 3 ");
    image.DestroyBuffers();

    Image colour;
    // PPM stores no alpha, so the 99 is lost and comes back as 255. The colours are reordered on
    // writing and again on reading, which leaves them as they were.
    zqtest::MakeImage(&colour, 1, 1, Image::FORMAT_A8R8G8B8, {30, 20, 10, 99});
    MemoryStream rgb;
    ASSERT_EQ(zqtest::WriteImage(rgb, MODULE_PPM, colour), 0);
    zqtest::ReadResult r;
    zqtest::ReadImage(rgb, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(std::vector<uint8_t>(r.image.GetPixelBuffer(), r.image.GetPixelBuffer() + 4),
              (std::vector<uint8_t>{30, 20, 10, 255}));
    colour.DestroyBuffers();
}

TEST_F(Ppm, HeadersOfImpossibleSizesAreRefused) {
    MemoryStream huge = Text("P5 70000 1 255\n.....");
    ReaderHandle handle{};
    // The stream is put into the handle directly, without Open, so ReadMeta is tested alone. The
    // width of 70000 is more than 16 bits can hold.
    handle.stream = &huge;
    Image::Descriptor d;
    EXPECT_EQ(PpmReaderTable().ReadMeta(&handle, 0, &d, nullptr), -1);
    // A short file leaves the rest of the image as it was and still succeeds.
    MemoryStream shortFile = Text("P2 2 2 255 9 ");
    zqtest::ReadResult r;
    zqtest::ReadImage(shortFile, &r);
    EXPECT_EQ(r.read, 0);
    // The header promises four samples and the text has one. Only the first pixel is checked, as
    // the others keep whatever the new buffer held.
    EXPECT_EQ(r.image.GetPixelBuffer()[0], 9);
}

// --- BMP ---------------------------------------------------------------------------------

std::vector<uint8_t> BmpFile(uint32_t headerSize, int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                             uint32_t colours, const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows) {
    // Builds a BMP file: the 14-byte file header, an info header of the given size, the palette
    // and the rows. The last field stored here ends at byte 50, so headerSize must be at least 36;
    // the shortest used is 40. Fields not stored stay 0.
    std::vector<uint8_t> f(14 + headerSize, 0);
    f[0] = 'B', f[1] = 'M';
    // Pixels start after both headers and the palette: a 40-byte header with two 4-byte palette
    // entries gives 14 + 40 + 8 = 62.
    const uint32_t offset = 14 + headerSize + static_cast<uint32_t>(palette.size());
    StoreLittleEndian(f.data() + 2, static_cast<int>(offset + rows.size()), 4);
    StoreLittleEndian(f.data() + 10, static_cast<int>(offset), 4);
    StoreLittleEndian(f.data() + 14, static_cast<int>(headerSize), 4);
    StoreLittleEndian(f.data() + 18, w, 4);
    // The sign carries the row order: a positive height means that the bottom row is stored first,
    // a negative one the top row.
    StoreLittleEndian(f.data() + 22, h, 4);
    // The number of colour planes, which is 1 in every BMP file.
    StoreLittleEndian(f.data() + 26, 1, 2);
    StoreLittleEndian(f.data() + 28, bits, 2);
    StoreLittleEndian(f.data() + 30, static_cast<int>(compression), 4);
    StoreLittleEndian(f.data() + 46, static_cast<int>(colours), 4);
    f.insert(f.end(), palette.begin(), palette.end());
    // Rows go in as given. Uncompressed BMP rows take a multiple of four bytes, so callers add the
    // padding themselves, as in {1, 2, 3, 0} for one 24-bit pixel.
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

TEST_F(Bmp, ReadsOrientationAndOpaqueAlpha) {
    // 24-bit, top-down: the first stored row is row 0.
    MemoryStream topDown(BmpFile(40, 1, -2, 24, 0, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}));
    zqtest::ReadResult r;
    zqtest::ReadImage(topDown, &r);
    ASSERT_EQ(r.read, 0);
    // The stored height is -2, and the image must report its size without the sign. The fourth
    // byte of each stored row is padding and does not reach the image.
    EXPECT_EQ(r.image.GetHeight(), 2u);
    EXPECT_EQ(r.image.GetPixelBuffer()[0], 1);

    // 16-bit without compression: A1R5G5B5 with every alpha bit set.
    MemoryStream sixteen(BmpFile(40, 2, 1, 16, 0, 0, {}, {0x34, 0x12, 0, 0}));
    zqtest::ReadResult s;
    zqtest::ReadImage(sixteen, &s);
    ASSERT_EQ(s.read, 0);
    EXPECT_EQ(s.image.GetFormat(), Image::FORMAT_A1R5G5B5);
    // The first pixel is 0x1234. Setting its top bit, the alpha, turns the high byte 0x12 into
    // 0x92; the second pixel, 0, becomes 0x8000.
    EXPECT_EQ(s.image.GetPixelBuffer()[1], 0x92);
    EXPECT_EQ(s.image.GetPixelBuffer()[3], 0x80);

    // 32-bit with a 40-byte header: alpha made opaque.
    MemoryStream thirtyTwo(BmpFile(40, 1, 1, 32, 0, 0, {}, {1, 2, 3, 4}));
    zqtest::ReadResult t;
    zqtest::ReadImage(thirtyTwo, &t);
    ASSERT_EQ(t.read, 0);
    EXPECT_EQ(t.image.GetPixelBuffer()[3], 255);
}

TEST_F(Bmp, IndexedRowsAndPalettes) {
    // 1 bit, width 10: P4 with 5 bytes per row, first pixel in the low nibble.
    MemoryStream mono(BmpFile(40, 10, 1, 1, 0, 2, {0, 0, 0, 0, 255, 255, 255, 0}, {0xB0, 0x40, 0, 0}));
    zqtest::ReadResult r;
    zqtest::ReadImage(mono, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_P4);
    const uint8_t* p = r.image.GetPixelBuffer();
    // The bits 10110000 01 give the pixels 1 0 1 1 0 0 0 0 0 1. Paired with the first in the low
    // nibble, 1 0 becomes 0x01, 1 1 becomes 0x11, and the last pair, 0 1, becomes 0x10.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 5), (std::vector<uint8_t>{0x01, 0x11, 0x00, 0x00, 0x10}));
    EXPECT_EQ(r.image.GetPalette()[7], 255);  // every fourth byte was 0: opaque

    // RLE8: a run of four 7s, then the end-of-line packet consumed as padding.
    MemoryStream rle(BmpFile(40, 4, 1, 8, 1, 1, {9, 9, 9, 9}, {4, 7, 0, 0}));
    // The palette has a single entry, yet index 7 is read through unchanged: the reader does not
    // check indices against the palette.
    zqtest::ReadResult e;
    zqtest::ReadImage(rle, &e);
    ASSERT_EQ(e.read, 0);
    EXPECT_EQ(std::vector<uint8_t>(e.image.GetPixelBuffer(), e.image.GetPixelBuffer() + 4),
              (std::vector<uint8_t>{7, 7, 7, 7}));
}

// Run-length rows as common encoders write them: rows that carry pixels past
// the width (a padding run, or a run that overshoots), each ended by its
// end-of-line packet, a delta and an end of bitmap. Every row lands where
// its end-of-line says, none is lost.
TEST_F(Bmp, RunLengthRowsResyncOnEachEndOfLine) {
    struct Case {
        const char* what;
        uint16_t bits;
        uint32_t compression;
        int32_t height;
        std::vector<uint8_t> rows;
        std::vector<uint8_t> expected;  // image rows from the top, as stored in memory
    };
    const std::vector<uint8_t> palette(16 * 4, 9);
    // Marks a byte that a delta jumps over. What it holds is not settled, so the comparison below
    // puts the same marker on both sides.
    constexpr uint8_t kSkipped = 0xEE;
    // Case 2: the run of four 8s overshoots the width of 3, and its last pixel is dropped instead
    // of opening the next row. Case 3: 2 goes to column 0, the delta 0, 2, 1, 0 moves one right
    // from column 1, and 4 lands in column 2. Case 4: the bottom row 1 2 1 becomes 0x21, 0x01 in
    // memory, first pixel in the low nibble. Bottom-up files list their last row first, so
    // expected runs the other way round from rows.
    const Case cases[] = {
        {"RLE8, a padding run before each end of line", 8, 1, 3,
         {2, 5, 1, 6, 1, 0, 0, 0,  /* bottom row: 5 5 6, padding pixel 0 */
          3, 7, 1, 0, 0, 0,        /* 7 7 7, padding pixel */
          0, 3, 1, 2, 3, 0, 0, 0, /* absolute 1 2 3 */ 0, 1},
         {1, 2, 3, 7, 7, 7, 5, 5, 6}},
        {"RLE8, a run past the width", 8, 1, 2, {4, 8, 0, 0, 4, 9, 0, 0, 0, 1}, {9, 9, 9, 8, 8, 8}},
        {"RLE8, top-down, a delta one pixel right", 8, 1, -3,
         {3, 1, 0, 0, 1, 2, 0, 2, 1, 0, 1, 4, 0, 0, 3, 6, 0, 0, 0, 1},
         {1, 1, 1, 2, kSkipped, 4, 6, 6, 6}},
        {"RLE4, padding pixels before each end of line", 4, 2, 2,
         {4, 0x12, 0, 0, /* 1 2 1, padding 2 */ 0, 4, 0x34, 0x50, 0, 0, /* absolute 3 4 5 0 */ 0, 1},
         {0x43, 0x05, 0x21, 0x01}},
    };
    for (const Case& c : cases) {
        MemoryStream stream(BmpFile(40, 3, c.height, c.bits, c.compression, 16, palette, c.rows));
        zqtest::ReadResult r;
        zqtest::ReadImage(stream, &r);
        ASSERT_EQ(r.read, 0) << c.what;
        // The width is 3 in all cases: three bytes at 8 bits per pixel, two at 4 bits.
        const uint32_t rowBytes = c.bits == 8 ? 3 : 2;
        std::vector<uint8_t> got;
        for (uint32_t y = 0; y < r.image.GetHeight(); ++y) {
            // Rows are found by the image's pitch, which may exceed the bytes that hold pixels, so
            // the buffer cannot be compared as one block.
            const uint8_t* row = r.image.GetPixelBuffer() + y * r.image.GetPitch(0);
            got.insert(got.end(), row, row + rowBytes);
        }
        // With two bytes per row, the odd positions in the joined list are exactly the last bytes
        // of the rows.
        if (c.bits == 4)  // the unused high nibble of each row's last byte
            for (size_t i = 1; i < got.size(); i += 2) got[i] &= 0x0F;
        // Both lengths bound the loop, so a result of the wrong size fails in the comparison below
        // and does not index past an end.
        for (size_t i = 0; i < got.size() && i < c.expected.size(); ++i)
            if (c.expected[i] == kSkipped) got[i] = kSkipped;  // a delta leaves it as it was
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Version 4 (108-byte) and version 5 (124-byte) headers, as image tools
// write them for images with alpha and for 16-bit images.
TEST_F(Bmp, VersionFourAndFiveHeadersAreRead) {
    struct Case {
        const char* what;
        uint32_t headerSize;
        uint16_t bits;
        uint32_t compression;
        uint32_t masks[4];
        std::vector<uint8_t> row;
        uint32_t format;
        std::vector<uint8_t> expected;
    };
    // Compression 3 means bit fields: the masks choose the format. The pixel 0x1234 has its top
    // bit clear. Where the file has an alpha mask of 0x8000 that bit is real and stays, high byte
    // 0x12; where it has none, the alpha is made opaque, 0x1234 | 0x8000 = 0x9234, high byte 0x92.
    const Case cases[] = {
        {"v5, 32-bit with alpha", 124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 4},
         Image::FORMAT_A8R8G8B8, {1, 2, 3, 4}},
        {"v5, 24-bit", 124, 24, 0, {}, {1, 2, 3, 0}, Image::FORMAT_R8G8B8, {1, 2, 3}},
        {"v5, 16-bit 5-6-5", 124, 16, 3, {0xF800, 0x7E0, 0x1F, 0}, {0x34, 0x12, 0, 0}, Image::FORMAT_R5G6B5,
         {0x34, 0x12}},
        {"v4, 16-bit 1-5-5-5 with alpha", 108, 16, 3, {0x7C00, 0x3E0, 0x1F, 0x8000}, {0x34, 0x12, 0, 0},
         Image::FORMAT_A1R5G5B5, {0x34, 0x12}},
        {"v4, 16-bit 5-5-5 without alpha", 108, 16, 3, {0x7C00, 0x3E0, 0x1F, 0}, {0x34, 0x12, 0, 0},
         Image::FORMAT_A1R5G5B5, {0x34, 0x92}},
        {"v5, 16-bit without bit fields", 124, 16, 0, {}, {0x34, 0x12, 0, 0}, Image::FORMAT_A1R5G5B5, {0x34, 0x92}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = BmpFile(c.headerSize, 1, 1, c.bits, c.compression, 0, {}, c.row);
        // The masks follow the first 40 header bytes, at 14 + 40 = 54, in the order red, green,
        // blue, alpha. Cases without bit fields store zeros there.
        for (int i = 0; i < 4; ++i) StoreLittleEndian(file.data() + 54 + 4 * i, static_cast<int>(c.masks[i]), 4);
        StoreLittleEndian(file.data() + 70, 0x73524742, 4);  // "sRGB"
        MemoryStream stream(file);
        zqtest::ReadResult r;
        zqtest::ReadImage(stream, &r);
        ASSERT_EQ(r.read, 0) << c.what;
        EXPECT_EQ(r.image.GetFormat(), c.format) << c.what;
        const uint8_t* p = r.image.GetPixelBuffer();
        EXPECT_EQ(std::vector<uint8_t>(p, p + c.expected.size()), c.expected) << c.what;
        // Without a stored pixel offset the pixels follow the whole header.
        StoreLittleEndian(file.data() + 10, 0, 4);
        // A stored offset of 0 makes the reader work it out. With no palette that is 14 + 124 =
        // 138 for version 5 and 122 for version 4; taking the header as 40 bytes long would read
        // mask bytes as pixels.
        MemoryStream noOffset(file);
        zqtest::ReadResult n;
        zqtest::ReadImage(noOffset, &n);
        ASSERT_EQ(n.read, 0) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(n.image.GetPixelBuffer(), n.image.GetPixelBuffer() + c.expected.size()),
                  c.expected)
            << c.what;
    }
}

// Indexed images written run-length encoded: rows end with their end-of-line
// packet and nothing after it, the pixels with an end of bitmap, and the
// file reads back the same.
TEST_F(Bmp, RunLengthFilesRoundTripWithoutRowPadding) {
    for (const uint32_t format : {uint32_t(Image::FORMAT_P8), uint32_t(Image::FORMAT_P4)}) {
        const bool four = format == Image::FORMAT_P4;
        Image image;
        // An odd width leaves half of the last P4 byte unused, and the largest pixel value, 9,
        // fits four bits, so the same pixels serve both formats.
        Image::Descriptor d(7, 3, format);
        // The palette's format and size must be in the descriptor before CreateBuffers, which
        // makes the buffers from it.
        d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
        d.SetNumPaletteEntries(16);
        image.SetImageDescriptor(d);
        ASSERT_EQ(image.CreateBuffers(), 0);
        // Row 0: a run and a tail; row 1: all different; row 2 (stored first): a run of seven.
        const uint8_t pixels[3][7] = {{9, 9, 9, 9, 2, 3, 4}, {1, 2, 3, 4, 5, 6, 7}, {5, 5, 5, 5, 5, 5, 5}};
        for (uint32_t y = 0; y < 3; ++y) {
            uint8_t* row = image.GetPixelBuffer() + y * image.GetPitch(0);
            for (uint32_t x = 0; x < 7; ++x) {
                // For P4 an even pixel sets the whole byte and the odd one after it adds the high
                // nibble, so x has to run upwards: 2 and then 3 give 0x32.
                if (!four) row[x] = pixels[y][x];
                else row[x / 2] = static_cast<uint8_t>((x & 1) ? (row[x / 2] & 0x0F) | pixels[y][x] << 4 : pixels[y][x]);
            }
        }
        MemoryStream stream;
        ASSERT_EQ(zqtest::WriteRunLengthImage(stream, MODULE_BMP, image), 0);
        // The compression field is 1 for RLE8 and 2 for RLE4.
        EXPECT_EQ(LoadLittleEndian(stream.data.data() + 30, 4), four ? 2u : 1u);
        const size_t offset = LoadLittleEndian(stream.data.data() + 10, 4);
        const uint32_t stored = LoadLittleEndian(stream.data.data() + 34, 4);
        // The image size field at byte 34 counts the encoded bytes. Offset and size together must
        // reach the exact end of the file, with nothing after the pixels.
        ASSERT_EQ(offset + stored, stream.data.size());
        // The last row first: a run of seven 5s, its end of line.
        const std::vector<uint8_t> first(stream.data.begin() + long(offset), stream.data.begin() + long(offset) + 4);
        // In RLE4 the value byte holds two pixels that alternate, so a run of 5s is 0x55. The
        // count is 7 in both formats, as it counts pixels and not bytes.
        EXPECT_EQ(first, (std::vector<uint8_t>{7, uint8_t(four ? 0x55 : 5), 0, 0})) << (four ? "RLE4" : "RLE8");
        EXPECT_EQ(stream.data[stream.data.size() - 2], 0);
        EXPECT_EQ(stream.data[stream.data.size() - 1], 1) << "an end of bitmap";
        zqtest::ReadResult r;
        zqtest::ReadImage(stream, &r);
        ASSERT_EQ(r.read, 0);
        for (uint32_t y = 0; y < 3; ++y) {
            const uint8_t* row = r.image.GetPixelBuffer() + y * r.image.GetPitch(0);
            std::vector<uint8_t> read;
            // Compares pixel by pixel, because the unused nibble and any bytes up to the pitch are
            // not part of the image.
            for (uint32_t x = 0; x < 7; ++x) read.push_back(four ? ((x & 1) ? row[x / 2] >> 4 : row[x / 2] & 0x0F) : row[x]);
            EXPECT_EQ(read, std::vector<uint8_t>(pixels[y], pixels[y] + 7)) << (four ? "RLE4" : "RLE8") << " row " << y;
        }
        image.DestroyBuffers();
    }
}

TEST_F(Bmp, WritesBottomUpVersionFourFiles) {
    Image p4;
    Image::Descriptor d(3, 1, Image::FORMAT_P4);
    d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
    d.SetNumPaletteEntries(16);
    p4.SetImageDescriptor(d);
    p4.CreateBuffers();
    // The pixels 1, 2, 3 with the first of each pair in the low nibble. The high nibble of the
    // second byte belongs to no pixel.
    p4.GetPixelBuffer()[0] = 0x21;
    p4.GetPixelBuffer()[1] = 0x03;
    MemoryStream stream;
    ASSERT_EQ(zqtest::WriteImage(stream, MODULE_BMP, p4), 0);
    EXPECT_EQ(LoadLittleEndian(stream.data.data() + 14, 4), 108u);
    // The file header, the 108-byte version 4 header and 16 palette entries of four bytes each:
    // the pixels start at 186.
    const size_t pixels = 14 + 108 + 64;
    // Three 4-bit pixels need two bytes, and the row is filled up to four.
    ASSERT_EQ(stream.data.size(), pixels + 4);
    // BMP keeps the first pixel of a pair in the high nibble, so writing swaps the nibbles: 0x21
    // becomes 0x12, and 0x03 becomes 0x30. Reading swaps them back.
    EXPECT_EQ(stream.data[pixels], 0x12);
    EXPECT_EQ(stream.data[pixels + 1], 0x30);
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetPixelBuffer()[0], 0x21);
    EXPECT_EQ(r.image.GetPixelBuffer()[1] & 0x0F, 0x03);
    p4.DestroyBuffers();

    Image r565;
    zqtest::MakeImage(&r565, 1, 1, Image::FORMAT_R5G6B5, {0x34, 0x12});
    MemoryStream masks;
    ASSERT_EQ(zqtest::WriteImage(masks, MODULE_BMP, r565), 0);
    // 5-6-5 cannot be told from 1-5-5-5 by the bit count of 16, so the writer stores compression 3
    // and the masks, from which the reader finds the format again.
    EXPECT_EQ(LoadLittleEndian(masks.data.data() + 30, 4), 3u);
    EXPECT_EQ(LoadLittleEndian(masks.data.data() + 54, 4), 0xF800u);
    EXPECT_EQ(LoadLittleEndian(masks.data.data() + 58, 4), 0x7E0u);
    zqtest::ReadResult back;
    zqtest::ReadImage(masks, &back);
    ASSERT_EQ(back.read, 0);
    EXPECT_EQ(back.image.GetFormat(), Image::FORMAT_R5G6B5);
    EXPECT_EQ(back.image.GetPixelBuffer()[0], 0x34);
    r565.DestroyBuffers();
}

TEST_F(Bmp, DamagedHeadersAreRefused) {
    struct Case {
        std::vector<uint8_t> file;
        const char* what;
    };
    // The file is complete and consistent, but 56 is not among the header sizes the reader takes.
    std::vector<uint8_t> v3 = BmpFile(56, 1, 1, 24, 0, 0, {}, {1, 2, 3, 0});
    // 0x10000 is 65536, the first width that does not fit 16 bits.
    std::vector<uint8_t> wide = BmpFile(40, 0x10000, 1, 24, 0, 0, {}, {});
    std::vector<uint8_t> colours = BmpFile(40, 1, 1, 8, 0, 0x7FFFFFFF, {}, {});
    // Without a pixel offset the palette size would size the default one.
    std::vector<uint8_t> coloursNoOffset = colours;
    StoreLittleEndian(coloursNoOffset.data() + 10, 0, 4);
    std::vector<uint8_t> truncated = BmpFile(40, 1, 1, 24, 0, 0, {}, {});
    // Thirty bytes end right after the bit count at 28, so the compression field and all that
    // follow are gone.
    truncated.resize(30);
    const Case cases[] = {{v3, "a header of another size"},
                          {wide, "width beyond 16 bits"},
                          {colours, "palette beyond 16 bits"},
                          {coloursNoOffset, "palette beyond 16 bits, no pixel offset"},
                          {truncated, "truncated header"}};
    for (const Case& c : cases) {
        MemoryStream stream(c.file);
        ReaderHandle handle{};
        // Open does not look at the header, so it succeeds even for the truncated file; ReadMeta
        // has to refuse.
        ASSERT_EQ(BmpReaderTable().Open(&stream, &handle), 0);
        Image::Descriptor d;
        EXPECT_EQ(BmpReaderTable().ReadMeta(&handle, 0, &d, nullptr), -1) << c.what;
        BmpReaderTable().Close(&handle);
    }
    // A header whose pixel buffer would not fit 32 bits reads as a descriptor
    // no buffer can be made for: nothing is read.
    MemoryStream huge(BmpFile(40, 65535, 65535, 32, 0, 0, {}, {1, 2, 3, 4}));
    // 65535 x 65535 pixels of four bytes are 17,179,344,900 bytes, about four times what 32 bits
    // can count. ReadImage stops before the pixel read, so the result keeps its initial -1.
    zqtest::ReadResult r;
    zqtest::ReadImage(huge, &r);
    EXPECT_EQ(r.meta, 0);
    EXPECT_EQ(r.read, -1);
    EXPECT_EQ(r.image.GetPixelBuffer(), nullptr);

    MemoryStream scored(BmpFile(40, 1, 1, 24, 0, 0, {}, {1, 2, 3, 0}));
    // The stored file size says 1 while the file has 14 + 40 + 4 = 58 bytes. A wrong size does not
    // rule the format out: the file still scores 80.
    StoreLittleEndian(scored.data.data() + 2, 1, 4);
    EXPECT_EQ(BmpReaderTable().Identify(&scored), 80);
}

}  // namespace
