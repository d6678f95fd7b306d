// ColorReduce and Remap: palettes from images, snapping of means, the
// nearest-colour rules, error diffusion and the refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/imageoperate/filters/colorreduce/colorreduce.h"
#include "engine/imageoperate/filters/remap/remap.h"
#include "tests/engine/imageoperate/filters/filter_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;

// Exercises the two halves of palette conversion: ColorReduce gathers colours from a list of
// images into a one-row palette image, and Remap then replaces the pixels of an image by indices
// into such a palette. The helpers build the palettes and targets, and results are read back as
// 32-bit words. For Remap those words are colours before Apply and indices after it, so an image
// can be remapped only once. The nearest-colour functions are also called directly, to pin their
// tie-breaking and the error they report.
class Palettes : public zqtest::FilterTest {
  protected:
    // Reduces one image into a fresh palette image pre-filled with 0x66.
    std::vector<uint32_t> Reduce(const Image& image, int32_t size) {
        ColorReduce reduce;
        // The size set here must equal the width of the palette image, otherwise Apply refuses
        // with -3030.
        EXPECT_EQ(0, reduce.SetPaletteSize(size));
        Image& palette = Make(static_cast<uint32_t>(size), 1, Image::FORMAT_A8R8G8B8);
        // The filler marks entries that the filter leaves unwritten, which lets tests tell how
        // many colours were really produced.
        std::memset(palette.GetPixelBuffer(), 0x66, 4 * static_cast<size_t>(size));
        ImageList list;
        list.AddImage(image);
        // An empty resource is enough as the memory pool, since the pool descriptor asks for size
        // 0.
        EXPECT_EQ(0, reduce.Apply(palette, list, qv::Resource()));
        return AllArgb(palette);
    }
    Image& PaletteOf(const std::vector<uint32_t>& entries) {
        return MakeArgb(static_cast<uint32_t>(entries.size()), 1, entries);
    }
    // An A8R8G8B8 image that carries a palette pointer, as the core gives one.
    Image& Target(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) {
        Image& image = MakeArgb(w, h, pixels);
        // Only the presence of a pointer counts here. Remap replaces it with the pixel buffer of
        // its own palette.
        image.SetPalette(scratchPalette);
        return image;
    }
    uint32_t scratchPalette[4] = {};
};

// When an image has fewer colours than the palette has entries, the colours come through exactly
// and the remaining entries keep their old content.
TEST_F(Palettes, TwoColoursGiveTwoEntries) {
    Image& image = MakeArgb(4, 4, {0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFFFF0000});
    // Rows 1 to 3 become a checkerboard, while row 0 keeps the values from the list.
    for (uint32_t y = 1; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) SetArgb(image, x, y, (x + y) % 2 ? 0xFFFF0000 : 0xFF0000FF);
    const std::vector<uint32_t> palette = Reduce(image, 256);
    std::vector<uint32_t> firstTwo = {palette[0], palette[1]};
    // Sorting keeps the test independent of the order in which the filter emits its entries.
    std::sort(firstTwo.begin(), firstTwo.end());
    EXPECT_EQ((std::vector<uint32_t>{0xFF0000FF, 0xFFFF0000}), firstTwo);
    for (size_t i = 2; i < palette.size(); ++i) ASSERT_EQ(0x66666666u, palette[i]) << i;
}

// With a single entry the result is the first pixel and not a mean, which would have a red of
// (0x10 + 0xF0) / 2 = 0x80. The second part shows that one flat colour fills one entry even when
// four are available.
TEST_F(Palettes, SingleEntryIsTheFirstPixel) {
    Image& image = MakeArgb(2, 1, {0xFF102030, 0xFFF0E0D0});
    EXPECT_EQ(0xFF102030u, Reduce(image, 1)[0]);
    Image& flat = MakeArgb(3, 3, std::vector<uint32_t>(9, 0x80405060));
    const std::vector<uint32_t> one = Reduce(flat, 4);
    EXPECT_EQ(0x80405060u, one[0]);
    EXPECT_EQ(0x66666666u, one[1]);
}

// Only values near the ends or the middle of the range move. Green 200 and blue 16 of the first
// cluster pass through unchanged.
TEST_F(Palettes, MeansAreSnapped) {
    // Two clusters: alpha mean 127 -> 128, red mean 3 -> 0 and 253 -> 255.
    Image& image = MakeArgb(4, 1, {0x7E02C810, 0x8004C810, 0xFFFD0000, 0xFFFD0000});
    const std::vector<uint32_t> palette = Reduce(image, 2);
    std::vector<uint32_t> sorted = {palette[0], palette[1]};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<uint32_t>{0x8000C810, 0xFFFF0000}), sorted);
}

TEST_F(Palettes, ManyColoursFillEveryEntry) {
    std::vector<uint32_t> pixels;
    // 37 and 91 are odd, so multiplying by them modulo 256 permutes the byte values and each
    // channel takes every value once. All 256 colours are distinct. Alpha is 255 throughout, so a
    // computed entry cannot be mistaken for the 0x66 filler.
    for (uint32_t i = 0; i < 256; ++i) pixels.push_back(0xFF000000u | (i * 37 % 256) << 16 | (i * 91 % 256) << 8 | i);
    Image& image = MakeArgb(16, 16, pixels);
    const std::vector<uint32_t> palette = Reduce(image, 16);
    for (uint32_t v : palette) EXPECT_NE(0x66666666u, v);
}

TEST_F(Palettes, ColorReduceRefusals) {
    ColorReduce reduce;
    EXPECT_EQ(-1, reduce.SetPaletteSize(0));
    // A refused size leaves the previous one, here the default of 256, in place. The palette
    // widths below rely on it.
    EXPECT_EQ(256, reduce.GetPaletteSize());
    EXPECT_EQ(-1, reduce.SetPaletteFormat(Image::FORMAT_A8B8G8R8));
    ImageList list;
    list.AddImage(MakeArgb(1, 1, {1}));
    Image none;
    EXPECT_EQ(-3010, reduce.Apply(none, list, qv::Resource()));
    // One property is wrong at a time: the width, the number of rows, then the format.
    EXPECT_EQ(-3030, reduce.Apply(Make(255, 1, Image::FORMAT_A8R8G8B8), list, qv::Resource()));
    EXPECT_EQ(-3030, reduce.Apply(Make(256, 2, Image::FORMAT_A8R8G8B8), list, qv::Resource()));
    EXPECT_EQ(-3030, reduce.Apply(Make(256, 1, Image::FORMAT_A8B8G8R8), list, qv::Resource()));
    reduce.SetTechnique(1);
    // The palette image is valid this time, so the refusal can come only from the technique.
    EXPECT_EQ(-3040, reduce.Apply(Make(256, 1, Image::FORMAT_A8R8G8B8), list, qv::Resource()));
    Image::Descriptor d;
    // The descriptor follows from the settings alone: it succeeds with an empty image and while
    // technique 1 is still set.
    EXPECT_EQ(0, reduce.GetOutputDescriptor(&d, none));
    EXPECT_EQ(256u, d.GetWidth());
    qv::ResourceDescriptor pool;
    reduce.SetTechnique(0);
    EXPECT_EQ(0, reduce.GetMemoryPoolDescriptor(&pool, none));
    EXPECT_EQ(0u, pool.GetSize());
}

// The error is the colour minus the chosen entry, with alpha in lane 0.
TEST_F(Palettes, QuantizeRules) {
    const uint32_t palette[2] = {0x00FFFFFF, 0xFF000000};  // transparent white, opaque black
    // Starts outside the palette, so a function that fails to write the index is noticed.
    uint32_t index = 9;
    RemapError error;
    const uint32_t white = 0xFFFFFFFF;
    // White differs from entry 0 only in alpha, a squared distance of 255 * 255, and from entry 1
    // by three times that in colour. Plain ARGB matching therefore accepts a transparent entry for
    // an opaque pixel.
    QuantizeColor_ARGB(&index, &error, palette, 2, &white);
    EXPECT_EQ(0u, index);
    EXPECT_EQ(255.0f, error.lanes[0]);
    // The opaque-preserving rule passes over the transparent entry, although black is much further
    // away.
    QuantizeColor_ARGB_PRESERVE_OPAQUE(&index, &error, palette, 2, &white);
    EXPECT_EQ(1u, index);
    // Alpha is 0x40, so the opaque rule does not apply and both functions agree. Entry 0 wins with
    // 64 * 64 + 3 * 25 * 25 = 5971.
    const uint32_t greyish = 0x40E6E6E6;
    QuantizeColor_ARGB(&index, &error, palette, 2, &greyish);
    EXPECT_EQ(0u, index);
    QuantizeColor_ARGB_PRESERVE_OPAQUE(&index, &error, palette, 2, &greyish);
    EXPECT_EQ(0u, index);
    const uint32_t twins[2] = {0x00102030, 0xFF102030};
    const uint32_t c = 0x80102030;
    // Without alpha the twins tie. The first entry wins and the alpha error is reported as 0
    // despite the difference.
    QuantizeColor_RGB(&index, &error, twins, 2, &c);
    EXPECT_EQ(0u, index);
    EXPECT_EQ(0.0f, error.lanes[0]);
    QuantizeColor_ARGB_L1(&index, &error, twins, 2, &c);
    EXPECT_EQ(1u, index);  // 127 against 128
    EXPECT_EQ(-127.0f, error.lanes[0]);
}

// The image is converted in place: its pixels become 32-bit indices and its format changes with
// them.
TEST_F(Palettes, RemapWithoutDitherPicksNearestEntries) {
    Image& palette = PaletteOf({0xFF000000, 0xFFFFFFFF, 0xFFFF0000});
    Image& image = Target(3, 1, {0xFFF00000, 0xFF202020, 0xFFEEEEEE});
    Remap remap;
    remap.SetPalette(palette);
    ASSERT_EQ(0, remap.Apply(image));
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), AllArgb(image));
    EXPECT_EQ(Image::FORMAT_INDEX32, image.GetFormat());
    EXPECT_EQ(3u, image.GetNumPaletteEntries());
    // The image borrows the palette's pixel buffer instead of copying it, so the palette has to
    // outlive the remapped image.
    EXPECT_EQ(palette.GetPixelBuffer(), image.GetPalette());
}

TEST_F(Palettes, FloydSteinbergSpreadsTheErrorAlongTheScan) {
    // Black and white: grey 100 maps to black with error +100, of which
    // 7/16 (43) go to the next pixel of the scan, rightwards on even rows
    // and leftwards on odd ones, turning a grey 90 white.
    Image& palette = PaletteOf({0xFF000000, 0xFFFFFFFF});
    // Pixels and indices are listed row by row for a 2 x 2 image.
    struct Case {
        int32_t dither;
        std::vector<uint32_t> pixels, indices;
    };
    // The switch from black to white lies at 127.5, so 90 + 43 = 133 turns white and leaves an
    // error of about -122, which keeps its neighbours black. In the third case a left-to-right
    // scan of row 1 would meet the 90 first, leave it black and push the 100 over the limit
    // instead, giving 0, 0, 0, 1.
    const Case cases[] = {
        {Remap::DITHER_NONE, {0xFF646464, 0xFF5A5A5A, 0xFF000000, 0xFF000000}, {0, 0, 0, 0}},
        {Remap::DITHER_FLOYD_STEINBERG, {0xFF646464, 0xFF5A5A5A, 0xFF000000, 0xFF000000}, {0, 1, 0, 0}},
        {Remap::DITHER_FLOYD_STEINBERG, {0xFF000000, 0xFF000000, 0xFF5A5A5A, 0xFF646464}, {0, 0, 1, 0}},
        // 5/16 (31) straight below: grey 100 becomes 131.
        {Remap::DITHER_FLOYD_STEINBERG, {0xFF646464, 0xFF000000, 0xFF646464, 0xFF000000}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        // A fresh image is needed per case because Apply overwrites the colours with indices.
        Image& image = Target(2, 2, c.pixels);
        Remap remap;
        remap.SetPalette(palette);
        remap.SetDitherTechnique(c.dither);
        ASSERT_EQ(0, remap.Apply(image));
        EXPECT_EQ(c.indices, AllArgb(image));
    }
}

TEST_F(Palettes, EveryLevelIsRemapped) {
    Image& palette = PaletteOf({0xFF000000, 0xFFFFFFFF});
    Image& image = MakeWith(2, 2, Image::FORMAT_A8R8G8B8, [](Image::Descriptor& d) { d.SetNumMipmapLevels(2); });
    image.SetPalette(scratchPalette);
    // Had level 1 been skipped, this texel would still read 0xFFFFFFFF instead of index 1.
    SetArgb(image, 0, 0, 0xFFFFFFFF, 1);
    Remap remap;
    remap.SetPalette(palette);
    ASSERT_EQ(0, remap.Apply(image));
    EXPECT_EQ(1u, Argb(image, 0, 0, 1));
}

TEST_F(Palettes, RemapRefusals) {
    Remap remap;
    Image& image = Target(2, 1, {1, 2});
    Image none;
    EXPECT_EQ(-3000, remap.Apply(none));
    // No palette is set yet, and the format is still what gets reported, so the image format is
    // checked before the palette.
    EXPECT_EQ(-3020, remap.Apply(Make(1, 1, Image::FORMAT_A8B8G8R8)));
    EXPECT_EQ(-3040, remap.Apply(image));
    remap.SetPalette(Make(2, 2, Image::FORMAT_A8R8G8B8));
    EXPECT_EQ(-3040, remap.Apply(image));
    remap.SetPalette(Make(2, 1, Image::FORMAT_A8B8G8R8));
    EXPECT_EQ(-3020, remap.Apply(image));
    // A valid palette, so that only the unknown dither technique is left to refuse.
    remap.SetPalette(PaletteOf({0}));
    remap.SetDitherTechnique(4);
    EXPECT_EQ(-3040, remap.Apply(image));
    // None of the refusals may leave the image half converted: colours and format must be as they
    // were.
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), AllArgb(image));
    EXPECT_EQ(Image::FORMAT_A8R8G8B8, image.GetFormat());
}

}  // namespace
