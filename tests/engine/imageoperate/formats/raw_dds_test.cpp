// RAW and DDS files: layouts recognised from sizes and headers, round trips
// and refused headers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/formats/modules.h"
#include "tests/engine/imageoperate/formats/format_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;
using zqtest::MemoryStream;
using Raw = zqtest::ImageLibrary;
using Dds = zqtest::ImageLibrary;

TEST_F(Raw, ReadsRedFirstBytesIntoBlueFirstMemory) {
    // The first four bytes are width 2 and height 1, low byte first. The remaining 6 bytes for 2
    // pixels mean 3 bytes per pixel, which selects R8G8B8. Each pixel is then reversed: 10 20 30
    // becomes 30 20 10.
    MemoryStream stream({2, 0, 1, 0, 10, 20, 30, 40, 50, 60});
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_R8G8B8);
    const uint8_t* p = r.image.GetPixelBuffer();
    EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{30, 20, 10, 60, 50, 40}));
}

TEST_F(Raw, ThreeFloatPixelsGetOpaqueAlpha) {
    std::vector<uint8_t> file = {2, 0, 2, 0};
    // Twelve floats for 2 x 2 pixels are 48 bytes, or 12 per pixel: three components and no alpha.
    // Each pixel holds 0, 0.25 and 0.5.
    for (int i = 0; i < 12; ++i) {
        const float v = 0.25f * static_cast<float>(i % 3);
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        file.insert(file.end(), b, b + 4);
    }
    MemoryStream stream(file);
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_A32B32G32R32F);
    const float* f = reinterpret_cast<const float*>(r.image.GetPixelBuffer());
    // The image has four floats per pixel where the file has three, so a wrong stride would show
    // from the second pixel on. Index 1 is the middle component, which stays in place whichever
    // end comes first.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f[i * 4 + 1], 0.25f);
        EXPECT_EQ(f[i * 4 + 3], 1.0f);
    }
}

TEST_F(Raw, IdentifiesBySize) {
    struct Case {
        uint16_t w, h;
        uint32_t bytesPerPixel;
        int score;
    };
    // The score comes from comparing the payload with the width and height in the header. Five
    // bytes per pixel fits no layout and scores 0, while 12, three floats, scores 95.
    const Case cases[] = {{3000, 10, 3, 50}, {2048, 2048, 4, 95}, {4, 4, 5, 0}, {4, 4, 12, 95}};
    for (const Case& c : cases) {
        // The payload always matches the header exactly, for example 4 + 4 * 4 * 5 = 84 bytes for
        // the refused case. Only the bytes per pixel can make it fail.
        std::vector<uint8_t> file(4 + static_cast<size_t>(c.w) * c.h * c.bytesPerPixel);
        StoreLittleEndian(file.data(), c.w, 2);
        StoreLittleEndian(file.data() + 2, c.h, 2);
        MemoryStream stream(file);
        EXPECT_EQ(RawReaderTable().Identify(&stream), c.score) << c.w << "x" << c.h << "x" << c.bytesPerPixel;
        // Identify and ReadMeta must agree: a file that scores 0 also gets no descriptor, and its
        // format stays 0. The stream is put into the handle by hand because Open is not called.
        if (c.score == 0) {
            ReaderHandle handle{};
            handle.stream = &stream;
            Image::Descriptor d;
            EXPECT_EQ(RawReaderTable().ReadMeta(&handle, 0, &d, nullptr), -1);
            EXPECT_EQ(d.GetFormat(), 0u);
        }
    }
}

TEST_F(Raw, WritesInStagingBatches) {
    Image image;
    std::vector<uint8_t> pixels(1000 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
    zqtest::MakeImage(&image, 1000, 1, Image::FORMAT_R8G8B8, pixels);
    MemoryStream stream;
    ASSERT_EQ(zqtest::WriteImage(stream, MODULE_RAW, image), 0);
    // After the 4-byte header the 3000 pixel bytes go out as 2046 and 954, which are 682 and 318
    // whole pixels. No pixel is split between two writes, so red and blue can be swapped within
    // each batch.
    EXPECT_EQ(stream.writes, (std::vector<unsigned>{4, 2046, 954}));
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(std::memcmp(r.image.GetPixelBuffer(), pixels.data(), pixels.size()), 0);
    image.DestroyBuffers();

    Image grey;
    zqtest::MakeImage(&grey, 2, 2, Image::FORMAT_L8);
    MemoryStream nothing;
    EXPECT_EQ(zqtest::WriteImage(nothing, MODULE_RAW, grey), -1);
    // The refusal has to come before the header is written, otherwise four bytes would be left in
    // the stream.
    EXPECT_TRUE(nothing.data.empty());
    grey.DestroyBuffers();
}

TEST_F(Raw, FloatPayloadsOfOtherSizesAreRefused) {
    // 32 bytes per pixel would overrun a float image's buffer.
    std::vector<uint8_t> file(4 + 4 * 32);
    // The header says 2 x 2, so the 128 payload bytes come to 32 per pixel. The image made below
    // holds 16 per pixel, 64 bytes in all.
    StoreLittleEndian(file.data(), 2, 2);
    StoreLittleEndian(file.data() + 2, 2, 2);
    MemoryStream stream(file);
    ReaderHandle handle{};
    handle.stream = &stream;
    Image image;
    zqtest::MakeImage(&image, 2, 2, Image::FORMAT_A32B32G32R32F);
    // Read is called without ReadMeta before it and with an image supplied by the test, so it must
    // check the payload size on its own.
    EXPECT_EQ(RawReaderTable().Read(&handle, 0, &image), -1);
    image.DestroyBuffers();
}

// --- DDS --------------------------------------------------------------------------------

std::vector<uint8_t> DdsFile(uint32_t flags, uint32_t w, uint32_t h, uint32_t mips, uint32_t pfFlags, uint32_t fourCC,
                             uint32_t bits = 0, uint32_t caps = 0, uint32_t caps2 = 0, uint32_t depth = 0) {
    // The 128 bytes are the 4-byte magic and a 124-byte header. Fields not set below stay 0,
    // including the colour masks.
    std::vector<uint8_t> f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    // Offsets count from the end of the magic, hence the added 4. The tests that inspect written
    // files use the same form, such as 4 + 104 for the caps field.
    auto put = [&](uint32_t offset, uint32_t v) { StoreLittleEndian(f.data() + 4 + offset, static_cast<int>(v), 4); };
    put(0, 124);
    put(4, flags);
    put(8, h);
    put(12, w);
    put(20, depth);
    put(24, mips);
    put(72, 32);
    put(76, pfFlags);
    put(80, fourCC);
    put(84, bits);
    put(104, caps);
    put(108, caps2);
    return f;
}

TEST_F(Dds, ReadsEveryLevelOfACompressedChain) {
    // The flags are the basic 0x1007 plus 0x20000, which marks the mipmap count as present.
    std::vector<uint8_t> file = DdsFile(0x21007, 8, 8, 4, 0x4, 0x31545844 /* DXT1 */);
    // DXT1 stores 8 bytes for each 4 x 4 block. The 8 x 8 level has four blocks, and the 4 x 4, 2
    // x 2 and 1 x 1 levels still take one whole block each. Every byte holds its own offset in the
    // pixel data.
    for (int i = 0; i < 32 + 8 + 8 + 8; ++i) file.push_back(static_cast<uint8_t>(i));
    MemoryStream stream(file);
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_DXT1);
    EXPECT_EQ(r.image.GetNumMipmapLevels(), 4u);
    Image::LockInfo lock;
    ASSERT_EQ(r.image.Lock(Image::LOCK_READ, lock, 3), 0);
    // Level 3 starts after 32 + 8 + 8 = 48 bytes, so its first byte is 48.
    EXPECT_EQ(lock.pixelData[0], 48);  // levels of 32, 8, 8 and 8 bytes
    r.image.Unlock(lock);
}

TEST_F(Dds, HeaderChecks) {
    ReaderHandle handle{};
    Image::Descriptor d;
    MemoryStream noFlags(DdsFile(0, 4, 4, 1, 0x4, 0x31545844));
    // ReadMeta is tried on several streams through one handle, without Open; only the stream
    // pointer changes between the checks.
    handle.stream = &noFlags;
    EXPECT_EQ(DdsReaderTable().ReadMeta(&handle, 0, &d, nullptr), IMAGEIO_BAD_HEADER);
    // Here the four-character code field holds a plain number, 116, and the reader maps it to the
    // four-float format.
    MemoryStream floats(DdsFile(0x1007, 4, 4, 1, 0x4, 116));
    handle.stream = &floats;
    ASSERT_EQ(DdsReaderTable().ReadMeta(&handle, 0, &d, nullptr), 0);
    EXPECT_EQ(d.GetFormat(), Image::FORMAT_A32B32G32R32F);
    // A 4 x 4 image has at most three levels: 4, 2 and 1. Only the sign of the result is checked,
    // not a particular code.
    MemoryStream tooManyLevels(DdsFile(0x21007, 4, 4, 200, 0x4, 116));
    handle.stream = &tooManyLevels;
    EXPECT_LT(DdsReaderTable().ReadMeta(&handle, 0, &d, nullptr), 0);
    // The header asks for uncompressed colour at 7 bits per pixel with all masks 0, which matches
    // no format.
    MemoryStream unknown(DdsFile(0x1007, 4, 4, 1, 0x40, 0, 7));
    handle.stream = &unknown;
    EXPECT_EQ(DdsReaderTable().ReadMeta(&handle, 0, &d, nullptr), -1);

    std::vector<uint8_t> alt = DdsFile(0x1007, 4, 4, 1, 0x4, 116);
    // Only the magic is replaced. Identify must accept this second value with the full score of
    // 100.
    alt[0] = 0x91, alt[1] = 0x91, alt[2] = 0, alt[3] = 0;
    MemoryStream altMagic(alt);
    EXPECT_EQ(DdsReaderTable().Identify(&altMagic), 100);
}

// Cube maps and volumes with mipmap chains come back as they were written:
// type, levels, slices and every byte of every face and level.
TEST_F(Dds, MipMappedCubesAndVolumesRoundTrip) {
    // A value of 0 in faces or slices means the image is not of that kind, and the matching setter
    // is skipped. The fields caps, caps2 and flags are the exact header values the writer must
    // produce.
    struct Case {
        const char* what;
        uint32_t width, height, format, levels, faces, slices;
        uint32_t caps, caps2, flags;
    };
    // In flags, 0x20000 appears only with more than one level and 0x800000 only for volumes, so
    // the single-level volume has 0x801007. In caps2, 0xFE00 is the cube bit 0x200 plus six face
    // bits, and 0x200000 marks a volume.
    const Case cases[] = {
        {"cube, A8R8G8B8, 3 levels", 4, 4, Image::FORMAT_A8R8G8B8, 3, 6, 0, 0x401008 | 0x2, 0xFE00, 0x21007},
        {"cube, DXT1, 2 levels", 8, 8, Image::FORMAT_DXT1, 2, 6, 0, 0x401008, 0xFE00, 0x21007},
        {"volume, L8, 3 levels", 4, 2, Image::FORMAT_L8, 3, 0, 4, 0x401008, 0x200000, 0x821007},
        {"volume, R5G6B5, 1 level", 3, 3, Image::FORMAT_R5G6B5, 1, 0, 2, 0, 0x200000, 0x801007},
    };
    for (const Case& c : cases) {
        Image image;
        Image::Descriptor d(c.width, c.height, c.format);
        if (c.faces != 0) d.SetNumCubeFaces(c.faces);
        if (c.slices != 0) d.SetNumVolumeSlices(c.slices);
        d.SetNumMipmapLevels(c.levels);
        image.SetImageDescriptor(d);
        ASSERT_EQ(image.CreateBuffers(), 0) << c.what;
        // Multiplying by 7 gives a pattern that repeats only after 256 bytes, so a face or level
        // read from a slightly wrong place does not compare equal.
        for (uint32_t i = 0; i < image.GetPixelBufferSize(); ++i) image.GetPixelBuffer()[i] = static_cast<uint8_t>(i * 7 + 1);
        MemoryStream stream;
        ASSERT_EQ(zqtest::WriteImage(stream, MODULE_DDS, image), 0) << c.what;
        EXPECT_EQ(LoadLittleEndian(stream.data.data() + 4 + 104, 4), c.caps) << c.what;
        EXPECT_EQ(LoadLittleEndian(stream.data.data() + 4 + 108, 4), c.caps2) << c.what;
        EXPECT_EQ(LoadLittleEndian(stream.data.data() + 4 + 4, 4), c.flags) << c.what;
        zqtest::ReadResult r;
        zqtest::ReadImage(stream, &r);
        ASSERT_EQ(r.read, 0) << c.what;
        EXPECT_EQ(r.image.GetType(), image.GetType()) << c.what;
        EXPECT_EQ(r.image.GetNumMipmapLevels(), c.levels) << c.what;
        EXPECT_EQ(r.image.GetNumVolumeSlices(), image.GetNumVolumeSlices()) << c.what;
        EXPECT_EQ(stream.position, stream.data.size()) << c.what << ": the reader took every byte the writer wrote";
        // A volume is locked as face 0 alone, and its slices are compared together as one block.
        const uint32_t faces = c.faces != 0 ? 6 : 1;
        for (uint32_t face = 0; face < faces; ++face) {
            for (uint32_t level = 0; level < c.levels; ++level) {
                Image::LockInfo written, read;
                ASSERT_EQ(image.Lock(Image::LOCK_READ, written, level, face), 0);
                ASSERT_EQ(r.image.Lock(Image::LOCK_READ, read, level, face), 0);
                // One face of a cube level; every slice of a volume level.
                const uint32_t bytes = image.GetDescriptor().GetLevelSizeUnpadded(level) / faces;
                EXPECT_EQ(std::memcmp(written.pixelData, read.pixelData, bytes), 0)
                    << c.what << ": face " << face << " level " << level;
                image.Unlock(written);
                r.image.Unlock(read);
            }
        }
        image.DestroyBuffers();
    }
}

TEST_F(Dds, WritesAndReadsCubeMapsAndPalettes) {
    Image cube;
    Image::Descriptor d(2, 2, Image::FORMAT_A8R8G8B8);
    d.SetNumCubeFaces(6);
    cube.SetImageDescriptor(d);
    cube.CreateBuffers();
    // Each face is 2 * 2 * 4 = 16 bytes, so the six faces fill bytes 0 to 95, each with a distinct
    // value.
    for (uint32_t i = 0; i < 6 * 16; ++i) cube.GetPixelBuffer()[i] = static_cast<uint8_t>(i);
    MemoryStream stream;
    ASSERT_EQ(zqtest::WriteImage(stream, MODULE_DDS, cube), 0);
    EXPECT_EQ(LoadLittleEndian(stream.data.data() + 4 + 104, 4), 0x8u | 0x2u);
    EXPECT_EQ(LoadLittleEndian(stream.data.data() + 4 + 108, 4), 0xFE00u);
    // With a single level the mipmap bit 0x20000 is absent, unlike in the chains above.
    EXPECT_EQ(LoadLittleEndian(stream.data.data() + 4 + 4, 4), 0x1007u);
    // The pixel format flags combine 0x40 for uncompressed colour with 0x1 for alpha.
    EXPECT_EQ(LoadLittleEndian(stream.data.data() + 4 + 76, 4), 0x41u);
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetType(), Image::CUBEMAP);
    EXPECT_EQ(std::memcmp(r.image.GetPixelBuffer(), cube.GetPixelBuffer(), 6 * 16), 0);
    cube.DestroyBuffers();

    Image p8;
    Image::Descriptor pd(2, 1, Image::FORMAT_P8);
    pd.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
    pd.SetNumPaletteEntries(256);
    p8.SetImageDescriptor(pd);
    p8.CreateBuffers();
    // Entry 0 gets blue 1 and red 3. The two values differ so that a missing swap shows up both in
    // the file and after reading.
    p8.GetPalette()[0] = 1, p8.GetPalette()[2] = 3;
    MemoryStream paletted;
    ImageWriter<ANY> writer;
    ASSERT_EQ(writer.Open(&paletted, 1, MODULE_DDS), 0);
    ASSERT_EQ(writer.Write(&p8, nullptr), 0);
    // The first image is already in the stream, and a DDS file holds one, so a second Write must
    // fail with its own code.
    EXPECT_EQ(writer.Write(&p8, nullptr), IMAGEIO_SINGLE_FRAME_ONLY);
    writer.Close();
    EXPECT_EQ(paletted.data[128], 3);  // stored red first
    paletted.position = 0;
    zqtest::ReadResult pr;
    zqtest::ReadImage(paletted, &pr);
    ASSERT_EQ(pr.read, 0);
    // Reading swaps the entry back, so blue is first again in memory.
    EXPECT_EQ(pr.image.GetPalette()[0], 1);
    EXPECT_EQ(pr.image.GetPalette()[2], 3);

    // A full palette needs 256 * 4 = 1024 bytes and only 100 remain. The header is intact, so the
    // failure appears when the image is read and has a code of its own.
    paletted.data.resize(128 + 100);  // a truncated palette
    paletted.position = 0;
    zqtest::ReadResult truncated;
    zqtest::ReadImage(paletted, &truncated);
    EXPECT_EQ(truncated.read, IMAGEIO_PALETTE_UNREADABLE);
    p8.DestroyBuffers();
}

}  // namespace
