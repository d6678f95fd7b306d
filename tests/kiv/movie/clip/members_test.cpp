// What scripts see on clips: properties with their units and clamps, the
// clip methods, event-handler assignment, and the movie-clip opcodes and
// global functions, run as scripts on a placed movie.
#include <cmath>

#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "tests/kiv/movie/clip/clip_fixture.h"

namespace {

// Builds one small movie for each test, then drives its placed clip either straight through
// GetMember and SetMember or by script text handed to RunOn. Results are read back from the clip's
// matrices and frame state, from variables on the root, and from two lists that the loader and
// command callbacks fill. Both timelines stand still after SetUp, so a frame change seen in a test
// comes from that test. SetUp has to finish before clip can be used, and the tests derived from
// this fixture share its script runner.
class MembersTest : public ClipTest {
  protected:
    void SetUp() override {
        ClipTest::SetUp();
        loads.clear();
        commands.clear();
        KivClipOps::SetMovieLoader([](const char* name, const char* target) {
            loads.push_back(std::string(name) + " -> " + target);
        });
        gKivFuncs.pfnCommand = [](const char* command, const char* argument) {
            commands.push_back(std::string(command) + " " + argument);
        };
        // Frame 0 of the movie places a shape "s" (10 wide) and a three-frame
        // sprite "clip" with the labels "one" and "three" that shows the
        // same shape.
        KivMovieBuilder b;
        const int32_t shape = b.AddShape(0, 10.0f);
        sprite = b.AddSprite({{b.LabelControl("one"), b.PlaceControl(1, shape, "inner")}, {}, {b.LabelControl("three")}});
        b.SetMainFrames({{b.PlaceControl(1, shape, "s"), b.PlaceControl(2, sprite, "clip")}});
        MakeRoot(Deliver("members.swf", b.Build()));
        Tick();
        root->SetPlaying(false);
        clip = Child("clip");
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // clip without a null check.
        ASSERT_NE(clip, nullptr);
        clip->SetPlaying(false);
    }
    void TearDown() override {
        // The loader is registered outside the fixture object and would otherwise still be called
        // after this test.
        KivClipOps::SetMovieLoader(nullptr);
        ClipTest::TearDown();
    }
    // Runs a script with `on` as its clip.
    void RunOn(KivCIH* on, const std::string& source) {
        // A script that fails to load runs nothing, so variables left by an earlier script in the
        // same test keep their values.
        if (!Load(source)) return;
        gKivActionInterpreter.Execute(streams[0], streams[0].start, on, -1, nullptr);
    }
    float Number(KivCIH* on, const char* name) {
        // A missing member becomes NaN, which equals no number, so the caller's expectation fails
        // instead of a null pointer being followed.
        KivValue* v = on->GetMember(name);
        return v != nullptr ? v->toFloat() : NAN;
    }
    bool Assign(KivCIH* on, const char* name, float value) {
        KivValue* v = KivFloat::Create(value);
        // The reference is held across SetMember, so the value lives until the Release below even
        // if the callee takes and drops one of its own. The returned flag tells a handled property
        // (true) from a name left to ordinary members (false).
        v->AddRef();
        const bool consumed = on->SetMember(name, v);
        v->Release();
        return consumed;
    }

    // Static because the callbacks set in SetUp capture nothing and have no instance to write to.
    // The lists therefore outlive a test, and SetUp must empty them.
    static inline std::vector<std::string> loads;
    static inline std::vector<std::string> commands;
    int32_t sprite = 0;
    KivCIH* clip = nullptr;
};

TEST_F(MembersTest, RotationIsReducedToPlusMinus180AndStored) {
    const struct {
        // Only the positive side is reduced here: 540 - 360 = 180 and 270 - 360 = -90, while -270
        // is expected back unchanged.
        float set, expected;
    } cases[] = {{540, 180}, {270, -90}, {-270, -270}, {90, 90}, {-180, -180}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Assign(clip, "_rotation", c.set));
        EXPECT_FLOAT_EQ(Number(clip, "_rotation"), c.expected) << c.set;
    }
    Assign(clip, "_rotation", 90);
    // At 90 degrees the sine terms are b = 1 and c = -1; the tolerance absorbs float rounding in
    // the conversion from degrees.
    EXPECT_NEAR(clip->GetPositionMatrixConst().b, 1.0f, 1e-5f);
    EXPECT_NEAR(clip->GetPositionMatrixConst().c, -1.0f, 1e-5f);
    EXPECT_TRUE(clip->GetASChanged());
}

TEST_F(MembersTest, ScalesAndWidthsNeverReachZero) {
    KivCIH* s = clip;
    EXPECT_FLOAT_EQ(Number(s, "_width"), 10.0f);
    Assign(s, "_xscale", 0);
    EXPECT_FLOAT_EQ(s->GetPositionMatrixConst().a, 0.0001f);
    // Back to full scale, so the width case does not start from the tiny scale left by the zero.
    Assign(s, "_xscale", 100);
    Assign(s, "_width", 0);
    EXPECT_NEAR(Number(s, "_xscale"), 1.1322573f, 1e-5f);
    Assign(s, "_xscale", 200);
    // 200 percent of the 10 wide shape is 20, which also shows that a clip squeezed to almost
    // nothing can be scaled up again.
    EXPECT_FLOAT_EQ(Number(s, "_width"), 20.0f);
    EXPECT_FALSE(Assign(s, "_currentframe", 3));  // read-only: an ordinary member
    EXPECT_FALSE(Assign(Child("s"), "_x", 3));       // shapes take no assignments
}

TEST_F(MembersTest, AlphaVisibleAndNamesReadBackInScriptUnits) {
    Assign(clip, "_alpha", 50);
    // Alpha sits in the top byte and is cut, not rounded: 50 percent of 255 is 127.5, stored as
    // 127, so the script reads back about 49.8 and not 50.
    EXPECT_EQ(clip->GetColorMatrixConst().mMultiply.GetValue() >> 24, 127u);
    EXPECT_NEAR(Number(clip, "_alpha"), 127 * 100.0f / 255.0f, 1e-4f);
    Assign(clip, "_alpha", -5);
    EXPECT_EQ(clip->GetColorMatrixConst().mMultiply.GetValue() >> 24, 0u);
    // 400 percent would be 1020, too large for the byte; it has to stop at 255 and not wrap.
    Assign(clip, "_alpha", 400);
    EXPECT_EQ(clip->GetColorMatrixConst().mMultiply.GetValue() >> 24, 255u);
    clip->SetASChanged(false);
    // 0.2 is not zero and still hides the clip, so a plain test for nonzero would be wrong here.
    Assign(clip, "_visible", 0.2f);
    EXPECT_FALSE(clip->GetMember("_visible")->toBool());
    EXPECT_FALSE(clip->GetASChanged());  // visibility is not placement
    KivValue* name = Keep(KivString::Create("renamed"));
    EXPECT_TRUE(clip->SetMember("_name", name));
    // Renaming has to move the parent's entry: the new key finds the same clip and the old key
    // finds nothing.
    EXPECT_EQ(root->GetNativeHash()->Lookup("renamed"), clip);
    EXPECT_EQ(root->GetNativeHash()->Lookup("clip"), nullptr);
    EXPECT_EQ(Number(clip, "_totalframes"), 3.0f);
    EXPECT_EQ(Number(clip, "_currentframe"), 1.0f);
}

TEST_F(MembersTest, GotoAndStopTakesOneBasedFramesAndLabels) {
    RunOn(root, R"(
        push 3, 1, "clip"
        getvariable
        push "gotoAndStop"
        callmethod
        pop
    )");
    EXPECT_EQ(clip->GetCurrentFrame(), 2);
    const struct {
        const char* argument;  // pushed as written
        // The cases share one clip and depend on their order. "missing" and 0 leave index 2 from
        // the script above, 1 goes to index 0, "three" returns to 2, and "ONE" finds the label
        // "one" despite its case.
        int32_t expected;
    } cases[] = {{"\"missing\"", 2}, {"0", 2}, {"1", 0}, {"\"three\"", 2}, {"\"ONE\"", 0}};
    for (const auto& c : cases) {
        RunOn(root, std::string("push ") + c.argument + R"(, 1, "clip"
            getvariable
            push "gotoAndStop"
            callmethod
            pop)");
        EXPECT_EQ(clip->GetCurrentFrame(), c.expected) << c.argument;
        EXPECT_FALSE(clip->GetIsPlaying());
    }
}

TEST_F(MembersTest, HitTestAnswersIntegersAndDepthsAreScriptDepths) {
    // Each variable name is pushed first and waits under the call's operands until setvariable
    // takes it together with the result. Above it lie the arguments, their count and the object.
    RunOn(root, R"(
        push "hit", 5, 5, 2, "s"
        getvariable
        push "hitTest"
        callmethod
        setvariable
        push "miss", 50, 50, 2, "s"
        getvariable
        push "hitTest"
        callmethod
        setvariable
        push "depth", 0, "s"
        getvariable
        push "getDepth"
        callmethod
        setvariable
    )");
    KivValue* hit = root->GetNativeHash()->Lookup("hit");
    ASSERT_NE(hit, nullptr);
    // The type is checked as well as the value, since a boolean true could also convert to 1.
    EXPECT_TRUE(hit->isInteger());
    EXPECT_EQ(hit->toInteger(), 1);
    EXPECT_EQ(root->GetNativeHash()->Lookup("miss")->toInteger(), 0);
    // The shape is placed at depth 1, and script depths lie 16384 lower, so the answer is -16383.
    EXPECT_EQ(root->GetNativeHash()->Lookup("depth")->toInteger(), 1 - 16384);
}

TEST_F(MembersTest, LoadMovieTakesSwfInAnyCaseAndAnEmptyNameUnloads) {
    for (const char* url : {"menu.SWF", "page.html", ""}) {
        RunOn(root, std::string("push \"") + url + R"(", 1, "clip"
            getvariable
            push "loadMovie"
            callmethod
            pop)");
    }
    // Three calls leave two entries: "menu.SWF" loses its extension, "page.html" never reaches the
    // loader, and the empty name arrives as an empty name.
    EXPECT_EQ(loads, (std::vector<std::string>{"menu -> _level0.clip", " -> _level0.clip"}));
}

TEST_F(MembersTest, InputHandlersPutASpriteIntoTheInputSetAndTakeItOut) {
    KivValue* f = Keep(KivExtObject::CreateNewKivFunction([](KivValue*, int32_t) { return KivValueStatics::Undefined(); }));
    EXPECT_TRUE(clip->SetMember("onPress", f));
    EXPECT_TRUE(target->GetInputSet().Contains(clip));
    EXPECT_TRUE(clip->HasEvent(KivClipEvent::kPress));
    EXPECT_TRUE(clip->SetMember("onPress", KivValueStatics::Undefined()));
    EXPECT_FALSE(target->GetInputSet().Contains(clip));
    EXPECT_FALSE(clip->SetMember("onSetFocus", f));  // an ordinary member
    // Cleared so that the dirty state read below can only come from assigning onEnterFrame.
    clip->SetDirtyState(false, false);
    EXPECT_TRUE(clip->SetMember("onEnterFrame", f));
    EXPECT_TRUE(clip->GetDirtyState());
}

TEST_F(MembersTest, PropertyOpcodesReadAndWriteThroughTheClipTable) {
    // Properties are addressed by index: 13 reads the clip's name, and 0 writes its x position,
    // seen below as tx = 10.
    RunOn(root, R"(
        push "n", "clip", 13
        getproperty
        setvariable
        push "clip", 0, 10
        setproperty
    )");
    EXPECT_EQ(Var(root, "n"), "clip");
    EXPECT_FLOAT_EQ(clip->GetPositionMatrixConst().tx, 10.0f);
}

TEST_F(MembersTest, GetUrlSendsCommandsAndLoadsOnlyMovies) {
    expectNoReports = false;
    RunOn(root, R"(
        geturl "FSCommand:quit", "now"
        geturl "menu.SWF", "_level1"
        geturl "page.html", "_level1"
    )");
    // The command is what follows "FSCommand:", and the target string becomes its argument. The
    // two file URLs must not show up here.
    EXPECT_EQ(commands, (std::vector<std::string>{"quit now"}));
    EXPECT_EQ(loads, (std::vector<std::string>{"menu -> _level1"}));
}

TEST_F(MembersTest, FrameOpcodesMoveTheClipOfTheContext) {
    RunOn(clip, R"(
        gotoframe 2
        previousframe
    )");
    // gotoframe counts from zero, unlike gotoAndStop: 2 is the last frame, and one step back gives
    // 1.
    EXPECT_EQ(clip->GetCurrentFrame(), 1);
    RunOn(clip, R"(
        gotolabel "three"
        play
    )");
    EXPECT_EQ(clip->GetCurrentFrame(), 2);
    EXPECT_TRUE(clip->GetIsPlaying());
    RunOn(clip, R"(
        push "one"
        gotoframe2 0
    )");
    EXPECT_EQ(clip->GetCurrentFrame(), 0);
    // The previous script left the clip playing, so it is gotoframe2 with operand 0 that stops it.
    EXPECT_FALSE(clip->GetIsPlaying());
}

TEST_F(MembersTest, RandomNumberStaysInItsRange) {
    RunOn(root, R"(
        push "r", 10
        randomnumber
        setvariable
        push "u", undefined
        randomnumber
        setvariable
    )");
    const int32_t r = root->GetNativeHash()->Lookup("r")->toInteger();
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 10);
    // An undefined limit yields 0 and still leaves a value for setvariable to store.
    EXPECT_EQ(Var(root, "u"), "0");
}

// Calls the global function `name` reachable through the root clip with one
// argument (pushed as written) and returns the result as text.
class GlobalsTest : public MembersTest {
  protected:
    // The name "out" stays at the bottom of the stack while callfunction uses the argument, the
    // count 1 and the function name; setvariable then stores the result under it. String arguments
    // must bring their own quotes, as in "\"12\"", whereas 2 or undefined go in bare.
    std::string Call(const char* name, const std::string& argument) {
        RunOn(root, "push \"out\", " + argument + ", 1, \"" + name + R"("
            callfunction
            setvariable)");
        return Var(root, "out");
    }
};

TEST_F(GlobalsTest, EscapeAndUnescape) {
    EXPECT_EQ(Call("escape", "\"a b\""), "a%20b");
    EXPECT_EQ(Call("escape", "\"a\\nb\""), "a%0Ab");
    EXPECT_EQ(Call("unescape", "\"a%20b+c\""), "a b c");
    // A percent sign with a bad digit is dropped along with that digit, leaving "q", but one at
    // the very end of the text is kept.
    EXPECT_EQ(Call("unescape", "\"%zq\""), "q");
    EXPECT_EQ(Call("unescape", "\"50%\""), "50%");
}

TEST_F(GlobalsTest, IsNaNAndBooleanFollowTheScriptVersion) {
    EXPECT_EQ(Call("isNaN", "\"12\""), "false");
    EXPECT_EQ(Call("isNaN", "\"abc\""), "true");
    EXPECT_EQ(Call("isNaN", "undefined"), "false");
    EXPECT_EQ(Call("Boolean", "\"abc\""), "false");
    EXPECT_EQ(Call("Boolean", "\"0\""), "false");
    EXPECT_EQ(Call("Boolean", "2"), "true");
    KivSetScriptVersion(7);
    EXPECT_EQ(Call("isNaN", "undefined"), "true");
    EXPECT_EQ(Call("Boolean", "\"abc\""), "true");
    // The version is set through a global call, so it is put back for whatever runs next. The
    // checks above do not return early on failure, so this line is still reached.
    KivSetScriptVersion(6);
}

TEST_F(GlobalsTest, SetIntervalOnAnObjectMethodFillsASlotThatClearIntervalFrees) {
    // Arguments are pushed last to first, so the script calls setInterval(obj, "tick", 100, 1, 2)
    // with a count of 5. The three leading ones fill the slot's own fields, and the remaining 1
    // and 2 become its parameters in that order.
    RunOn(root, R"(
        push "obj", 0
        initobject
        setvariable
        push "obj"
        getvariable
        push "tick"
        definefunction ""
        endfunction
        setmember
        push "id", 2, 1, 100, "tick", "obj"
        getvariable
        push 5, "setInterval"
        callfunction
        setvariable
    )");
    const int32_t id = root->GetNativeHash()->Lookup("id")->toInteger();
    ASSERT_GT(id, 0);
    const KivIntervalTimer* slot = nullptr;
    for (int32_t i = 0; i < target->GetMaxIntervalTimers(); ++i) {
        if (target->GetIntervalTimers()[i].inUse != 0) slot = &target->GetIntervalTimers()[i];
    }
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->pContext, root->GetNativeHash()->Lookup("obj"));
    EXPECT_FLOAT_EQ(slot->interval, 100.0f);
    // No tick has run since the call, so the whole interval is still left.
    EXPECT_FLOAT_EQ(slot->remaining, 100.0f);
    ASSERT_EQ(slot->paramCount, 2);
    EXPECT_EQ(slot->pParams[0]->toInteger(), 1);
    EXPECT_EQ(slot->pParams[1]->toInteger(), 2);
    RunOn(root, R"(
        push "id"
        getvariable
        push 1, "clearInterval"
        callfunction
        pop
    )");
    // The slot belongs to the target's timer array, so the pointer can still be read after
    // clearing; only its inUse mark changes.
    EXPECT_EQ(slot->inUse, 0);
    root->GetNativeHash()->Remove("obj");
}

}  // namespace

namespace {

using ExtentsTest = ClipTest;

// A button measures by the records its state shows, a morph has no extent
// of its own, and a clip holding either measures by what they have.
TEST_F(ExtentsTest, ButtonsAndMorphsHaveExtentsAndSoDoClipsHoldingThem) {
    KivMovieBuilder b;
    const int32_t shape = b.AddShapeRect(0, 0, 0, 30, 20);
    const int32_t button = b.AddButton({shape}, {});
    const int32_t morph = b.AddMorph(shape, shape);
    const int32_t holder = b.AddSprite({{b.PlaceControl(1, button, "b"), b.PlaceControl(2, morph, "m")}});
    b.SetMainFrames({{b.PlaceControl(1, button, "b"), b.PlaceControl(2, morph, "m"), b.PlaceControl(3, holder, "h")}});
    MakeRoot(Deliver("extents.swf", b.Build()));
    Tick();
    const struct {
        const char* clip;
        // The holder contains both the button and the morph, yet measures 30 by 20 like the button
        // alone, so the morph adds nothing.
        float width, height;
    } cases[] = {{"b", 30, 20}, {"m", 0, 0}, {"h", 30, 20}};
    for (const auto& c : cases) {
        KivCIH* clip = Child(c.clip);
        ASSERT_NE(clip, nullptr) << c.clip;
        EXPECT_FLOAT_EQ(clip->GetMember("_width")->toFloat(), c.width) << c.clip;
        EXPECT_FLOAT_EQ(clip->GetMember("_height")->toFloat(), c.height) << c.clip;
    }
}

}  // namespace
