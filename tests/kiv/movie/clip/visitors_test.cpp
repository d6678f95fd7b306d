// The per-tick walk: text fields laid out through a fake host, masks kept
// visible enough, buttons listed; and handle bounds.
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/script/natives/media/kiv_media_objects.h"
#include "kiv/script/value/kiv_value_sizes.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "tests/kiv/movie/clip/clip_fixture.h"

namespace {

// The scene holds a shape at depth 1, a text field at depth 2 and an empty sprite at depth 3.
// SetUp ticks once to place them and then stops the timeline, so later changes come from what a
// test sets and from its own calls to Walk.
class VisitorTest : public ClipTest {
  protected:
    void SetUp() override {
        ClipTest::SetUp();
        // The counter is static and outlives a test, so it starts again here; lastRecord and
        // lastFont keep their old contents until the next layout.
        layouts = 0;
        // The fake host measures 10 units per character.
        gKivFuncs.pfnAllocateString = [](void* record) -> void* {
            auto* r = static_cast<KivTextFieldRecord*>(record);
            ++layouts;
            lastRecord = *r;
            lastFont = r->fontName != nullptr ? r->fontName : "(null)";
            const float width = 10.0f * static_cast<float>(std::strlen(r->text));
            // Outside mode 3 the right edge follows the text: "abcd" measures 40, so right becomes
            // left + 40. In mode 3 the box keeps the edge it came with.
            if (r->autoSize != 3) r->right = r->left + width;
            r->textWidth = width;
            r->textHeight = 12.0f;
            r->maxScroll = 3;
            // The handle is a made-up number, different for each layout and never null. It points
            // at no memory, which is why the release hook below does nothing.
            return reinterpret_cast<void*>(uintptr_t{0x1000} + static_cast<uintptr_t>(layouts));
        };
        gKivFuncs.pfnDeallocateString = [](void*, int32_t) {};
        KivSetValueTypeSize(KivVFT_TextFormat, sizeof(KivTextFormat));
        KivMovieBuilder b;
        shape = b.AddShape(0, 10.0f);
        const int32_t text = b.AddEditText("", "score");
        const int32_t empty = b.AddSprite({{}});
        b.SetMainFrames({{b.PlaceControl(1, shape, "s"), b.PlaceControl(2, text, "t"), b.PlaceControl(3, empty, "e")}});
        MakeRoot(Deliver("visit.swf", b.Build()));
        Tick();
        root->SetPlaying(false);
        field = Child("t");
        ASSERT_NE(field, nullptr);
    }
    void Set(KivCIH* on, const char* name, KivValue* value) {
        // A value fresh from Create may have no other holder, so this reference keeps it alive
        // across SetMember and is given back afterwards.
        value->AddRef();
        on->SetMember(name, value);
        value->Release();
    }
    std::string Get(KivCIH* on, const char* name) {
        KivValue* v = on->GetMember(name);
        // A missing member gets a text of its own, so a test can tell it from a member that holds
        // an empty string.
        if (v == nullptr) return "(none)";
        VyStringC text;
        v->toString(text);
        return text.c_str();
    }
    void Walk() {
        // The tick moves on before each walk, so two walks in one test never share a tick number.
        KivSetUpdateTick(++tick);
        KivClipVisitors::Walk(root);
    }

    // A TextFormat script object with `edit` applied to its record.
    template <class Edit>
    KivTextFormat* Format(Edit edit) {
        KivTextFormat* format = Keep(new KivTextFormat());
        edit(format->Record());
        return format;
    }
    static KivTextFormatRecord RecordOf(KivValue* value) {
        // EXPECT does not end the test, so a wrong value still has to give a record: the default
        // one, instead of a cast to the wrong type.
        EXPECT_TRUE(value != nullptr && value->isTextFormat());
        return value != nullptr && value->isTextFormat() ? static_cast<KivTextFormat*>(value)->Record()
                                                         : KivTextFormatRecord{};
    }

    // These are static because the host hook is a plain function pointer: its lambda captures
    // nothing and cannot reach the fixture object.
    static inline int32_t layouts = 0;
    static inline KivTextFieldRecord lastRecord = {};
    static inline std::string lastFont;
    int32_t shape = 0;
    KivCIH* field = nullptr;
};

TEST_F(VisitorTest, ClipsWithoutContentHaveZeroBoundsButKeepExtremeWorldBounds) {
    KivCIH* e = Child("e");
    const KivRect b = KivClipVisitors::GetBounds(e);
    EXPECT_EQ(b.xMin, 0.0f);
    EXPECT_EQ(b.xMax, 0.0f);
    // World bounds stay at their inverted start, with min far above max, which marks them as
    // empty; GetBounds turns the same case into zeros.
    const KivRect w = KivClipVisitors::GetWorldBounds(e);
    EXPECT_GT(w.xMin, 1e38f);
    EXPECT_LT(w.xMax, -1e38f);
    const KivRect s = KivClipVisitors::GetBounds(Child("s"));
    EXPECT_FLOAT_EQ(s.xMax - s.xMin, 10.0f);
    EXPECT_EQ(KivClipVisitors::GetTreeLevel(e), 1);
    // Level 1 is the clip itself, at depth 3. Level 2 would lie below it, so there is no such
    // ancestor and the answer is -1.
    EXPECT_EQ(KivClipVisitors::GetAncestorDepth(e, 1), 3);
    EXPECT_EQ(KivClipVisitors::GetAncestorDepth(e, 2), -1);
}

TEST_F(VisitorTest, AnEmptyLeftSizedFieldShrinksToAFourUnitBox) {
    Set(field, "autoSize", KivString::Create("left"));
    Walk();
    const KivRect b = KivTextField::Bounds(field);
    EXPECT_FLOAT_EQ(b.xMax - b.xMin, 4.0f);
    EXPECT_FLOAT_EQ(b.yMax - b.yMin, 4.0f);
    EXPECT_EQ(layouts, 0);  // an empty text never reaches the host
}

TEST_F(VisitorTest, ARightSizedFieldGrowsToTheLeft) {
    Set(field, "autoSize", KivString::Create("right"));
    Set(field, "text", KivString::Create("ab"));
    Walk();
    // Taken after the first layout, so only the second one counts: the width goes from 20 to 40,
    // and the right edge stays put only if x drops by 20.
    const float x = field->GetPositionMatrixConst().tx;
    Set(field, "text", KivString::Create("abcd"));  // 20 units wider
    Walk();
    EXPECT_FLOAT_EQ(field->GetPositionMatrixConst().tx, x - 20.0f);
    EXPECT_EQ(Get(field, "textWidth"), "40");
}

TEST_F(VisitorTest, TheTextFollowsItsVariableBothWays) {
    EXPECT_EQ(Get(root, "score"), "(none)");  // a plain member, not a property
    ASSERT_NE(root->GetNativeHash()->Lookup("score"), nullptr);  // made by the binding
    // The value goes straight into the member table and no walk follows, so reading the text must
    // be enough to pick up 42.
    root->GetNativeHash()->Set("score", Keep(KivInteger::Create(42)));
    EXPECT_EQ(Get(field, "text"), "42");
    Set(field, "text", KivString::Create("7"));
    VyStringC score;
    root->GetNativeHash()->Lookup("score")->toString(score);
    EXPECT_STREQ(score.c_str(), "7");
    EXPECT_EQ(Get(field, "variable"), "score");
    EXPECT_EQ(Get(field, "type"), "dynamic");
}

TEST_F(VisitorTest, ScrollIsClampedToMaxScrollAndZeroBecomesOne) {
    Set(field, "text", KivString::Create("long"));
    // The limit of 3 comes back from the host with a layout, so the text has to be laid out before
    // scroll can be clamped against it.
    Walk();
    Set(field, "scroll", KivInteger::Create(9));
    EXPECT_EQ(Get(field, "scroll"), "3");
    Set(field, "scroll", KivInteger::Create(0));
    EXPECT_EQ(Get(field, "scroll"), "1");
}

TEST_F(VisitorTest, AFaintMaskIsRaisedToAFifthAtTheNextWalk) {
    KivCIH* s = Child("s");
    s->GetCharacterInst()->SetIsMask(true);  // a mask of its own: no masked clip to link
    s->SetGeneralizedProcessDirtyState(true);
    s->GetColorMatrixWritable().mMultiply.SetValue(0x1AFFFFFFu);  // alpha about 10%
    Walk();
    // Alpha is the top byte: 0x1A is 26 of 255, and a fifth of 255 is 51.
    EXPECT_EQ(s->GetColorMatrixConst().mMultiply.GetValue() >> 24, 51u);
    s->GetCharacterInst()->SetIsMask(false);
}

using TF = KivTextFormatRecord;

TEST_F(VisitorTest, ANewTextFormatShowsTheFieldsOwnLook) {
    // Writes the render state directly, past the script properties, so the expected values are
    // exactly the stored ones.
    KivTextFieldState& state = static_cast<KivRenderItemDynamicText*>(
                                   field->GetCharacterInst()->GetRenderItemWritable())->GetStateWritable();
    state.textColor = 0x80123456u;
    state.fontSize = 14.0f;
    state.alignment = TF::kCenter;
    const TF fresh = RecordOf(Keep(KivTextField::GetNewTextFormat(field)));
    EXPECT_EQ(static_cast<uint32_t>(fresh.colour), 0x80123456u);  // as stored, alpha included
    EXPECT_EQ(fresh.fSize, 14.0f);
    EXPECT_EQ(fresh.align, TF::kCenter);
    EXPECT_STREQ(fresh.font.c_str(), "");  // the field names no font character
    EXPECT_EQ(fresh.flags, TF::kConstructed);

    // The current look: every style marked as set, margins 0, colour 24 bits.
    const TF current = RecordOf(Keep(KivTextField::GetTextFormat(field)));
    EXPECT_EQ(current.flags & (TF::kBoldSet | TF::kItalicSet | TF::kUnderlineSet),
              TF::kBoldSet | TF::kItalicSet | TF::kUnderlineSet);
    // Bold is marked as set while its value bit is clear: the format says "not bold", which
    // differs from saying nothing about bold.
    EXPECT_EQ(current.flags & TF::kBold, 0u);
    // The stored 0x80123456 loses its top byte here, while the new format above kept it.
    EXPECT_EQ(current.colour, 0x123456);
    EXPECT_EQ(current.indent, 0);
    EXPECT_EQ(current.leftMargin, 0);
    EXPECT_EQ(current.rightMargin, 0);
}

TEST_F(VisitorTest, AnAppliedFormatReachesTheLayoutAndItsStylesStayOn) {
    Set(field, "text", KivString::Create("hi"));
    Walk();
    KivTextFormat* bold = Format([](TF& r) {
        // Two bits work together: kBoldSet says that the format speaks about bold, kBold says
        // which way.
        r.flags |= TF::kBoldSet | TF::kBold;
        r.font = "Serif";
        r.colour = 0x00FF00;
        r.fSize = 0;  // at or below zero: one point, in the format as well
        r.leftMargin = 5;
    });
    KivTextField::SetTextFormat(field, bold);
    EXPECT_EQ(bold->Record().fSize, 1.0f);
    const int32_t before = layouts;
    Walk();
    EXPECT_EQ(layouts, before + 1);  // the change asked for a new layout
    EXPECT_EQ(lastFont, "Serif");
    // The format's 24-bit colour reaches the host with full alpha put in front.
    EXPECT_EQ(lastRecord.textColour, 0xFF00FF00u);
    EXPECT_EQ(lastRecord.fontSize, 1.0f);
    EXPECT_EQ(lastRecord.styleFlags & TF::kBold, TF::kBold);
    EXPECT_EQ(lastRecord.margins[0], -1);
    EXPECT_EQ(lastRecord.margins[1], 5);

    // Bold once on cannot be cleared: the style words are OR-ed.
    KivTextField::SetTextFormat(field, Format([](TF& r) { r.flags |= TF::kBoldSet; }));
    // The second format has kBoldSet without kBold, which asks for bold to go off, yet the layout
    // still receives it.
    Walk();
    EXPECT_EQ(lastRecord.styleFlags & TF::kBold, TF::kBold);
    // Anything else leaves the field alone.
    KivTextField::SetTextFormat(field, Keep(KivString::Create("bold")));
    // The 5 dates from the first format: neither the bold-only format nor the string has replaced
    // it.
    EXPECT_EQ(RecordOf(Keep(KivTextField::GetTextFormat(field))).leftMargin, 5);
}

}  // namespace
