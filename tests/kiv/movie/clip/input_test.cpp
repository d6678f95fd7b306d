// Input: a fake mouse presses buttons and clips, keys move the focus over a
// grid of buttons, and an input mask fences clips off.
#include "kiv/movie/clip/kiv_clip_input.h"
#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/value/kiv_number.h"
#include "tests/kiv/movie/clip/clip_fixture.h"

namespace {

// Drives the runtime's input path with queued mouse and key records and checks which handlers run,
// which state a button takes and where the focus goes. The input helpers queue their records and
// then call Frame(), which runs the clips, rebuilds the button list, processes the input and runs
// the queued actions, so results can be read as soon as a helper returns. Native handlers append
// to the static `events` list, where order counts. The fixtures derived from InputTest add a
// pressable clip, a scrolling text field and a group of buttons.
constexpr char kOnPress[] = "onPress";
// These names are arrays with static storage because Record and Handle take them as template
// arguments, which a string literal cannot be.
constexpr char kOnRelease[] = "onRelease";
constexpr char kOnReleaseOutside[] = "onReleaseOutside";
constexpr char kOnDragOut[] = "onDragOut";
constexpr char kOnDragOver[] = "onDragOver";
constexpr char kOnRollOver[] = "onRollOver";

class InputTest : public ClipTest {
  protected:
    void SetUp() override {
        ClipTest::SetUp();
        // The list is static and still holds what the previous case recorded.
        events.clear();
    }
    // One update: frames, new instances, the button list, input, actions.
    void Frame() {
        KivSetUpdateTick(++tick);
        root->ProcessFrame();
        KivAnimationTarget::ProcessNewInstances();
        // Rebuilt after the frame and the new instances and before the input, so the input is
        // matched against the buttons this frame has placed.
        KivClipInput::RebuildButtonInstances(*root->GetDisplayList(), ~0u);
        target->ProcessInput();
        // Handlers queued by the input run in the same frame, which is why a test can compare
        // `events` straight after a helper.
        target->RunActions();
    }
    void MouseTo(int32_t x, int32_t y) {
        target->QueueMouseMove(x, y);
        Frame();
    }
    // Changes the button at the mouse's last position. A press and a release sent through here
    // fall into separate frames, unlike in QuickClick.
    void Mouse(int32_t state) {
        target->QueueKeyInput(KivInputType_MouseButton0, state, kKivDeviceMouse);
        Frame();
    }
    // A press and a release that reach the runtime in the same frame.
    void QuickClick() {
        target->QueueKeyInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
        target->QueueKeyInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse);
        Frame();
    }
    // One full key stroke over two frames. The focus tests count on one call moving the focus by
    // at most one button.
    void Key(int32_t type) {
        target->QueueKeyInput(type, KivInputState_Pressed, kKivDeviceKeyboard);
        Frame();
        target->QueueKeyInput(type, KivInputState_Released, kKivDeviceKeyboard);
        Frame();
    }
    // A native handler that records `name` when called.
    template <const char* Name>
    static KivValue* Record(KivValue*, int32_t) {
        events.push_back(Name);
        return KivValueStatics::Undefined();
    }
    // Installs the recorder as the clip's member of the same name. A failed assertion leaves only
    // this helper and not the calling test, which then goes on without the handler.
    template <const char* Name>
    void Handle(KivCIH* clip) {
        KivValue* f = Keep(KivExtObject::CreateNewKivFunction(Record<Name>));
        ASSERT_TRUE(clip->SetMember(Name, f)) << Name;
    }
    // The tests see 1 for up, 2 for over and 4 for down. The clip must be a button, since its
    // button instance is used unchecked.
    int32_t ButtonState(KivCIH* button) { return button->GetButtonInst()->GetButtonState(); }

    static inline std::vector<std::string> events;

  public:
    // Public so that the native functions outside the fixture can add to the protected list.
    static std::vector<std::string>& Heard() { return events; }
};


TEST_F(InputTest, AButtonPressedByTheMouseRunsItsPressActionAndComesBackOver) {
    const KivAssembly* actions = Actions(R"(
        push "pressed", 1
        setvariable
    )");
    KivMovieBuilder b(actions);
    const int32_t shape = b.AddShape(0, 10.0f);
    // Pairs action 0, the script above, with the condition 0x4, which the press below meets.
    const int32_t button = b.AddButton({shape}, {0}, {}, {0x4});
    b.SetMainFrames({{b.PlaceControl(1, button, "b")}});
    MakeRoot(Deliver("button.swf", b.Build()));
    Frame();
    KivCIH* bh = Child("b");
    ASSERT_NE(bh, nullptr);
    EXPECT_EQ(KivAnimationTarget::GetButtonInstanceCount(), 1);
    MouseTo(5, 5);
    EXPECT_EQ(target->GetFocusButton(), bh);
    EXPECT_EQ(ButtonState(bh), 2);  // over
    Mouse(KivInputState_Pressed);
    EXPECT_EQ(ButtonState(bh), 4);  // down
    // The variable is read from the root because the button's action runs on the clip that holds
    // the button.
    EXPECT_EQ(Var(root, "pressed"), "1");
    Mouse(KivInputState_Released);
    EXPECT_EQ(ButtonState(bh), 2);
    // The shape is 10 units in size, so (5, 5) lies on it and (50, 50) is well clear.
    MouseTo(50, 50);
    EXPECT_EQ(target->GetFocusButton(), nullptr);
    EXPECT_EQ(ButtonState(bh), 1);  // up
}

// Both records are waiting when the frame starts, so neither may be lost or swapped. Moving onto
// the button records nothing here, as no onRollOver handler is set.
TEST_F(InputTest, APressAndAReleaseInOneFrameClickTheButtonInOrder) {
    KivMovieBuilder b;
    const int32_t shape = b.AddShape(0, 10.0f);
    const int32_t button = b.AddButton({shape}, {});
    b.SetMainFrames({{b.PlaceControl(1, button, "b")}});
    MakeRoot(Deliver("quick.swf", b.Build()));
    Frame();
    KivCIH* bh = Child("b");
    ASSERT_NE(bh, nullptr);
    Handle<kOnPress>(bh);
    Handle<kOnRelease>(bh);
    MouseTo(5, 5);
    QuickClick();
    EXPECT_EQ(events, (std::vector<std::string>{"onPress", "onRelease"}));
    // The mouse has not left the button, so the release goes back to over and not to up.
    EXPECT_EQ(ButtonState(bh), 2);  // over again
}

TEST_F(InputTest, AButtonTransitionCallsOnlyItsOwnHandler) {
    KivMovieBuilder b;
    const int32_t shape = b.AddShape(0, 10.0f);
    const int32_t button = b.AddButton({shape}, {});
    b.SetMainFrames({{b.PlaceControl(1, button, "b")}});
    MakeRoot(Deliver("handlers.swf", b.Build()));
    Frame();
    KivCIH* bh = Child("b");
    Handle<kOnPress>(bh);
    Handle<kOnRelease>(bh);
    Handle<kOnRollOver>(bh);
    MouseTo(5, 5);
    Mouse(KivInputState_Pressed);
    Mouse(KivInputState_Released);
    // Three transitions with three handlers installed give three calls: the move runs only
    // onRollOver, the press only onPress, the release only onRelease.
    EXPECT_EQ(events, (std::vector<std::string>{"onRollOver", "onPress", "onRelease"}));
}

// Sets the property as a script would, with 1 or 0. The extra reference keeps the new value alive
// during the call.
void SetVisible(KivCIH* clip, bool visible) {
    KivValue* v = KivInteger::Create(visible ? 1 : 0);
    v->AddRef();
    EXPECT_TRUE(clip->SetMember("_visible", v));
    v->Release();
}

// A hidden button lies over a shown one: hidden itself or inside a hidden
// sprite, it takes no click, no roll-over and no key of its key condition,
// which all reach it again once it shows. The button list holds it all the
// while: the hit test itself passes it over.
class HiddenButtonTest : public InputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HiddenButtonTest, TakesNoClickAndNoKeyThatTheShownOneBelowItTakes) {
    const bool inHiddenSprite = GetParam();
    // Three scripts parted by `stream`: number 0 marks a press on the back button, 1 a press on
    // the front one and 2 the key on the front one.
    const KivAssembly* actions = Actions(R"(
        push "pressed", "back"
        setvariable
        stream
        push "pressed", "front"
        setvariable
        stream
        push "keyed", "front"
        setvariable
    )");
    KivMovieBuilder b(actions);
    const int32_t shape = b.AddShape(0, 10.0f);
    const int32_t back = b.AddButton({shape}, {0}, {}, {0x4});
    // The key code sits above the low nine bits, apart from mouse conditions such as 0x4.
    const uint32_t rightKey = static_cast<uint32_t>(KivInputType_Right) << 9;
    // Actions and conditions pair up by position: 0x4 runs script 1, and the right arrow runs
    // script 2.
    const int32_t front = b.AddButton({shape}, {1, 2}, {}, {0x4, rightKey});
    const int32_t box = b.AddSprite({{b.PlaceControl(1, front, "front")}});
    b.SetMainFrames({{b.PlaceControl(1, back, "back"),
                      inHiddenSprite ? b.PlaceControl(2, box, "box") : b.PlaceControl(2, front, "front")}});
    MakeRoot(Deliver("hidden.swf", b.Build()));
    Frame();
    // Hides either the front button itself or the sprite around it. In the second case the
    // button's own visibility is left untouched.
    KivCIH* hidden = Child(inHiddenSprite ? "box" : "front");
    ASSERT_NE(hidden, nullptr);
    // A button's actions run on the clip that holds it.
    KivCIH* frontHolder = inHiddenSprite ? hidden : root;
    SetVisible(hidden, false);
    Frame();
    EXPECT_EQ(KivAnimationTarget::GetButtonInstanceCount(), 2);
    MouseTo(5, 5);
    EXPECT_EQ(target->GetFocusButton(), Child("back"));
    Mouse(KivInputState_Pressed);
    Mouse(KivInputState_Released);
    EXPECT_EQ(Var(root, "pressed"), "back");
    Key(KivInputType_Right);
    // Var returns an empty text for a variable that was not set, so the key's script has not run.
    EXPECT_EQ(Var(frontHolder, "keyed"), "");

    SetVisible(hidden, true);
    // (6, 6) still lies on both buttons, so the visibility is what makes the outcome differ from
    // the first round.
    MouseTo(6, 6);
    EXPECT_NE(target->GetFocusButton(), Child("back"));
    Mouse(KivInputState_Pressed);
    Mouse(KivInputState_Released);
    // Without the sprite the holder is the root, where `pressed` still reads "back" from the first
    // round, so "front" shows that the front button's script has run since.
    EXPECT_EQ(Var(frontHolder, "pressed"), "front");
    Key(KivInputType_Right);
    EXPECT_EQ(Var(frontHolder, "keyed"), "front");
}

INSTANTIATE_TEST_SUITE_P(HiddenItselfOrInsideAHiddenSprite, HiddenButtonTest, ::testing::Bool());

// A sprite around one shape, given six mouse handlers. It is no button, so these cases cover the
// press and drag logic for ordinary clips.
class ClipPressTest : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        KivMovieBuilder b;
        const int32_t shape = b.AddShape(0, 10.0f);
        const int32_t sprite = b.AddSprite({{b.PlaceControl(1, shape, "inner")}});
        b.SetMainFrames({{b.PlaceControl(1, sprite, "c")}});
        MakeRoot(Deliver("clip.swf", b.Build()));
        Frame();
        clip = Child("c");
        ASSERT_NE(clip, nullptr);
        // Installed after the first frame and before any mouse move, so a test starts with an
        // empty list.
        Handle<kOnPress>(clip);
        Handle<kOnRelease>(clip);
        Handle<kOnReleaseOutside>(clip);
        Handle<kOnDragOut>(clip);
        Handle<kOnDragOver>(clip);
        Handle<kOnRollOver>(clip);
    }
    KivCIH* clip = nullptr;
};

TEST_F(ClipPressTest, PressingMovingOffAndReleasingGoesOutside) {
    MouseTo(5, 5);
    Mouse(KivInputState_Pressed);
    MouseTo(50, 50);
    Mouse(KivInputState_Released);
    // Leaving with the button held counts as a drag out, and letting go out there calls
    // onReleaseOutside in place of onRelease.
    EXPECT_EQ(events, (std::vector<std::string>{"onRollOver", "onPress", "onDragOut", "onReleaseOutside"}));
}

TEST_F(ClipPressTest, ComingBackBeforeReleasingReleasesOnTheClip) {
    MouseTo(5, 5);
    Mouse(KivInputState_Pressed);
    MouseTo(50, 50);
    MouseTo(6, 6);
    Mouse(KivInputState_Released);
    // The return comes with the button still held, so it is reported as onDragOver and not as a
    // second onRollOver.
    EXPECT_EQ(events, (std::vector<std::string>{"onRollOver", "onPress", "onDragOut", "onDragOver", "onRelease"}));
}

TEST_F(ClipPressTest, APressAndAReleaseInOneFrameClickTheClipInOrder) {
    MouseTo(5, 5);
    QuickClick();
    EXPECT_EQ(events, (std::vector<std::string>{"onRollOver", "onPress", "onRelease"}));
}

TEST_F(ClipPressTest, ClipsOutsideTheInputMaskHearNothing) {
    // Puts the shape, character 1, at depth 7 beside the clip. The clip does not lie inside this
    // new mask, so the mask shuts it out.
    KivCIH* other = root->GetDisplayList()->CreateAtDepth(7, root->GetMovie()->GetCharacter(1), root);
    target->SetInputMask(other);
    // The same position and press make the clip answer in the cases above. Here the mask alone
    // keeps it silent.
    MouseTo(5, 5);
    Mouse(KivInputState_Pressed);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(target->GetTopMostSprite(), nullptr);
    target->SetInputMask(nullptr);
}

// Records the arguments it was called with, "a,b".
KivValue* RecordArguments(KivValue*, int32_t count) {
    std::string line;
    for (int32_t i = 0; i < count; ++i) {
        VyStringC text;
        // The argument pushed last is entry 0. The wheel script pushes `over` and then `delta`, so
        // the line reads delta first, as in "-3,c".
        gKivActionInterpreter.stackAt(i)->toString(text);
        line += (i > 0 ? "," : "") + std::string(text.c_str());
    }
    InputTest::Heard().push_back(line);
    return KivValueStatics::Undefined();
}

TEST_F(ClipPressTest, MouseListenersGetTheWheelAmountAndTheSpriteUnderTheMouseAsArguments) {
    context->Set("rec", Keep(KivExtObject::CreateNewKivFunction(RecordArguments)));
    // Two handlers: onMouseWheel(delta, over) and onMouseUp(button).
    Run(R"(
        push "wheel"
        definefunction "", "delta", "over"
        push "over"
        getvariable
        push "delta"
        getvariable
        push 2, "rec"
        callfunction
        pop
        endfunction
        setvariable
        push "up"
        definefunction "", "button"
        push "button"
        getvariable
        push 1, "rec"
        callfunction
        pop
        endfunction
        setvariable
    )");
    KivObject* listener = Keep(new KivObject(KivVFT_Object, 4));
    // The script functions are stored on a plain object, which shows that a listener need not be a
    // clip.
    listener->Set("onMouseWheel", Keep(Variable("wheel")));
    listener->Set("onMouseUp", Keep(Variable("up")));
    // The flags name the events the object handles and are set here by hand, next to the members
    // themselves.
    listener->GetHash().SetEventHandler(KivClipEvent::kMouseWheel | KivClipEvent::kMouseUp);
    target->GetMouseListenerSet().Add(listener);

    MouseTo(5, 5);  // over the clip
    // Drops what the clip's own handlers recorded for the move.
    events.clear();
    // For the wheel the first argument is the number of lines, and the state gives the sign: 3
    // with WheelDown arrives as -3, 2 with WheelUp as 2.
    target->QueueKeyInput(3, KivInputState_WheelDown, kKivDeviceMouse);
    Frame();
    target->QueueKeyInput(2, KivInputState_WheelUp, kKivDeviceMouse);
    Frame();
    MouseTo(50, 50);  // off the clip: nothing under the mouse
    target->QueueKeyInput(1, KivInputState_WheelUp, kKivDeviceMouse);
    Frame();
    Mouse(KivInputState_Released);
    // Off the clip the second argument turns into an empty text, hence "1,". The final "0" is the
    // number of the mouse button passed to onMouseUp.
    EXPECT_EQ(events, (std::vector<std::string>{"-3,c", "2,c", "1,", "0"}));
    // Each function holds the object that defined it, and that object holds the function under its
    // name. Removing the names breaks the cycle.
    context->GetHash().Remove("wheel");
    context->GetHash().Remove("up");
}

// Removes whichever of the root's clips "a" and "b" is not its argument, as
// a script's removeMovieClip would, and says which.
KivCIH* sListenersRoot = nullptr;
KivValue* RemoveOther(KivValue*, int32_t count) {
    // The calling script passes its own `this`, which is how the function knows which clip to
    // spare.
    KivValue* self = count > 0 ? gKivActionInterpreter.stackAt(0) : nullptr;
    KivDisplayList* list = sListenersRoot->GetDisplayList();
    for (const char* name : {"a", "b"}) {
        KivCIH* clip = list->FindByName(name);
        // A name that is no longer on the list is skipped, so only a clip still present is
        // reported and removed.
        if (clip == nullptr || clip == self) continue;
        InputTest::Heard().push_back(std::string("removed ") + name);
        list->RemoveItem(clip);
        break;
    }
    return KivValueStatics::Undefined();
}

// Two clips hear the same mouse press; the handler that runs first removes
// the other clip, whose handler then does not run.
TEST_F(InputTest, AClipRemovedByAnotherHandlerOfTheSameEventGetsNoCall) {
    KivMovieBuilder b;
    const int32_t sprite = b.AddSprite({{}});
    b.SetMainFrames({{b.PlaceControl(1, sprite, "a"), b.PlaceControl(2, sprite, "b")}});
    MakeRoot(Deliver("listeners.swf", b.Build()));
    // Set before the press, because the native function uses it unchecked.
    sListenersRoot = root;
    Frame();
    context->Set("removeOther", Keep(KivExtObject::CreateNewKivFunction(RemoveOther)));
    Run(R"(
        push "removeTheOther"
        definefunction "", ""
        push "this"
        getvariable
        push 1, "removeOther"
        callfunction
        pop
        endfunction
        setvariable
    )");
    for (const char* name : {"a", "b"}) {
        KivCIH* clip = Child(name);
        ASSERT_NE(clip, nullptr);
        // Both clips share one function, and `this` tells the calls apart.
        ASSERT_TRUE(clip->SetMember("onMouseDown", Keep(Variable("removeTheOther"))));
        clip->SetEventHandler(KivClipEvent::kMouseDown);
        target->GetMouseListenerSet().Add(clip);
    }
    Mouse(KivInputState_Pressed);
    // The test leaves open which clip is called first. Had the second handler run too, it would
    // have found the first clip still in place, removed it and made a second entry.
    ASSERT_EQ(events.size(), 1u) << "one handler ran";
    // The single entry names the clip that was removed, and that one must be gone from the root.
    EXPECT_EQ(Child(events[0] == "removed a" ? "a" : "b"), nullptr);
    context->GetHash().Remove("removeTheOther");
}

// A text field listening to the mouse scrolls by the wheel, but only while
// it is the topmost clip under the mouse.
class WheelScrollTest : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        KivClipContext::SetTextInput(true);  // text fields take input
        gKivFuncs.pfnAllocateString = [](void* record) -> void* {
            auto* r = static_cast<KivTextFieldRecord*>(record);
            // Sets the highest scroll position to 5, the limit that the clamping step in the test
            // runs into.
            r->maxScroll = 5;
            // The pointer serves only as a non-null handle. The paired deallocate hook ignores it,
            // so nothing here reads or frees memory through it.
            return reinterpret_cast<void*>(uintptr_t{0x1000});
        };
        gKivFuncs.pfnDeallocateString = [](void*, int32_t) {};
        KivMovieBuilder b;
        const int32_t text = b.AddEditText("one two three four five six", "", 0xFF000000u, 100.0f, 20.0f);
        b.SetMainFrames({{b.PlaceControl(1, text, "t")}});
        MakeRoot(Deliver("scroll.swf", b.Build()));
        Frame();
        field = Child("t");
        ASSERT_NE(field, nullptr);
        KivClipVisitors::Walk(root);  // lays the field out: its box and last line
        // A mouse handler (an ordinary member of a text field) makes it a
        // candidate under the mouse.
        KivNativeHash* members = field->GetCharacterInst()->GetOrCreateNativeHash(8);
        ASSERT_NE(members, nullptr);
        members->Set("onMouseWheel", Keep(KivExtObject::CreateNewKivFunction(Record<kOnMouseWheel>)));
        members->SetEventHandler(KivClipEvent::kMouseWheel);
        ASSERT_TRUE(field->HasMouseEvent());
        target->GetMouseListenerSet().Add(field);
    }
    void TearDown() override {
        // The switch is static, so it is turned off again for the cases that follow.
        KivClipContext::SetTextInput(false);
        InputTest::TearDown();
    }
    // The number of lines takes the place of the key type, and the state says whether it counts up
    // or down.
    void Wheel(int32_t lines, int32_t state) {
        target->QueueKeyInput(lines, state, kKivDeviceMouse);
        Frame();
    }
    // The field's scroll position as text, empty if the member is missing.
    std::string Scroll() {
        KivValue* v = field->GetMember("scroll");
        VyStringC text;
        if (v != nullptr) v->toString(text);
        return text.c_str();
    }
    static constexpr char kOnMouseWheel[] = "onMouseWheel";
    KivCIH* field = nullptr;
};

// The amount becomes the scroll position and is not added to it: 3 gives 3, 9 is cut to 5, -2 is
// raised to 1, and 4 then gives 4, where adding to 1 would have given 5. The last 2 is sent off
// the field and changes nothing.
TEST_F(WheelScrollTest, TheFieldUnderTheMouseTakesTheWheelAmountAsItsScroll) {
    MouseTo(50, 10);
    Wheel(3, KivInputState_WheelUp);
    EXPECT_EQ(Scroll(), "3");
    Wheel(9, KivInputState_WheelUp);
    EXPECT_EQ(Scroll(), "5") << "clamped to the field's last line";
    Wheel(2, KivInputState_WheelDown);
    EXPECT_EQ(Scroll(), "1") << "a negative amount stops at the first line";
    Wheel(4, KivInputState_WheelUp);
    MouseTo(300, 300);  // off the field
    Wheel(2, KivInputState_WheelUp);
    EXPECT_EQ(Scroll(), "4");
    EXPECT_TRUE(events.empty()) << "a text field's own handler is not called";
}

// Four buttons of one shape, all placed without an offset, so the grid comes from the digits in
// their names: b1_1 is column 1, row 1, b2_2 column 2, row 2, b3_1 column 3, row 1. The fourth has
// no place in the grid.
class FocusTest : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        KivMovieBuilder b;
        const int32_t shape = b.AddShape(0, 10.0f);
        const int32_t button = b.AddButton({shape}, {});
        b.SetMainFrames({{b.PlaceControl(1, button, "b1_1"), b.PlaceControl(2, button, "b2_2"),
                          b.PlaceControl(3, button, "b3_1"), b.PlaceControl(4, button, "plain")}});
        MakeRoot(Deliver("grid.swf", b.Build()));
        Frame();
    }
};

TEST_F(FocusTest, RightArrowPrefersTheSameRow) {
    KivCIH* start = Child("b1_1");
    target->SetFocusButton(start);
    // Setting the focus directly leaves the button's state to the test, which puts it to over so
    // that the later fall back to 1 can be seen.
    KivClipInput::SetButtonState(start, 2);
    Key(KivInputType_Right);
    // b3_1 is two columns away in the same row and scores 2. b2_2 is one column and one row away
    // and scores 11, so a step across the arrow's direction weighs far more than one along it.
    EXPECT_EQ(target->GetFocusButton(), Child("b3_1"));  // score 2 against 11 for b2_2
    EXPECT_EQ(ButtonState(start), 1);
    EXPECT_EQ(ButtonState(Child("b3_1")), 2);
    Key(KivInputType_Left);
    EXPECT_EQ(target->GetFocusButton(), start);  // 2 against 11 again
    Key(KivInputType_Down);
    EXPECT_EQ(target->GetFocusButton(), Child("b2_2"));  // the only one below
    Key(KivInputType_Down);
    EXPECT_EQ(target->GetFocusButton(), Child("b2_2"));  // nothing further down: the focus stays
}

TEST_F(FocusTest, AnArrowPassesOverAHiddenButton) {
    KivCIH* start = Child("b1_1");
    target->SetFocusButton(start);
    // Visible, b3_1 would win with its score of 2. Hidden, it leaves b2_2 as the only button to
    // the right.
    SetVisible(Child("b3_1"), false);
    Key(KivInputType_Right);
    EXPECT_EQ(target->GetFocusButton(), Child("b2_2"));  // b3_1, nearer, is hidden
}

TEST_F(FocusTest, AnArrowWithoutFocusTakesAGridNamedButtonFirst) {
    // This name holds no digits, so there is no grid position to measure a distance from.
    target->SetFocusButton(Child("plain"));
    Key(KivInputType_Down);
    KivCIH* focus = KivAsCIH(target->GetFocusButton());
    ASSERT_NE(focus, nullptr);
    int32_t x = 0;
    int32_t y = 0;
    // Checks only that the chosen button has a grid position and leaves open which of the three it
    // is.
    EXPECT_TRUE(KivClipInput::GridPosition(focus->GetInstanceName().c_str(), x, y));
}

constexpr char kHeard[] = "heard";

TEST_F(InputTest, KeyListenersHearKeysThroughTheirScriptHandlers) {
    KivMovieBuilder b;
    b.SetMainFrames({{}});
    MakeRoot(Deliver("keys.swf", b.Build()));
    Frame();
    // The handler reports through a native function of the object that
    // defined it.
    context->Set("rec", Keep(KivExtObject::CreateNewKivFunction(Record<kHeard>)));
    Run(R"(
        push "h"
        definefunction ""
        push 0, "rec"
        callfunction
        pop
        endfunction
        setvariable
    )");
    KivValue* handler = Keep(Variable("h"));
    KivObject* listener = Keep(new KivObject(KivVFT_Object, 4));
    listener->Set("onKeyDown", handler);
    // Only the key-down flag is set, so the release in the second frame adds no entry.
    listener->GetHash().SetEventHandler(KivClipEvent::kKeyDown);
    target->GetListenerSet().Add(listener);
    target->QueueKeyInput(KivInputType_Up, KivInputState_Pressed, kKivDeviceKeyboard);
    Frame();
    target->QueueKeyInput(KivInputType_Up, KivInputState_Released, kKivDeviceKeyboard);
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"heard"}));  // key down only
    context->GetHash().Remove("h");  // the function holds its object: no cycle left behind
}

// A digit run must stand on each side of the underscore: "row_2" lacks the first and "row3_" the
// second. "7_8" shows that no letters are needed, and "b12_40" that a run may have several digits.
TEST(GridNames, NeedBothDigitRuns) {
    const struct {
        const char* name;
        bool ok;
        int32_t x, y;
    } cases[] = {{"row3_2", true, 3, 2}, {"b12_40", true, 12, 40}, {"row_2", false, 0, 0},
                 {"row3_", false, 0, 0}, {"plain", false, 0, 0},  {"7_8", true, 7, 8}};
    for (const auto& c : cases) {
        int32_t x = 0;
        int32_t y = 0;
        EXPECT_EQ(KivClipInput::GridPosition(c.name, x, y), c.ok) << c.name;
        // The coordinates are compared only for names that parse, so their values after a refusal
        // are left open.
        if (c.ok) {
            EXPECT_EQ(x, c.x) << c.name;
            EXPECT_EQ(y, c.y) << c.name;
        }
    }
}

}  // namespace
