// DropShadow, Outline, Psnr and Shrink: output geometry, composited
// pixels, ratios of known images and content bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/imageoperate/filters/dropshadow/dropshadow.h"
#include "engine/imageoperate/filters/outline/outline.h"
#include "engine/imageoperate/filters/psnr/psnr.h"
#include "engine/imageoperate/filters/shrink/shrink.h"
#include "tests/engine/imageoperate/filters/filter_fixture.h"

namespace {

using namespace qv::graphics::imageoperate;

// Runs four image filters on small images whose results can be worked out by hand. `Shadowed` and
// `Outlined` take the required path for filters that enlarge the image: ask for the output
// descriptor, make that image, then apply. The shadow also needs working memory, which is sized by
// a second query and kept in the fixture. Psnr and Shrink work on existing images and report
// numbers, so the tests call them directly. Refusal tests pin the error code for each kind of bad
// argument.
class Effects : public zqtest::FilterTest {
  protected:
    Image& Shadowed(const DropShadow& shadow, const Image& source) {
        Image::Descriptor d;
        EXPECT_EQ(0, shadow.GetOutputDescriptor(&d, source));
        Image& out = MakeFrom(d);
        qv::ResourceDescriptor pool;
        EXPECT_EQ(0, shadow.GetMemoryPoolDescriptor(&pool, source));
        // The pool size is in bytes and the vector holds floats; the extra element rounds up and
        // keeps `data()` usable for a size of 0. `assign` also clears what an earlier call left
        // behind.
        memory.assign(pool.GetSize() / 4 + 1, 0.0f);
        EXPECT_EQ(0, shadow.Apply(out, source, qv::Resource(memory.data())));
        return out;
    }
    Image& Outlined(const Outline& outline, const Image& source) {
        Image::Descriptor d;
        EXPECT_EQ(0, outline.GetOutputDescriptor(&d, source));
        Image& out = MakeFrom(d);
        EXPECT_EQ(0, outline.Apply(out, source));
        return out;
    }
    std::vector<float> memory;
};

TEST_F(Effects, DropShadowDefaultsLieUnderTheImage) {
    Image& source = MakeArgb(10, 10, std::vector<uint32_t>(100, 0xFF336699));
    DropShadow shadow;
    Image& out = Shadowed(shadow, source);
    // The defaults add one pixel on each side, 10 + 2 = 12, so the source starts at (1, 1).
    EXPECT_EQ(12u, out.GetWidth());
    EXPECT_EQ(12u, out.GetHeight());
    EXPECT_EQ(0x00FFFFFFu, Argb(out, 0, 0));  // the border: white, alpha 0
    EXPECT_EQ(0x00FFFFFFu, Argb(out, 11, 5));
    for (uint32_t y = 1; y <= 10; ++y)
        for (uint32_t x = 1; x <= 10; ++x) ASSERT_EQ(0xFF336699u, Argb(out, x, y));  // opaque source stays exact
}

TEST_F(Effects, DropShadowGeometryAndSetters) {
    Image& source = MakeArgb(10, 10, std::vector<uint32_t>(100, 0xFF000000));
    DropShadow shadow;
    shadow.SetDistance(5);
    shadow.SetSize(2);
    Image::Descriptor d;
    ASSERT_EQ(0, shadow.GetOutputDescriptor(&d, source));
    // The default angle moves the shadow left by 5 and the size spreads it by 2: 5 + 2 + 10 = 17
    // wide. On the right the shadow ends inside the source and adds nothing. The height grows by
    // the spread alone, 2 + 10 + 2 = 14.
    EXPECT_EQ(17u, d.GetWidth());
    EXPECT_EQ(14u, d.GetHeight());
    Image& out = Shadowed(shadow, source);
    EXPECT_EQ(0xFF000000u, Argb(out, 7, 2));  // the source sits at (7, 2)
    EXPECT_GT(Argb(out, 3, 6) >> 24, 0u);     // shadow to the left

    // A quarter turn moves the offset from x to y, so width and height change places.
    shadow.SetAngle(90);
    ASSERT_EQ(0, shadow.GetOutputDescriptor(&d, source));
    EXPECT_EQ(14u, d.GetWidth());
    EXPECT_EQ(17u, d.GetHeight());
    shadow.SetAngle(45);
    shadow.SetDistance(1);
    shadow.SetSize(0);
    ASSERT_EQ(0, shadow.GetOutputDescriptor(&d, source));
    // At 45 degrees a distance of 1 is about 0.71 along x, which is cut to 0; rounding would have
    // made the image 11 wide.
    EXPECT_EQ(10u, d.GetWidth());

    // The setters clamp instead of refusing: opacity and spread go to the nearest end of their
    // range, and a negative size becomes 0.
    shadow.SetOpacity(1.5f);
    shadow.SetSpread(-0.2f);
    shadow.SetSize(-3);
    EXPECT_EQ(1.0f, shadow.GetOpacity());
    EXPECT_EQ(0.0f, shadow.GetSpread());
    EXPECT_EQ(0, shadow.GetSize());
}

TEST_F(Effects, DropShadowOfATransparentSourceIsTransparent) {
    Image& source = MakeArgb(3, 3, std::vector<uint32_t>(9, 0x00FFFFFF));
    DropShadow shadow;
    shadow.SetSize(2);
    Image& out = Shadowed(shadow, source);
    // Just the alpha is compared, because fully transparent output pixels may carry a colour, such
    // as the white of the border.
    for (uint32_t v : AllArgb(out)) EXPECT_EQ(0u, v >> 24);
}

TEST_F(Effects, DropShadowRefusals) {
    DropShadow shadow;
    Image& source = MakeArgb(2, 2, {});
    Image& wrong = Make(3, 4, Image::FORMAT_A8R8G8B8);
    // Left uninitialised, as the calls below are expected to be refused before they use it.
    float pool[64];
    Image none;
    EXPECT_EQ(-3000, shadow.Apply(wrong, none, qv::Resource(pool)));
    EXPECT_EQ(-3010, shadow.Apply(none, source, qv::Resource(pool)));
    EXPECT_EQ(-3020, shadow.Apply(wrong, Make(2, 2, Image::FORMAT_L8), qv::Resource(pool)));
    EXPECT_EQ(-3030, shadow.Apply(Make(4, 4, Image::FORMAT_L8), source, qv::Resource(pool)));
    // `wrong` has an unsuitable size as well, yet the missing pool is reported first; the last
    // call, with a pool, gets as far as the size. A 2 x 2 source needs 4 x 4 with the default
    // settings.
    EXPECT_EQ(-3050, shadow.Apply(wrong, source, qv::Resource()));
    EXPECT_EQ(-3030, shadow.Apply(wrong, source, qv::Resource(pool)));
}

TEST_F(Effects, OutlineStampsADisc) {
    Image& source = MakeArgb(1, 1, {0xFF102030});
    Outline outline;
    // The alpha of 7 has no effect: the outline comes out opaque, as 0xFFC86432.
    outline.SetColor(ARGB8(7, 200, 100, 50));
    Image& out = Outlined(outline, source);
    // The default thickness is 1. The diagonal neighbours are about 1.41 away, outside the disc,
    // and stay empty.
    EXPECT_EQ((std::vector<uint32_t>{0x00000000, 0xFFC86432, 0x00000000,  //
                                     0xFFC86432, 0xFF102030, 0xFFC86432,  //
                                     0x00000000, 0xFFC86432, 0x00000000}),
              AllArgb(out));
}

TEST_F(Effects, OutlineThicknessZeroCompositesOverBlack) {
    Image& source = MakeArgb(2, 1, {0xFF112233, 0x80C86432});
    Outline outline;
    outline.SetThickness(-4);
    EXPECT_EQ(0, outline.GetThickness());
    Image& out = Outlined(outline, source);
    // The half-transparent pixel is weighted by its alpha, 200 x 128 / 255 = 100 or 0x64, and
    // keeps that alpha. With thickness 0 the output has the size of the source.
    EXPECT_EQ((std::vector<uint32_t>{0xFF112233, 0x80643219}), AllArgb(out));
    Image& clear = MakeArgb(2, 2, std::vector<uint32_t>(4, 0x00FFFFFF));
    outline.SetThickness(2);
    // A transparent source leaves no stamp, and its white must not show through, so the whole word
    // is 0.
    for (uint32_t v : AllArgb(Outlined(outline, clear))) EXPECT_EQ(0u, v);
    EXPECT_EQ(-3030, outline.Apply(Make(5, 5, Image::FORMAT_A8R8G8B8), clear));  // needs 6 x 6
}

TEST_F(Effects, OverlappingStampsAccumulateAlpha) {
    ARGB8 d(128, 0, 0, 0);
    // White at alpha 128 over black gives 255 x 128 / 255 = 128 in the colour channels, while the
    // alpha grows beyond either input.
    BlendPixelOverInt(d, ARGB8(128, 255, 255, 255));
    EXPECT_EQ(192, d.GetA());  // 255 - 127 x 127 / 255
    EXPECT_EQ(128, d.GetR());
}

TEST_F(Effects, PsnrOfKnownImages) {
    Image& a = MakeArgb(1, 1, {0xFF000000});
    Image& b = MakeArgb(1, 1, {0x00000000});
    double psnr = -1;
    ASSERT_EQ(0, Psnr().Apply(a, b, &psnr));
    // One channel of four differs by the full range, so the mean square error is 1 / 4 and the
    // ratio is 10 log10(4), about 6.02 dB.
    EXPECT_NEAR(20 * std::log10(2.0), psnr, 1e-9);
    ASSERT_EQ(0, Psnr().Apply(a, a, &psnr));
    // Equal images have no error and the ratio would be infinite; 128 stands in for it. The next
    // case repeats this with a second image object.
    EXPECT_EQ(128.0, psnr);
    Image& same = MakeArgb(1, 1, {0xFF000000});
    ASSERT_EQ(0, Psnr().Apply(a, same, &psnr));
    EXPECT_EQ(128.0, psnr);

    Image& white = MakeArgb(64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF));
    Image& black = MakeArgb(64, 64, std::vector<uint32_t>(64 * 64, 0));
    ASSERT_EQ(0, Psnr().Apply(white, black, &psnr));
    // All channels differ by the full range, so the mean square error is 1 and its logarithm 0.
    // The exact comparison leaves no room for a rounding error summed over 4096 pixels.
    EXPECT_EQ(0.0, psnr);

    // Only the common top-left area counts.
    Image& big = MakeArgb(2, 2, {0xFF000000, 0, 0, 0});
    ASSERT_EQ(0, Psnr().Apply(a, big, &psnr));
    EXPECT_EQ(128.0, psnr);
}

TEST_F(Effects, PsnrOfFloatsClampsAndIgnoresTinyDifferences) {
    Image& a = MakeFloat(1, 1, {2.0f, 0.5f, 0, 1});
    Image& b = MakeFloat(1, 1, {1.0f, 0.500001f, 0, 1});
    double psnr = -1;
    ASSERT_EQ(0, Psnr().Apply(a, b, &psnr));
    EXPECT_EQ(128.0, psnr);
    Image& c = MakeFloat(1, 1, {0.0f, 0.5f, 0, 1});
    ASSERT_EQ(0, Psnr().Apply(a, c, &psnr));
    // 2.0 is clamped to 1.0 before the comparison, leaving a difference of 1 in one channel of
    // four. Unclamped, the difference of 2 would give 0 dB.
    EXPECT_NEAR(20 * std::log10(2.0), psnr, 1e-6);
}

TEST_F(Effects, PsnrRefusals) {
    Image& a = MakeArgb(1, 1, {0});
    Image none;
    double psnr = 42;
    EXPECT_EQ(-3000, Psnr().Apply(none, a, &psnr));
    EXPECT_EQ(-3000, Psnr().Apply(a, none, &psnr));
    // Two different formats count as an invalid pair, the same code as an empty image; a matching
    // pair in an unsupported format gets its own code below.
    EXPECT_EQ(-3000, Psnr().Apply(a, Make(1, 1, Image::FORMAT_A8B8G8R8), &psnr));
    EXPECT_EQ(-3020, Psnr().Apply(Make(1, 1, Image::FORMAT_L8), Make(1, 1, Image::FORMAT_L8), &psnr));
    // A refused call must leave the caller's result variable alone.
    EXPECT_EQ(42, psnr);
}

TEST_F(Effects, ShrinkFindsContentBounds) {
    std::vector<uint32_t> pixels(100, 0x00FFFFFF);
    // The index is y x 10 + x, so the single opaque pixel is at (3, 4).
    pixels[4 * 10 + 3] = 0xFF000000;
    Image& image = MakeArgb(10, 10, pixels);
    Shrink shrink;
    ASSERT_EQ(0, shrink.Apply(image));
    EXPECT_EQ(3, shrink.GetLeft());
    EXPECT_EQ(4, shrink.GetTop());
    EXPECT_EQ(1, shrink.GetWidth());
    EXPECT_EQ(1, shrink.GetHeight());

    Image& empty = MakeArgb(5, 4, std::vector<uint32_t>(20, 0x00000000));
    // Without any content the bounds become the whole image, not an empty rectangle, and replace
    // those of the previous call.
    ASSERT_EQ(0, shrink.Apply(empty));
    EXPECT_EQ(0, shrink.GetLeft());
    EXPECT_EQ(5, shrink.GetWidth());
    EXPECT_EQ(4, shrink.GetHeight());
}

TEST_F(Effects, ShrinkByCornerColour) {
    std::vector<uint32_t> pixels(36, 0xFFFFFFFF);
    pixels[2 * 6 + 2] = pixels[2 * 6 + 3] = pixels[3 * 6 + 2] = 0xFFFF0000;
    pixels[5 * 6 + 5] = 0x00123456;  // transparent but not white: content
    Image& image = MakeArgb(6, 6, pixels);
    Shrink shrink;
    shrink.SetTrimTransparent(false);
    shrink.SetTrimCornerColor(true);
    ASSERT_EQ(0, shrink.Apply(image));
    EXPECT_EQ(2, shrink.GetLeft());
    // The corner colour is opaque white. Red covers columns 2 and 3 and the last pixel is in
    // column 5, so the content spans columns 2 to 5.
    EXPECT_EQ(4, shrink.GetWidth());
    // Both tests now apply and a pixel is trimmed if either matches. The pixel at (5, 5) drops out
    // by its alpha, leaving the 2 x 2 bounds of the red ones.
    shrink.SetTrimTransparent(true);
    ASSERT_EQ(0, shrink.Apply(image));
    EXPECT_EQ(2, shrink.GetWidth());
    EXPECT_EQ(2, shrink.GetHeight());
    shrink.SetTrimTransparent(false);
    shrink.SetTrimCornerColor(false);
    ASSERT_EQ(0, shrink.Apply(image));
    EXPECT_EQ(6, shrink.GetWidth());

    Image& abgr = Make(6, 6, Image::FORMAT_A8B8G8R8);
    // The same bytes under another channel order must give the same bounds, as the corner test is
    // a comparison for equality.
    std::memcpy(abgr.GetPixelBuffer(), image.GetPixelBuffer(), image.GetPixelBufferSize());
    shrink.SetTrimCornerColor(true);
    ASSERT_EQ(0, shrink.Apply(abgr));
    EXPECT_EQ(4, shrink.GetWidth());
    EXPECT_EQ(-3020, shrink.Apply(Make(2, 2, Image::FORMAT_L8)));
    Image none;
    EXPECT_EQ(-3000, shrink.Apply(none));
}

}  // namespace
