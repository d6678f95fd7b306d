// Fonts: vector fonts go to their cache, bitmap fonts serve their own table
// at their own size and fall back on the cache, kerning from pairs or the
// rasterizer.
#include <gtest/gtest.h>

#include "engine/font/font.h"
#include "engine/font/geometry.h"
#include "tests/engine/font/stand_in_rasterizer.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

namespace font = qv::graphics::font;
using font::Angle;
using font::BitmapGlyph;
using font::GlyphInfo;

// A cache that records the requests it gets and answers them from a flag.
struct RecordingCache : font::IGlyphCache {
    int calls = 0;
    int16_t widthScale = 0;
    uint8_t extra = 0;
    uint16_t character = 0;
    bool answer = true;
    RecordingCache() {
        // Only the first slot is filled; the other four are null, so this cache can serve glyph
        // requests and nothing else. The table is static because the object keeps just a pointer
        // to it.
        static const font::IGlyphCacheVTable table{&Get, nullptr, nullptr, nullptr, nullptr};
        m_vTable = &table;
    }
    // The downcast holds because this function is reachable only through the table that
    // RecordingCache's constructor installs. Just the slot of `info` is written; texture and
    // position keep whatever the caller had there.
    static bool Get(IGlyphCache* self, GlyphInfo* info, font::Font*, uint16_t c, float, const Angle&, int16_t scale,
                    uint8_t extra, font::IRasterizer*) {
        auto* r = static_cast<RecordingCache*>(self);
        ++r->calls;
        r->widthScale = scale;
        r->extra = extra;
        r->character = c;
        info->slot = 0x01000002;
        return r->answer;
    }
};

// Derives from Font to write its state directly, without Font::Create. The flags are assigned, not
// added, so a fresh TestFont is a vector font with kerning on until MakeBitmap is called, and
// cache and rasterizer may both be null.
struct TestFont : font::Font {
    TestFont(font::IGlyphCache* cache, font::IRasterizer* rasterizer) {
        mSelf.mCache = cache;
        mSelf.rasterizer = rasterizer;
        mSelf.flags = kKerningEnabled;
    }
    // A bitmap font of point size 12 with glyphs from `table`.
    void MakeBitmap(const std::vector<BitmapGlyph>& table, const std::vector<font::KerningPair>& pairs) {
        // The tables are copied into members first because the font state below takes raw pointers
        // into them. Resizing `glyphs` or `kerning` afterwards, or copying the TestFont, would
        // leave those pointers aimed at the wrong storage.
        glyphs = table;
        kerning = pairs;
        mSelf.flags |= kBitmapFont;
        mSelf.mPointSize = 12;
        mSelf.mAscent = 9;
        mSelf.mLeadingDistance = 14;
        mSelf.numGlyphs = uint16_t(glyphs.size());
        mSelf.glyphTable = glyphs.data();
        mSelf.kerningTable = kerning.data();
        // One page makes 0 the only valid page index, which is what Entry leaves in `mPage`.
        mSelf.mNumFixedPages = 1;
        mSelf.mPageTable = pages;
    }
    void DisableKerning() { mSelf.flags &= ~kKerningEnabled; }
    void SetDefaultCharacter(uint16_t c) { mSelf.defaultCharacter = c; }
    std::vector<BitmapGlyph> glyphs;
    std::vector<font::KerningPair> kerning;
    // A made-up address that is compared and must not be dereferenced.
    font::ITexture* pages[1] = {reinterpret_cast<font::ITexture*>(0x1000)};
};

BitmapGlyph Entry(uint16_t c, uint8_t w, uint8_t h, uint8_t pairs = 0, uint16_t firstPair = 0) {
    BitmapGlyph g{};
    g.character = c;
    // The position is derived from the code so that a test can tell which glyph came back: 33
    // gives 66, 40 gives 80. It wraps at 16 bits, so 0xFFFE gives 0xFFFC, and expectations need
    // the same cast.
    g.x = uint16_t(c * 2);
    g.y = 3;
    g.width = w;
    g.height = h;
    g.numKerningPairs = pairs;
    g.firstKerningPair = firstPair;
    return g;
}

TEST(Font, VectorFontAsksItsCacheWithItsWidthScale) {
    RecordingCache cache;
    fonttest::StandInRasterizer rasterizer;
    alignas(8) unsigned char memory[sizeof(font::Font)];
    font::Font* f = font::Font::Create(memory, &cache, &rasterizer, 1.0f);
    EXPECT_TRUE(f->CanRasterize());
    EXPECT_FALSE(f->IsBitmapFont());
    EXPECT_TRUE(f->IsKerningEnabled());
    EXPECT_EQ(f->GetDefaultCharacter(), 127);
    GlyphInfo info;
    float size = 12.0f;
    Angle angle;
    EXPECT_TRUE(f->GetGlyph(&info, 'x', size, angle));
    // The width scale of 1.0 given to Create arrives at the cache as the integer 4096.
    EXPECT_EQ(cache.widthScale, 4096);
    EXPECT_EQ(cache.extra, 0);

    zqtest::DispatchCapture capture;
    font::Font::Create(memory, nullptr, &rasterizer, 0.5f);
    // The message is expected exactly when debug checks are compiled in, so the test holds in both
    // kinds of build.
    EXPECT_EQ(capture.ReportedMessage("You must provide both a cache and a rasterizer."), zqtest::kDebugChecksCompiled);
}

TEST(Font, BitmapGlyphsAtTheirOwnSizeOrFromTheCache) {
    RecordingCache cache;
    fonttest::StandInRasterizer rasterizer;
    TestFont withCache(&cache, &rasterizer);
    withCache.MakeBitmap({Entry(32, 0, 0), Entry(33, 5, 7), Entry(34, 5, 7)}, {});
    GlyphInfo info;
    // Size and angle are variables, not literals, because GetGlyph can write back the values it
    // really used.
    float size = 12.0f;
    Angle angle;
    ASSERT_TRUE(withCache.GetGlyph(&info, 33, size, angle));
    // Slot -1 marks a glyph from the font's own table, which occupies no cache slot.
    EXPECT_EQ(info.slot, -1);
    EXPECT_EQ(info.texture, withCache.pages[0]);
    EXPECT_EQ(info.x, 66);
    EXPECT_EQ(cache.calls, 0);
    ASSERT_TRUE(withCache.GetGlyph(&info, 32, size, angle));
    EXPECT_EQ(info.texture, nullptr) << "an empty bitmap glyph has no texture";

    size = 20.0f;
    ASSERT_TRUE(withCache.GetGlyph(&info, 33, size, angle));
    // Character 33 is in the table, but 20 is not the font's point size of 12. The count is 1
    // because the two earlier lookups never reached the cache.
    EXPECT_EQ(cache.calls, 1) << "another size goes to the cache";

    TestFont alone(nullptr, nullptr);
    alone.MakeBitmap({Entry(33, 5, 7)}, {});
    size = 20.0f;
    angle = Angle::FromDegrees(30.0f);
    ASSERT_TRUE(alone.GetGlyph(&info, 33, size, angle));
    // With no cache to ask, the 12 point glyph is delivered anyway and the request is rewritten to
    // match it: size 20 becomes 12 and 30 degrees becomes 0.
    EXPECT_EQ(size, 12.0f) << "the caller scales the bitmap glyph";
    EXPECT_EQ(angle.value, 0u);
}

TEST(Font, GlyphTableLookupFindsCodesWithAndWithoutGaps) {
    TestFont f(nullptr, nullptr);
    f.MakeBitmap({Entry(32, 1, 1), Entry(33, 1, 1), Entry(40, 1, 1), Entry(0x4E2D, 1, 1), Entry(0xFFFE, 1, 1)}, {});
    // Code 33 lies one past the first code, 32, and is also at index 1. Code 40 lies eight past it
    // in a table of five, so subtracting the first code cannot find it.
    for (uint16_t c : {33, 40, 0x4E2D, 0xFFFE, 32}) {
        GlyphInfo info;
        float size = 12.0f;
        Angle angle;
        ASSERT_TRUE(f.GetGlyph(&info, c, size, angle)) << c;
        EXPECT_EQ(info.x, uint16_t(c * 2));
    }
    // A missing glyph without a cache falls back once on the default character.
    GlyphInfo info;
    float size = 12.0f;
    Angle angle;
    EXPECT_FALSE(f.GetGlyph(&info, 41, size, angle));
    f.SetDefaultCharacter(40);
    EXPECT_TRUE(f.GetGlyph(&info, 41, size, angle));
    EXPECT_EQ(info.x, 80);
}

TEST(Font, KerningFromPairsOrTheRasterizer) {
    fonttest::StandInRasterizer rasterizer;
    RecordingCache cache;
    TestFont bitmap(&cache, &rasterizer);
    // Pairs hang on the right-hand glyph and name the left one: V owns one pair, starting at index
    // 0, for a preceding A.
    bitmap.MakeBitmap({Entry('A', 5, 5), Entry('V', 5, 5, 1, 0)}, {{'A', -3, 0}});
    float x = 9, y = 9;
    EXPECT_TRUE(bitmap.GetKern('A', 'V', &x, &y));
    EXPECT_FLOAT_EQ(x, -0.25f);  // -3 pixels at point size 12
    // Once the right-hand glyph has pairs of its own, a miss is final; the rasterizer is not asked
    // although there is one.
    EXPECT_FALSE(bitmap.GetKern('B', 'V', &x, &y)) << "the glyph has pairs, none for B";

    rasterizer.kerns[{'A', 'W'}] = -0.1f;
    EXPECT_TRUE(bitmap.GetKern('A', 'W', &x, &y)) << "no pairs on W: the rasterizer answers";
    EXPECT_FLOAT_EQ(x, -0.1f);

    bitmap.DisableKerning();
    x = y = 9;
    // Disabled kerning counts as an answer of zero, not as a failure. The outputs are set to 9
    // beforehand to show that they are overwritten.
    EXPECT_TRUE(bitmap.GetKern('A', 'V', &x, &y));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    TestFont none(nullptr, nullptr);
    // Kerning is enabled here, but there is neither a pair table nor a rasterizer to supply it, so
    // the call fails.
    EXPECT_FALSE(none.GetKern('A', 'V', &x, &y));
}

TEST(Font, BitmapFontsWithBrokenPropertiesAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    TestFont f(nullptr, nullptr);
    f.MakeBitmap({Entry(33, 1, 1)}, {});
    zqtest::DispatchCapture capture;
    EXPECT_TRUE(f.IsBitmapFont());
    EXPECT_TRUE(capture.asserts.empty());
    // Editing the vector in place reaches the font because its glyph table points at this storage.
    // The intact font is checked first, so the report can only come from this change.
    f.glyphs[0].mPage = 3;
    GlyphInfo info;
    float size = 12.0f;
    Angle angle;
    f.GetGlyph(&info, 33, size, angle);
    EXPECT_TRUE(capture.ReportedMessage("Invalid page index in glyph table (3 >= 1)."));
    EXPECT_EQ(info.texture, nullptr) << "nothing read past the page table";
}

}  // namespace
