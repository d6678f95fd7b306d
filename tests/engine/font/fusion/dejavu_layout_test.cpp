// The whole update-thread path with a real font: DejaVu Sans rasterized
// into the glyph cache, laid out by text draw lists with kerning and word
// wrap, over pages in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/font/baseline.h"
#include "engine/font/fast_glyph_cache.h"
#include "engine/font/font.h"
#include "engine/font/fusion/fusion_rasterizer.h"
#include "engine/font/layout.h"
#include "engine/font/text_draw_list.h"
#include "tests/engine/font/font_test_support.h"

namespace {

namespace font = qv::graphics::font;
using fonttest::MemoryTexture;

// Page factory handed to the glyph cache. The object is built in a block from the font allocator,
// so a page the cache fails to give back shows up as a leaked block named "page". The first
// argument is not used.
font::ITexture* CreatePage(uint32_t, uint32_t w, uint32_t h) {
    return new (font::AllocateFontMem(sizeof(MemoryTexture), 8, "page")) MemoryTexture(w, h);
}
void ReleasePage(font::ITexture* t) {
    // Placement new needs an explicit destructor call, which frees the pixel vector; only then may
    // the block itself go back to the font allocator.
    static_cast<MemoryTexture*>(t)->~MemoryTexture();
    font::FreeFontMem(t);
}

// Builds the chain rasterizer, cache, font once per test and lays text through it at a fixed size
// of 24. Rasterizer and font live in member buffers, while the cache, its pages and the baseline
// come from the counting allocator and must be returned to it.
class DejaVuLayout : public fonttest::FontLibraryTest {
  protected:
    void SetUp() override {
        // The base goes first: it installs the allocator and initialises the library that the
        // Create calls below depend on.
        FontLibraryTest::SetUp();
        data = fonttest::ReadFile(fonttest::kDejaVuSans);
        ASSERT_FALSE(data.empty());
        rasterizer = font::FusionRasterizer::Create(rasterizerMemory, data.data(), uint32_t(data.size()),
                                                    font::FusionRasterizer::kFontTypeDetect, nullptr, 0, 0, 72, 72, 1);
        cache = font::FastGlyphCache::Create(font::AllocateFontMem(sizeof(font::FastGlyphCache), 16, "cache"),
                                             &CreatePage, &ReleasePage, 50, 256, 256);
        fontObject = font::Font::Create(fontMemory, cache, rasterizer, 1.0f);
    }
    void TearDown() override {
        // Teardown runs from users to what they use: lists before the baseline and font they were
        // given, the font before its cache and rasterizer. The base comes last because it reports
        // every block still allocated.
        for (auto& list : lists) reinterpret_cast<font::TextDrawList*>(list->bytes)->Destroy();
        if (baseline) {
            baseline->Release();
            font::FreeFontMem(baseline);
        }
        fontObject->Release();
        font::FastGlyphCache::Release(cache);
        // Release ends the cache's use of its memory but does not free the block passed to Create,
        // so that is a separate step.
        font::FreeFontMem(cache);
        font::FusionRasterizer::Release(rasterizer);
        FontLibraryTest::TearDown();
    }
    font::TextDrawList* Lay(const char16_t* text, font::Layout* layout, std::vector<font::GlyphProperty>& props,
                            font::LayoutResult* result = nullptr) {
        // Each list sits in its own heap block, so its address stays the same when the vector
        // grows.
        lists.emplace_back(new Block);
        font::TextDrawList* list = font::TextDrawList::Initialize(lists.back()->bytes, 64);
        // The baseline is made on first use and shared by all lists of a test, so their text
        // starts at the same point, x 0 and y 30.
        if (baseline == nullptr) {
            baseline = font::HorizontalBaseline::Create(font::AllocateFontMem(sizeof(font::HorizontalBaseline), 8, "b"),
                                                        0.0f, 30.0f);
            baseline->SetLineSpacing(fontObject->GetLeadingDistance(24.0f));
        }
        list->SetBaseline(baseline);
        list->SetLayout(layout);
        list->Append(fontObject, 24.0f, 0xFFFFFFFF, text);
        // Sized after Append, since the length is not known before, and ahead of Close, which
        // fills the entries. There is one entry more than the list's length.
        props.assign(size_t(list->GetLength() + 1), font::GlyphProperty{});
        list->Close(result, props.data());
        return list;
    }
    int32_t Advance(uint16_t c) {
        font::GlyphInfo info;
        float size = 24.0f;
        font::Angle angle;
        EXPECT_TRUE(fontObject->GetGlyph(&info, c, size, angle));
        // Gives back the slot GetGlyph handed out, so that measuring a character does not keep its
        // glyph held in the cache.
        cache->ReleaseGlyph(info.slot, fontObject, c);
        return int32_t(info.metadata.GetAdvance());
    }
    struct alignas(16) Block {
        unsigned char bytes[sizeof(font::TextDrawList)];
    };

    std::vector<uint8_t> data;
    alignas(8) unsigned char rasterizerMemory[sizeof(font::FusionRasterizer)];
    alignas(8) unsigned char fontMemory[sizeof(font::Font)];
    font::FusionRasterizer* rasterizer = nullptr;
    font::FastGlyphCache* cache = nullptr;
    font::Font* fontObject = nullptr;
    font::Baseline* baseline = nullptr;
    std::vector<std::unique_ptr<Block>> lists;
};

TEST_F(DejaVuLayout, KerningPullsAVTogether) {
    std::vector<font::GlyphProperty> av, ah;
    Lay(u"AV", nullptr, av);
    Lay(u"AH", nullptr, ah);
    float kx, ky;
    ASSERT_TRUE(rasterizer->GetKern('A', 'V', &kx, &ky));
    // The kern is per point, hence the factor 24. For a negative kern, subtracting 0.5 and
    // truncating rounds to the nearest pixel: -1.3 becomes -1.8 and then -1, while -1.6 becomes
    // -2.1 and then -2.
    const float expected = float(Advance('A')) + std::trunc(kx * 24.0f - 0.5f);
    EXPECT_FLOAT_EQ(av[1].position.x, expected);
    EXPECT_LT(av[1].position.x, ah[1].position.x);
    // The control case: without a kern the second glyph starts exactly one advance along.
    EXPECT_FLOAT_EQ(ah[1].position.x, float(Advance('A')));
}

TEST_F(DejaVuLayout, GlyphQuadsSitOnTheBaseline) {
    std::vector<font::GlyphProperty> props;
    font::TextDrawList* list = Lay(u"H\u00e9g", nullptr, props);
    const font::RenderInfo* r = list->GetRenderInfo();
    for (int i = 0; i < 3; ++i) ASSERT_NE(r[i].texture, nullptr) << i;
    EXPECT_FLOAT_EQ(r[0].cornerY[3], 30.0f) << "H ends on the baseline";
    EXPECT_LT(r[1].cornerY[0], r[0].cornerY[0] + 8) << "the accent of e-acute rises";
    // Y grows downwards, so below the baseline means greater than 30.
    EXPECT_GT(r[2].cornerY[3], 30.0f) << "g descends below it";
    // The cache page holds H's coverage where the quad points.
    auto* page = static_cast<MemoryTexture*>(r[0].texture);
    uint8_t stem = 0;
    // Takes the brightest of three columns, since the first may be a partly covered edge, and
    // reads the fourth row to stay clear of the top edge.
    for (uint16_t x = r[0].texLeft; x < r[0].texLeft + 3; ++x) stem = std::max(stem, page->At(x, r[0].texTop + 3));
    EXPECT_EQ(stem, 255) << "the left stem is solid";
}

TEST_F(DejaVuLayout, WrapsAtTheLastSpaceThatFits) {
    alignas(8) unsigned char layoutMemory[sizeof(font::Layout)];
    // Room for "hello", the space and about two more letters, so "world" cannot fit and the line
    // must break at the space. The width is built from measured advances and follows the font's
    // metrics.
    const float width = float(5 * Advance('o') + Advance(' ') + 2 * Advance('o'));
    font::Layout* layout = font::Layout::Initialize(layoutMemory, font::Layout::JUSTIFY_LEFT, {0, width, -100, 500});
    std::vector<font::GlyphProperty> props;
    font::LayoutResult result{};
    Lay(u"hello world", layout, props, &result);
    EXPECT_EQ(result.numLines, 2);
    EXPECT_EQ(result.numSoftBreaks, 1);
    // Index 6 is the w: "hello" takes 0 to 4 and the space 5. The w lands at x 0, so the space
    // does not indent the new line.
    EXPECT_TRUE(props[6].lineStart);
    EXPECT_FLOAT_EQ(props[6].position.x, 0.0f);
    EXPECT_FLOAT_EQ(props[6].position.y, 30.0f + fontObject->GetLeadingDistance(24.0f));
    EXPECT_GT(result.box[3], result.box[2]);
}

}  // namespace
