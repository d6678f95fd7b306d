// The per-tick walk: text fields laid out through a fake host, masks kept
// visible enough, buttons listed; and handle bounds.
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "tests/kiv/movie/clip/clip_fixture.h"

namespace {

class VisitorTest : public ClipTest {
  protected:
    void SetUp() override {
        ClipTest::SetUp();
        layouts = 0;
        // The fake host measures 10 units per character.
        gKivFuncs.pfnAllocateString = [](void* record) -> void* {
            auto* r = static_cast<KivTextFieldRecord*>(record);
            ++layouts;
            const float width = 10.0f * static_cast<float>(std::strlen(r->text));
            if (r->autoSize != 3) r->right = r->left + width;
            r->textWidth = width;
            r->textHeight = 12.0f;
            r->maxScroll = 3;
            return reinterpret_cast<void*>(uintptr_t{0x1000} + static_cast<uintptr_t>(layouts));
        };
        gKivFuncs.pfnDeallocateString = [](void*, int32_t) {};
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
        value->AddRef();
        on->SetMember(name, value);
        value->Release();
    }
    std::string Get(KivCIH* on, const char* name) {
        KivValue* v = on->GetMember(name);
        if (v == nullptr) return "(none)";
        VyStringC text;
        v->toString(text);
        return text.c_str();
    }
    void Walk() {
        KivSetUpdateTick(++tick);
        KivClipVisitors::Walk(root);
    }

    static inline int32_t layouts = 0;
    int32_t shape = 0;
    KivCIH* field = nullptr;
};

TEST_F(VisitorTest, ClipsWithoutContentHaveZeroBoundsButKeepExtremeWorldBounds) {
    KivCIH* e = Child("e");
    const KivRect b = KivClipVisitors::GetBounds(e);
    EXPECT_EQ(b.xMin, 0.0f);
    EXPECT_EQ(b.xMax, 0.0f);
    const KivRect w = KivClipVisitors::GetWorldBounds(e);
    EXPECT_GT(w.xMin, 1e38f);
    EXPECT_LT(w.xMax, -1e38f);
    const KivRect s = KivClipVisitors::GetBounds(Child("s"));
    EXPECT_FLOAT_EQ(s.xMax - s.xMin, 10.0f);
    EXPECT_EQ(KivClipVisitors::GetTreeLevel(e), 1);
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
    const float x = field->GetPositionMatrixConst().tx;
    Set(field, "text", KivString::Create("abcd"));  // 20 units wider
    Walk();
    EXPECT_FLOAT_EQ(field->GetPositionMatrixConst().tx, x - 20.0f);
    EXPECT_EQ(Get(field, "textWidth"), "40");
}

TEST_F(VisitorTest, TheTextFollowsItsVariableBothWays) {
    EXPECT_EQ(Get(root, "score"), "(none)");  // a plain member, not a property
    ASSERT_NE(root->GetNativeHash()->Lookup("score"), nullptr);  // made by the binding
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
    EXPECT_EQ(s->GetColorMatrixConst().mMultiply.GetValue() >> 24, 51u);
    s->GetCharacterInst()->SetIsMask(false);
}

}  // namespace
