// BIF descriptors and their pixel files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/formats/modules.h"
#include "platform/file/faults/native_file_faults.h"
#include "tests/engine/imageoperate/formats/format_fixture.h"
#include "tests/support/dispatch_capture.h"

namespace {

using namespace qv::graphics::imageoperate;
using zqtest::MemoryStream;
using Bif = zqtest::ImageLibrary;

// The bytes are exactly the characters of the string, without a terminating zero, so a descriptor
// may end right after its last word.
MemoryStream Text(const std::string& text) { return MemoryStream(std::vector<uint8_t>(text.begin(), text.end())); }

// Binary mode keeps a 0x0A byte from being widened to two bytes on Windows, which would shift the
// pixel offsets. An existing file of that name is replaced.
void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, because the iterator is at its end from the
// start. The failed-write test uses this to show that no temporary file with content is left.
std::vector<uint8_t> ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes a meta block with one text record, the name under which the writer stores the pixel file.
// The text size is given twice, once for the builder's whole room and once for the single record
// in it, so both must come from the same string.
void NameMeta(Meta* meta, const char* name) {
    MetaBuilder builder(meta, MetaRecord::TextSize(static_cast<uint32_t>(std::strlen(name))));
    MetaRecord::SetText(builder.GetNextElementHeader(MetaRecord::TextSize(static_cast<uint32_t>(std::strlen(name)))),
                        Meta::METANAME_NAME, name);
    builder.Finish();
}

TEST_F(Bif, WrittenDescriptorsReadBack) {
    const char* name = "bif_round_trip.raw";
    Image image;
    zqtest::MakeImage(&image, 2, 2, Image::FORMAT_R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Meta meta;
    NameMeta(&meta, name);
    MemoryStream descriptor;
    // One write has two results: the descriptor text goes into the stream, and the pixels go into
    // the file named by the meta record, in the working directory.
    ASSERT_EQ(zqtest::WriteImage(descriptor, MODULE_BIF, image, &meta), 0);
    const std::string text(descriptor.data.begin(), descriptor.data.end());
    EXPECT_EQ(text.substr(0, 4), "BIF\n");
    EXPECT_NE(text.find("header   4\n"), std::string::npos);
    EXPECT_NE(text.find("order    rgb\n"), std::string::npos);
    EXPECT_EQ(ReadFile(name).size(), 4u + 12u);
    // Bytes 0 to 3 are the header, so byte 4 is the first sample. The first pixel lies in memory
    // as blue 1, green 2, red 3 and is stored reversed. A 3 here, and not a 9, also shows that the
    // top row comes first.
    EXPECT_EQ(ReadFile(name)[4], 3);  // red first in the pixel file

    zqtest::ReadResult r;
    Meta readMeta;
    zqtest::ReadImage(descriptor, &r, &readMeta);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_R8G8B8);
    EXPECT_EQ(std::memcmp(r.image.GetPixelBuffer(), image.GetPixelBuffer(), 12), 0);
    EXPECT_STREQ(MetaRecord::GetText(&readMeta, Meta::METANAME_NAME), name);
    // MakeImage gives the image buffers that the test has to free itself, while ReadResult frees
    // its own in its destructor.
    image.DestroyBuffers();
    std::remove(name);
}

// A pixel file the disk refuses fails the write and leaves the earlier one
// whole; a write that reached the disk replaces it.
TEST_F(Bif, AFailedPixelFileIsReportedAndTheEarlierOneStays) {
    const char* name = "bif_failed_write.raw";
    // Three bytes cannot be confused with the 16 of a full write, so any partial replacement
    // shows.
    WriteFile(name, {9, 9, 9});
    Image image;
    zqtest::MakeImage(&image, 2, 2, Image::FORMAT_R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Meta meta;
    NameMeta(&meta, name);
    // The faults strike at different stages, from writing the data to the final rename, by which
    // time the temporary file is complete. The outcome must be the same for all of them.
    for (platform::NativeFileFault fault : {platform::NativeFileFault::kShortWrite, platform::NativeFileFault::kNoSpace,
                                            platform::NativeFileFault::kFlushError,
                                            platform::NativeFileFault::kRenameError}) {
        SCOPED_TRACE(static_cast<int>(fault));
        MemoryStream descriptor;
        {
            // The inner block confines the fault to the write, so the checks after it and the next
            // round run without it.
            platform::ScopedNativeFileFault planted(fault);
            EXPECT_NE(zqtest::WriteImage(descriptor, MODULE_BIF, image, &meta), 0);
        }
        EXPECT_EQ(ReadFile(name), (std::vector<uint8_t>{9, 9, 9}));
        EXPECT_TRUE(ReadFile((std::string(name) + ".tmp").c_str()).empty());
    }
    // The same image and name now succeed without a fault, so the failures above came from the
    // planted faults and not from the arguments.
    MemoryStream descriptor;
    ASSERT_EQ(zqtest::WriteImage(descriptor, MODULE_BIF, image, &meta), 0);
    EXPECT_EQ(ReadFile(name).size(), 4u + 12u);
    image.DestroyBuffers();
    std::remove(name);
}

TEST_F(Bif, DescriptorKeywordsAndDefaults) {
    // No header keyword: the header is what the rows leave of the file.
    const char* name = "bif_defaults.raw";
    // Ten rows of ten 3-byte pixels take 300 bytes, which leaves 310 - 300 = 10 for the header.
    // The first row therefore starts at index 10.
    std::vector<uint8_t> file(310, 0);
    file[10] = 0xAA;  // first byte of the first row
    file[309] = 0xBB;  // last byte of the last row
    WriteFile(name, file);
    MemoryStream stream = Text(std::string("BIF filename ") + name +
                               " width 10 height 10 channeltype uint8 channels 3 order rgb upsidedown 0\n");
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    // Upside down: the first file row is the image's last; bytes stored in reverse.
    EXPECT_EQ(r.image.GetPixelBuffer()[9 * 30 + 2], 0xAA);
    // The file's last byte is the blue of pixel 9 in its last row. That row becomes image row 0,
    // where pixel 9 starts at byte 9 x 3 = 27 with its blue.
    EXPECT_EQ(r.image.GetPixelBuffer()[27], 0xBB);
    std::remove(name);

    // All of these spell 32: hexadecimal 20 in three notations, plain decimal, binary 100000,
    // octal 40, base 8 with digits 40, and decimal with an underscore between the digits.
    for (const char* width : {"0x20", "$20", "20h", "32", "%100000", "@40", "8$40", "3_2"}) {
        MemoryStream s = Text(std::string("BIF filename x.raw width ") + width +
                              " height 1 channeltype uint8 channels 1\n");
        ReaderHandle handle{};
        ASSERT_EQ(BifReaderTable().Open(&s, &handle), 0);
        Image::Descriptor d;
        // The pixel file x.raw is not created here: reading the metadata needs only the descriptor
        // text. The null last argument stands for a caller that wants no meta records.
        EXPECT_EQ(BifReaderTable().ReadMeta(&handle, 0, &d, nullptr), 0) << width;
        EXPECT_EQ(d.GetWidth(), 32u) << width;
        EXPECT_EQ(d.GetFormat(), Image::FORMAT_L8);
        BifReaderTable().Close(&handle);
    }
}

TEST_F(Bif, FloatFilesOfThreeChannelsGetOpaqueAlpha) {
    const char* name = "bif_float.raw";
    const float values[3] = {0.25f, 0.5f, 0.75f};
    std::vector<uint8_t> file(4 + 12);
    // The floats start right after the 4-byte header. Their values are exact in binary, so the
    // checks below can compare without a tolerance.
    std::memcpy(file.data() + 4, values, 12);
    WriteFile(name, file);
    MemoryStream stream = Text(std::string("BIF filename ") + name +
                               " width 1 height 1 header 4 channeltype float32 channels 3 order bgr\n");
    zqtest::ReadResult r;
    zqtest::ReadImage(stream, &r);
    ASSERT_EQ(r.read, 0);
    EXPECT_EQ(r.image.GetFormat(), Image::FORMAT_A32B32G32R32F);
    const float* f = reinterpret_cast<const float*>(r.image.GetPixelBuffer());
    EXPECT_EQ(f[0], 0.25f);
    // The file holds three floats per pixel but the image has four lanes. The last one has no
    // value in the file and must be filled with 1.0.
    EXPECT_EQ(f[3], 1.0f);
    std::remove(name);
}

TEST_F(Bif, BadDescriptorsAreRefused) {
    zqtest::DispatchCapture capture;
    struct Case {
        const char* text;
        const char* message;
    };
    // A null message means that only the result is checked. The width of 70000 is above 65535, the
    // most that 16 bits hold.
    const Case cases[] = {
        {"BIF filename a.raw width 2 height 2 channeltype int16 channels 3 order rgb", "Channel type incorrectly specified"},
        {"BIF filename a.raw width 2 height 2 channeltype uint8 channels 3 order xyz", "Channel order incorrectly specified"},
        {"BIF filename a.raw width 70000 height 2 channeltype uint8 channels 3 order rgb", nullptr},
    };
    for (const Case& c : cases) {
        capture.Clear();
        MemoryStream s = Text(c.text);
        ReaderHandle handle{};
        // Open accepts even a bad descriptor; the refusal comes from ReadMeta. The handle was
        // opened, so it is closed at the end of each round.
        ASSERT_EQ(BifReaderTable().Open(&s, &handle), 0);
        Image::Descriptor d;
        EXPECT_EQ(BifReaderTable().ReadMeta(&handle, 0, &d, nullptr), -1) << c.text;
        if (c.message != nullptr) {
            // The list must not be empty before back() is called on it, which would otherwise be
            // undefined.
            ASSERT_FALSE(capture.messages.empty()) << c.text;
            EXPECT_EQ(capture.messages.back(), c.message);
        }
        BifReaderTable().Close(&handle);
    }
    // Pixel files outside the descriptor's folder are not opened.
    for (const char* path : {"../escape.raw", "/etc/passwd", "C:/x.raw", "a/../../b.raw"}) {
        // The paths leave the folder in different ways: upwards, from the root, by a drive letter,
        // and by going down one level and then up two.
        MemoryStream s = Text(std::string("BIF filename ") + path + " width 1 height 1 channeltype uint8 channels 1");
        zqtest::ReadResult r;
        zqtest::ReadImage(s, &r);
        // The descriptor itself is well formed, so its metadata reads normally. The path is judged
        // only when the pixels are asked for.
        EXPECT_EQ(r.meta, 0) << path;
        EXPECT_EQ(r.read, -1) << path;
    }
}

TEST_F(Bif, GreyPixelsAreRepeatedAndDefaultNameIsAnnounced) {
    Image image;
    zqtest::MakeImage(&image, 1, 1, Image::FORMAT_L8, {7});
    MemoryStream stream;
    testing::internal::CaptureStdout();
    // Without a meta argument there is no name record, so the writer falls back to its default
    // name and says so on standard output. Capturing has to start before the write.
    ASSERT_EQ(zqtest::WriteImage(stream, MODULE_BIF, image), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(" Using default filename: bifPixelData.raw"), std::string::npos);
    const std::vector<uint8_t> pixels = ReadFile("bifPixelData.raw");
    // The first four bytes are the header of the 1 x 1 image. The single grey sample 7 is then
    // stored three times, once for each channel.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 0, 1, 0, 7, 7, 7}));
    std::remove("bifPixelData.raw");
    image.DestroyBuffers();
}

}  // namespace
