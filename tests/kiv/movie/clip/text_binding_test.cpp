// Dynamic text fields bound to script variables: a "$" name shows itself,
// an undefined variable is made with the field's initial text and brings
// that text back once it is gone again.
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/script/core/kiv_nesting.h"
#include "kiv/script/value/kiv_string_value.h"
#include "tests/kiv/movie/clip/clip_fixture.h"

namespace {

class TextBindingTest : public ClipTest {
  protected:
    void SetUp() override {
        ClipTest::SetUp();
        KivMovieBuilder b;
        const int32_t named = b.AddEditText("Ready", "$TITLE_KEY");
        const int32_t greeting = b.AddEditText("Hello", "greeting");
        b.SetMainFrames({{b.PlaceControl(1, named, "named"), b.PlaceControl(2, greeting, "g")}});
        MakeRoot(Deliver("binding.swf", b.Build()));
        Tick();
        root->SetPlaying(false);
    }
    static const KivTextFieldState& State(KivCIH* field) {
        const auto* item = static_cast<const KivRenderItemDynamicText*>(field->GetCharacterInst()->GetRenderItem());
        return item->GetStateConst();
    }
    static std::string Text(KivCIH* field) { return State(field).textValue.c_str(); }
    // As the per-tick walk leaves a field it laid out.
    static void MarkLaidOut(KivCIH* field) {
        auto* item = static_cast<KivRenderItemDynamicText*>(field->GetCharacterInst()->GetRenderItemWritable());
        item->GetStateWritable().stateFlags = KivTextField::kLaidOut;
    }
};

TEST_F(TextBindingTest, ADollarNamedVariableIsShownAsItsOwnNameAndMadeNowhere) {
    KivCIH* named = Child("named");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(Text(named), "$TITLE_KEY");
    EXPECT_EQ(root->GetNativeHash()->Lookup("$TITLE_KEY"), nullptr);
    // A member of that name changes nothing: the name is not looked up.
    root->GetNativeHash()->Set("$TITLE_KEY", Keep(KivString::Create("other")));
    KivTextField::RefreshFromVariable(named);
    EXPECT_EQ(Text(named), "$TITLE_KEY");
}

TEST_F(TextBindingTest, AnUndefinedVariableIsMadeWithTheInitialTextWhichReturnsOnceTheVariableIsGone) {
    KivCIH* greeting = Child("g");
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(Var(root, "greeting"), "Hello");
    EXPECT_EQ(Text(greeting), "Hello");

    MarkLaidOut(greeting);
    KivTextField::RefreshFromVariable(greeting);
    EXPECT_EQ(State(greeting).stateFlags & 0x3, 0x1) << "nothing changed";

    root->GetNativeHash()->Set("greeting", Keep(KivString::Create("Bye")));
    KivTextField::RefreshFromVariable(greeting);
    EXPECT_EQ(Text(greeting), "Bye");
    EXPECT_EQ(State(greeting).stateFlags & 0x3, 0x2) << "changed, to be laid out";

    MarkLaidOut(greeting);
    root->GetNativeHash()->Remove("greeting");
    KivTextField::RefreshFromVariable(greeting);
    EXPECT_EQ(Text(greeting), "Hello");
    EXPECT_EQ(State(greeting).stateFlags & 0x3, 0x2);
}

// Fields bound to each other's texts: a chain takes the value at its end
// (each field one look-up a walk, chains past the depth bound over more
// walks), a cycle ends, and a read outside the walk looks again.
class TextBindingChainTest : public ClipTest {
  protected:
    static constexpr int32_t kChain = kKivMaxNesting + 44;
    void SetUp() override {
        ClipTest::SetUp();
        KivMovieBuilder b;
        std::vector<uint32_t> controls;
        // c0 shows c1.text, ..., the last shows the variable "end".
        for (int32_t i = 0; i < kChain; ++i) {
            const std::string variable = i + 1 < kChain ? "c" + std::to_string(i + 1) + ".text" : "end";
            const int32_t field = b.AddEditText("old", variable.c_str());
            controls.push_back(b.PlaceControl(i + 1, field, ("c" + std::to_string(i)).c_str()));
        }
        // x and y show each other's text.
        const int32_t x = b.AddEditText("x", "y.text");
        const int32_t y = b.AddEditText("y", "x.text");
        controls.push_back(b.PlaceControl(kChain + 1, x, "x"));
        controls.push_back(b.PlaceControl(kChain + 2, y, "y"));
        b.SetMainFrames({controls});
        MakeRoot(Deliver("chain.swf", b.Build()));
        Tick();
        root->SetPlaying(false);
    }
    static std::string Text(KivCIH* field) {
        const auto* item = static_cast<const KivRenderItemDynamicText*>(field->GetCharacterInst()->GetRenderItem());
        return item->GetStateConst().textValue.c_str();
    }
    KivCIH* Field(int32_t i) { return Child(("c" + std::to_string(i)).c_str()); }
};

TEST_F(TextBindingChainTest, AChainTakesItsEndsValueAndACycleEnds) {
    expectNoReports = false;  // the look-ups down the chain stop at the nesting bound
    root->GetNativeHash()->Set("end", Keep(KivString::Create("new")));
    KivClipVisitors::Walk(root, true);
    // The walk meets c0 first: the look-ups down the chain stop at the
    // depth bound, and the walk then reaches the fields past it.
    EXPECT_EQ(Text(Field(kChain - 1)), "new");
    EXPECT_EQ(Text(Field(kKivMaxNesting)), "new");
    EXPECT_EQ(Text(Field(0)), "old");
    KivClipVisitors::Walk(root, true);
    for (int32_t i = 0; i < kChain; ++i) ASSERT_EQ(Text(Field(i)), "new") << i;
    // Bound to each other: each keeps a text, and the look-ups end.
    EXPECT_EQ(Text(Child("x")) == "x" || Text(Child("x")) == "y", true);
    // Outside a walk a read looks again.
    root->GetNativeHash()->Set("end", Keep(KivString::Create("newer")));
    KivTextField::RefreshFromVariable(Field(kChain - 2));
    EXPECT_EQ(Text(Field(kChain - 2)), "newer");
}

}  // namespace
