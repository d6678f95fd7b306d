// PSD documents: layers as frames, the merged image, CMYK colour and the
// writer's layer records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/imageoperate/byte_order.h"
#include "engine/imageoperate/formats/image_io.h"
#include "engine/imageoperate/formats/modules.h"
#include "tests/engine/imageoperate/formats/format_fixture.h"
#include "tests/engine/imageoperate/test_allocator.h"

namespace {

using namespace qv::graphics::imageoperate;
using zqtest::MemoryStream;
using Psd = zqtest::ImageLibrary;

// Takes the length without the terminator and gives the same size to the builder and to the record
// it fetches. Each of the three Set helpers opens its own MetaBuilder, so calling two of them on
// one Meta has to add a second record beside the first; the two-layer test depends on this when it
// reads back both a name and an offset.
void SetText(Meta* meta, const char* name) {
    const uint32_t size = MetaRecord::TextSize(static_cast<uint32_t>(std::strlen(name)));
    MetaBuilder b(meta, size);
    MetaRecord::SetText(b.GetNextElementHeader(size), Meta::METANAME_NAME, name);
    b.Finish();
}
void SetInt(Meta* meta, const char* name, int32_t value) {
    MetaBuilder b(meta, MetaRecord::kInt32Size);
    MetaRecord::SetInt32(b.GetNextElementHeader(MetaRecord::kInt32Size), name, Meta::TYPE_INT, value);
    b.Finish();
}
void SetOffset(Meta* meta, int32_t x, int32_t y) {
    MetaBuilder b(meta, MetaRecord::kOffsetSize);
    MetaRecord::SetOffset(b.GetNextElementHeader(MetaRecord::kOffsetSize), x, y);
    b.Finish();
}

// Both results start at -1, so a step that never ran cannot pass for success, which is 0. The
// destructor releases the buffers, so tests can leave early through an ASSERT without cleaning up,
// and it also runs on images whose buffers were never created.
struct Frame {
    int meta = -1, read = -1;
    Image image;
    Meta metadata;
    ~Frame() { image.DestroyBuffers(); }
};

// An ASSERT in here ends only this helper, not the calling test. Callers therefore check out->read
// or out->meta themselves before they touch pixels.
void ReadFrame(MemoryStream& stream, int frame, Frame* out, int* frames = nullptr) {
    ImageReader<ANY> reader;
    ASSERT_EQ(reader.Open(&stream), 0);
    if (frames != nullptr) reader.FrameCount(frames);
    Image::Descriptor d;
    out->meta = reader.ReadMeta(frame, &d, &out->metadata);
    // The descriptor is only meaningful once ReadMeta has returned 0, and the buffers must exist
    // before Read fills them. When the metadata is refused, read keeps its -1.
    if (out->meta == 0) {
        out->image.SetImageDescriptor(d);
        out->image.CreateBuffers();
        out->read = reader.Read(frame, &out->image);
    }
    reader.Close();
}

// Frame 0 is the merged image and the layers follow from frame 1, so two layers give 1 + 2 = 3
// frames and frame 3 is the first one out of range.
TEST_F(Psd, TwoLayersMakeThreeFrames) {
    Image a, b;
    zqtest::MakeImage(&a, 2, 1, Image::FORMAT_A8R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8});
    zqtest::MakeImage(&b, 1, 2, Image::FORMAT_R8G8B8, {9, 10, 11, 12, 13, 14});
    MemoryStream stream;
    ImageWriter<ANY> writer;
    // The number of layers is declared here, before any layer is written, and must match the two
    // Write calls below.
    ASSERT_EQ(writer.Open(&stream, 2, MODULE_PSD), 0);
    Meta first;
    SetText(&first, "abc");
    SetOffset(&first, 3, 4);
    ASSERT_EQ(writer.Write(&a, &first), 0);
    Meta second;
    SetText(&second, "four");
    SetInt(&second, Meta::METANAME_PSDLAYERVISIBILITY, 0);
    ASSERT_EQ(writer.Write(&b, &second), 0);
    ASSERT_EQ(writer.Close(), 0);
    // Document: 3 channels, the size of the first layer.
    EXPECT_EQ(LoadBigEndian(stream.data.data() + 12, 2), 3u);
    // The test rewinds once after writing; the four ReadFrame calls that follow reopen the same
    // stream with no further rewind here.
    stream.position = 0;

    int frames = 0;
    Frame merged;
    ReadFrame(stream, 0, &merged, &frames);
    EXPECT_EQ(frames, 3);
    ASSERT_EQ(merged.read, 0);
    EXPECT_EQ(merged.image.GetFormat(), Image::FORMAT_R8G8B8);
    EXPECT_EQ(merged.image.GetPixelBuffer()[0], 0);  // merged image of zero rows

    Frame layer1;
    ReadFrame(stream, 1, &layer1);
    ASSERT_EQ(layer1.read, 0);
    EXPECT_EQ(layer1.image.GetFormat(), Image::FORMAT_A8R8G8B8);
    EXPECT_EQ(std::vector<uint8_t>(layer1.image.GetPixelBuffer(), layer1.image.GetPixelBuffer() + 8),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_STREQ(MetaRecord::GetText(&layer1.metadata, Meta::METANAME_NAME), "abc");
    int32_t x = 0, y = 0, visible = 0;
    ASSERT_TRUE(MetaRecord::GetOffset(&layer1.metadata, &x, &y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    Frame layer2;
    ReadFrame(stream, 2, &layer2);
    ASSERT_EQ(layer2.read, 0);
    EXPECT_EQ(layer2.image.GetWidth(), 1u);
    EXPECT_EQ(layer2.image.GetHeight(), 2u);
    // The layer went in with three bytes per pixel and comes back with four. Byte 3 is thus the
    // first pixel's alpha, not the 12 that begins the second input pixel.
    EXPECT_EQ(layer2.image.GetPixelBuffer()[0], 9);
    EXPECT_EQ(layer2.image.GetPixelBuffer()[3], 255);  // the R8G8B8 layer's transparency plane
    // The visible variable already starts at 0, so the ASSERT_TRUE is what proves that the record
    // was stored and found.
    ASSERT_TRUE(MetaRecord::GetInt32(&layer2.metadata, Meta::METANAME_PSDLAYERVISIBILITY, &visible));
    EXPECT_EQ(visible, 0);

    Frame past;
    ReadFrame(stream, 3, &past);
    EXPECT_EQ(past.meta, IMAGEIO_FRAME_OUT_OF_RANGE);
    a.DestroyBuffers();
    b.DestroyBuffers();
}

TEST_F(Psd, SingleLayerRepeatsItsPlanesAsTheMergedImage) {
    Image a;
    zqtest::MakeImage(&a, 2, 1, Image::FORMAT_A8R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8});
    MemoryStream stream;
    ImageWriter<ANY> writer;
    ASSERT_EQ(writer.Open(&stream, 1, MODULE_PSD), 0);
    Meta meta;
    SetText(&meta, "abcd");
    ASSERT_EQ(writer.Write(&a, &meta), 0);
    ASSERT_EQ(writer.Close(), 0);
    // A lone layer with alpha makes a four-channel document, whereas the two-layer document above
    // has three channels although its first layer has alpha too.
    EXPECT_EQ(LoadBigEndian(stream.data.data() + 12, 2), 4u);
    // Merged image: compression 0, then red, green, blue and transparency planes.
    const size_t end = stream.data.size();
    // The pixels in memory are blue, green, red, alpha: (1,2,3,4) and (5,6,7,8). Split into
    // planes, red is 3 7, green 2 6, blue 1 5 and alpha 4 8. With the two compression bytes that
    // makes the last 10 bytes of the file.
    EXPECT_EQ(std::vector<uint8_t>(stream.data.end() - 10, stream.data.end()),
              (std::vector<uint8_t>{0, 0, 3, 7, 2, 6, 1, 5, 4, 8}));
    (void)end;
    stream.position = 0;
    Frame merged;
    ReadFrame(stream, 0, &merged);
    ASSERT_EQ(merged.read, 0);
    EXPECT_EQ(std::vector<uint8_t>(merged.image.GetPixelBuffer(), merged.image.GetPixelBuffer() + 8),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    a.DestroyBuffers();
}

// A minimal document: header, empty sections and a raw merged image.
std::vector<uint8_t> Document(uint16_t channels, uint16_t mode, uint16_t depth, uint32_t w, uint32_t h,
                              const std::vector<uint8_t>& planes, uint16_t compression = 0) {
    // The zero fill covers the header bytes not set below. Numbers are big-endian, and height at
    // offset 14 comes before width at 18.
    std::vector<uint8_t> f(26, 0);
    std::memcpy(f.data(), "8BPS", 4);
    StoreBigEndian(f.data() + 4, 1, 2);
    StoreBigEndian(f.data() + 12, channels, 2);
    StoreBigEndian(f.data() + 14, static_cast<int>(h), 4);
    StoreBigEndian(f.data() + 18, static_cast<int>(w), 4);
    StoreBigEndian(f.data() + 22, depth, 2);
    StoreBigEndian(f.data() + 24, mode, 2);
    // Twelve zero bytes are three sections, each with a 4-byte length of 0.
    f.insert(f.end(), 12, 0);  // colour-mode data, resources, layers: all empty
    f.push_back(static_cast<uint8_t>(compression >> 8));
    f.push_back(static_cast<uint8_t>(compression));
    // The planes are appended without comparing them to the width, height and channel count, which
    // lets tests build documents with too little data or none.
    f.insert(f.end(), planes.begin(), planes.end());
    return f;
}

TEST_F(Psd, CmykAndSixteenBitMergedImages) {
    struct Case {
        std::vector<uint8_t> cmyk;
        std::vector<uint8_t> bgr;
    };
    // Ink is stored inverted: 0 is full ink and 255 is none, so four zeros give black. In the
    // third case only cyan is at full strength, which removes red, the last byte of the blue-first
    // result. White comes out as exactly 253, not 255.
    const Case cases[] = {{{0, 0, 0, 0}, {0, 0, 0}}, {{255, 255, 255, 255}, {253, 253, 253}}, {{0, 255, 255, 255}, {253, 253, 0}}};
    for (const Case& c : cases) {
        MemoryStream stream(Document(4, 4, 8, 1, 1, c.cmyk));
        Frame merged;
        ReadFrame(stream, 0, &merged);
        ASSERT_EQ(merged.read, 0);
        EXPECT_EQ(std::vector<uint8_t>(merged.image.GetPixelBuffer(), merged.image.GetPixelBuffer() + 3), c.bgr);
        // The fourth plane is black ink, not transparency, so the alpha is opaque whatever its
        // value.
        EXPECT_EQ(merged.image.GetPixelBuffer()[3], 255);
    }
    // Red is 0x1234, green 0x5678 and blue 0x9ABC, high byte first in the file. In memory the
    // order turns to blue first and low byte first, hence BC 9A, 78 56, 34 12, and then an alpha
    // of 0xFFFF that the file does not hold.
    MemoryStream sixteen(Document(3, 3, 16, 1, 1, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
    Frame merged;
    ReadFrame(sixteen, 0, &merged);
    ASSERT_EQ(merged.read, 0);
    EXPECT_EQ(merged.image.GetFormat(), Image::FORMAT_A16R16G16B16);
    EXPECT_EQ(std::vector<uint8_t>(merged.image.GetPixelBuffer(), merged.image.GetPixelBuffer() + 8),
              (std::vector<uint8_t>{0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF}));
}

TEST_F(Psd, PackBitsRowsAndDamagedDocuments) {
    // Grey, 4 x 1, PackBits: one row of 3 bytes: a run of four 7s.
    MemoryStream packed(Document(1, 1, 8, 4, 1, {0, 2, 0xFD, 7}, 1));
    Frame grey;
    ReadFrame(packed, 0, &grey);
    ASSERT_EQ(grey.read, 0);
    EXPECT_EQ(grey.image.GetFormat(), Image::FORMAT_L8);
    EXPECT_EQ(std::vector<uint8_t>(grey.image.GetPixelBuffer(), grey.image.GetPixelBuffer() + 4),
              (std::vector<uint8_t>{7, 7, 7, 7}));

    MemoryStream overlong(Document(1, 1, 8, 4, 1, {0xFF, 0xFF, 0xFD, 7}, 1));  // a row count past the buffer
    Frame refused;
    ReadFrame(overlong, 0, &refused);
    // A result other than the initial -1 shows that ReadMeta accepted the header and that Read
    // itself refused the data.
    EXPECT_EQ(refused.read, -1003);

    // Three channels of 4 x 4 need 48 bytes and only 3 are there.
    MemoryStream truncated(Document(3, 3, 8, 4, 4, {1, 2, 3}));
    Frame shortData;
    ReadFrame(truncated, 0, &shortData);
    EXPECT_EQ(shortData.read, -1003);

    std::vector<uint8_t> badMode = Document(3, 5, 8, 1, 1, {});
    MemoryStream mode(badMode);
    ReaderHandle handle{};
    // Mode 5 is refused already by Open. ReadFrame asserts that Open succeeds, so the reader table
    // is called directly.
    EXPECT_EQ(PsdReaderTable().Open(&mode, &handle), -1005);
    PsdReaderTable().Close(&handle);

    std::vector<uint8_t> huge = Document(3, 3, 8, 70000, 1, {});
    MemoryStream wide(huge);
    Frame tooWide;
    ReadFrame(wide, 0, &tooWide);
    // Open accepts this width and ReadMeta refuses it, so no buffers are created for 70000 pixels.
    EXPECT_EQ(tooWide.meta, -1);
}

// A document refused by Open leaves nothing allocated, whether or not the
// caller closes the handle afterwards.
TEST(PsdOpen, ARefusedDocumentGivesBackWhatOpenAllocated) {
    // The allocator in this scope counts live blocks, which is how the test sees what Open leaves
    // behind.
    zqtest::ManagerScope scope;
    std::vector<uint8_t> cutLayers = Document(3, 3, 8, 2, 2, {});
    // Cuts off the layer section's length and the compression field, so the bytes inserted below
    // take the place of the layer section.
    cutLayers.resize(26 + 8);  // colour-mode data and resources, both empty
    // Read as big-endian: section length 100, layer info length 60, layer count 2, then 6 bytes of
    // the first record. Both lengths promise more than the file holds.
    const uint8_t layers[] = {0, 0, 0, 100, 0, 0, 0, 60, 0, 2, 0, 0, 0, 0, 0, 0};  // two records, cut in the first
    cutLayers.insert(cutLayers.end(), layers, layers + sizeof layers);
    std::vector<uint8_t> shortHeader = Document(3, 3, 8, 2, 2, {});
    // The signature is still whole, but 20 of the header's 26 bytes cannot hold the depth and the
    // mode.
    shortHeader.resize(20);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int result;
    };
    const Case cases[] = {
        {"a colour mode it cannot read", Document(3, 5, 8, 1, 1, {}), -1005},
        {"a header cut short", shortHeader, -1007},
        {"layer records cut short", cutLayers, -1},
    };
    // Counts are compared with this baseline instead of 0 because the manager holds blocks for as
    // long as the scope lives.
    const int held = scope.allocator.live;  // the manager's own
    for (const Case& c : cases) {
        MemoryStream stream(c.file);
        ReaderHandle handle{};
        EXPECT_EQ(PsdReaderTable().Open(&stream, &handle), c.result) << c.what;
        // Open has to clear the pointer as well as free the block, since the Close below receives
        // the same handle and would otherwise meet a stale pointer.
        EXPECT_EQ(handle.moduleState, nullptr) << c.what;
        EXPECT_EQ(scope.allocator.live, held) << c.what;
        EXPECT_EQ(PsdReaderTable().Close(&handle), 0) << c.what << ": a close after it changes nothing";
        EXPECT_EQ(scope.allocator.live, held) << c.what;
    }
}

TEST_F(Psd, WriterRefusesOtherFormats) {
    Image grey;
    zqtest::MakeImage(&grey, 1, 1, Image::FORMAT_L8);
    MemoryStream stream;
    ImageWriter<ANY> writer;
    // Open succeeds because the pixel format is first known at Write. Grey is a format this module
    // reads, as the PackBits test shows, but does not write.
    ASSERT_EQ(writer.Open(&stream, 1, MODULE_PSD), 0);
    EXPECT_EQ(writer.Write(&grey, nullptr), IMAGEIO_FORMAT_NOT_WRITABLE);
    writer.Close();
    grey.DestroyBuffers();
}

}  // namespace
