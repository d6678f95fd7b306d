// Dynamic text fields bound to script variables: a "$" name shows itself,
// an undefined variable is made with the field's initial text and brings
// that text back once it is gone again.
#include "kiv/movie/clip/kiv_text_field.h"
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

}  // namespace
