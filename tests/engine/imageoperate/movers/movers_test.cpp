// Colour spaces, half floats, colour types and the converter factory's
// registrations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "engine/imageoperate/image.h"
#include "engine/imageoperate/movers/colour_space.h"
#include "engine/imageoperate/movers/colour_types.h"
#include "engine/imageoperate/movers/default_converter_factory.h"
#include "engine/imageoperate/movers/image_movers.h"
#include "engine/imageoperate/movers/pixel_movers.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics::imageoperate;

// Checks the pixel conversion helpers against values worked out by hand, with emphasis on the ends
// of each range, where clamping, wrapping and truncation show. Most helpers are free or static
// functions that write through a pointer given first, so the tests need no set-up and can run in
// any order. Triples are compared as whole arrays, and the extra parentheses keep their commas
// from splitting the macro's arguments. The factory test differs in that it looks movers up by
// source and destination format and compares function pointers without running a conversion.
TEST(ColourSpace, YuvOfBlackAndWhite) {
    YUVTriple yuv;
    RGBToYUV(&yuv, {0, 0, 0});
    EXPECT_EQ((std::array<int, 3>{yuv.y, yuv.u, yuv.v}), (std::array<int, 3>{16, 128, 128}));
    RGBToYUV(&yuv, {255, 255, 255});
    EXPECT_EQ((std::array<int, 3>{yuv.y, yuv.u, yuv.v}), (std::array<int, 3>{235, 128, 128}));
    RGBTriple rgb;
    YUVToRGB(&rgb, {16, 128, 128});
    EXPECT_EQ((std::array<int, 3>{rgb.r, rgb.g, rgb.b}), (std::array<int, 3>{0, 0, 0}));
    YUVToRGB(&rgb, {235, 128, 128});
    EXPECT_EQ((std::array<int, 3>{rgb.r, rgb.g, rgb.b}), (std::array<int, 3>{255, 255, 255}));
    // Far outside the video range: luma is 16 below black and both chroma values are 128 below
    // their centre. Red and blue go negative and clamp to 0, while green gets about -18.6 + 154.1
    // = 135.5, cut to 135.
    YUVToRGB(&rgb, {0, 0, 0});
    EXPECT_EQ((std::array<int, 3>{rgb.r, rgb.g, rgb.b}), (std::array<int, 3>{0, 135, 0}));
}

TEST(ColourSpace, HsvBothWays) {
    struct Case {
        HSV hsv;
        RGBFloat rgb;
    };
    const Case cases[] = {
        {{360, 100, 100}, {1, 0, 0}},   // the hue wraps to 0
        {{-120, 100, 100}, {0, 0, 1}},  // -120 is 240
        {{0, 150, 100}, {1, 0, 0}},     // saturation above 100 % counts as 100 %
        {{120, 0, 50}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a channel that is left unwritten fails its comparison.
        RGBFloat out{-1, -1, -1};
        HSVToRGB(&out, c.hsv);
        EXPECT_FLOAT_EQ(out.r, c.rgb.r) << c.hsv.h;
        EXPECT_FLOAT_EQ(out.g, c.rgb.g) << c.hsv.h;
        EXPECT_FLOAT_EQ(out.b, c.rgb.b) << c.hsv.h;
    }
    HSV hsv;
    RGBToHSV(&hsv, {1, 0, 0});
    EXPECT_EQ((std::array<int, 3>{hsv.h, hsv.s, hsv.v}), (std::array<int, 3>{0, 100, 100}));
    RGBToHSV(&hsv, {0, 0, 1});
    EXPECT_EQ((std::array<int, 3>{hsv.h, hsv.s, hsv.v}), (std::array<int, 3>{240, 100, 100}));
    // A grey has no hue of its own; hue and saturation both come back as 0.
    RGBToHSV(&hsv, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ((std::array<int, 3>{hsv.h, hsv.s, hsv.v}), (std::array<int, 3>{0, 0, 50}));
}

TEST(HalfFloat, ConversionsTruncate) {
    float f = 0;
    QvReal16::Tofloat32_t(&f, 0x3C00);
    EXPECT_EQ(f, 1.0f);
    QvReal16::Tofloat32_t(&f, 0x7C00);
    EXPECT_TRUE(std::isinf(f));
    // The lowest mantissa bit alone is the smallest subnormal, 2^-24.
    QvReal16::Tofloat32_t(&f, 0x0001);
    EXPECT_EQ(f, std::ldexp(1.0f, -24));
    // Negative zero compares equal to zero, so the sign bit is tested instead of the value.
    QvReal16::Tofloat32_t(&f, 0x8000);
    EXPECT_TRUE(std::signbit(f));
    uint16_t h = 0;
    // 65520 lies halfway between 65504 (0x7BFF) and 65536. Rounding to nearest would give
    // infinity; truncation stays at the largest finite half.
    QvReal16::Fromfloat32_t(&h, 65520.0f);
    EXPECT_EQ(h, 0x7BFF);
    QvReal16::Fromfloat32_t(&h, 65536.0f);
    EXPECT_EQ(h, 0x7C00);
    // Half of the smallest subnormal is cut to zero, while 2^-24 itself survives as 1.
    QvReal16::Fromfloat32_t(&h, std::ldexp(1.0f, -25));
    EXPECT_EQ(h, 0);
    QvReal16::Fromfloat32_t(&h, std::ldexp(1.0f, -24));
    EXPECT_EQ(h, 1);
    QvReal16::Fromfloat32_t(&h, -2.0f);
    EXPECT_EQ(h, 0xC000);
    QvReal16::Fromfloat32_t(&h, std::nanf(""));
    // A NaN needs all exponent bits set and a mantissa other than zero; which mantissa bits are
    // set is left open.
    EXPECT_EQ(h & 0x7C00, 0x7C00);
    EXPECT_NE(h & 0x3FF, 0);
}

TEST(ColourTypes, Argb8) {
    // A default colour holds 0x66 in each byte, so code that needs black or transparent must set
    // it.
    const ARGB8 blank;
    EXPECT_EQ(blank.ToUInt(), 0x66666666u);
    ARGB8 c(1, 2, 3, 4);
    EXPECT_EQ(c.ToUInt(), 0x01020304u);
    EXPECT_EQ(ARGB8::FromUInt(0x01020304u), c);
    // Channels are given as red, green, blue, alpha and clamp to 0..1 first; 0.5 * 255 = 127.5 is
    // then truncated to 127.
    c.SetColor({2.0f, 0.5f, -1.0f, 1.0f});
    EXPECT_EQ(c.GetR(), 255);
    EXPECT_EQ(c.GetG(), 127);
    EXPECT_EQ(c.GetB(), 0);
    // 255 * 2 = 510, and 510 - 256 leaves 254.
    c.Scale(2.0f);
    EXPECT_EQ(c.GetR(), 254);  // products above 255 wrap
    EXPECT_EQ(ARGB8(0, 255, 255, 255).GetLuminance(), 255);
    // Expand widens a value by repeating its bits: 10 becomes 10101010 (170), and 10000 becomes
    // 10000100 (0x84). Full scale therefore stays full scale.
    EXPECT_EQ(Expand(1, 1, 8), 255u);
    EXPECT_EQ(Expand(2, 2, 8), 170u);
    EXPECT_EQ(Expand(0x1F, 5, 8), 255u);
    EXPECT_EQ(Expand(0x10, 5, 8), 0x84u);
    EXPECT_EQ(Expand(0xFF, 8, 16), 0xFFFFu);
}

TEST(ConverterFactory, Registrations) {
    zqtest::DispatchCapture capture;
    DefaultConverterFactory factory;
    EXPECT_EQ(factory.GetNumMovers(Image::FORMAT_A32R32G32B32F), 21u);
    EXPECT_EQ(factory.GetNumMovers(Image::FORMAT_INDEX32), 8u);
    EXPECT_EQ(factory.GetNumMovers(0), 0u);
    EXPECT_EQ(factory.GetNumMovers(0x12345678), 0u);
    EXPECT_EQ(factory.GetMover(Image::FORMAT_R5G6B5, Image::FORMAT_L8), nullptr);
    const MoverEntry* yv12 = factory.GetMover(Image::FORMAT_A8R8G8B8, Image::FORMAT_YV12);
    ASSERT_NE(yv12, nullptr);
    EXPECT_EQ(yv12->type, MoverEntry::MOVERTYPE_IMAGE);
    EXPECT_EQ(yv12->imageMover, &ImageMover_A8R8G8B8_to_YV12_apply);
    EXPECT_EQ(factory.GetMover(Image::FORMAT_YV12, Image::FORMAT_A8R8G8B8)->imageMover, &ImageMover_YV12_to_A8R8G8B8);
    // Both channel orders share one pixel mover, so a change to it affects both conversions.
    EXPECT_EQ(factory.GetMover(Image::FORMAT_A8, Image::FORMAT_A8B8G8R8)->pixelMover,
              factory.GetMover(Image::FORMAT_A8, Image::FORMAT_A8R8G8B8)->pixelMover);
    EXPECT_TRUE(factory.GetMover(Image::FORMAT_INDEX32, Image::FORMAT_A8R8G8B8)->inPlace);
    EXPECT_EQ(factory.GetMover(Image::FORMAT_DXT2_SWAPPED, Image::FORMAT_A8R8G8B8), nullptr);
    MoverEntry entry(ImageMover_L8_to_A8R8G8B8);
    // A refused pair must also leave no entry behind, which the lookup below confirms.
    EXPECT_FALSE(factory.AddMoverPair(Image::FORMAT_D16, Image::FORMAT_L8, &entry));
    EXPECT_EQ(!capture.asserts.empty(), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(factory.GetMover(Image::FORMAT_D16, Image::FORMAT_L8), nullptr);
}

TEST(PixelMovers, IndexPacking) {
    const uint32_t indices[3] = {1, 2, 3};
    // The 0xEE filling shows that the unused upper half of the last byte is written as 0: the
    // result is 0x03, not 0xE3.
    uint8_t p4[2] = {0xEE, 0xEE};
    ImageMover_INDEX32_to_P4(p4, indices, 3);
    // The first index takes the low four bits: 1 | 2 << 4 = 0x21.
    EXPECT_EQ(p4[0], 0x21);
    EXPECT_EQ(p4[1], 0x03);
    uint32_t back[3] = {};
    ImageMover_P4_to_INDEX32(back, p4, 3);
    EXPECT_EQ(back[2], 3u);
    uint32_t p4hl = 0;
    // Starting at indices + 2 converts the single value 3, which lands in the top byte of the
    // word.
    ImageMover_INDEX32_to_P4HL(&p4hl, indices + 2, 1);
    EXPECT_EQ(p4hl, 0x03000000u);
}

}  // namespace
