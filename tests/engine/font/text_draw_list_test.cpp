// Text draw lists and their layout passes over the real glyph cache, pages
// in memory and a rasterizer with known glyph sizes: 'a'..'z' are 6 x 8 with
// an advance of 7 and sit on the baseline, a space advances 5.
#include <gtest/gtest.h>

#include <memory>

#include "engine/font/baseline.h"
#include "engine/font/fast_glyph_cache.h"
#include "engine/font/font.h"
#include "engine/font/layout.h"
#include "engine/font/text_draw_list.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/engine/font/stand_in_rasterizer.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

namespace font = qv::graphics::font;
using font::FloatPair;
using font::GlyphProperty;
using font::LayoutResult;
using font::TextDrawList;
using fonttest::MemoryTexture;

// Drives text draw lists from Append through Close, and in some tests on to Compile, with simple
// glyph numbers so that expected positions can be worked out by hand. The fixture owns the memory
// of lists, baselines and cache pages. Lay is the usual route: it sets baseline and layout,
// appends the text, and closes the list, which runs the layout and fills the pen positions and the
// result. Glyphs in a list hold references in the shared cache, so TearDown destroys the lists
// first and then expects the reference count to be 0.
font::ITexture* CreatePage(uint32_t, uint32_t width, uint32_t height) {
    return new (font::AllocateFontMem(sizeof(MemoryTexture), 8, "page")) MemoryTexture(width, height);
}
// The page was built by placement new in font memory, so its destructor is called by hand and the
// block goes back through FreeFontMem; delete would use the wrong allocator.
void ReleasePage(font::ITexture* texture) {
    static_cast<MemoryTexture*>(texture)->~MemoryTexture();
    font::FreeFontMem(texture);
}

// Compiles into a small record of its own; can be told to refuse.
struct StandInRenderer : font::IFontRenderer {
    // Tests read these to see that a compiled list is made, copied or released through the
    // renderer exactly as often as expected.
    int compiled = 0, cloned = 0, released = 0;
    bool refuse = false;
    // The 16 bytes are just a distinct block to point at; nothing here reads them. They come from
    // font memory because ReleaseDrawList frees them there.
    font::CompiledDrawList* CompileDrawList(const font::RenderInfo*, int32_t count) override {
        if (refuse) return nullptr;
        ++compiled;
        return static_cast<font::CompiledDrawList*>(font::AllocateFontMem(16, "compiled"));
    }
    font::CompiledDrawList* CloneDrawList(const font::CompiledDrawList*) override {
        ++cloned;
        return static_cast<font::CompiledDrawList*>(font::AllocateFontMem(16, "compiled"));
    }
    void ReleaseDrawList(font::CompiledDrawList* list) override {
        ++released;
        font::FreeFontMem(list);
    }
    void Render(const TextDrawList*) override {}
};

class TextDrawListTest : public fonttest::FontLibraryTest {
  protected:
    void SetUp() override {
        FontLibraryTest::SetUp();
        rasterizer.AddLetters();
        // The size depends on the page functions, format and page size, so the same values must go
        // to GetResourceDescriptor and to Create.
        const qv::ResourceDescriptor rd =
            font::FastGlyphCache::GetResourceDescriptor(&CreatePage, &ReleasePage, 0, 256, 256);
        cache = font::FastGlyphCache::Create(font::AllocateFontMem(rd.GetSize(), rd.GetAlignment(), "cache"),
                                             &CreatePage, &ReleasePage, 0, 256, 256);
        // The font keeps using the cache and the rasterizer, so it is released before the cache in
        // TearDown, while the rasterizer lives as long as the fixture.
        fontObject = font::Font::Create(fontMemory, cache, &rasterizer, 1.0f);
        font::SetRenderer(&renderer);
    }
    void TearDown() override {
        // Some tests destroy a list that is also registered here, so Destroy has to stand a second
        // call on the same list.
        for (TextDrawList* list : lists) list->Destroy();
        for (font::Baseline* b : baselines) {
            b->Release();
            font::FreeFontMem(b);
        }
        // Checked between destroying the lists and releasing the cache: earlier the lists still
        // hold references, later there is no cache to ask.
        EXPECT_EQ(cache->GetTotalRefCount(), 0u) << "draw lists left references behind";
        fontObject->Release();
        font::FastGlyphCache::Release(cache);
        font::FreeFontMem(cache);
        font::SetRenderer(nullptr);
        FontLibraryTest::TearDown();
    }
    // Each list gets its own heap block, so its address stays put when the vector grows.
    // Registering it in `lists` is what gets it destroyed in TearDown.
    TextDrawList* NewList(int32_t length) {
        memory.emplace_back(new Block);
        TextDrawList* list = TextDrawList::Initialize(memory.back()->bytes, length);
        lists.push_back(list);
        return list;
    }
    // The baseline's block comes from AllocateFontMem, and TearDown both releases the object and
    // frees the block.
    template <class Kind, class... Args>
    Kind* NewBaseline(const Args&... args) {
        Kind* b = Kind::Create(font::AllocateFontMem(sizeof(Kind), 8, "baseline"), args...);
        baselines.push_back(b);
        return b;
    }
    // Lays out `text` on `baseline` with `layout`; the pen positions come back.
    LayoutResult Lay(TextDrawList* list, const char16_t* text, font::Baseline* baseline, font::Layout* layout,
                     std::vector<GlyphProperty>& props) {
        // Baseline and layout have to be in place before Close, which uses them to position the
        // glyphs; SetLayout is refused once the list is closed.
        list->SetBaseline(baseline);
        list->SetLayout(layout);
        list->Append(fontObject, 12.0f, 0xFFFFFFFFu, text);
        // One entry more than there are characters: "ab" gets three. The vector is sized after
        // Append, because only then is the stored length known.
        props.assign(size_t(list->GetLength() + 1), GlyphProperty{});
        LayoutResult result{};
        list->Close(&result, props.data());
        return result;
    }
    // TextDrawList is constructed in these raw bytes, so they must be aligned for it.
    struct alignas(16) Block {
        unsigned char bytes[sizeof(TextDrawList)];
    };

    fonttest::StandInRasterizer rasterizer;
    font::FastGlyphCache* cache = nullptr;
    // The font is placed inside the fixture, so it is released but its memory is never freed
    // separately.
    alignas(8) unsigned char fontMemory[sizeof(font::Font)];
    font::Font* fontObject = nullptr;
    StandInRenderer renderer;
    std::vector<std::unique_ptr<Block>> memory;
    std::vector<TextDrawList*> lists;
    std::vector<font::Baseline*> baselines;
};

TEST_F(TextDrawListTest, AppendKeepsAtMostTheBufferLessItsTerminator) {
    TextDrawList* none = NewList(0);
    EXPECT_EQ(none->Append(fontObject, 12.0f, 0, u"a"), 0);
    EXPECT_EQ(none->GetLength(), 0);

    // A length of 3 stores three characters, so "abcde" is cut to "abc" and Append returns the 3
    // it kept. The list is then full, and the next Append returns 0.
    TextDrawList* three = NewList(3);
    EXPECT_EQ(three->Append(fontObject, 12.0f, 0, u"abcde"), 3);
    EXPECT_EQ(std::u16string(three->GetString()), u"abc");
    EXPECT_EQ(three->Append(fontObject, 12.0f, 0, u"f"), 0);

    TextDrawList* fresh = NewList(4);
    // Null text adds nothing and does not even mark the list as changed.
    EXPECT_EQ(fresh->Append(fontObject, 12.0f, 0, static_cast<const char16_t*>(nullptr)), 0);
    EXPECT_FALSE(fresh->IsDirty());
    // 8-bit text is widened byte by byte: two UTF-8 bytes make two characters.
    EXPECT_EQ(fresh->Append(fontObject, 12.0f, 0, "\xC3\xA9!"), 3);
    EXPECT_EQ(fresh->GetString()[0], 0xC3);
    // Three of the four places are taken, so only the "4" of "42" fits.
    EXPECT_EQ(fresh->AppendF(fontObject, 12.0f, 0, "%d", 42), 1) << "cut at the buffer";
}

TEST_F(TextDrawListTest, SixteenBitFormatsAppendTheirTextCutAtTheBuffer) {
    TextDrawList* list = NewList(16);
    // The text is three letters, "=", "7", a space and "ok", which makes 8. The %S takes an 8-bit
    // string inside a 16-bit format.
    EXPECT_EQ(list->AppendF(fontObject, 12.0f, 0, u"%s=%d %S", u"\u00e9t\u00e9", 7, "ok"), 8);
    EXPECT_EQ(std::u16string(list->GetString()), u"\u00e9t\u00e9=7 ok");

    TextDrawList* short4 = NewList(4);
    // The 16-bit formatter fills the list's whole length (its terminator
    // goes past it).
    EXPECT_EQ(short4->AppendF(fontObject, 12.0f, 0, u"%d", 123456), 4);
    EXPECT_EQ(std::u16string(short4->GetString()), u"1234");
    EXPECT_EQ(short4->AppendF(fontObject, 12.0f, 0, static_cast<const char16_t*>(nullptr)), 0);
}

TEST_F(TextDrawListTest, StatesRefuseWhatTheyMust) {
    ZQ_NEEDS_ASSERTIONS();
    TextDrawList* list = NewList(8);
    list->Append(fontObject, 12.0f, 0, u"ab");
    list->Close(nullptr, nullptr);
    // The capture starts after the legal calls, so it sees only what the refused ones report. The
    // order matters from here on: the list goes from closed to compiled, and Reset finally makes
    // it empty.
    zqtest::DispatchCapture capture;
    EXPECT_EQ(list->Append(fontObject, 12.0f, 0, u"c"), 0);
    EXPECT_TRUE(capture.ReportedMessage("Cannot modify a closed TextDrawList; Call Open() first."));
    list->SetLayout(nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Cannot change the layout of a closed TextDrawList; call Open() first."));
    list->Compile();
    EXPECT_TRUE(list->IsCompiled());
    EXPECT_EQ(list->GetRenderInfo(), nullptr) << "a compiled list hands out no records";
    EXPECT_FALSE(list->Open());
    EXPECT_TRUE(capture.ReportedMessage("Cannot reopen a compiled TextDrawList."));
    float box[4] = {};
    list->GetBoundingBox(box);
    // The corners are out of reach once the list is compiled, so the call reports instead of
    // measuring.
    EXPECT_TRUE(capture.ReportedMessage("Cannot get the bounding box of a compiled TextDrawList."));
    list->Reset();  // releases the compiled list through the renderer
    EXPECT_EQ(renderer.released, 1);
    EXPECT_FALSE(list->IsCompiled());
    EXPECT_EQ(list->GetLength(), 0);
}

TEST_F(TextDrawListTest, LeftJustifiedPensStepByAdvanceAndSpacing) {
    std::vector<GlyphProperty> props;
    TextDrawList* list = NewList(8);
    Lay(list, u"ab", NewBaseline<font::HorizontalBaseline>(10.0f, 20.0f), nullptr, props);
    // The first pen is the baseline's start; the second is 10 + 7 = 17, one advance further.
    EXPECT_FLOAT_EQ(props[0].position.x, 10.0f);
    EXPECT_FLOAT_EQ(props[0].position.y, 20.0f);
    EXPECT_FLOAT_EQ(props[1].position.x, 17.0f);
    const font::RenderInfo& a = list->GetRenderInfo()[0];
    EXPECT_FLOAT_EQ(a.cornerX[0], 10.0f);
    EXPECT_FLOAT_EQ(a.cornerY[0], 12.0f);  // 8 rows above the baseline
    // Corner 3 is diagonally opposite corner 0, so the quad is 6 wide and 8 tall, the size of the
    // letter. The texture rectangle below is 6 wide too, which leaves out the padding column of
    // the image.
    EXPECT_FLOAT_EQ(a.cornerX[3], 16.0f);
    EXPECT_FLOAT_EQ(a.cornerY[3], 20.0f);
    EXPECT_EQ(a.texRight - a.texLeft, 6);
    EXPECT_NE(a.texture, nullptr);

    fontObject->SetCharacterSpacing(2);
    TextDrawList* spaced = NewList(8);
    Lay(spaced, u"ab", NewBaseline<font::HorizontalBaseline>(10.0f, 20.0f), nullptr, props);
    // The spacing is added to the advance: 10 + 7 + 2 = 19.
    EXPECT_FLOAT_EQ(props[1].position.x, 19.0f);
    fontObject->SetCharacterSpacing(0);
}

TEST_F(TextDrawListTest, KerningMovesTheNextPen) {
    rasterizer.kerns[{'a', 'v'}] = -0.25f;  // -3 pixels at 12 points
    std::vector<GlyphProperty> props;
    Lay(NewList(8), u"av", NewBaseline<font::HorizontalBaseline>(0.0f, 0.0f), nullptr, props);
    // The advance of 7 plus the kern of -0.25 * 12 = -3 gives 4.
    EXPECT_FLOAT_EQ(props[1].position.x, 4.0f);
}

TEST_F(TextDrawListTest, RightJustifiedTextEndsAtTheSegmentsEnd) {
    std::vector<GlyphProperty> props;
    alignas(8) unsigned char layoutMemory[sizeof(font::Layout)];
    font::Layout* right = font::Layout::Initialize(layoutMemory, font::Layout::JUSTIFY_RIGHT);
    TextDrawList* list = NewList(8);
    Lay(list, u"ab", NewBaseline<font::SimpleBaseline>(0.0f, 20.0f, 100.0f, 20.0f), right, props);
    // Pens are counted back from the end at 100 by whole advances: 93 for "b", then 86 for "a".
    // The quad of "b" ends at 93 + 6 = 99, so it is the advance and not the visible edge that
    // meets the end.
    EXPECT_FLOAT_EQ(props[1].position.x, 93.0f);
    EXPECT_FLOAT_EQ(props[0].position.x, 86.0f);
    EXPECT_FLOAT_EQ(list->GetRenderInfo()[1].cornerX[1], 99.0f);
}

TEST_F(TextDrawListTest, CentredTextCentresOnItsFullWidthUnlessItWrapped) {
    std::vector<GlyphProperty> props;
    alignas(8) unsigned char layoutMemory[sizeof(font::Layout)];
    font::Layout* centre = font::Layout::Initialize(layoutMemory, font::Layout::JUSTIFY_CENTER);
    Lay(NewList(8), u"ab", NewBaseline<font::SimpleBaseline>(0.0f, 0.0f, 100.0f, 0.0f), centre, props);
    // The two letters are 14 wide, so they start 7 before the middle at 50.
    EXPECT_FLOAT_EQ(props[0].position.x, 43.0f);
    Lay(NewList(8), u"ab ", NewBaseline<font::SimpleBaseline>(0.0f, 0.0f, 100.0f, 0.0f), centre, props);
    // With the trailing space the width is 19, so the start is 50 - 9.5 = 40.5.
    EXPECT_FLOAT_EQ(props[0].position.x, 40.5f) << "trailing blank counted when it fits at once";
}

TEST_F(TextDrawListTest, LinesAndBreaksAreCounted) {
    struct Case {
        const char16_t* text;
        int lines, hard;
    } cases[] = {{u"a\nb", 2, 1}, {u"a\n", 2, 1}, {u"\nb", 2, 0}, {u"ab", 1, 0}, {u"", 1, 0}, {u"a\r\nb", 3, 1}};
    // In these cases a break counts as hard only when the line it ends has a character. The "\nb"
    // row therefore has two lines and no hard break, and "\r\n" ends two lines but counts once,
    // since the line between the two is empty.
    for (const Case& c : cases) {
        std::vector<GlyphProperty> props;
        font::HorizontalBaseline* b = NewBaseline<font::HorizontalBaseline>(0.0f, 0.0f);
        b->SetLineSpacing(15.0f);
        const LayoutResult r = Lay(NewList(8), c.text, b, nullptr, props);
        EXPECT_EQ(r.numLines, c.lines) << std::u16string(c.text).size();
        EXPECT_EQ(r.numHardBreaks, c.hard);
        EXPECT_EQ(r.numSoftBreaks, 0);
    }
}

TEST_F(TextDrawListTest, WrapRectangleBreaksAtTheWordRule) {
    struct Case {
        const char16_t* text;
        font::WordWrapFunction rule;
        float maxX;
        std::vector<int> lineStarts;
    } cases[] = {
        {u"ab cd", &font::WordWrapEnglish, 25.0f, {0, 3}},      // d leaves: break after the space
        {u"abcdefgh", &font::WordWrapEnglish, 25.0f, {0}},     // one over-long word stays on its line
        {u"abcdefgh", &font::WordWrapLikeFlash, 25.0f, {0, 3, 6}},  // broken inside the word
        {u"a b c d", &font::WordWrapEnglish, 20.0f, {0, 4}},
    };
    for (const Case& c : cases) {
        std::vector<GlyphProperty> props;
        alignas(8) unsigned char layoutMemory[sizeof(font::Layout)];
        font::Layout* layout =
            font::Layout::Initialize(layoutMemory, font::Layout::JUSTIFY_LEFT, {0.0f, c.maxX, -100.0f, 100.0f}, c.rule);
        font::HorizontalBaseline* b = NewBaseline<font::HorizontalBaseline>(0.0f, 10.0f);
        b->SetLineSpacing(15.0f);
        TextDrawList* list = NewList(16);
        const LayoutResult r = Lay(list, c.text, b, layout, props);
        std::vector<int> starts;
        // The loop stops at the text's length, so the extra entry at the end of the properties is
        // not taken for a line start.
        for (int i = 0; i < list->GetLength(); ++i)
            if (props[size_t(i)].lineStart) starts.push_back(i);
        EXPECT_EQ(starts, c.lineStarts) << std::u16string(c.text).size();
        EXPECT_EQ(r.numLines, c.lineStarts.size());
        // None of the texts contains a newline, so each line after the first comes from a soft
        // break.
        EXPECT_EQ(r.numSoftBreaks, c.lineStarts.size() - 1);
        for (int start : c.lineStarts) {
            if (start == 0) continue;
            EXPECT_FLOAT_EQ(props[size_t(start)].position.x, 0.0f) << "a new line starts at the left";
            EXPECT_GT(props[size_t(start)].position.y, 10.0f);
        }
    }
}

TEST_F(TextDrawListTest, SegmentWithoutBreakRunsPastItsEnd) {
    std::vector<GlyphProperty> props;
    const LayoutResult r =
        Lay(NewList(8), u"abcdef", NewBaseline<font::SimpleBaseline>(0.0f, 0.0f, 20.0f, 0.0f), nullptr, props);
    EXPECT_EQ(r.numLines, 1);
    // The sixth pen is 5 * 7 = 35, well past the segment's end at 20: without a layout nothing
    // wraps or is dropped.
    EXPECT_FLOAT_EQ(props[5].position.x, 35.0f);
}

TEST_F(TextDrawListTest, ClippedGlyphsKeepTheirPlace) {
    std::vector<GlyphProperty> props;
    alignas(8) unsigned char layoutMemory[sizeof(font::Layout)];
    font::Layout* layout = font::Layout::Initialize(layoutMemory);
    layout->mClipEnabled = true;
    // The left limit of 5 cuts through "a", which spans 0 to 6, and a glyph that is only partly
    // outside is dropped whole. "b" spans 7 to 13 and stays.
    layout->mClipRect = {5.0f, 100.0f, -100.0f, 100.0f};
    TextDrawList* list = NewList(8);
    Lay(list, u"ab", NewBaseline<font::HorizontalBaseline>(0.0f, 10.0f), layout, props);
    EXPECT_EQ(list->GetRenderInfo()[0].texture, nullptr);
    EXPECT_EQ(list->GetCacheInfo()[0].slot, -1) << "its reference is given back";
    EXPECT_NE(list->GetRenderInfo()[1].texture, nullptr);
    // The pen still moved by the dropped letter's advance, so clipping does not shift the rest of
    // the text.
    EXPECT_FLOAT_EQ(props[1].position.x, 7.0f);
}

TEST_F(TextDrawListTest, CloseOfAnUnchangedListKeepsTheLayoutAndItsOutput) {
    std::vector<GlyphProperty> props;
    TextDrawList* list = NewList(8);
    Lay(list, u"ab", NewBaseline<font::HorizontalBaseline>(10.0f, 20.0f), nullptr, props);
    const float x = list->GetRenderInfo()[1].cornerX[0];
    // Open alone does not mark the list as changed, so the following Close has no layout to redo.
    ASSERT_TRUE(list->Open());
    LayoutResult untouched;
    // A recognisable fill shows whether Close writes to the result at all; numLines is compared
    // with 0x7777 because it is two bytes wide.
    std::memset(&untouched, 0x77, sizeof(untouched));
    list->Close(&untouched, nullptr);
    EXPECT_EQ(untouched.numLines, 0x7777);
    EXPECT_FLOAT_EQ(list->GetRenderInfo()[1].cornerX[0], x);
    EXPECT_TRUE(list->IsClosed());
}

TEST_F(TextDrawListTest, BoundingBoxCoversTheDrawnCorners) {
    std::vector<GlyphProperty> props;
    const LayoutResult r = Lay(NewList(8), u"a b", NewBaseline<font::HorizontalBaseline>(10.0f, 20.0f), nullptr, props);
    EXPECT_EQ(r.boundsValid, 1);
    EXPECT_FLOAT_EQ(r.box[0], 10.0f);
    // The pen of "b" is 10 + 7 + 5 = 22 and its quad is 6 wide, so the right edge is 28. The space
    // adds its advance but no corners of its own.
    EXPECT_FLOAT_EQ(r.box[1], 10.0f + 12.0f + 6.0f);
    EXPECT_FLOAT_EQ(r.box[2], 12.0f);
    EXPECT_FLOAT_EQ(r.box[3], 20.0f);
}

TEST_F(TextDrawListTest, MissingGlyphsFallBackOrDropOutWithoutCuttingTheText) {
    // The same result is expected for each of the three justification values. Neither the
    // character nor 127 has a glyph yet, so its entry loses its font while the length stays 3.
    for (int32_t justification : {-1, 0, 1}) {
        std::vector<GlyphProperty> props;
        alignas(8) unsigned char layoutMemory[sizeof(font::Layout)];
        font::Layout* layout = font::Layout::Initialize(layoutMemory, justification);
        TextDrawList* list = NewList(8);
        Lay(list, u"a\u4e2db", NewBaseline<font::HorizontalBaseline>(0.0f, 0.0f), layout, props);
        EXPECT_EQ(list->GetLength(), 3) << justification;
        EXPECT_EQ(list->GetCacheInfo()[1].font, nullptr) << "neither the glyph nor the default exists";
        EXPECT_NE(list->GetRenderInfo()[2].texture, nullptr) << "the text after it is still drawn";
    }
    // Now the default character can be rasterized. The replacement is made in the list's own text,
    // so GetString returns 127 and not the character that was appended.
    rasterizer.glyphs[127] = {4, 4, 5, 0, 4};
    std::vector<GlyphProperty> props;
    TextDrawList* list = NewList(8);
    Lay(list, u"a\u4e2db", NewBaseline<font::HorizontalBaseline>(0.0f, 0.0f), nullptr, props);
    EXPECT_EQ(list->GetString()[1], 127) << "replaced by the default character";
}

TEST_F(TextDrawListTest, CopiesHoldTheirOwnReferences) {
    std::vector<GlyphProperty> props;
    TextDrawList* source = NewList(8);
    Lay(source, u"abc", NewBaseline<font::HorizontalBaseline>(0.0f, 0.0f), nullptr, props);
    // What the source alone holds. Copying has to double it, and destroying the source has to
    // bring it back to this value, with the copy's glyphs still usable.
    const uint32_t held = cache->GetTotalRefCount();
    alignas(16) unsigned char copyMemory[sizeof(TextDrawList)];
    TextDrawList* copy = TextDrawList::Initialize(copyMemory, *source);
    EXPECT_EQ(cache->GetTotalRefCount(), 2 * held);
    source->Destroy();
    EXPECT_EQ(cache->GetTotalRefCount(), held);
    EXPECT_EQ(copy->GetLength(), 3);
    EXPECT_NE(copy->GetRenderInfo()[2].texture, nullptr);
    copy->Compile();
    // Copying a compiled list goes through the renderer's CloneDrawList, so the two lists never
    // share one compiled block and each can release its own.
    TextDrawList* compiledCopy = TextDrawList::Initialize(memory.emplace_back(new Block)->bytes, *copy);
    lists.push_back(compiledCopy);
    EXPECT_TRUE(compiledCopy->IsCompiled());
    EXPECT_EQ(renderer.cloned, 1);
    // The copy lives in this function's stack memory and is not in `lists`, so it must be
    // destroyed before the test returns. The count of 1 shows that the clone is untouched.
    copy->Destroy();
    EXPECT_EQ(renderer.released, 1);
}

TEST_F(TextDrawListTest, CompileRefusedByTheRendererLeavesAClosedList) {
    renderer.refuse = true;
    TextDrawList* list = NewList(8);
    list->Append(fontObject, 12.0f, 0, u"ab");
    // The list is still open here, so Compile closes it first. When the renderer then returns
    // null, the closing stands.
    list->Compile();
    EXPECT_FALSE(list->IsCompiled());
    EXPECT_TRUE(list->IsClosed());
    float box[4] = {};
    zqtest::DispatchCapture capture;
    list->GetBoundingBox(box);
    // The bounding box is refused only for compiled lists, so after the failed compile it can
    // still be read and is not empty.
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_GT(box[1], box[0]);
}

TEST_F(TextDrawListTest, InvalidJustificationIsReportedAndClosesAnyway) {
    ZQ_NEEDS_ASSERTIONS();
    alignas(8) unsigned char layoutMemory[sizeof(font::Layout)];
    // The bad value is accepted when the layout is set up and is noticed only when Close runs the
    // layout, which is why the capture is made just before Close.
    font::Layout* layout = font::Layout::Initialize(layoutMemory, 7);
    TextDrawList* list = NewList(8);
    list->SetLayout(layout);
    list->Append(fontObject, 12.0f, 0, u"ab");
    zqtest::DispatchCapture capture;
    list->Close(nullptr, nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Invalid justification mode."));
    EXPECT_TRUE(list->IsClosed());
}

TEST_F(TextDrawListTest, CompiledInitializeFromText) {
    // This form of Initialize does the whole way in one call: it stores the 8-bit text, closes the
    // list and compiles it, so the renderer is called once and the list cannot be reopened. The
    // length can still be read, and TearDown releases the compiled block through Destroy.
    TextDrawList* list = TextDrawList::Initialize(memory.emplace_back(new Block)->bytes, nullptr, nullptr, fontObject,
                                                  12.0f, 0xFF0000FFu, "hello");
    lists.push_back(list);
    EXPECT_EQ(list->GetLength(), 5);
    EXPECT_TRUE(list->IsCompiled());
    EXPECT_EQ(renderer.compiled, 1);
}

}  // namespace
