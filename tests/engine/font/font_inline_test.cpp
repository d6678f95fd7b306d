// The font library's inline operations against stand-ins: a rasterizer and
// a glyph cache with one table entry each, and fonts and draw lists whose
// records the tests fill in directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/font/font.h"
#include "engine/font/text_draw_list.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::font::Font;
using qv::graphics::font::IGlyphCache;
using qv::graphics::font::IGlyphCacheVTable;
using qv::graphics::font::IRasterizer;
using qv::graphics::font::IRasterizerVTable;
using qv::graphics::font::TextDrawList;

// Puts hand-made objects behind the font library's function tables and checks what the inline
// wrappers pass on, return or report. A table is a struct of plain function pointers reached
// through m_vTable, so each test sets that pointer before the first call and keeps the table
// alive; an entry left null provokes the report. The functions receive the interface pointer and
// cast it back to the test's own type to record the call. Fonts and draw lists are derived from
// the real classes, so that their records can be filled in without creating real ones.
struct StandInRasterizer : IRasterizer {
    float leading = 0.0f;
    float lastSize = -1.0f;
    static float Leading(IRasterizer* self, float size) {
        auto* r = static_cast<StandInRasterizer*>(self);
        r->lastSize = size;
        return r->leading;
    }
};

// Purge only notes which font was passed, so a test can check both the number of calls and their
// argument.
struct StandInCache : IGlyphCache {
    std::vector<Font*> purged;
    static void Purge(IGlyphCache* self, Font* font) { static_cast<StandInCache*>(self)->purged.push_back(font); }
};

// The setters write straight into the font's record. The rasterizer and cache are borrowed
// pointers, owned by the test and declared before the font that uses them.
struct FontStandIn : Font {
    void SetBitmapMetrics(uint8_t leading, uint8_t pointSize) {
        mSelf.mLeadingDistance = leading;
        mSelf.mPointSize = pointSize;
    }
    void SetRasterizer(IRasterizer* r) { mSelf.rasterizer = r; }
    void SetCache(IGlyphCache* c) { mSelf.mCache = c; }
};

TEST(FontLeadingDistance, WithoutRasterizerScalesTheBitmapLeading) {
    struct Case {
        uint8_t leading, pointSize;
        float size, expected;
    };
    // The product must not be kept in the fields' type: 20 * 14 = 280 does not fit a uint8_t. In
    // the last case 0 + 0.5 truncates to 0, so size zero gives no leading.
    const Case cases[] = {
        {20, 16, 12.0f, 15.0f},   // 20 * 12 / 16 = 15, + 0.5 truncates to 15
        {20, 16, 13.0f, 16.0f},   // 16.25 + 0.5 = 16.75 -> 16
        {20, 16, 14.0f, 18.0f},   // 17.5 + 0.5 = 18
        {10, 10, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        FontStandIn font;
        font.SetBitmapMetrics(c.leading, c.pointSize);
        EXPECT_EQ(font.GetLeadingDistance(c.size), c.expected) << int(c.leading) << "/" << int(c.pointSize) << " @ "
                                                               << c.size;
    }
}

TEST(FontLeadingDistance, WithRasterizerRoundsItsAnswer) {
    // The table is filled by position, and Leading has to stand in the fourth place; the other
    // entries stay null because this test doesn't reach them.
    const IRasterizerVTable table{nullptr, nullptr, nullptr, &StandInRasterizer::Leading, nullptr, nullptr};
    StandInRasterizer rasterizer;
    rasterizer.m_vTable = &table;
    FontStandIn font;
    // At size 24 these metrics would give 20 * 24 / 16 = 30, so an answer of 14 or 15 can only
    // come from the rasterizer.
    font.SetBitmapMetrics(20, 16);  // ignored while a rasterizer is present
    font.SetRasterizer(&rasterizer);
    const struct {
        float leading, expected;
    } cases[] = {{14.4f, 14.0f}, {14.5f, 15.0f}, {14.99f, 15.0f}, {0.2f, 0.0f}};
    // Adding 0.5 and truncating rounds to the nearest: 14.4 becomes 14.9 and then 14, while 14.5
    // becomes 15.
    for (const auto& c : cases) {
        rasterizer.leading = c.leading;
        EXPECT_EQ(font.GetLeadingDistance(24.0f), c.expected) << c.leading;
        EXPECT_EQ(rasterizer.lastSize, 24.0f);
    }
}

TEST(RasterizerLeadingDistance, MissingEntryIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    // The empty braces make every entry null. The wrapper reports that and returns 0 instead of
    // calling through it.
    const IRasterizerVTable table{};
    StandInRasterizer rasterizer;
    rasterizer.m_vTable = &table;
    EXPECT_EQ(rasterizer.GetLeadingDistance(12.0f), 0.0f);
    EXPECT_TRUE(capture.Reported("0 != m_vTable->m_GetLeadingDistance"));
}

TEST(FontRelease, PurgesItsGlyphsFromItsCacheOnly) {
    IGlyphCacheVTable table{};
    table.m_PurgeGlyph = &StandInCache::Purge;
    StandInCache cache;
    cache.m_vTable = &table;
    FontStandIn font;
    font.Release();  // no cache: nothing to purge
    EXPECT_TRUE(cache.purged.empty());
    font.SetCache(&cache);
    font.Release();
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(cache.purged.size(), 1u);
    EXPECT_EQ(cache.purged[0], &font);
}

TEST(FontRelease, CacheWithoutPurgeEntryIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    const IGlyphCacheVTable table{};
    StandInCache cache;
    cache.m_vTable = &table;
    FontStandIn font;
    font.SetCache(&cache);
    font.Release();
    EXPECT_TRUE(capture.Reported("0 != m_vTable->m_PurgeGlyph"));
}

// The casts only supply non-null addresses of two ints, which must not be read as a CacheInfo or
// RenderInfo. The text buffer is borrowed and has to outlive the list.
struct DrawListStandIn : TextDrawList {
    DrawListStandIn(char16_t* text, int32_t bufferLength, bool withCacheInfo) {
        mString = text;
        mBufferLength = bufferLength;
        mCacheInfo = withCacheInfo ? reinterpret_cast<qv::graphics::font::CacheInfo*>(&mCacheStandIn) : nullptr;
        mRenderInfo = reinterpret_cast<qv::graphics::font::RenderInfo*>(&mRenderStandIn);
    }
    int mCacheStandIn = 0;
    int mRenderStandIn = 0;
};

TEST(TextDrawListLength, CountsUpToTheTerminatorWithinTheBuffer) {
    struct Case {
        const char16_t* text;  // copied into a buffer of `buffer` units
        int32_t buffer;
        int32_t expected;
    };
    const Case cases[] = {
        {u"", 8, 0},
        {u"abc", 8, 3},
        {u"abcdefg", 8, 7},       // exactly full, terminator in the last place
        {u"abcdefgh", 8, 7},      // no terminator: buffer size - 1
        {u"ab\0cd", 8, 2},        // the first zero ends the text
        {u"x", 1, 0},             // room for the terminator only
    };
    for (const Case& c : cases) {
        zqtest::DispatchCapture capture;
        std::vector<char16_t> buffer(c.buffer, u'z');  // no terminator unless the text brings one
        // The length stops at the first zero, so "ab\0cd" copies three units and the rest of the
        // buffer stays 'z'.
        const size_t units = std::char_traits<char16_t>::length(c.text) + 1;
        // The smaller of both sizes is copied: "abcdefgh" has 9 units with its terminator, 8 fit,
        // and GetLength then finds no zero and answers 8 - 1 = 7.
        std::memcpy(buffer.data(), c.text, std::min<size_t>(units, buffer.size()) * sizeof(char16_t));
        DrawListStandIn list(buffer.data(), c.buffer, true);
        EXPECT_EQ(list.GetLength(), c.expected) << c.buffer;
        EXPECT_TRUE(capture.asserts.empty());
    }
}

TEST(TextDrawListLength, MissingBuffersAreReportedAndCountNothing) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    char16_t text[] = u"abc";
    DrawListStandIn withoutCacheInfo(text, 4, false);
    EXPECT_EQ(withoutCacheInfo.GetLength(), 3);  // reported; the text is still there
    EXPECT_TRUE(capture.ReportedMessage("Missing cache info buffer."));
    EXPECT_TRUE(capture.Reported("mCacheInfo != 0"));

    capture.Clear();
    // With neither text nor cache info the length is 0, and the two absences together make a
    // single report.
    DrawListStandIn withoutBuffers(nullptr, 4, false);  // a list whose allocations failed
    EXPECT_EQ(withoutBuffers.GetLength(), 0);
    EXPECT_EQ(capture.asserts.size(), 1u);
}

TEST(TextDrawList, GivesItsRenderInfo) {
    char16_t text[] = u"a";
    DrawListStandIn list(text, 2, true);
    // Only the address is compared, through void pointers, since the object behind it is not a
    // real RenderInfo.
    EXPECT_EQ(static_cast<void*>(list.GetRenderInfo()), static_cast<void*>(&list.mRenderStandIn));
}

}  // namespace
