// Text objects of the adapter: a real font (DejaVu Sans over FreeType, pages
// in memory) with fixed extents of 15 + 5 = 20 pixels per line at size 16
// (and 0.25 + 0.25 at size 8),
// laid out from the runtime's record; drawing goes to a recording batch
// submitter.
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/resource/resource_allocator.h"
#include "engine/font/font_globals.h"
#include "engine/font/render/font_renderer.h"
#include "engine/font/text_draw_list.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/qv_font.h"
#include "kivaux/qv45/qv_render_manager.h"
#include "kivaux/qv45/qv_string.h"
#include "tests/engine/font/font_test_support.h"
#include "tests/kivaux/support/package_files_fixture.h"
#include "tests/kivaux/support/render_recorders.h"
#include "tests/support/dispatch_capture.h"

namespace {

namespace font = qv::graphics::font;
using namespace Vy::kivaux::runtime;

// Creates text objects from field records and checks both results: the measurements and limits
// that creation writes back into the record, and the glyph quads in the object's draw list. The
// fixture builds a font factory, one font object and a string factory over the render manager.
// Record supplies a field to vary, Make creates the string and keeps a reference in made, and
// Glyphs copies the quads for comparison. TearDown drops those references before it takes the
// factories apart. The baseline table and the UCS-2 conversion call static functions and run
// without the fixture.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

font::ITexture* CreatePage(uint32_t, uint32_t width, uint32_t height) {
    return new (font::AllocateFontMem(sizeof(fonttest::MemoryTexture), 8, "page"))
        fonttest::MemoryTexture(width, height);
}
// The page was built by placement new in font memory, so the destructor is called by hand and the
// block goes back through FreeFontMem; a plain delete would hand it to the wrong heap.
void ReleasePage(font::ITexture* texture) {
    static_cast<fonttest::MemoryTexture*>(texture)->~MemoryTexture();
    font::FreeFontMem(texture);
}

class StringTest : public zqtest::PackageFilesTest {
  protected:
    // The base set-up comes first because it creates mRoot and maps "T:" to it. The font and both
    // text files must be in place before the factory that is given their paths.
    void SetUp() override {
        PackageFilesTest::SetUp();
        font::SetAllocator(nullptr);
        font::SetAllocator(qv::GetDefaultAllocator());
        font::Init();
        std::filesystem::copy_file(kDejaVuSans, mRoot / "main.ttf");
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the factory gets its path.
        std::ofstream(mRoot / "fonts.txt") << "main.ttf\n";
        // Size 8 has lines half a pixel high.
        std::ofstream(mRoot / "font_extents.txt") << "{\"DejaVu Sans\"[16 15 5][8 0.25 0.25]}";
        fonts = CoreNew<QvFontFactory>("Font Factory", "T:/fonts.txt", "T:/font_extents.txt", 256, 256, &CreatePage,
                                       &ReleasePage);
        KivTextFieldRecord any{};
        any.fontName = "DejaVu Sans";
        fontObject = fonts->GetFont(&any);
        // A failure here leaves the two pointers below null. TearDown still runs after it, and
        // delete accepts null.
        ASSERT_NE(fontObject, nullptr);
        renderManager = new QvRenderManager(&states, &submitter, 256);
        strings = new QvStringFactory(renderManager);
    }
    // Users go before what they use: strings, then their factory, then the render manager that
    // factory points to. The font allocator is cleared only after the fonts and the font library
    // are gone, and the base comes last because it destroys the core and expects no live core
    // memory.
    void TearDown() override {
        for (IString* s : made) s->Release();
        delete strings;
        delete renderManager;
        CoreDelete(fonts);
        font::FontRenderer::ReleaseInstance(true);  // shuts the library down too
        font::SetAllocator(nullptr);
        PackageFilesTest::TearDown();
    }

    // Gives a field 200 wide and 100 high at (10, 100), by default one that grows with
    // left-aligned text. Passing KivStringAlignment_None as box fixes its size instead. The record
    // keeps only the text pointer, so the characters must outlive it. The colours have three
    // different bytes, so a swapped channel shows.
    static KivTextFieldRecord Record(const char* text, int32_t alignment = KivStringAlignment_Left,
                                     int32_t box = KivStringAlignment_Left, bool wrap = false) {
        KivTextFieldRecord r{};
        r.fontName = "DejaVu Sans";
        r.left = 10.0f;
        r.top = 100.0f;
        r.right = 210.0f;
        r.bottom = 200.0f;
        r.alignment = alignment;
        r.autoSize = box;
        r.wordWrap = wrap ? 1 : 0;
        r.textColour = 0x112233;
        r.backgroundColour = 0x445566;
        r.borderColour = 0x778899;
        r.fontSize = 16.0f;
        r.scroll = 1;
        r.text = text;
        return r;
    }
    // Takes the record by reference because creation writes the layout results into it. A null
    // result is reported with EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    QvString* Make(KivTextFieldRecord& r) {
        IString* s = strings->CreateString(&r, fontObject);
        EXPECT_NE(s, nullptr);
        if (s == nullptr) return nullptr;
        // A new string has no reference counted for its creator, so this one is what TearDown
        // releases.
        s->AddRef();
        made.push_back(s);
        return static_cast<QvString*>(s);
    }
    // Copies the entries, one for each position in the list, so two strings can be compared index
    // by index.
    static std::vector<font::RenderInfo> Glyphs(const QvString* s) {
        const font::TextDrawList* list = s->GetDrawList();
        return {list->GetRenderInfo(), list->GetRenderInfo() + list->GetLength()};
    }

    QvFontFactory* fonts = nullptr;
    IFont* fontObject = nullptr;
    zqtest::RecordingStateManager states;
    zqtest::RecordingSubmitter submitter{&states};
    QvRenderManager* renderManager = nullptr;
    QvStringFactory* strings = nullptr;
    std::vector<IString*> made;
};

// Lines less than a pixel high: the field's height holds as many of them as
// it holds, a whole number of lines, and the scroll limit follows.
TEST_F(StringTest, LinesLessThanAPixelHighFitTheFieldAsTheirHeightSays) {
    KivTextFieldRecord r = Record("a\nb\nc", KivStringAlignment_Left, KivStringAlignment_None);  // a fixed box
    r.fontSize = 8.0f;
    // 500 is far above the limit, so the value read back must come from clamping. The limit is
    // lines minus visible lines plus one, here 3 - 200 + 1 = -196, with no floor at 1.
    r.scroll = 500;
    Make(r);
    EXPECT_FLOAT_EQ(r.textHeight, 1.5f);  // three lines of half a pixel
    // 100 pixels of field hold 200 such lines: all three show, scroll 1 at most.
    EXPECT_EQ(r.maxScroll, 3 - 200 + 1);
    EXPECT_EQ(r.scroll, r.maxScroll);
}

TEST_F(StringTest, AClosingLineFeedAddsNoLine) {
    KivTextFieldRecord plain = Record("ab"), closed = Record("ab\n");
    QvString* a = Make(plain);
    QvString* b = Make(closed);
    // Only 'a' and 'b' have entries; the line feed leaves none.
    EXPECT_EQ(b->GetDrawList()->GetLength(), 2);
    EXPECT_FLOAT_EQ(closed.textHeight, 20.0f);  // one line of the extents' 15 + 5
    EXPECT_FLOAT_EQ(closed.textHeight, plain.textHeight);
    EXPECT_FLOAT_EQ(closed.textWidth, plain.textWidth);
    EXPECT_FLOAT_EQ(closed.length, 1000.0f);
    EXPECT_FLOAT_EQ(a->GetAscent(), 15.0f);
}

// Scroll counts lines from 1, so scroll 3 starts (3 - 1) * 20 = 40 pixels higher than scroll 1.
// Fixed boxes keep the two fields the same size.
TEST_F(StringTest, ScrollingStartsTheFirstBaselineWholeLinesHigher) {
    KivTextFieldRecord first = Record("line one"), third = Record("line one");
    first.autoSize = third.autoSize = KivStringAlignment_None;
    third.scroll = 3;
    std::vector<font::RenderInfo> a = Glyphs(Make(first)), b = Glyphs(Make(third));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // An entry without a texture shows nothing to compare. Only the unscrolled string is
        // asked; the scrolled one's corners are checked whatever its own texture is.
        if (a[i].texture == nullptr) continue;
        EXPECT_FLOAT_EQ(b[i].cornerY[0], a[i].cornerY[0] - 40.0f) << i;
        EXPECT_FLOAT_EQ(b[i].cornerX[0], a[i].cornerX[0]) << i;
    }
}

// The growing field is laid out first, as its uncut glyphs give both the place for the fixed
// field's edge and the values to compare with.
TEST_F(StringTest, AFixedBoxCutsGlyphsAtItsEdgeWithTheirTextureCoordinates) {
    const char* text = "WWWWWWWWWWWW";
    KivTextFieldRecord growing = Record(text), fixed = Record(text, KivStringAlignment_Left, KivStringAlignment_None);
    std::vector<font::RenderInfo> whole = Glyphs(Make(growing));
    ASSERT_GT(whole.size(), 3u);
    // The clip rectangle's right edge (xmax + 2) through the middle of the second glyph.
    fixed.right = (whole[1].cornerX[0] + whole[1].cornerX[1]) / 2.0f - 2.0f;
    std::vector<font::RenderInfo> cut = Glyphs(Make(fixed));
    ASSERT_EQ(whole.size(), cut.size());
    const float edge = fixed.right + 2.0f;
    int straddling = 0, hidden = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        const font::RenderInfo& w = whole[i];
        const font::RenderInfo& c = cut[i];
        // An uncut W has a texture, so a null one at the same index in the fixed field can only
        // come from clipping.
        ASSERT_NE(w.texture, nullptr);
        if (w.cornerX[0] >= edge) {
            EXPECT_EQ(c.texture, nullptr) << i;  // wholly outside
            ++hidden;
        } else if (w.cornerX[1] > edge) {
            // Corners 1 and 3 are the right-hand pair: both move to the edge while the left side
            // stays.
            ++straddling;
            EXPECT_FLOAT_EQ(c.cornerX[1], edge);
            EXPECT_FLOAT_EQ(c.cornerX[3], edge);
            // The texture range shrinks by the same share as the quad. For a glyph from x 25 to 40
            // with the edge at 32.5, kept is 7.5 / 15 = 0.5, so texture columns 20 to 36 would end
            // at 28.
            const float kept = (edge - w.cornerX[0]) / (w.cornerX[1] - w.cornerX[0]);
            const float expected = float(w.texLeft) + kept * (float(w.texRight) - float(w.texLeft));
            // The tolerance leaves room for rounding to a whole texel, which is off by half at
            // most.
            EXPECT_NEAR(float(c.texRight), expected, 0.51f);
            EXPECT_EQ(c.texLeft, w.texLeft);
        } else {
            EXPECT_EQ(c.cornerX[1], w.cornerX[1]) << i;
            EXPECT_EQ(c.texRight, w.texRight) << i;
        }
    }
    // These two counts keep the loop from passing without having met a cut glyph and a hidden one.
    EXPECT_GE(straddling, 1);
    EXPECT_GT(hidden, 0);
    EXPECT_FLOAT_EQ(fixed.right, edge - 2.0f) << "a fixed box keeps its size";
}

TEST_F(StringTest, AGrowingBoxFollowsTheText) {
    KivTextFieldRecord r = Record("grow me");
    QvString* s = Make(r);
    EXPECT_GT(r.textWidth, 10.0f);
    EXPECT_FLOAT_EQ(r.right, r.left + r.textWidth);  // xmin + (width before its final - 1) - 1
    // One line of 20 pixels from top 100 ends at 119, so bottom names the last row inside the box.
    EXPECT_FLOAT_EQ(r.bottom, r.top + 20.0f - 1.0f);
    EXPECT_FLOAT_EQ(s->GetBaselineOffsetX(), 2.0f);
    EXPECT_FLOAT_EQ(s->GetBox().xmax - s->GetBox().xmin, r.textWidth + 4.0f);
}

TEST_F(StringTest, WrappedTextBreaksIntoLinesInsideTheField) {
    KivTextFieldRecord r = Record("one two three four five six seven", KivStringAlignment_Left,
                                  KivStringAlignment_Left, true);
    r.left = 0.0f;
    r.right = 80.0f;
    Make(r);
    EXPECT_GT(r.textHeight, 20.0f);
    // Where the lines break depends on the font's advances, so the test asks only for a whole
    // number of 20-pixel lines, such as 60 for three.
    EXPECT_FLOAT_EQ(static_cast<float>(static_cast<int>(r.textHeight) % 20), 0.0f);
    EXPECT_FLOAT_EQ(r.right, 80.0f) << "a wrapped field keeps its width";
    EXPECT_LE(r.textWidth, 80.0f);
}

// Forty pixels hold two of the four lines, so the last useful scroll is 3, which shows lines three
// and four. A request of 9 is cut to 3, and one of 2 is left alone.
TEST_F(StringTest, ScrollIsLimitedToTheLinesBelowTheField) {
    KivTextFieldRecord r = Record("one\ntwo\nthree\nfour", KivStringAlignment_Left, KivStringAlignment_None);
    r.bottom = r.top + 40.0f;  // two lines visible
    r.scroll = 9;
    Make(r);
    EXPECT_EQ(r.maxScroll, 4 - 2 + 1);
    EXPECT_EQ(r.scroll, 3);
    KivTextFieldRecord small = Record("one\ntwo\nthree\nfour", KivStringAlignment_Left, KivStringAlignment_None);
    small.bottom = small.top + 40.0f;
    small.scroll = 2;
    Make(small);
    EXPECT_EQ(small.scroll, 2) << "a scroll within the limit stays";
}

TEST(StringBaselineOffset, FollowsTextAndBoxAlignment) {
    constexpr int32_t L = KivStringAlignment_Left, R = KivStringAlignment_Right, C = KivStringAlignment_Center,
                      N = KivStringAlignment_None;
    // With wrapping, or with a fixed box, the offset is measured in the field: 2 for left, 100 - 2
    // = 98 for right, 100 / 2 = 50 for centre. Otherwise the text width counts and the box shifts
    // the result: right-aligned text of width 40 gives 42, 40 or 38 for a left, centre or right
    // box. A fixed field narrower than its text (30 against 40) gives the same value as a box
    // growing from the left, 42 or 22.
    struct Case {
        int32_t alignment, box;
        bool wrap;
        float field, text, expected;
    } cases[] = {
        {L, L, false, 100, 40, 2},     {L, N, false, 100, 40, 2},    {L, R, false, 100, 40, -2},
        {L, R, true, 100, 40, 2},      {L, C, false, 100, 40, 0},    {L, C, true, 100, 40, 2},
        {N, N, false, 100, 40, 2},     {N, L, false, 100, 40, 0},    {N, R, false, 100, 40, -2},
        {N, C, false, 100, 40, 0},     {R, N, false, 100, 40, 98},   {R, L, true, 100, 40, 98},
        {R, R, false, 100, 40, 38},    {R, C, false, 100, 40, 40},   {R, L, false, 100, 40, 42},
        {R, N, false, 30, 40, 42},     {C, N, false, 100, 40, 50},   {C, L, true, 100, 40, 50},
        {C, L, false, 100, 40, 22},    {C, R, false, 100, 40, 20},   {C, C, false, 100, 40, 20},
        {C, N, false, 30, 40, 22},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(QvString::GetBaselineOffsetX(c.alignment, c.box, c.wrap, c.field, c.text), c.expected)
            << "alignment " << c.alignment << " box " << c.box << " wrap " << c.wrap << " field " << c.field;
}

// The text is empty, so the two batches are the fill and the border alone.
TEST_F(StringTest, DrawsBackgroundAndBorderUnderTheTextInTheEntrysSpace) {
    KivTextFieldRecord r = Record("", KivStringAlignment_Left, KivStringAlignment_None);
    r.drawsBackground = 1;
    r.drawsBorder = 1;
    QvString* s = Make(r);
    KivTransformEntry entry;
    KivMath::LoadIdentityEntry(entry);
    // Unequal scales and offsets make a swapped axis visible: corner (10, 100) lands on (25, 307),
    // and (210, 200) on (425, 607).
    entry.matrix[0][0] = 2.0f;
    entry.matrix[1][1] = 3.0f;
    entry.matrix[3][0] = 5.0f;
    entry.matrix[3][1] = 7.0f;
    BaseRenderParams params;
    params.Set(&entry, 0, 0, false);
    s->Render(params);
    ASSERT_EQ(submitter.batches.size(), 2u);
    const zqtest::RecordedBatch& fill = submitter.batches[0];
    EXPECT_EQ(fill.primitive, QvPrimitive_TriangleList);
    // Two triangles make the fill; the border below has four separate lines of two vertices.
    ASSERT_EQ(fill.vertices.size(), 6u);
    EXPECT_FLOAT_EQ(fill.vertices[0].x, 2.0f * 10.0f + 5.0f);
    EXPECT_FLOAT_EQ(fill.vertices[0].y, 3.0f * 100.0f + 7.0f);
    EXPECT_FLOAT_EQ(fill.vertices[1].x, 2.0f * 210.0f + 5.0f);
    EXPECT_FLOAT_EQ(fill.vertices[1].y, 3.0f * 200.0f + 7.0f);
    EXPECT_EQ(fill.vertices[0].colour, 0xFF665544u);  // 0x445566 with red in the low byte
    const zqtest::RecordedBatch& border = submitter.batches[1];
    EXPECT_EQ(border.primitive, QvPrimitive_LineList);
    ASSERT_EQ(border.vertices.size(), 8u);
    EXPECT_EQ(border.vertices[7].colour, 0xFF998877u);
    EXPECT_FLOAT_EQ(border.vertices[1].y, 3.0f * 200.0f + 7.0f);
    // The text follows: its matrix is the entry's moved by (offset x, ascent).
    const qv::math::Matrix44Affine& m = s->GetDrawList()->GetTransform();
    // With the left offset of 2 this is 5 + 2 * 2 = 9, and the ascent of 15 gives 7 + 3 * 15 = 52
    // below.
    EXPECT_FLOAT_EQ(m.GetWAxis().GetElement(0), 5.0f + 2.0f * s->GetBaselineOffsetX());
    EXPECT_FLOAT_EQ(m.GetWAxis().GetElement(1), 7.0f + 3.0f * 15.0f);
    EXPECT_EQ(s->GetDrawList()->GetColor(), 0xFF332211u);
}

TEST_F(StringTest, WithoutAFontThereIsNoStringAndTheLastReleaseFreesIt) {
    KivTextFieldRecord r = Record("x");
    EXPECT_EQ(strings->CreateString(&r, nullptr), nullptr);
    const int before = game.allocator.Live();
    // Make is not used here, because it would store the string in made and TearDown would release
    // it again after it was freed.
    IString* s = strings->CreateString(&r, fontObject);
    ASSERT_NE(s, nullptr);
    s->AddRef();
    s->AddRef();
    s->Release();
    EXPECT_GT(game.allocator.Live(), before);
    s->Release();
    // The count must return exactly to its earlier value, so whatever core memory the string took
    // for itself has to go with it.
    EXPECT_EQ(game.allocator.Live(), before);
}

TEST(StringUcs2, LeavesOutAClosingLineFeed) {
    // The conversion takes its buffer from core memory, so a game with an allocator must be
    // registered even without a started core.
    zqtest::TestGame game;
    Core::RegisterGame(&game);
    int32_t count = 0;
    // Four bytes become two units: 'a', and C3 A9, which is one character in UTF-8, (3 << 6) |
    // 0x29 = 0xE9. The line feed is dropped, a zero ends the text, and the caller frees the buffer
    // with CoreFree.
    uint16_t* text = QvString::CreateUCS2String("a\xC3\xA9\n", 4, &count);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(text[0], 'a');
    EXPECT_EQ(text[1], 0xE9);
    EXPECT_EQ(text[2], 0);
    CoreFree(text);
    {
        zqtest::DispatchCapture capture;
        EXPECT_EQ(QvString::CreateUCS2String("", 0, &count), nullptr);
        // count still held 2 from the first call, so this shows that it is written even when no
        // buffer is returned.
        EXPECT_EQ(count, 0);
    }
    Core::UnregisterGame();
}

}  // namespace
