// The filters' movers inside the image core's conversion: block formats are
// reachable from and to A8R8G8B8, swapped forms by byte swaps, and
// palettised targets through colour reduction.
#include "engine/imageoperate/filters/registration/filter_movers.h"

#include <gtest/gtest.h>

#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/manager.h"
#include "tests/engine/imageoperate/filters/filter_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;

// Checks that block and indexed formats can be reached through the general conversion once the
// filter movers are registered. `ConvertTo` stands for a caller of the conversion: it asks for the
// memory size, creates the converter in that memory, applies and releases it. The tests look at
// the registered table first, then at pixels that went through it.
class FilterMovers : public zqtest::FilterTest {
  protected:
    void SetUp() override {
        // The base class initialises the manager, which has to exist before movers are registered
        // with it.
        FilterTest::SetUp();
        RegisterFilterMovers();
    }
    int ConvertTo(Image& destination, const Image& source) {
        const qv::ResourceDescriptor d = Convert::GetResourceDescriptor(destination, source);
        // The codes -9999 and -9998 tell a missing conversion and a failed setup apart from an
        // error returned by `Apply`.
        if (d.GetSize() == 0) return -9999;
        // 64-bit elements give the converter 8-byte alignment, and the spare ones cover the
        // rounded-down division.
        std::vector<uint64_t> memory(d.GetSize() / 8 + 2);
        Convert* c = Convert::Initialize(qv::Resource(memory.data()), destination, source);
        if (c == nullptr) return -9998;
        const int result = c->Apply();
        c->Release();
        return result;
    }
};

TEST_F(FilterMovers, TheTablesHoldEveryPair) {
    const IConverterFactory* factory = Manager::GetConverterFactory();
    EXPECT_EQ(40u, factory->GetNumMovers(Image::FORMAT_A8R8G8B8));
    EXPECT_EQ(2u, factory->GetNumMovers(Image::FORMAT_DXT3_SWAPPED));
    EXPECT_EQ(0u, factory->GetNumMovers(Image::FORMAT_DXT2_SWAPPED));
    EXPECT_EQ(28u, GetNumFilterMovers());
    const MoverEntry* swap = factory->GetMover(Image::FORMAT_DXT1, Image::FORMAT_DXT1_SWAPPED);
    ASSERT_NE(nullptr, swap);
    // A byte swap keeps the size and can run on one buffer; decoding enlarges the data, so it
    // can't.
    EXPECT_EQ(1, swap->inPlace);
    const MoverEntry* decode = factory->GetMover(Image::FORMAT_DXT4, Image::FORMAT_A8R8G8B8);
    ASSERT_NE(nullptr, decode);
    EXPECT_EQ(0, decode->inPlace);
    EXPECT_EQ(nullptr, factory->GetMover(Image::FORMAT_DXT2_SWAPPED, Image::FORMAT_A8R8G8B8));
}

TEST_F(FilterMovers, ConvertRoundTripsThroughBlockFormats) {
    std::vector<uint32_t> pixels;
    // Red is the channel compared below, because DXN doesn't keep the blue of the source. It rises
    // by 3 per pixel, up to 189.
    for (uint32_t i = 0; i < 64; ++i) pixels.push_back(0xFF000000u | (i * 3) << 16 | (100 + i) << 8 | (200 - i));
    Image& source = MakeArgb(8, 8, pixels);
    for (uint32_t format : {Image::FORMAT_DXT1, Image::FORMAT_DXT5_SWAPPED, Image::FORMAT_DXN}) {
        Image& block = Make(8, 8, format);
        ASSERT_EQ(0, ConvertTo(block, source)) << std::hex << format;
        Image& back = Make(8, 8, Image::FORMAT_A8R8G8B8);
        ASSERT_EQ(0, ConvertTo(back, block)) << std::hex << format;
        for (uint32_t i = 0; i < 64; ++i) {
            const uint32_t got = Argb(back, i % 8, i / 8);
            // The fit pulls endpoints an eighth of a block's span inwards,
            // then red has 5 bits: a span of 81 in a block costs up to 16.
            EXPECT_NEAR(int((pixels[i] >> 16) & 255), int((got >> 16) & 255), 18) << std::hex << format;
        }
    }
}

TEST_F(FilterMovers, ConvertToIndexedReducesColours) {
    Image& source = MakeArgb(4, 1, {0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFFFF0000});
    Image& indexed = MakeWith(4, 1, Image::FORMAT_INDEX32, [](Image::Descriptor& d) {
        d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
        d.SetNumPaletteEntries(2);
    });
    ASSERT_EQ(0, ConvertTo(indexed, source));
    const uint32_t* palette = reinterpret_cast<const uint32_t*>(indexed.GetPalette());
    const std::vector<uint32_t> indices = AllArgb(indexed);
    for (uint32_t i = 0; i < 4; ++i) {
        // Stops the test before an index outside the two entries is used to read the palette.
        ASSERT_LT(indices[i], 2u);
        // Compares through the palette because the order of its entries is left open. Two colours
        // in two entries must come back exactly.
        EXPECT_EQ(Argb(source, i, 0), palette[indices[i]]);
    }
}

}  // namespace
