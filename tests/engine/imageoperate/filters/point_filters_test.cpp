// The in-place point filters: exact pixel results, every level and slice,
// rows wider than the image left alone, and their refusals.
#include <gtest/gtest.h>

#include <functional>

#include "engine/imageoperate/filters/clear/clear.h"
#include "engine/imageoperate/filters/contrast/contrast.h"
#include "engine/imageoperate/filters/gamma/gamma.h"
#include "engine/imageoperate/filters/grey/grey.h"
#include "engine/imageoperate/filters/halfalpha/halfalpha.h"
#include "engine/imageoperate/filters/invert/invert.h"
#include "tests/engine/imageoperate/filters/filter_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;

// Runs the filters that compute each pixel from its own value alone and overwrite it in place.
// Exact results are checked on 1 x 1 images through a table of filters wrapped as callables.
// Larger images then show that the traversal reaches every mipmap level and volume slice and stays
// inside the row width. Eight-bit channels saturate at 0 and 255, while float pixels keep values
// outside 0 to 1. Return codes and logged messages cover the inputs a filter does not accept.
class PointFilters : public zqtest::FilterTest {
  protected:
    // Each call gets its own one-pixel image, so table cases cannot influence one another. Apply
    // is checked for success before the pixel is returned.
    uint32_t One(uint32_t argb, const std::function<int(Image&)>& apply) {
        Image& image = MakeArgb(1, 1, {argb});
        EXPECT_EQ(0, apply(image));
        return Argb(image, 0, 0);
    }
};

TEST_F(PointFilters, PixelResults) {
    struct Case {
        const char* name;
        uint32_t in, out;
        // The common signature lets filters with different setters and constructors share one
        // table.
        std::function<int(Image&)> apply;
    };
    // The filters are captured by reference, so they must stay alive and unchanged until the loop
    // below has run.
    Contrast none, full, flat, bright;
    full.SetContrast(100.0f);  // behaves as 99
    flat.SetContrast(-100.0f);
    bright.SetBrightness(100.0f);
    // By default the three colour channels are inverted and alpha is left alone, so the alpha-only
    // variant has to switch all four flags.
    Invert invert;
    Invert alphaOnly;
    alphaOnly.SetInvertAlpha(1);
    alphaOnly.SetInvertRed(0);
    alphaOnly.SetInvertGreen(0);
    alphaOnly.SetInvertBlue(0);
    // Contrast scales the distance from the middle: near the maximum even 0x7E and 0x82 reach 0
    // and 255, and at -100 every colour becomes 0x80. Grey turns pure red into 0x4D, about 0.3 of
    // 255, and its weights add up to one, so white survives. Halving rounds down except for alpha
    // 255, which gives 0x80 and not 0x7F. Gamma is used directly as the exponent: (128 / 255)
    // squared is about 0.252, or 0x40. Black to the power of -1 is infinite and saturates.
    const Case cases[] = {
        {"contrast 0 keeps", 0x7F10F080, 0x7F10F080, [&](Image& i) { return none.Apply(i); }},
        {"contrast 100 stretches", 0xFF7E8282, 0xFF00FFFF, [&](Image& i) { return full.Apply(i); }},
        {"contrast -100 flattens", 0x40FF0010, 0x40808080, [&](Image& i) { return flat.Apply(i); }},
        {"brightness 100 adds 128", 0xFF00407F, 0xFF80C0FF, [&](Image& i) { return bright.Apply(i); }},
        {"grey of red", 0x11FF0000, 0x114D4D4D, [](Image& i) { return Grey().Apply(i); }},
        {"grey of white", 0xFFFFFFFF, 0xFFFFFFFF, [](Image& i) { return Grey().Apply(i); }},
        {"half alpha 255", 0xFF102030, 0x80102030, [](Image& i) { return HalfAlpha().Apply(i); }},
        {"half alpha 254", 0xFE102030, 0x7F102030, [](Image& i) { return HalfAlpha().Apply(i); }},
        {"half alpha 1", 0x01102030, 0x00102030, [](Image& i) { return HalfAlpha().Apply(i); }},
        {"invert colour", 0xC80A141E, 0xC8F5EBE1, [&](Image& i) { return invert.Apply(i); }},
        {"invert alpha only", 0xC80A141E, 0x370A141E, [&](Image& i) { return alphaOnly.Apply(i); }},
        {"gamma 1 keeps", 0x7F01FE80, 0x7F01FE80, [](Image& i) { return Gamma().Apply(i); }},
        {"gamma 2 on red", 0xFF80FF00, 0xFF40FF00, [](Image& i) { return Gamma(1, 2, 1, 1).Apply(i); }},
        {"gamma -1 on black saturates", 0xFF000000, 0xFFFFFFFF, [](Image& i) { return Gamma(-1, -1, -1, -1).Apply(i); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, One(c.in, c.apply)) << c.name;
}

TEST_F(PointFilters, FloatPixelsAreNeverClamped) {
    Image& image = MakeFloat(1, 1, {0.9f, 0.5f, 0.1f, 0.25f});
    // A contrast of 50 doubles the distance from 0.5 and a brightness of 100 adds 0.5.
    Contrast c;
    c.SetContrast(50.0f);
    c.SetBrightness(100.0f);
    ASSERT_EQ(0, c.Apply(image));
    const float* p = Row<float>(image, 0);
    EXPECT_FLOAT_EQ(0.5f + 0.8f + 0.5f, p[0]);  // (0.4 * 2) + 0.5 brightness + 0.5
    // A value of exactly 0.5 has no distance to scale, so only the brightness shows.
    EXPECT_FLOAT_EQ(1.0f, p[1]);
    EXPECT_FLOAT_EQ(0.5f - 0.8f + 0.5f, p[2]);
    // Contrast and brightness leave alpha alone, whereas Gamma below also transforms the fourth
    // channel, from 0.25 to 0.5.
    EXPECT_FLOAT_EQ(0.25f, p[3]);

    // Square roots of values far above 1 come back unclipped: 4 gives 2 and 16 gives 4.
    Image& g = MakeFloat(1, 1, {4.0f, 9.0f, 16.0f, 0.25f});
    ASSERT_EQ(0, Gamma(0.5f, 0.5f, 0.5f, 0.5f).Apply(g));
    EXPECT_FLOAT_EQ(2.0f, Row<float>(g, 0)[0]);
    EXPECT_FLOAT_EQ(4.0f, Row<float>(g, 0)[2]);
    EXPECT_FLOAT_EQ(0.5f, Row<float>(g, 0)[3]);
}

// Clear writes the same value everywhere, so any texel the traversal misses stands out.
TEST_F(PointFilters, EveryLevelAndSliceIsVisited) {
    Image& image = MakeWith(8, 2, Image::FORMAT_A8R8G8B8, [](Image::Descriptor& d) { d.SetNumMipmapLevels(4); });
    Clear clear;
    clear.SetColor(ARGB8(1, 2, 3, 4));
    ASSERT_EQ(0, clear.Apply(image));
    // Sides halve separately and stop at 1, so the height stays at 1 while the width goes on
    // shrinking.
    const uint32_t sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (uint32_t level = 0; level < 4; ++level) {
        EXPECT_EQ(sizes[level][0], image.GetWidth(level));
        EXPECT_EQ(sizes[level][1], image.GetHeight(level));
        for (uint32_t v : AllArgb(image, level)) EXPECT_EQ(0x01020304u, v);
    }

    Image& volume = MakeWith(2, 2, Image::FORMAT_A8R8G8B8, [](Image::Descriptor& d) { d.SetNumVolumeSlices(3); });
    ASSERT_EQ(0, clear.Apply(volume));
    // Reads 2 x 2 x 3 = 12 pixels as one run, which relies on rows and slices following each other
    // without padding.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(volume.GetPixelBuffer());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(0x01020304u, words[i]);
}

// Sixteen pixels of four bytes fill 64 bytes of an 80-byte pitch, which leaves 16 bytes of padding
// per row. A filter that walked the whole pitch would change them.
TEST_F(PointFilters, PaddingBetweenRowsIsUntouched) {
    Image& image = MakeWith(16, 16, Image::FORMAT_A8R8G8B8, [](Image::Descriptor& d) { d.SetPitch(80); });
    // Fills pixels and padding alike. The filters then run one after another on this image, and
    // since only the padding is compared, what they do to the pixels does not matter.
    std::memset(image.GetPixelBuffer(), 0x5A, image.GetPixelBufferSize());
    const std::function<int(Image&)> filters[] = {
        [](Image& i) { return Clear().Apply(i); },     [](Image& i) { return Grey().Apply(i); },
        [](Image& i) { return Invert().Apply(i); },    [](Image& i) { return HalfAlpha().Apply(i); },
        [](Image& i) { return Gamma(2, 2, 2, 2).Apply(i); }, [](Image& i) {
            Contrast c;
            c.SetContrast(40);
            return c.Apply(i);
        }};
    for (const auto& apply : filters) {
        ASSERT_EQ(0, apply(image));
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t b = 64; b < 80; ++b) ASSERT_EQ(0x5A, Row<uint8_t>(image, y)[b]);
    }
}

// The alpha of an indexed image lives in its palette, so the entries are changed and the pixel
// indices must stay as they are. Entry 0 goes from 255 to 0x80, entry 1 from 2 to 1.
TEST_F(PointFilters, HalfAlphaOfAnIndexedImageHalvesItsPalette) {
    Image& image = MakeWith(2, 1, Image::FORMAT_P8, [](Image::Descriptor& d) {
        d.SetPaletteFormat(Image::FORMAT_A8R8G8B8);
        d.SetNumPaletteEntries(2);
    });
    image.GetPixelBuffer()[0] = 1;
    reinterpret_cast<uint32_t*>(image.GetPalette())[0] = 0xFF112233;
    reinterpret_cast<uint32_t*>(image.GetPalette())[1] = 0x02445566;
    ASSERT_EQ(0, HalfAlpha().Apply(image));
    EXPECT_EQ(0x80112233u, reinterpret_cast<uint32_t*>(image.GetPalette())[0]);
    EXPECT_EQ(0x01445566u, reinterpret_cast<uint32_t*>(image.GetPalette())[1]);
    EXPECT_EQ(1, image.GetPixelBuffer()[0]);

    // Here the palette format decides: R5G6B5 entries have no alpha to halve, so the same pixel
    // format is now refused.
    Image& r565 = MakeWith(2, 1, Image::FORMAT_P8, [](Image::Descriptor& d) {
        d.SetPaletteFormat(Image::FORMAT_R5G6B5);
        d.SetNumPaletteEntries(2);
    });
    EXPECT_EQ(-3020, HalfAlpha().Apply(r565));
}

TEST_F(PointFilters, Refusals) {
    Image empty;
    Image& abgr = Make(1, 1, Image::FORMAT_A8B8G8R8);
    Image& l8 = Make(1, 1, Image::FORMAT_L8);
    // This call has to stay first, because the message check at the end reads entry 0 of the
    // captured log.
    EXPECT_EQ(-3000, Clear().Apply(empty));
    EXPECT_EQ(-3000, Grey().Apply(empty));
    EXPECT_EQ(-3020, Grey().Apply(abgr));
    EXPECT_EQ(-3020, Clear().Apply(l8));
    EXPECT_EQ(-3020, Contrast().Apply(l8));
    EXPECT_EQ(-3020, Gamma().Apply(l8));
    EXPECT_EQ(-3020, Invert().Apply(l8));
    // HalfAlpha accepts the swapped channel order that Grey refuses, since alpha sits in the top
    // byte of both formats.
    EXPECT_EQ(0, HalfAlpha().Apply(abgr));
    ASSERT_FALSE(capture.messages.empty());
    EXPECT_EQ("Attempt to clear NULL pixel data", capture.messages[0]);
}

// Both setters limit their value to -100 to 100. The getter still returns 100, so the limit of 99
// used for full contrast belongs to the computation and not to the stored setting.
TEST_F(PointFilters, ContrastSettersClamp) {
    Contrast c;
    c.SetContrast(250.0f);
    c.SetBrightness(-300.0f);
    EXPECT_EQ(100.0f, c.GetContrast());
    EXPECT_EQ(-100.0f, c.GetBrightness());
}

}  // namespace
