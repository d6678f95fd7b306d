// The reader and writer framework: identification, factories, front ends,
// About records and byte-order helpers.
#include "engine/imageoperate/formats/image_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/formats/format_about.h"
#include "tests/engine/imageoperate/formats/format_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics::imageoperate;
using zqtest::MemoryStream;
using ImageIo = zqtest::ImageLibrary;

TEST_F(ImageIo, EmptyStreamsOpenNothingQuietly) {
    zqtest::DispatchCapture capture;
    MemoryStream empty;
    ImageReader<ANY> reader;
    EXPECT_EQ(reader.Open(&empty), -1);
    EXPECT_TRUE(capture.messages.empty());
    // Starting from -1 shows that IdentifyFileFormat writes the score even when it finds nothing.
    // Id 0 stands for no module.
    int score = -1;
    EXPECT_EQ(IdentifyFileFormat(&empty, &score), 0);
    EXPECT_EQ(score, 0);
    // Calls on a reader that never opened are refused, not jumped through null.
    int frames = 0;
    EXPECT_EQ(reader.FrameCount(&frames), -1);
    // The message is compared with the build flag and not simply expected: it must appear where
    // debug checks are compiled in and stay away elsewhere. The refusal itself holds in both
    // builds.
    EXPECT_EQ(capture.ReportedMessage("Attempt to retrieve the framecount of an uninitialized module"), zqtest::kDebugChecksCompiled);
}

TEST_F(ImageIo, IdentificationPicksTheBestModule) {
    const std::string ppm = "P6\n1 1\n255\nabc";
    MemoryStream stream(std::vector<uint8_t>(ppm.begin(), ppm.end()));
    int score = 0;
    EXPECT_EQ(IdentifyFileFormat(&stream, &score), MODULE_PPM);
    EXPECT_EQ(score, 80);
    // 128 bytes are the 4-byte magic and the 124-byte DDS header. With the rest zero, the magic
    // and the length suffice for 100, above the 80 that the PPM gets.
    std::vector<uint8_t> dds(128, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    MemoryStream ddsStream(dds);
    EXPECT_EQ(IdentifyFileFormat(&ddsStream, &score), MODULE_DDS);
    EXPECT_EQ(score, 100);
}

TEST_F(ImageIo, FactoriesKnowTheBuiltInIds) {
    IReaderFactory* readers = Manager::GetReaderFactory();
    IWriterFactory* writers = Manager::GetWriterFactory();
    EXPECT_EQ(readers->GetMaxModuleId(), 10);
    // Ids outside the readers' range come back as 0, no module. The writer factory differs: it
    // returns 11 unchanged, and only SelectModule turns it down.
    EXPECT_EQ(readers->GetModuleId(11), 0);
    EXPECT_EQ(readers->GetModuleId(-1), 0);
    EXPECT_EQ(writers->GetModuleId(11), 11);
    EXPECT_FALSE(writers->SelectModule(11));
    for (int id : {6, 7, 8}) {
        EXPECT_EQ(readers->GetIdentifyFunction(id), nullptr);
        EXPECT_EQ(GetReaderAbout(id), nullptr);
    }
    // The pointers are equal, so reader and writer share one About record for the module.
    EXPECT_EQ(GetReaderAbout(MODULE_DDS), GetWriterAbout(MODULE_DDS));
    int visited = 0;
    // The iterator moves with --. Its ten steps match the highest id, so the ids 6, 7 and 8, which
    // have no reader, are stepped through as well; callers must expect null functions on the way.
    for (ReaderModuleIterator it = ReaderModuleIterator::Begin(); it != ReaderModuleIterator::End(); --it) ++visited;
    EXPECT_EQ(visited, 10);
}

TEST_F(ImageIo, WriterRefusesModulesWithoutAWriter) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    MemoryStream stream;
    for (int id : {6, 7, 8}) {
        ImageWriter<ANY> writer;
        EXPECT_EQ(writer.Open(&stream, 1, id), -1);
    }
    // One message for each refused id. The size is asserted first because the next line indexes
    // the list.
    ASSERT_EQ(capture.messages.size(), 3u);
    EXPECT_EQ(capture.messages[0], "Attempt to Open a file of an unsupported file format for writing");

    // A writer fixed to one module takes only its own id. The refused Open leaves it usable, so
    // the second one succeeds.
    ImageWriter<MODULE_TGA> tga;
    EXPECT_EQ(tga.Open(&stream, 1, MODULE_BMP), -1);
    EXPECT_TRUE(capture.ReportedMessage("Composite type is the only type that can explicitly specify a module id"));
    EXPECT_EQ(tga.Open(&stream, 1, MODULE_TGA), 0);
    EXPECT_EQ(tga.About()->GetModuleId(), MODULE_TGA);
}

TEST_F(ImageIo, AboutRecords) {
    const IFormatAbout* tga = GetReaderAbout(MODULE_TGA);
    ASSERT_NE(tga, nullptr);
    EXPECT_TRUE(tga->IsSupported(Image::FORMAT_A8R8G8B8));
    EXPECT_FALSE(tga->IsSupported(Image::FORMAT_X8R8G8B8));
    EXPECT_EQ(tga->GetImageType(3), Image::FORMAT_A8R8G8B8);
    EXPECT_STREQ(tga->GetExtension(1), "vda");
    // An index past the end gives null here, whereas GetImageType below gives 0 and asserts in
    // debug builds.
    EXPECT_EQ(tga->GetExtension(4), nullptr);
    const IFormatAbout* dds = GetReaderAbout(MODULE_DDS);
    EXPECT_EQ(dds->GetNumImageTypes(), 46);
    // This extension carries its dot, unlike "vda" above and "bif" below, so code that compares
    // extensions must allow for both forms.
    EXPECT_STREQ(dds->GetExtension(0), ".dds");
    EXPECT_TRUE(dds->GetFlag7());
    EXPECT_EQ(dds->GetMaxWidth(), 2147483647);
    zqtest::DispatchCapture capture;
    // There are 46 types, so 46 is the first index past the end.
    EXPECT_EQ(dds->GetImageType(46), 0u);
    EXPECT_EQ(!capture.asserts.empty(), zqtest::kDebugChecksCompiled);
    const BifAbout bif;
    EXPECT_STREQ(bif.GetExtension(2), "bif");
    EXPECT_STREQ(bif.GetLongName(), "Binary Information File");
    EXPECT_FALSE(bif.GetFlag6());
}

TEST(ImageByteOrder, LoadsAndStores) {
    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(LoadLittleEndian(bytes, 3), 0x332211u);
    EXPECT_EQ(LoadBigEndian(bytes, 3), 0x112233u);
    // Five bytes do not fit the 32-bit result, so the answer is 0 and not a value cut short.
    EXPECT_EQ(LoadLittleEndian(bytes, 5), 0u);
    EXPECT_EQ(LoadBigEndian(bytes, 5), 0u);
    uint8_t out[4] = {};
    StoreBigEndian(out, 0x01020304, 4);
    EXPECT_EQ(out[0], 1);
    // Only the first two of the bytes 1, 2, 3, 4 are overwritten, giving 0x0B, 0x0A, 3, 4. The 3
    // still at index 2 shows that the count is respected.
    StoreLittleEndian(out, 0x0A0B, 2);
    EXPECT_EQ(out[0], 0x0B);
    EXPECT_EQ(out[2], 3);
    uint32_t words[2] = {0x11223344, 0xAABBCCDD};
    SwapBytes32(words, 2);
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[1], 0xDDCCBBAAu);
}

}  // namespace
