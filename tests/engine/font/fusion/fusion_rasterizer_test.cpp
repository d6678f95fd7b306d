// The vector-font rasterizer against DejaVu Sans: typeface selection, line
// metrics, glyph metrics and coverage, blanks and missing glyphs, rotation,
// stretch, kerning, memory, and hostile font data.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/font/fusion/fusion_rasterizer.h"
#include "engine/font/geometry.h"
#include "engine/font/glyph_image.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

namespace font = qv::graphics::font;
using font::Angle;
using font::FusionRasterizer;
using font::GlyphImage;

// Loads the font once per test and keeps track of every rasterizer made, so tests need not release
// them. Images returned by Rasterize are not tracked: each test destroys its own, or the base
// class reports them as leaked.
class FusionRasterizerTest : public fonttest::FontLibraryTest {
  protected:
    void SetUp() override {
        FontLibraryTest::SetUp();
        data = fonttest::ReadFile(fonttest::kDejaVuSans);
        // A fatal check, so that without the font file the test body does not run at all.
        ASSERT_GT(data.size(), 1000u) << "fonts-dejavu-core is needed";
    }
    void TearDown() override {
        // Must come before the base teardown, which looks for leaks. A test may already have
        // released its rasterizer, which works because Release can be repeated.
        for (FusionRasterizer* r : made) FusionRasterizer::Release(r);
        FontLibraryTest::TearDown();
    }
    FusionRasterizer* Make(const char16_t* name = nullptr, int32_t padding = 1,
                           const std::vector<uint8_t>* bytes = nullptr) {
        const std::vector<uint8_t>& d = bytes ? *bytes : data;
        // Growing the outer vector moves the inner ones without moving their heap buffers, so
        // rasterizers made earlier keep their addresses. These buffers do not come from the font
        // allocator and never appear in its counts.
        memory.emplace_back(sizeof(FusionRasterizer) + 16);
        FusionRasterizer* r = FusionRasterizer::Create(memory.back().data(), d.data(), uint32_t(d.size()),
                                                       FusionRasterizer::kFontTypeDetect, name, 0.0f, 0.0f, 72, 72,
                                                       padding);
        // Registered even when creation was reported as failed, so unusable rasterizers are
        // released too.
        made.push_back(r);
        return r;
    }
    // The status tells how to read the image: 1 is a glyph with pixels, 2 a blank with metrics but
    // a null `mImage`, and -1 no glyph, with a null image. In the first two cases the caller owns
    // the image.
    struct Raster {
        GlyphImage* image;
        int32_t status;
    };
    Raster Rasterize(FusionRasterizer* r, uint16_t c, float size, Angle angle = Angle(), float widthScale = 1.0f) {
        Raster out{};
        out.image = r->Rasterize(c, widthScale, size, angle, &out.status);
        return out;
    }
    uint8_t Pixel(const GlyphImage* g, uint32_t x, uint32_t y) {
        // Rows are stepped by the pitch, which need not equal the width.
        return g->mImage->GetPixelBuffer()[y * g->mImage->GetPitch(0) + x];
    }

    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> memory;
    std::vector<FusionRasterizer*> made;
};

TEST_F(FusionRasterizerTest, SelectsTypefacesByName) {
    FusionRasterizer* first = Make();
    ASSERT_TRUE(first->IsUsable());
    EXPECT_EQ(std::u16string(first->GetTypefaceName()), u"DejaVu Sans");
    // Compares pointers, not text: the call through the table must return the very same string as
    // the direct one.
    EXPECT_EQ(first->m_vTable->m_GetTypefaceName(first), first->GetTypefaceName());
    EXPECT_TRUE(Make(u"DejaVu Sans")->IsUsable());

    // The capture has to exist before Make, because the report is raised during creation.
    zqtest::DispatchCapture capture;
    FusionRasterizer* none = Make(u"DejaVu");  // a prefix is not the name
    EXPECT_EQ(capture.ReportedMessage("The named typeface was not found in the font file."), zqtest::kDebugChecksCompiled);
    EXPECT_FALSE(none->IsUsable());
    int32_t status = 0;
    // An unusable rasterizer may still be called; it answers as it does for a missing glyph.
    EXPECT_EQ(none->Rasterize('H', 1.0f, 24.0f, Angle(), &status), nullptr);
    EXPECT_EQ(status, -1);
}

TEST_F(FusionRasterizerTest, LineMetricsScaleFrom24Points) {
    FusionRasterizer* r = Make();
    const float ascent = r->GetAscent(24.0f), descent = r->GetDescent(24.0f);
    // The engine's grid-fitted metrics of 0.93 em, -0.24 em and 1.16 em.
    EXPECT_EQ(ascent, 23.0f);
    EXPECT_EQ(descent, 6.0f);
    EXPECT_EQ(r->GetLeadingDistance(24.0f), 28.0f);  // baseline to baseline, at least one em
    // Other sizes scale the fitted 24 point value and are not fitted again: 48 points gives 46,
    // whereas 0.93 em of 48 is 44.6 and would fit to 45.
    EXPECT_EQ(r->GetAscent(48.0f), 2 * ascent);
    EXPECT_FLOAT_EQ(r->GetDescent(12.0f), 3.0f);
}

TEST_F(FusionRasterizerTest, OutlineGlyphsBecomePaddedCoverageImages) {
    FusionRasterizer* r = Make();
    const Raster h = Rasterize(r, 'H', 24.0f);
    ASSERT_EQ(h.status, 1);
    ASSERT_NE(h.image->mImage, nullptr);
    const auto& img = *h.image->mImage;
    EXPECT_EQ(img.GetFormat(), qv::graphics::imageoperate::Image::FORMAT_A8);
    // The glyph's width and height leave out the padding, while the image includes it: 18 rows of
    // H make an image of 19.
    EXPECT_EQ(img.GetWidth(), uint32_t(h.image->width + 1));
    EXPECT_EQ(img.GetHeight(), uint32_t(h.image->height + 1));
    EXPECT_EQ(h.image->height, 18);       // cap height 0.73 em at 24 pixels, grid-fitted
    // The vertical offset counts from the baseline up to the top row, so equality with the height
    // means nothing hangs below.
    EXPECT_EQ(h.image->yOffset, 18) << "H sits on the baseline";
    EXPECT_EQ(h.image->advance, 18);      // 0.75 em
    EXPECT_GE(h.image->xOffset, 1);
    EXPECT_LE(h.image->xOffset, 3);
    // Both loops run up to and including the last index, so the corner pixel where the padding
    // column and row meet is covered as well.
    for (int32_t y = 0; y <= h.image->height; ++y) EXPECT_EQ(Pixel(h.image, h.image->width, y), 0) << "padding column";
    for (int32_t x = 0; x <= h.image->width; ++x) EXPECT_EQ(Pixel(h.image, x, h.image->height), 0) << "padding row";
    // The stems are solid, the space between them above the bar is empty.
    EXPECT_EQ(Pixel(h.image, 1, 2), 255);
    EXPECT_EQ(Pixel(h.image, uint32_t(h.image->width) / 2, 2), 0);
    bool partial = false;
    for (int32_t y = 0; y < h.image->height; ++y)
        for (int32_t x = 0; x < h.image->width; ++x) partial |= Pixel(h.image, x, y) > 0 && Pixel(h.image, x, y) < 255;
    EXPECT_TRUE(partial) << "anti-aliased edges";
    GlyphImage::Destroy(h.image);

    const Raster g = Rasterize(r, 'g', 24.0f);
    // With the top closer to the baseline than the glyph is tall, the remaining rows must lie
    // under it.
    EXPECT_LT(g.image->yOffset, g.image->height) << "a descender reaches below the baseline";
    GlyphImage::Destroy(g.image);
}

TEST_F(FusionRasterizerTest, BlanksAndMissingGlyphs) {
    FusionRasterizer* r = Make();
    const Raster space = Rasterize(r, ' ', 24.0f);
    EXPECT_EQ(space.status, 2);
    ASSERT_NE(space.image, nullptr);
    // A blank still gets a GlyphImage, because layout needs its advance; only the pixel image is
    // absent. It has to be destroyed like any other.
    EXPECT_EQ(space.image->mImage, nullptr);
    EXPECT_EQ(space.image->height, 0);
    // 0.32 em of 24 is 7.68, rounded to 8.
    EXPECT_EQ(space.image->advance, 8);  // 0.32 em
    GlyphImage::Destroy(space.image);

    const Raster missing = Rasterize(r, 0x4E2D, 24.0f);  // no CJK in this font
    EXPECT_EQ(missing.status, -1);
    // There is nothing to destroy here, unlike for a blank.
    EXPECT_EQ(missing.image, nullptr);
}

TEST_F(FusionRasterizerTest, OneBitRenderingGivesOnlyFullOrEmptyPixels) {
    FusionRasterizer* r = Make();
    // Has to precede Rasterize, since it changes how later glyphs are drawn.
    r->SetRenderSettings(0, FusionRasterizer::kDefaultRenderCommand);
    const Raster o = Rasterize(r, 'O', 24.0f);
    ASSERT_EQ(o.status, 1);
    std::set<uint8_t> values;
    for (int32_t y = 0; y < o.image->height; ++y)
        for (int32_t x = 0; x < o.image->width; ++x) values.insert(Pixel(o.image, x, y));
    // Comparing the whole set demands that both values occur, so an image that is all empty or all
    // full fails too.
    EXPECT_EQ(values, (std::set<uint8_t>{0, 255}));
    GlyphImage::Destroy(o.image);
}

TEST_F(FusionRasterizerTest, AnglesAndWidthScaleTransformTheGlyph) {
    FusionRasterizer* r = Make();
    // A lowercase l is far taller than wide, so a quarter turn visibly swaps its two dimensions.
    const Raster upright = Rasterize(r, 'l', 48.0f);
    const Raster turned = Rasterize(r, 'l', 48.0f, Angle::FromDegrees(90.0f));
    const Raster wide = Rasterize(r, 'H', 24.0f, Angle(), 2.0f);
    const Raster narrow = Rasterize(r, 'H', 24.0f);
    ASSERT_EQ(turned.status, 1);
    EXPECT_GT(upright.image->height, 3 * upright.image->width);
    EXPECT_GT(turned.image->width, 3 * turned.image->height) << "a quarter turn lays the l down";
    // The tolerances allow for each outline being fitted to whole pixels separately after its
    // transform.
    EXPECT_NEAR(turned.image->width, upright.image->height, 2);
    EXPECT_EQ(turned.image->advance, upright.image->advance) << "the advance keeps its length";
    EXPECT_NEAR(wide.image->width, 2 * narrow.image->width, 3);
    EXPECT_NEAR(wide.image->advance, 2 * narrow.image->advance, 1);
    for (const Raster* x : {&upright, &turned, &wide, &narrow}) GlyphImage::Destroy(x->image);
}

TEST_F(FusionRasterizerTest, GlyphsWiderThan254PixelsAreCut) {
    FusionRasterizer* r = Make();
    // W is about as wide as the em, so 255 points at double width would come to roughly 500
    // pixels, far beyond the limit.
    const Raster w = Rasterize(r, 'W', 255.0f, Angle(), 2.0f);
    ASSERT_EQ(w.status, 1);
    EXPECT_EQ(w.image->width, 254);
    // The cut applies to the glyph itself; the padding column is added afterwards, 254 + 1.
    EXPECT_EQ(w.image->mImage->GetWidth(), 255u);
    GlyphImage::Destroy(w.image);
}

TEST_F(FusionRasterizerTest, KerningInPixelsPerPoint) {
    FusionRasterizer* r = Make();
    float x = 1, y = 1;
    ASSERT_TRUE(r->GetKern('A', 'V', &x, &y));
    EXPECT_LT(x, 0.0f) << "A and V tuck together";
    // A loose bound in pixels per point: at 24 points the kern stays under 4.8 pixels.
    EXPECT_GT(x, -0.2f);
    EXPECT_EQ(y, 0.0f);
    // True means that kerning data exists, not that this pair is in it; the kern is then zero. A
    // font without a kerning table returns false.
    ASSERT_TRUE(r->GetKern('H', 'H', &x, &y)) << "a table without the pair still answers";
    EXPECT_EQ(x, 0.0f);
}

TEST_F(FusionRasterizerTest, EngineMemoryComesFromTheFontAllocatorAndReleaseIsRepeatable) {
    FusionRasterizer* r = Make();
    bool engineBlocks = false;
    for (const auto& [p, tag] : allocator.tags) engineBlocks |= tag == "FontFusion";
    EXPECT_TRUE(engineBlocks);
    // A large glyph makes the engine work before the release. Its image is destroyed first, so
    // anything still live afterwards would belong to the rasterizer.
    const Raster h = Rasterize(r, 'H', 100.0f);
    GlyphImage::Destroy(h.image);
    FusionRasterizer::Release(r);
    EXPECT_EQ(allocator.live, 0);
    FusionRasterizer::Release(r);  // a second release frees nothing
    EXPECT_EQ(allocator.live, 0);
}

// The enumeration callback is a plain function without a context argument, so its target has to be
// a global. It points at a local of the test and must be set before enumerating.
std::vector<std::u16string>* sNames = nullptr;
void CollectName(const char16_t* name) { sNames->push_back(name); }

TEST_F(FusionRasterizerTest, EnumeratesTypefaces) {
    std::vector<std::u16string> names;
    sNames = &names;
    FusionRasterizer::EnumerateTypefaces(data.data(), uint32_t(data.size()), &CollectName,
                                         FusionRasterizer::kFontTypeDetect);
    EXPECT_EQ(names, std::vector<std::u16string>{u"DejaVu Sans"});
    // Enumeration needs no rasterizer and returns whatever it allocated before it ends.
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(FusionRasterizerTest, HostileFontDataIsReportedAndDeliversNothing) {
    ZQ_NEEDS_ASSERTIONS();
    std::vector<std::vector<uint8_t>> inputs = {
        std::vector<uint8_t>(data.begin(), data.begin() + 2000),  // truncated
        std::vector<uint8_t>(64, 0xFF),                            // wrong magic
    };
    std::vector<uint8_t> badOffsets = data;
    // The table directory follows a 12-byte header in records of 16 bytes, with the offset at byte
    // 8 of each. Offsets are big-endian, so 0x7F in the first byte puts them above two billion.
    for (size_t i = 12; i < 12 + 16 * 20 && i + 12 < badOffsets.size(); i += 16)
        badOffsets[i + 8] = 0x7F;  // every table offset far beyond the file
    inputs.push_back(badOffsets);
    for (const auto& input : inputs) {
        // A fresh capture for each input, so that each one must cause a report of its own.
        zqtest::DispatchCapture capture;
        FusionRasterizer* r = Make(nullptr, 1, &input);
        EXPECT_FALSE(capture.asserts.empty());
        int32_t status = 0;
        GlyphImage* g = r->Rasterize('H', 1.0f, 24.0f, Angle(), &status);
        // Either outcome is accepted as long as the call returns; an image that does come back
        // still has to be destroyed to pass the leak check.
        if (g) GlyphImage::Destroy(g);
        float x, y;
        r->GetKern('A', 'V', &x, &y);
    }
}

}  // namespace

namespace {

// The fuzz seed: a three-glyph font whose H is the rectangle 100..500 by
// 0..700 units of a 1000-unit em, advance 600, with a kern of -50 for H H.
TEST_F(FusionRasterizerTest, TinyFontGivesExactRectangleCoverage) {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    ASSERT_NE(top, nullptr);
    const std::vector<uint8_t> tiny =
        fonttest::ReadFile((std::string(top) + "/fuzz/engine/font/corpus/tiny.ttf").c_str());
    ASSERT_FALSE(tiny.empty());
    // Padding 0, so the image is exactly the rectangle and every pixel can be checked.
    FusionRasterizer* r = Make(nullptr, 0, &tiny);
    ASSERT_TRUE(r->IsUsable());
    EXPECT_EQ(std::u16string(r->GetTypefaceName()), u"Tiny");
    const Raster h = Rasterize(r, 'H', 20.0f);  // 20 pixels to the em
    ASSERT_EQ(h.status, 1);
    // One unit is 20/1000 = 0.02 pixels. The x edges 100 and 500 land on 2 and 10, giving offset 2
    // and width 8; 700 units give a height of 14 and the advance of 600 gives 12. All edges fall
    // on whole pixels, hence full coverage throughout.
    EXPECT_EQ(h.image->width, 8);
    EXPECT_EQ(h.image->height, 14);
    EXPECT_EQ(h.image->xOffset, 2);
    EXPECT_EQ(h.image->yOffset, 14);
    EXPECT_EQ(h.image->advance, 12);
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Pixel(h.image, x, y), 255) << x << "," << y;
    GlyphImage::Destroy(h.image);
    float x = 0, y = 0;
    EXPECT_TRUE(r->GetKern('H', 'H', &x, &y));
    // -50 units of a 1000-unit em is -0.05 per point.
    EXPECT_FLOAT_EQ(x, -0.05f);
    EXPECT_EQ(r->GetLeadingDistance(24.0f), 24.0f) << "no line gap: ascent plus descent";

    // The same font with its kerning table renamed has no kerning data.
    std::vector<uint8_t> unkerned = tiny;
    // Byte 5 is the low byte of the big-endian table count and bounds the walk over the directory.
    // Changing one letter of the tag hides the table while all offsets and sizes stay valid.
    for (size_t i = 12; i + 4 <= 12 + 16 * size_t(unkerned[5]); i += 16)
        if (std::memcmp(&unkerned[i], "kern", 4) == 0) unkerned[i] = 'x';
    FusionRasterizer* plain = Make(nullptr, 0, &unkerned);
    // Set to 1 to show that a failing GetKern still writes zeros.
    x = y = 1;
    EXPECT_FALSE(plain->GetKern('H', 'H', &x, &y));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

}  // namespace
