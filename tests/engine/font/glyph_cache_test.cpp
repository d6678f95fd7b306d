// The glyph cache over textures in memory and a rasterizer the tests
// describe: finding, sharing, releasing and reusing slots, strips and
// pages, font ids and purges.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/font/fast_glyph_cache.h"
#include "engine/font/font.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/engine/font/stand_in_rasterizer.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

namespace font = qv::graphics::font;
using font::Angle;
using font::FastGlyphCache;
using font::GlyphInfo;
using fonttest::MemoryTexture;
using fonttest::StandInRasterizer;

// Points at the running fixture's texture list from SetUp to TearDown. The page callbacks below
// are plain functions without a context argument, so this is their only way to reach the fixture;
// while it is null they skip the bookkeeping.
std::vector<MemoryTexture*>* sTextures = nullptr;

// Builds the texture by placement new in font memory, so its counterpart ReleasePage has to run
// the destructor by hand and return the block with FreeFontMem; a plain delete would not match the
// allocation.
font::ITexture* CreatePage(uint32_t, uint32_t width, uint32_t height) {
    void* memory = font::AllocateFontMem(sizeof(MemoryTexture), 8, "test page");
    auto* texture = new (memory) MemoryTexture(width, height);
    if (sTextures) sTextures->push_back(texture);
    return texture;
}

void ReleasePage(font::ITexture* texture) {
    auto* m = static_cast<MemoryTexture*>(texture);
    // Erasing keeps the list to live pages in creation order. The tests depend on both:
    // textures.size() is the page count and textures[0] is page 0.
    if (sTextures) std::erase(*sTextures, m);
    m->~MemoryTexture();
    font::FreeFontMem(m);
}

class GlyphCacheTest : public fonttest::FontLibraryTest {
  protected:
    void SetUp() override {
        FontLibraryTest::SetUp();
        sTextures = &textures;
        rasterizer.AddLetters();
    }
    // The order matters. Fonts were created with a pointer to the cache, so they go first; the
    // cache is released before its memory is freed; sTextures stays set until then, so that a page
    // handed back on the way is still taken off the list.
    void TearDown() override {
        for (font::Font* f : fonts) f->Release();
        if (cache) {
            EXPECT_EQ(cache->GetTotalRefCount(), 0u) << "a test left references behind";
            FastGlyphCache::Release(cache);
            font::FreeFontMem(cache);
        }
        sTextures = nullptr;
        FontLibraryTest::TearDown();
    }
    // The descriptor has to be asked with the same arguments that Create gets, because it sizes
    // the block the cache is built in. Call this before NewFont, which passes the cache pointer on
    // to each font.
    void MakeCache(uint32_t width, uint32_t height) {
        const qv::ResourceDescriptor rd =
            FastGlyphCache::GetResourceDescriptor(&CreatePage, &ReleasePage, 50, width, height);
        cache = FastGlyphCache::Create(font::AllocateFontMem(rd.GetSize(), rd.GetAlignment(), "cache"), &CreatePage,
                                       &ReleasePage, 50, width, height);
    }
    font::Font* NewFont() {
        // Each font lives in its own heap block, so its address stays valid when fontMemory grows
        // and moves its elements.
        fontMemory.emplace_back(new std::vector<uint8_t>(sizeof(font::Font)));
        font::Font* f = font::Font::Create(fontMemory.back()->data(), cache, &rasterizer, 1.0f);
        fonts.push_back(f);
        return f;
    }
    // A successful call takes one reference, to be given back by Release with the same font and
    // character. The size and angle are not needed for that, since the slot names the glyph.
    bool Get(GlyphInfo& info, font::Font* f, uint16_t c, float size = 12.0f, Angle angle = Angle()) {
        return cache->GetGlyph(&info, f, c, size, angle, 4096, 0, &rasterizer);
    }
    void Release(const GlyphInfo& info, font::Font* f, uint16_t c) { cache->ReleaseGlyph(info.slot, f, c); }

    StandInRasterizer rasterizer;
    FastGlyphCache* cache = nullptr;
    std::vector<MemoryTexture*> textures;
    std::vector<font::Font*> fonts;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> fontMemory;
};

TEST_F(GlyphCacheTest, PageZeroIsSizedFromTheDefaultPage) {
    MakeCache(256, 256);
    const FastGlyphCache::PageInfo* page = cache->GetPageInfo(0);
    EXPECT_EQ(page->capacity, 32 * 32 + 256);
    // With a capacity of 1280, this is 2 * 1280 + 1.
    EXPECT_EQ(page->hashSize, 2561u);
    EXPECT_EQ(page->stripCount, 42);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0]->clears, 1) << "a new page is cleared";
    EXPECT_EQ(cache->GetLookupCount(), 1u);

    // 0x82 is id 2 with bit 7 set. Both must fall into the same bucket, so that an entry can still
    // be found in its chain after its id has been marked.
    EXPECT_EQ(FastGlyphCache::GetGlyphHash(2, 0x4E2D, 24, 2561), 2014u);
    EXPECT_EQ(FastGlyphCache::GetGlyphHash(0x82, 0x4E2D, 24, 2561), 2014u) << "purging does not move a glyph";
}

// This page is 8 times as wide as the 256 one, which got 42 strips. In proportion it would have
// over 330, so 254 is the upper limit and not a result of the width.
TEST_F(GlyphCacheTest, WidePagesStopAt254Strips) {
    MakeCache(2048, 16);
    EXPECT_EQ(cache->GetPageInfo(0)->stripCount, 254);
}

TEST_F(GlyphCacheTest, SameKeySharesOneSlotAndItsBlit) {
    MakeCache(256, 256);
    font::Font* f = NewFont();
    GlyphInfo a, b, c, d;
    ASSERT_TRUE(Get(a, f, 'a', 12.2f));
    ASSERT_TRUE(Get(b, f, 'a', 12.9f));                   // the same whole point size
    ASSERT_TRUE(Get(c, f, 'a', 12.0f, Angle(0x0000FFFF))); // differs only below the top 16 bits
    EXPECT_EQ(rasterizer.rasterized, 1);
    EXPECT_EQ(a.slot, b.slot);
    EXPECT_EQ(a.slot, c.slot);
    // Looks the glyph up by key, not by slot. The requests for 12.2, 12.9 and the slightly turned
    // 12.0 all count here because their keys are equal.
    uint32_t refs = 0;
    EXPECT_TRUE(cache->GetGlyphRefCount(&refs, f, 'a', 12.0f, Angle(), 4096));
    EXPECT_EQ(refs, 3u);
    EXPECT_EQ(a.texture, textures[0]);
    EXPECT_EQ(a.width, 6);
    EXPECT_EQ(a.height, 8);
    EXPECT_EQ(a.metadata.GetAdvance(), 7u);
    EXPECT_EQ(a.metadata.GetYOffset(), 8);
    // The glyph landed in the page at its texel position; the padding is empty.
    EXPECT_EQ(textures[0]->At(a.x, a.y), 'a');
    // The image covers columns 0 to 5 and rows 0 to 7 from its position, so this is its last texel
    // and column 6 is the first of the padding.
    EXPECT_EQ(textures[0]->At(a.x + 5, a.y + 7), 'a');
    EXPECT_EQ(textures[0]->At(a.x + 6, a.y), 0);

    ASSERT_TRUE(Get(d, f, 'a', 13.0f));  // another size is another glyph
    EXPECT_NE(d.slot, a.slot);
    for (const GlyphInfo* g : {&a, &b, &c, &d}) Release(*g, f, 'a');
}

TEST_F(GlyphCacheTest, BlankGlyphsLiveOnPageZeroWithoutTexture) {
    MakeCache(256, 256);
    font::Font* f = NewFont();
    GlyphInfo info;
    ASSERT_TRUE(Get(info, f, ' '));
    EXPECT_EQ(info.texture, nullptr);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
    EXPECT_EQ(info.metadata.GetAdvance(), 5u);
    // The top 8 bits of a slot are its page number; the other tests read them the same way.
    EXPECT_EQ(uint32_t(info.slot) >> 24, 0u);
    GlyphInfo again;
    ASSERT_TRUE(Get(again, f, ' '));
    EXPECT_EQ(again.slot, info.slot);
    EXPECT_EQ(rasterizer.rasterized, 1);
    // A blank has no texture but is still counted: each of the two requests took a reference, so
    // each needs its own release. The failed request below leaves nothing to release.
    Release(info, f, ' ');
    Release(again, f, ' ');
    GlyphInfo missing;
    EXPECT_FALSE(Get(missing, f, 0x4E2D)) << "the rasterizer lacks it";
}

TEST_F(GlyphCacheTest, ReleasedGlyphsStayFindableUntilTheirPlaceIsNeeded) {
    // A 32 x 32 page: strips of 7 columns from x = 1, rows from 1 to 31.
    MakeCache(32, 32);
    cache->SetCheckCache(1);
    font::Font* f = NewFont();
    GlyphInfo first;
    ASSERT_TRUE(Get(first, f, 'a'));
    Release(first, f, 'a');
    GlyphInfo again;
    ASSERT_TRUE(Get(again, f, 'a'));
    EXPECT_EQ(again.slot, first.slot);
    EXPECT_EQ(rasterizer.rasterized, 1) << "found without rasterizing";
    Release(again, f, 'a');

    // A glyph of the same strip width takes the released slot over.
    GlyphInfo other;
    // 'a' has no references left, so its place may be taken. 'b' is the same size and lands
    // exactly there, which removes 'a' from the lookup.
    ASSERT_TRUE(Get(other, f, 'b'));
    EXPECT_EQ(other.slot, first.slot);
    EXPECT_EQ(other.y, first.y);
    GlyphInfo aAgain;
    // 'b' is still held, so 'a' cannot get its old place back. The three rasterizations are 'a',
    // 'b' and 'a' again.
    ASSERT_TRUE(Get(aAgain, f, 'a'));
    EXPECT_EQ(rasterizer.rasterized, 3) << "'a' was forgotten and rasterized again";
    EXPECT_NE(aAgain.slot, first.slot);
    Release(other, f, 'b');

    // A taller glyph does not fit the released slot.
    rasterizer.glyphs['T'] = {6, 12, 7, 0, 12};
    // Six wide like the letters, so the strip width would suit; only the height decides. Padded it
    // needs 13 rows, and the slot left by 'b' has 9.
    GlyphInfo tall;
    ASSERT_TRUE(Get(tall, f, 'T'));
    EXPECT_NE(tall.slot, first.slot);
    // The one counted is 'b'; the second 'a' and 'T' are both still held.
    EXPECT_EQ(cache->GetNumberOfUnreferencedGlyphs(), 1u);
    Release(tall, f, 'T');
    Release(aAgain, f, 'a');
    zqtest::DispatchCapture capture;
    cache->CheckCache(0);
    EXPECT_TRUE(capture.asserts.empty());
}

TEST_F(GlyphCacheTest, NothingReferencedIsEvictedAFullCacheGetsNewPages) {
    MakeCache(32, 32);
    font::Font* f = NewFont();
    std::vector<std::pair<GlyphInfo, uint16_t>> held;
    // Page 0 takes 4 * 3 = 12 of the 26 letters. As none is released inside the loop, the other 14
    // cannot reuse a place and must go to further pages.
    for (uint16_t c = 'a'; c <= 'z'; ++c) {
        GlyphInfo info;
        ASSERT_TRUE(Get(info, f, c)) << char(c);
        held.push_back({info, c});
    }
    // 4 strips of 3 glyphs fit a 32 x 32 page: the rest spilled to new pages.
    EXPECT_GT(textures.size(), 1u);
    // Equal slots collapse in the set, so a held glyph that lost its place to another would make
    // it smaller than the list.
    std::set<int32_t> slots;
    for (auto& [info, c] : held) slots.insert(info.slot);
    EXPECT_EQ(slots.size(), held.size()) << "every held glyph keeps its own place";
    for (auto& [info, c] : held) Release(info, f, c);
}

TEST_F(GlyphCacheTest, LargeGlyphsGetLargerPagesAndTooWideOnesAreRefused) {
    MakeCache(256, 256);
    font::Font* f = NewFont();
    rasterizer.glyphs['H'] = {40, 80, 41, 0, 80};
    GlyphInfo info;
    ASSERT_TRUE(Get(info, f, 'H'));
    EXPECT_EQ(uint32_t(info.slot) >> 24, 0u) << "page 0 still has room";
    // Fill page 0's height so the next tall glyph needs a page of its own.
    std::vector<GlyphInfo> more;
    // Padded to 41 x 81, such glyphs fit page 0 in at most 6 strips of 3, 'H' included. The range
    // of 64 therefore overflows it, and the loop stops at the first glyph on another page.
    for (uint16_t c = 0x100; c < 0x140; ++c) {
        rasterizer.glyphs[c] = {40, 80, 41, 0, 80};
        GlyphInfo g;
        ASSERT_TRUE(Get(g, f, c));
        more.push_back(g);
        if (uint32_t(g.slot) >> 24 != 0) break;
    }
    ASSERT_GE(textures.size(), 2u);
    EXPECT_GE(textures[1]->height, 512u) << "4 x 81 rows do not fit 255";
    // The glyphs were pushed in character order, the last one from the new page included, so index
    // i belongs to character 0x100 + i.
    for (size_t i = 0; i < more.size(); ++i) Release(more[i], f, uint16_t(0x100 + i));
    Release(info, f, 'H');

    zqtest::DispatchCapture capture;
    GlyphInfo wide;
    const size_t pages = textures.size();
    // One column more than the widest image accepted, which is 255. The refusal goes by the padded
    // size: the unpadded 250 would pass.
    EXPECT_FALSE(cache->AllocateGlyph(&wide, 256, 10, 250, 9, 0));
    EXPECT_FALSE(cache->AllocateGlyph(&wide, 10, 264, 9, 254, 0)) << "a padded image too tall for a slot";
    EXPECT_TRUE(capture.asserts.empty()) << "refused without a report";
    EXPECT_EQ(textures.size(), pages) << "and without setting up pages for it";
}

TEST_F(GlyphCacheTest, NewStripTakesTheRestWhenTwoOrFewerColumnsWouldRemain) {
    MakeCache(32, 32);
    GlyphInfo a, b;
    // x starts at 1; 31 - 1 = 30 columns free: a 28-wide image leaves 2, so the strip takes 30.
    ASSERT_TRUE(cache->AllocateGlyph(&a, 28, 5, 27, 4, 0));
    EXPECT_EQ(cache->GetPageInfo(0)->strips[0].width, 30);
    // Wider than the whole 32-column page 0, so it needs a larger page. Neither allocation is
    // released, yet TearDown expects a count of zero: AllocateGlyph reserves a place without
    // taking a reference.
    ASSERT_TRUE(cache->AllocateGlyph(&b, 255, 5, 254, 4, 0)) << "255 is accepted";
    EXPECT_NE(uint32_t(b.slot) >> 24, 0u);
}

TEST_F(GlyphCacheTest, SixteenFontsAtMostPurgeFreesAnId) {
    MakeCache(256, 256);
    std::vector<font::Font*> sixteen;
    std::vector<GlyphInfo> infos(16);
    for (int i = 0; i < 16; ++i) {
        sixteen.push_back(NewFont());
        ASSERT_TRUE(Get(infos[i], sixteen[i], 'a'));
    }
    font::Font* seventeenth = NewFont();
    zqtest::DispatchCapture capture;
    GlyphInfo none;
    // An id is taken when a font first asks for a glyph, not when it is created: this same font
    // succeeds further down once an id is free.
    EXPECT_FALSE(Get(none, seventeenth, 'a'));
    // The request fails in every build, but the message is expected only where debug checks are
    // compiled in.
    EXPECT_EQ(capture.ReportedMessage("Glyph cache cannot be assigned more than 16 fonts"), zqtest::kDebugChecksCompiled);

    Release(infos[3], sixteen[3], 'a');
    sixteen[3]->Release();  // purge: its id is free again
    capture.Clear();
    GlyphInfo taken;
    const int before = rasterizer.rasterized;
    ASSERT_TRUE(Get(taken, seventeenth, 'a'));
    EXPECT_TRUE(capture.asserts.empty());
    // The new font asks for the same character and size, and the freed id is the only one it can
    // get. A leftover entry of the old font would match that key, and nothing would be rasterized.
    EXPECT_EQ(rasterizer.rasterized, before + 1) << "the purged glyph of the old font never matches";
    Release(taken, seventeenth, 'a');
    for (int i = 0; i < 16; ++i)
        if (i != 3) Release(infos[i], sixteen[i], 'a');
}

TEST_F(GlyphCacheTest, PurgeDropsHeldReferencesAndLaterReleasesAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    MakeCache(256, 256);
    font::Font* f = NewFont();
    GlyphInfo letter, blank;
    ASSERT_TRUE(Get(letter, f, 'a'));
    ASSERT_TRUE(Get(blank, f, ' '));
    // Releases the font while both glyphs are held; the purge has to drop their references itself.
    f->Release();
    EXPECT_EQ(cache->GetTotalRefCount(), 0u);
    EXPECT_EQ(cache->GetPageInfo(0)->mNumLockedGlyphs, 0);
    EXPECT_EQ(cache->GetPageInfo(0)->mNumGlyphs, 1) << "the blank left the hash table, the image stays";
    zqtest::DispatchCapture capture;
    Release(letter, f, 'a');
    EXPECT_TRUE(capture.ReportedMessage("Internal error -- this glyph was purged when its font was destroyed."));
    // The late release must leave the total at zero and not count below it.
    EXPECT_EQ(cache->GetTotalRefCount(), 0u);
    cache->CheckCache(0);
    capture.Clear();
    cache->CheckCache(0);
    EXPECT_TRUE(capture.asserts.empty());
}

TEST_F(GlyphCacheTest, ReleasingAnUnheldGlyphIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    MakeCache(256, 256);
    font::Font* f = NewFont();
    GlyphInfo info;
    ASSERT_TRUE(Get(info, f, 'a'));
    Release(info, f, 'a');
    zqtest::DispatchCapture capture;
    // The glyph is still in the cache with a count of zero, so this differs from the purged case:
    // the slot is valid, only the reference is missing.
    Release(info, f, 'a');
    EXPECT_TRUE(capture.ReportedMessage("Internal error -- releasing glyph already at zero refcount."));
    EXPECT_EQ(cache->GetGlyphRefCount(info.slot), 0u);
    EXPECT_EQ(cache->GetPageInfo(0)->mNumLockedGlyphs, 0);
}

TEST_F(GlyphCacheTest, StatisticsReportOnePageWithoutPlural) {
    MakeCache(256, 256);
    font::Font* f = NewFont();
    GlyphInfo info;
    ASSERT_TRUE(Get(info, f, 'a'));
    // The 6 x 8 letter with one column and one row of padding. The page total leaves out one
    // column and one row as well.
    EXPECT_EQ(cache->GetNumberOfLockedPixels(0), 7u * 9u);
    EXPECT_EQ(cache->GetNumberOfPixels(0), 255u * 255u);
    testing::internal::CaptureStdout();
    cache->PrintStatistics();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Page 0: 256x256\n"), std::string::npos);
    EXPECT_NE(out.find("   Holding 1 of 1280 possible glyphs\n"), std::string::npos);
    EXPECT_NE(out.find("Total of 1 cache page allocated.\n"), std::string::npos);
    Release(info, f, 'a');
}

TEST_F(GlyphCacheTest, UnusedPagesAreGivenBackAndLeaveTheLookupOrder) {
    MakeCache(32, 32);
    font::Font* f = NewFont();
    std::vector<std::pair<GlyphInfo, uint16_t>> held;
    for (uint16_t c = 'a'; c <= 'p'; ++c) {
        GlyphInfo info;
        ASSERT_TRUE(Get(info, f, c));
        held.push_back({info, c});
    }
    const size_t pages = textures.size();
    ASSERT_GT(pages, 1u);
    // Gives up only what spilled over. Page 0 keeps its referenced glyphs and must survive, which
    // is why one page fewer than the total is expected back.
    for (auto& [info, c] : held)
        if (uint32_t(info.slot) >> 24 != 0) Release(info, f, c);
    EXPECT_EQ(cache->ReleaseUnusedPages(), pages - 1);
    EXPECT_EQ(cache->GetLookupCount(), 1u);
    EXPECT_EQ(textures.size(), 1u) << "their textures went to the release function";
    for (auto& [info, c] : held)
        if (uint32_t(info.slot) >> 24 == 0) Release(info, f, c);
}

}  // namespace
