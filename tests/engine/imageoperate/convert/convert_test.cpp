// Image conversion: chains of movers and their memory plans, known pixel
// values, palettes, in-place conversion, byte order and refused pairs.
#include "engine/imageoperate/convert/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "engine/imageoperate/image_format_info.h"
#include "engine/imageoperate/manager.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics::imageoperate;

class Conversion : public ::testing::Test {
  protected:
    void SetUp() override { Manager::Initialize(); }
    void TearDown() override {
        for (Image& image : images) image.DestroyBuffers();
        Manager::Release();
    }

    Image& Make(uint32_t w, uint32_t h, uint32_t format, const std::vector<uint8_t>& bytes = {},
                uint32_t paletteFormat = 0, uint32_t entries = 0) {
        Image::Descriptor d(w, h, format);
        d.SetPaletteFormat(paletteFormat);
        d.SetNumPaletteEntries(entries);
        Image& image = MakeWith(d);
        if (!bytes.empty()) std::memcpy(image.GetPixelBuffer(), bytes.data(), bytes.size());
        return image;
    }
    // An image of zeroed buffers.
    Image& MakeWith(const Image::Descriptor& d) {
        images.emplace_back();
        Image& image = images.back();
        image.SetImageDescriptor(d);
        image.CreateBuffers();
        std::memset(image.GetPixelBuffer(), 0, image.GetPixelBufferSize());
        if (image.GetPalette() != nullptr) std::memset(image.GetPalette(), 0, image.GetPaletteSize());
        return image;
    }

    // Converts `source` into a new image of `format`; the result code of Apply.
    int ConvertTo(Image& destination, const Image& source) {
        const qv::ResourceDescriptor d = Convert::GetResourceDescriptor(destination, source);
        if (d.GetSize() == 0) return -9999;
        std::vector<uint64_t> memory(d.GetSize() / 8 + 2);
        Convert* c = Convert::Initialize(qv::Resource(memory.data()), destination, source);
        if (c == nullptr) return -9998;
        const int result = c->Apply();
        c->Release();
        return result;
    }

    std::vector<uint8_t> Bytes(const Image& image, size_t count) {
        return std::vector<uint8_t>(image.GetPixelBuffer(), image.GetPixelBuffer() + count);
    }

    std::deque<Image> images;
};

std::vector<uint8_t> Floats(std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST_F(Conversion, ChainsFollowTheRules) {
    const MoverEntry* chain[4];
    uint32_t formats[4];
    uint32_t n = 9;
    EXPECT_EQ(FindMoverChain(&n, chain, formats, Image::FORMAT_R5G6B5, Image::FORMAT_A8R8G8B8, false), 0);
    EXPECT_EQ(n, 1u);  // direct
    EXPECT_EQ(FindMoverChain(&n, chain, formats, Image::FORMAT_A16B16G16R16, Image::FORMAT_A16B16G16R16F, false), 0);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(formats[0], Image::FORMAT_A8R8G8B8);
    EXPECT_EQ(formats[1], Image::FORMAT_A32R32G32B32F);
    EXPECT_EQ(FindMoverChain(&n, chain, formats, Image::FORMAT_P8, Image::FORMAT_P4, false), 0);
    EXPECT_EQ(n, 2u);  // P8 -> INDEX32 -> P4 keeps the indices
    EXPECT_EQ(FindMoverChain(&n, chain, formats, Image::FORMAT_A8R8G8B8, Image::FORMAT_D16, false),
              CONVERT_MISSING_MOVER);
    EXPECT_FALSE(IsConversionPossible(Image::FORMAT_D16, Image::FORMAT_A8R8G8B8));
    EXPECT_TRUE(IsConversionPossible(Image::FORMAT_D16, Image::FORMAT_D16));
    EXPECT_TRUE(IsConversionPossible(Image::FORMAT_L8, Image::FORMAT_YUY2));
}

TEST_F(Conversion, KnownPixelValues) {
    struct Case {
        uint32_t from;
        std::vector<uint8_t> source;
        uint32_t to;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // A red of 0x12 survives R5G6B5 as 0x10 and A4R4G4B4 as 0x11; 0 and 255 stay exact.
        {Image::FORMAT_R5G6B5, {0x00, 0x10}, Image::FORMAT_A8R8G8B8, {0x00, 0x00, 0x10, 0xFF}},
        {Image::FORMAT_A8R8G8B8, {0x00, 0xFF, 0x12, 0x80}, Image::FORMAT_R5G6B5, {0xE0, 0x17}},
        {Image::FORMAT_A4R4G4B4, {0x00, 0xF1}, Image::FORMAT_A8R8G8B8, {0x00, 0x00, 0x11, 0xFF}},
        {Image::FORMAT_A32R32G32B32F, Floats({0.5f, -1.0f, 2.0f, 0.498f}), Image::FORMAT_A8R8G8B8, {128, 0, 255, 127}},
        {Image::FORMAT_A16B16G16R16F, {0x00, 0x38, 0, 0, 0, 0, 0x00, 0x3C}, Image::FORMAT_A8R8G8B8, {0, 0, 127, 255}},
        {Image::FORMAT_A8, {0x42}, Image::FORMAT_A8R8G8B8, {255, 255, 255, 0x42}},
        {Image::FORMAT_R5G6B5, {0x12, 0x34}, Image::FORMAT_A8, {255}},
        // Green 0x80 stores V = 0; blue 0 stores U = -16 (five bits 0x10).
        {Image::FORMAT_A8R8G8B8, {0x00, 0x80, 0x00, 0xFF}, Image::FORMAT_L6V5U5, {0x10, 0x00}},
        // V = -16 reads back as green 0, U = 0 as blue 0x84.
        {Image::FORMAT_L6V5U5, {0x00, 0x02}, Image::FORMAT_A8R8G8B8, {0x84, 0x00, 0x00, 0xFF}},
        {Image::FORMAT_L8, {200}, Image::FORMAT_A8R8G8B8, {200, 200, 200, 255}},
        {Image::FORMAT_A8R8G8B8, {30, 20, 10, 40}, Image::FORMAT_B8G8R8, {10, 20, 30}},
        {Image::FORMAT_A8R8G8B8, {255, 255, 255, 255}, Image::FORMAT_L8, {255}},
        // Through both intermediates: 16-bit integer channels to half floats.
        {Image::FORMAT_A16B16G16R16, {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}, Image::FORMAT_A16B16G16R16F,
         {0, 0, 0x00, 0x3C, 0, 0, 0x00, 0x3C}},
    };
    for (const Case& c : cases) {
        Image& source = Make(1, 1, c.from, c.source);
        Image& destination = Make(1, 1, c.to);
        ASSERT_EQ(ConvertTo(destination, source), 0) << ImageFormatInfo::GetFormatName(c.from) << " to "
                                                     << ImageFormatInfo::GetFormatName(c.to);
        EXPECT_EQ(Bytes(destination, c.expected.size()), c.expected)
            << ImageFormatInfo::GetFormatName(c.from) << " to " << ImageFormatInfo::GetFormatName(c.to);
    }
}

TEST_F(Conversion, L6V5U5GreenComesBackExpanded) {
    Image& source = Make(1, 1, Image::FORMAT_A8R8G8B8, {0x00, 0x80, 0x00, 0xFF});
    Image& packed = Make(1, 1, Image::FORMAT_L6V5U5);
    Image& back = Make(1, 1, Image::FORMAT_A8R8G8B8);
    ASSERT_EQ(ConvertTo(packed, source), 0);
    ASSERT_EQ(ConvertTo(back, packed), 0);
    EXPECT_EQ(back.GetPixelBuffer()[1], 0x84);
}

TEST_F(Conversion, X8L8V8U8RoundTripIsExact) {
    std::vector<uint8_t> pixels;
    for (int g = 0; g < 256; ++g) pixels.insert(pixels.end(), {static_cast<uint8_t>(255 - g), static_cast<uint8_t>(g), 7, 255});
    Image& source = Make(256, 1, Image::FORMAT_A8R8G8B8, pixels);
    Image& packed = Make(256, 1, Image::FORMAT_X8L8V8U8);
    Image& back = Make(256, 1, Image::FORMAT_A8R8G8B8);
    ASSERT_EQ(ConvertTo(packed, source), 0);
    ASSERT_EQ(ConvertTo(back, packed), 0);
    EXPECT_EQ(Bytes(back, pixels.size()), pixels);
}

TEST_F(Conversion, OddPixelCountsOfPairFormats) {
    Image& source = Make(3, 1, Image::FORMAT_A8R8G8B8, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255});
    Image& l4 = Make(3, 1, Image::FORMAT_L4);
    ASSERT_EQ(ConvertTo(l4, source), 0);
    EXPECT_EQ(Bytes(l4, 2), (std::vector<uint8_t>{0xF0, 0xF0}));  // the unused nibble is 0
    Image& yuy2 = Make(3, 1, Image::FORMAT_YUY2);
    ASSERT_EQ(ConvertTo(yuy2, source), 0);
    EXPECT_EQ(yuy2.GetPixelBuffer()[4], 235);
    EXPECT_EQ(yuy2.GetPixelBuffer()[6], 0);  // the missing second Y
}

TEST_F(Conversion, PalettedSourcesLookUpTheirColours) {
    zqtest::DispatchCapture capture;
    // P8 with an R8G8B8 palette: the palette becomes A8R8G8B8 first.
    Image& p8 = Make(3, 1, Image::FORMAT_P8, {1, 0, 2}, Image::FORMAT_R8G8B8, 2);
    const uint8_t palette[] = {10, 20, 30, 40, 50, 60};
    std::memcpy(p8.GetPalette(), palette, sizeof palette);
    Image& argb = Make(3, 1, Image::FORMAT_A8R8G8B8);
    ASSERT_EQ(ConvertTo(argb, p8), 0);
    EXPECT_EQ(Bytes(argb, 12), (std::vector<uint8_t>{40, 50, 60, 255, 10, 20, 30, 255, 0, 0, 0, 0}));
    // Index 2 is past the two entries: reported, transparent black.
    EXPECT_FALSE(capture.messages.empty());
    EXPECT_EQ(capture.messages.back(), "Image contains invalid index at [x=2,y=0]");

    // P8 to P4 with room for every entry keeps the indices and the palette.
    Image& p8b = Make(2, 1, Image::FORMAT_P8, {3, 1}, Image::FORMAT_A8R8G8B8, 4);
    p8b.GetPalette()[12] = 99;
    Image& p4 = Make(2, 1, Image::FORMAT_P4, {}, Image::FORMAT_A8R8G8B8, 4);
    ASSERT_EQ(ConvertTo(p4, p8b), 0);
    EXPECT_EQ(p4.GetPixelBuffer()[0], 0x13);
    EXPECT_EQ(p4.GetPalette()[12], 99);
}

TEST_F(Conversion, ALargerDestinationPaletteIsNotReadFromTheSourcesPalette) {
    // Four A8R8G8B8 entries into 256 R8G8B8 ones: the destination's palette
    // goes through the intermediate palette, never 256 entries read from a
    // palette of four (the sanitizer tree sees such a read).
    Image& source = Make(2, 1, Image::FORMAT_P8, {3, 0}, Image::FORMAT_A8R8G8B8, 4);
    const uint8_t colours[16] = {10, 20, 30, 255, 0, 0, 0, 0, 0, 0, 0, 0, 40, 50, 60, 255};
    std::memcpy(source.GetPalette(), colours, sizeof colours);
    Image& destination = Make(2, 1, Image::FORMAT_P8, {}, Image::FORMAT_R8G8B8, 256);
    ASSERT_EQ(ConvertTo(destination, source), 0);
    EXPECT_EQ(Bytes(destination, 2), (std::vector<uint8_t>{3, 0}));
    const std::vector<uint8_t> palette(destination.GetPalette(), destination.GetPalette() + 12);
    EXPECT_EQ(palette, (std::vector<uint8_t>{10, 20, 30, 0, 0, 0, 0, 0, 0, 40, 50, 60}));
}

TEST_F(Conversion, SameFormatCopiesAcrossPitches) {
    Image& source = Make(2, 2, Image::FORMAT_L8, {1, 2, 3, 4});
    Image& wide = Make(2, 2, Image::FORMAT_L8);
    wide.DestroyBuffers();
    Image::Descriptor d = wide.GetDescriptor();
    d.SetPitch(8);
    wide.SetImageDescriptor(d);
    wide.CreateBuffers();
    ASSERT_EQ(ConvertTo(wide, source), 0);
    EXPECT_EQ(wide.GetPixelBuffer()[8], 3);
    EXPECT_EQ(wide.GetPixelBuffer()[9], 4);
}

TEST_F(Conversion, RefusedPairsAndImages) {
    zqtest::DispatchCapture capture;
    Image& source = Make(2, 2, Image::FORMAT_A8R8G8B8);
    Image& depth = Make(2, 2, Image::FORMAT_D16);
    EXPECT_EQ(Convert::GetResourceDescriptor(depth, source).GetSize(), 0u);
    std::vector<uint64_t> memory(64);
    EXPECT_EQ(Convert::Initialize(qv::Resource(memory.data()), depth, source), nullptr);
    Image& other = Make(4, 2, Image::FORMAT_A8R8G8B8);
    EXPECT_EQ(Convert::GetResourceDescriptor(other, source).GetSize(), 0u);
    EXPECT_FALSE(capture.messages.empty());
    EXPECT_EQ(capture.messages.back(), "Convert::GetResourceDescriptor failed because images are not compatible.");
}

TEST_F(Conversion, InPlaceToWiderRows) {
    Image& image = Make(2, 2, Image::FORMAT_A8R8G8B8, {});  // room for the wider format
    const uint8_t rgb565[] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
    std::memcpy(image.GetPixelBuffer(), rgb565, sizeof rgb565);
    Image::Descriptor d = image.GetDescriptor();
    d.SetFormat(Image::FORMAT_R5G6B5);
    image.SetImageDescriptor(d);
    const qv::ResourceDescriptor rd = Convert::GetResourceDescriptorInPlace(image, Image::FORMAT_A8R8G8B8);
    ASSERT_NE(rd.GetSize(), 0u);
    std::vector<uint64_t> memory(rd.GetSize() / 8 + 2);
    Convert* c = Convert::InitializeInPlace(qv::Resource(memory.data()), image, Image::FORMAT_A8R8G8B8);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Apply(), 0);
    EXPECT_EQ(image.GetFormat(), Image::FORMAT_A8R8G8B8);
    EXPECT_EQ(Bytes(image, 16), (std::vector<uint8_t>{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255}));
}

TEST_F(Conversion, EndianSwapFlipsAndRestores) {
    Image& image = Make(2, 1, Image::FORMAT_R5G6B5, {1, 2, 3, 4});
    EXPECT_EQ(Convert::EndianSwapPixelBuffer(image, Image::ENDIAN_LITTLE), 0);
    EXPECT_EQ(Bytes(image, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(Convert::EndianSwapPixelBuffer(image, Image::ENDIAN_BIG), 0);
    EXPECT_EQ(Bytes(image, 4), (std::vector<uint8_t>{2, 1, 4, 3}));
    EXPECT_TRUE(image.IsBigEndian());
    EXPECT_EQ(Convert::EndianSwapPixelBuffer(image, Image::ENDIAN_LITTLE), 0);
    EXPECT_EQ(Bytes(image, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Big-endian images are never converted.
    Image& big = Make(1, 1, Image::FORMAT_A8R8G8B8);
    big.GetMutableDescriptor().SetEndianness(Image::ENDIAN_BIG);
    Image& little = Make(1, 1, Image::FORMAT_A8R8G8B8);
    EXPECT_EQ(Convert::GetResourceDescriptor(little, big).GetSize(), 0u);
}

TEST_F(Conversion, Yv12ConvertsWholeTwoByTwoBlocks) {
    std::vector<uint8_t> white(3 * 3 * 4, 255);
    Image& source = Make(3, 3, Image::FORMAT_A8R8G8B8, white);
    Image& yv12 = Make(3, 3, Image::FORMAT_YV12);
    ASSERT_EQ(ConvertTo(yv12, source), 0);
    EXPECT_EQ(yv12.GetPixelBuffer()[0], 235);
    EXPECT_EQ(yv12.GetPixelBuffer()[4], 235);  // row 1, column 1 (rows 3 bytes apart)
    EXPECT_EQ(yv12.GetPixelBuffer()[2], 0);    // the odd column is not converted
    Image& back = Make(3, 3, Image::FORMAT_A8R8G8B8);
    ASSERT_EQ(ConvertTo(back, yv12), 0);
    EXPECT_EQ(Bytes(back, 4), (std::vector<uint8_t>{255, 255, 255, 255}));
}

// The plan of a conversion: each step's source and target bank and the two
// scratch banks the dry walk asks for.
struct MemoryPlan {
    std::string banks;
    uint32_t scratch0;
    uint32_t scratch1;
    bool operator==(const MemoryPlan&) const = default;
};
std::ostream& operator<<(std::ostream& out, const MemoryPlan& plan) {
    return out << "{\"" << plan.banks << "\", " << plan.scratch0 << ", " << plan.scratch1 << "}";
}

MemoryPlan Predict(const Image& destination, const Image& source) {
    static const char* const kBankNames[] = {"S0", "S1", "SRC", "DST", "?", "-"};
    ConverterChainElement chain[kMaxConverterChainLength];
    uint32_t count = 0;
    MemoryPlan plan{"", 0, 0};
    if (ConstructImageConverterChain(&count, chain, source, destination) != 0) return {"no chain", 0, 0};
    for (uint32_t i = 0; i < count; ++i)
        plan.banks += std::string(i ? " " : "") + kBankNames[chain[i].srcCache] + ">" + kBankNames[chain[i].dstCache];
    CachePredictor predictor;
    predictor.SetBank(CACHETYPE_SRC, source.GetPixelBufferSize(), source.GetPixelBuffer());
    predictor.SetBank(CACHETYPE_DST, destination.GetPixelBufferSize(), destination.GetPixelBuffer());
    if (WalkConverterChain(source, destination, &predictor, WALK_PREDICTMEMORY, count, chain) != 0) return {"refused", 0, 0};
    plan.scratch0 = predictor.GetBankSize(CACHETYPE_SCRATCH0);
    plan.scratch1 = predictor.GetBankSize(CACHETYPE_SCRATCH1);
    return plan;
}

TEST_F(Conversion, MemoryPlanOfChains) {
    // 32 x 4 images: rows of 64 (16-bit), 128 (32-bit) and 512 bytes
    // (A32R32G32B32F); a 32-bit image is 512 bytes, an INDEX32 one too.
    struct Case {
        uint32_t from;
        uint32_t to;
        uint32_t destinationPitch;  // 0: computed
        bool inPlace;               // the destination is the source's buffer
        MemoryPlan expected;
    };
    const Case cases[] = {
        // One pixel mover between two buffers: rows go straight across.
        {Image::FORMAT_R5G6B5, Image::FORMAT_A8R8G8B8, 0, false, {"SRC>DST", 0, 0}},
        // Two pixel movers: one row buffer as wide as the A8R8G8B8 row.
        {Image::FORMAT_R5G6B5, Image::FORMAT_B8G8R8A8, 0, false, {"SRC>DST DST>DST", 128, 0}},
        // Three pixel movers through both intermediates: two rows of
        // A32R32G32B32F, and the run writes the destination directly.
        {Image::FORMAT_A16B16G16R16, Image::FORMAT_A16B16G16R16F, 0, false, {"SRC>S0 S0>S0 S0>DST", 1024, 0}},
        // The indices land in the destination, which is then coloured in place.
        {Image::FORMAT_P8, Image::FORMAT_A8R8G8B8, 0, false, {"SRC>DST DST>DST", 0, 0}},
        // A destination too narrow for the A8R8G8B8 step: one scratch image,
        // coloured in place there.
        {Image::FORMAT_P8, Image::FORMAT_R5G6B5, 0, false, {"SRC>S0 S0>S0 S0>DST", 512, 0}},
        // The same with rows wide enough: the destination serves as scratch
        // and the last step needs a row aside for its rows in one buffer.
        {Image::FORMAT_P8, Image::FORMAT_R5G6B5, 128, false, {"SRC>DST DST>DST DST>DST", 128, 0}},
        // An image mover that cannot run in place writes a scratch image.
        {Image::FORMAT_YV12, Image::FORMAT_R5G6B5, 0, false, {"SRC>S0 S0>DST", 512, 0}},
        // Same formats: the copy converter, nothing else.
        {Image::FORMAT_L8, Image::FORMAT_L8, 0, false, {"SRC>DST", 0, 0}},
        // In place to wider rows: one source row is read aside, no image copy.
        {Image::FORMAT_R5G6B5, Image::FORMAT_A8R8G8B8, 0, true, {"SRC>DST", 64, 0}},
        // In place to narrower rows: one target row is built aside.
        {Image::FORMAT_A8R8G8B8, Image::FORMAT_R5G6B5, 0, true, {"SRC>DST", 64, 0}},
        // In place through an intermediate: rows go through one row buffer
        // and a second for the shared buffer.
        {Image::FORMAT_R5G6B5, Image::FORMAT_B8G8R8A8, 0, true, {"SRC>DST DST>DST", 256, 0}},
        // Two pixel movers into a scratch image for the planar mover: while
        // that image is held, the row buffer takes the second scratch bank
        // (the destination is the source still being read).
        {Image::FORMAT_A16B16G16R16F, Image::FORMAT_YV12, 0, true, {"SRC>S0 S0>S0 S0>DST", 512, 512}},
        // The copy converter cannot run in place: the only whole-image copy.
        {Image::FORMAT_A8R8G8B8, Image::FORMAT_A8R8G8B8, 0, true, {"SRC>DST", 512, 0}},
    };
    for (const Case& c : cases) {
        Image& source = Make(32, 4, c.from, {}, ImageFormatInfo::IsIndexed(c.from) ? uint32_t{Image::FORMAT_A8R8G8B8} : 0u, 16);
        Image destination;
        if (c.inPlace) {
            destination = source;
            Image::Descriptor d = source.GetDescriptor();
            d.SetFormat(c.to);
            d.SetPaletteFormat(0);
            d.SetNumPaletteEntries(0);
            destination.SetImageDescriptor(d);
            destination.SetPalette(nullptr);
        } else {
            Image::Descriptor d(32, 4, c.to);
            d.SetPitch(c.destinationPitch);
            destination = MakeWith(d);
        }
        const char* from = ImageFormatInfo::GetFormatName(c.from);
        const char* to = ImageFormatInfo::GetFormatName(c.to);
        EXPECT_EQ(Predict(destination, source), c.expected) << from << " to " << to << (c.inPlace ? " in place" : "");
    }
}

TEST_F(Conversion, ConversionMemoryHoldsThePredictedBanks) {
    Image& source = Make(32, 4, Image::FORMAT_P8, {}, Image::FORMAT_A8R8G8B8, 16);
    Image& narrow = Make(32, 4, Image::FORMAT_R5G6B5);
    Image::Descriptor wideRows(32, 4, Image::FORMAT_R5G6B5);
    wideRows.SetPitch(128);
    Image& wide = MakeWith(wideRows);
    // Only the scratch differs: 512 bytes against one 128-byte row.
    EXPECT_EQ(Convert::GetResourceDescriptor(narrow, source).GetSize(),
              Convert::GetResourceDescriptor(wide, source).GetSize() + 512 - 128);
}

TEST_F(Conversion, BanksAreTakenBestFitFirst) {
    uint8_t src[64], dst[256];
    CachePredictor predictor;
    predictor.SetBank(CACHETYPE_SRC, sizeof src, src);
    predictor.SetBank(CACHETYPE_DST, sizeof dst, dst);
    predictor.AcquireBank(CACHETYPE_SRC);
    uint32_t bank = 99;
    // Nothing fits 100 but the destination; then scratch 0 grows for 300.
    EXPECT_EQ(predictor.Allocate(100, &bank), dst);
    EXPECT_EQ(bank, uint32_t{CACHETYPE_DST});
    predictor.Allocate(300, &bank);
    EXPECT_EQ(bank, uint32_t{CACHETYPE_SCRATCH0});
    EXPECT_EQ(predictor.GetBankSize(CACHETYPE_SCRATCH0), 300u);
    // A bank with memory of its own never grows; a scratch bank does.
    EXPECT_FALSE(predictor.GrowBank(CACHETYPE_DST, 257));
    EXPECT_TRUE(predictor.GrowBank(CACHETYPE_SCRATCH1, 40));
    EXPECT_EQ(predictor.GetBankSize(CACHETYPE_SCRATCH1), 40u);

    // The allocator never grows: with every fitting bank taken, nothing is handed out.
    zqtest::DispatchCapture capture;
    uint8_t scratch[32];
    CacheAllocator allocator;
    allocator.SetBank(CACHETYPE_SCRATCH0, sizeof scratch, scratch);
    allocator.SetBank(CACHETYPE_SRC, sizeof src, src);
    allocator.AcquireBank(CACHETYPE_SRC);
    EXPECT_EQ(allocator.Allocate(16, &bank), scratch);
    EXPECT_EQ(allocator.Allocate(16, &bank), nullptr);
    EXPECT_EQ(bank, uint32_t{CACHETYPE_INVALID});
    EXPECT_EQ(capture.ReportedMessage("There should be no situation that cannot allocate memory."), zqtest::kDebugChecksCompiled);
    EXPECT_FALSE(allocator.GrowBank(CACHETYPE_SCRATCH0, 33));
}

TEST_F(Conversion, InPlaceGivesTheSamePixelsAsTwoBuffers) {
    struct Case {
        uint32_t from;
        uint32_t to;
        uint32_t levels;
        uint32_t comparedBytes;  // of each level; 0: all
    };
    const Case cases[] = {
        {Image::FORMAT_R5G6B5, Image::FORMAT_A8R8G8B8, 3, 0},        // wider: levels and rows from the end
        {Image::FORMAT_A8R8G8B8, Image::FORMAT_R5G6B5, 3, 0},        // narrower
        {Image::FORMAT_R5G6B5, Image::FORMAT_B8G8R8A8, 3, 0},        // two pixel movers in one buffer
        {Image::FORMAT_A16B16G16R16, Image::FORMAT_L8, 1, 0},        // through an intermediate
        {Image::FORMAT_INDEX32, Image::FORMAT_A32R32G32B32F, 3, 0},  // an image mover widening in place
        // Row buffers are taken while the source is still being read; the
        // luminance plane is what the planar mover writes for sure.
        {Image::FORMAT_A16B16G16R16F, Image::FORMAT_YV12, 1, 32},
        {Image::FORMAT_A8R8G8B8, Image::FORMAT_A8R8G8B8, 2, 0},  // the copy converter
    };
    for (const Case& c : cases) {
        const char* from = ImageFormatInfo::GetFormatName(c.from);
        const char* to = ImageFormatInfo::GetFormatName(c.to);
        Image::Descriptor sd(8, 4, c.from);
        sd.SetNumMipmapLevels(c.levels);
        if (ImageFormatInfo::IsIndexed(c.from)) {
            sd.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
            sd.SetNumPaletteEntries(256);
        }
        Image& source = MakeWith(sd);
        for (uint32_t i = 0; i < source.GetPixelBufferSize(); ++i)
            source.GetPixelBuffer()[i] = static_cast<uint8_t>(i * 37 + 11);
        if (c.from == Image::FORMAT_INDEX32) {
            uint32_t* indices = reinterpret_cast<uint32_t*>(source.GetPixelBuffer());
            for (uint32_t i = 0; i < source.GetPixelBufferSize() / 4; ++i) indices[i] = i % 256;
            for (uint32_t i = 0; i < 1024; ++i) source.GetPalette()[i] = static_cast<uint8_t>(i * 7);
        }
        Image::Descriptor dd = sd;
        dd.SetFormat(c.to);
        dd.SetPaletteFormat(0);
        dd.SetNumPaletteEntries(0);
        Image& expected = MakeWith(dd);
        ASSERT_EQ(ConvertTo(expected, source), 0) << from << " to " << to;

        std::vector<uint8_t> buffer(std::max(source.GetPixelBufferSize(), expected.GetPixelBufferSize()));
        std::memcpy(buffer.data(), source.GetPixelBuffer(), source.GetPixelBufferSize());
        Image image = source;
        image.SetPixelBuffer(buffer.data());
        const qv::ResourceDescriptor rd = Convert::GetResourceDescriptorInPlace(image, c.to);
        ASSERT_NE(rd.GetSize(), 0u) << from << " to " << to;
        std::vector<uint64_t> memory(rd.GetSize() / 8 + 2);
        Convert* conversion = Convert::InitializeInPlace(qv::Resource(memory.data()), image, c.to);
        ASSERT_NE(conversion, nullptr) << from << " to " << to;
        ASSERT_EQ(conversion->Apply(), 0) << from << " to " << to;
        conversion->Release();
        for (uint32_t level = 0; level < c.levels; ++level) {
            const uint32_t offset = expected.GetDescriptor().GetLevelOffset(level);
            const uint32_t size =
                c.comparedBytes != 0 ? c.comparedBytes : expected.GetDescriptor().GetLevelSizeUnpadded(level);
            const std::vector<uint8_t> inPlace(buffer.begin() + offset, buffer.begin() + offset + size);
            const std::vector<uint8_t> separate(expected.GetPixelBuffer() + offset,
                                                expected.GetPixelBuffer() + offset + size);
            EXPECT_EQ(inPlace, separate) << from << " to " << to << " level " << level;
        }
    }
}

TEST_F(Conversion, IndexedToFloatFillsEveryLevel) {
    // The float colours are four times as wide as the indices, and the
    // destination doubles as the indices' scratch: every level must still
    // come out of its own indices.
    Image::Descriptor sd(8, 4, Image::FORMAT_INDEX32);
    sd.SetNumMipmapLevels(3);
    sd.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
    sd.SetNumPaletteEntries(4);
    Image& source = MakeWith(sd);
    const uint8_t palette[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 51, 102, 153, 204};  // B G R A
    std::memcpy(source.GetPalette(), palette, sizeof palette);
    for (uint32_t level = 0; level < 3; ++level) {
        uint8_t* pixels = source.GetPixelBuffer() + sd.GetLevelOffset(level);
        for (uint32_t i = 0; i < source.GetWidth(level) * source.GetHeight(level); ++i) {
            const uint32_t index = (i + level) % 4;
            std::memcpy(pixels + i * 4, &index, 4);
        }
    }
    Image::Descriptor dd(8, 4, Image::FORMAT_A32R32G32B32F);
    dd.SetNumMipmapLevels(3);
    Image& destination = MakeWith(dd);
    ASSERT_EQ(ConvertTo(destination, source), 0);
    for (uint32_t level = 0; level < 3; ++level) {
        const float* colours = reinterpret_cast<const float*>(destination.GetPixelBuffer() + dd.GetLevelOffset(level));
        for (uint32_t i = 0; i < destination.GetWidth(level) * destination.GetHeight(level); ++i)
            for (uint32_t channel = 0; channel < 4; ++channel)
                ASSERT_NEAR(colours[i * 4 + channel], palette[((i + level) % 4) * 4 + channel] / 255.0f, 1e-6)
                    << "level " << level << " pixel " << i << " channel " << channel;
    }
}

TEST_F(Conversion, ClosestSupportedFormat) {
    struct TwoTypes : IAbout {
        bool IsSupported(const uint32_t& f) const override {
            return f == Image::FORMAT_R5G6B5 || f == Image::FORMAT_A4R4G4B4;
        }
        int GetNumImageTypes() const override { return 2; }
        uint32_t GetImageType(int i) const override { return i == 0 ? Image::FORMAT_R5G6B5 : Image::FORMAT_A4R4G4B4; }
    } about;
    uint32_t format = 0;
    EXPECT_EQ(FindClosestSupportedFormat(&format, Image::FORMAT_R5G6B5, about), 0);
    EXPECT_EQ(format, Image::FORMAT_R5G6B5);
    EXPECT_EQ(FindClosestSupportedFormat(&format, Image::FORMAT_L8, about), 0);
    EXPECT_EQ(format, Image::FORMAT_R5G6B5);
    EXPECT_EQ(FindClosestSupportedFormat(&format, Image::FORMAT_A1R5G5B5, about), 0);
    EXPECT_EQ(format, Image::FORMAT_A4R4G4B4);  // alpha goes to a format with alpha
    EXPECT_EQ(FindClosestSupportedFormat(nullptr, Image::FORMAT_L8, about), -1);
    EXPECT_EQ(FindClosestSupportedFormat(&format, Image::FORMAT_D16, about), -1);
}

}  // namespace
