// A clip stays whole while anything that reaches it runs: a script that
// removes the clip it runs on (a frame action, a clip event, a button's
// action, a frame run by call(), a state's constructor) and then removes
// more held clips than the delayed-release list holds goes on to its end,
// the list grows instead of letting go of clips in the middle of the script,
// and what the removed clip would still do (a button's event, the frame's
// other streams, a movie loaded into it) does not happen. A button that a
// script gives another character in place is no button to what held it.
#include <algorithm>
#include <string>
#include <vector>

#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/input/kiv_input.h"
#include "tests/kiv/movie/stage/stage_fixture.h"

namespace {

// More than the delayed-release list holds at first (384).
constexpr int kHeld = 400;

// Script text: a loop over i in [0, kHeld) with `body` (which reads i from
// the variable `counter`, a path that does not depend on the running clip:
// the loops run on clips they removed); `tag` keeps the labels apart.
std::string Loop(const std::string& tag, const std::string& counter, const std::string& body) {
    return "push \"" + counter + "\", 0\nsetvariable\n" + tag + "_top:\npush \"" + counter + "\"\ngetvariable\npush " +
           std::to_string(kHeld) + "\nless2\nnot\nif " + tag + "_end\n" + body + "push \"" + counter + "\", \"" +
           counter + "\"\ngetvariable\nincrement\nsetvariable\njump " + tag + "_top\n" + tag + "_end:\n";
}

// _level0.held[i] = _level0.createEmptyMovieClip("h" + i, 1000 + i) for
// every i: clips that a script variable holds once they are removed.
std::string MakeHeld() {
    return "push \"_level0\"\ngetvariable\npush \"held\", 0\ninitarray\nsetmember\n" +
           Loop("make", "_level0.i",
                "push \"_level0\"\ngetvariable\npush \"held\"\ngetmember\npush \"_level0.i\"\ngetvariable\n"
                "push \"_level0.i\"\ngetvariable\npush 1000\nadd2\npush \"h\", \"_level0.i\"\ngetvariable\nadd2\npush 2, \"_level0\"\n"
                "getvariable\npush \"createEmptyMovieClip\"\ncallmethod\nsetmember\n");
}

// Removes every held clip: each goes to the delayed-release list.
std::string RemoveHeld(const std::string& tag) {
    return Loop(tag, "_level0.j",
                "push 0, \"_level0.held\"\ngetvariable\npush \"_level0.j\"\ngetvariable\ngetmember\n"
                "push \"removeMovieClip\"\ncallmethod\npop\n");
}

// _level0.`name` = 1: shows that a script ran to that point.
std::string Mark(const std::string& name) {
    return "push \"_level0." + name + "\", 1\nsetvariable\n";
}

class StageClipLifetimeTest : public StageTest {
  protected:
    static void Update() { KivUpdate(kStageFrameMs, ~0u, 8); }
    // Empties the level, collects, and expects no report.
    static void EndClean() {
        KivLoadAnimation("", "_level0");
        Update();
        KivRequestGarbageCollect();
        Update();
        EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
            << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
        zqtest::KivHost::Reports().clear();
    }
    static void HeldAreGone() {
        for (int i = 0; i < kHeld; i += 57) {
            EXPECT_EQ(Variable(("h" + std::to_string(i) + "._name").c_str()), "") << i;
        }
    }
};

enum class Runner {
    kFrameAction,  // R's frame action
    kEnterFrame,   // R's onClipEvent(enterFrame)
    kCall,         // R's frame 0 runs its frame 1 by call()
    kButton,       // the release action of R's button (it runs on R)
};

// The script that runs on R removes R, then the held clips, then marks
// `after`: the flush of the full delayed-release list would have freed R
// under its own running script.
TEST_F(StageClipLifetimeTest, AScriptThatRemovesItsClipAndThenManyHeldClipsRunsToItsEnd) {
    struct Case {
        const char* name;
        Runner runner;
    };
    const Case cases[] = {
        {"frame_action", Runner::kFrameAction},
        {"enter_frame", Runner::kEnterFrame},
        {"call", Runner::kCall},
        {"button_release", Runner::kButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string destroy = Call("this", "removeMovieClip") + RemoveHeld("remove") + Mark("after");
        // Streams: 0 main frame 0, 1 main frame 1, then (under call()) R's
        // frame 0 that runs its frame 1, then the destructive script
        // `run`. The data holds only the streams the timelines name, in the
        // order they name them, as the converter lays them out.
        const bool call = c.runner == Runner::kCall;
        const int32_t run = call ? 3 : 2;
        const KivAssembly* actions = Actions(MakeHeld() + "stream\nstop\nstream\n" +
                                             (call ? "stop\npush 1\ncall\nstream\n" : "") + destroy);
        KivMovieBuilder movie(actions);
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
        int32_t r = 0;
        std::vector<std::pair<uint32_t, int32_t>> clipActions;
        switch (c.runner) {
            case Runner::kFrameAction: r = movie.AddSprite({{movie.ActionControl(run)}}); break;
            case Runner::kEnterFrame:
                r = movie.AddSprite({{}});
                clipActions.push_back({KivClipEvent::kEnterFrame, run});
                break;
            case Runner::kCall: r = movie.AddSprite({{movie.ActionControl(2)}, {movie.ActionControl(run)}}); break;
            case Runner::kButton: {
                const int32_t button = movie.AddButton({square}, {run}, {}, {0x08});
                r = movie.AddSprite({{movie.PlaceControl(1, button, "b")}});
                break;
            }
        }
        movie.SetMainFrames({{movie.ActionControl(0)},
                             {movie.ActionControl(1), movie.PlaceControl(5, r, "R", 0x02, clipActions)}});
        Load(std::string("lifetime_") + c.name, "_level0", movie);
        for (int i = 0; i < 3; ++i) Update();
        if (c.runner == Runner::kButton) {
            ASSERT_EQ(Variable("R.b._name"), "b");
            KivSetMousePosition(50, 50);
            Update();
            KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
            KivAddInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse);
            for (int i = 0; i < 3; ++i) Update();
        }
        EXPECT_EQ(Variable("after"), "1");
        EXPECT_EQ(Variable("R._name"), "");
        HeldAreGone();
        EndClean();
    }
}

// A frame run by call() whose first stream removes the clip: the frame's
// other stream does not run on the removed clip.
TEST_F(StageClipLifetimeTest, AFramesOtherStreamsDoNotRunOnceOneOfThemRemovedTheClip) {
    // Streams: 0 R's frame 0, 1 its frame 1's first stream, 2 the second.
    const KivAssembly* actions =
        Actions("stop\npush 1\ncall\n" + Mark("called") + "stream\n" + Call("this", "removeMovieClip") + "stream\n" +
                Mark("second"));
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t r = movie.AddSprite({{movie.ActionControl(0)}, {movie.ActionControl(1), movie.ActionControl(2)}});
    movie.SetMainFrames({{movie.PlaceControl(5, r, "R")}});
    Load("streams", "_level0", movie);
    Update();
    EXPECT_EQ(Variable("called"), "1");
    EXPECT_EQ(Variable("R._name"), "");
    EXPECT_EQ(Variable("second"), "");
    EndClean();
}

// A movie is loaded into a holder whose unload event removes it and then
// many held clips: the holder gets no movie, with or without the flush the
// held clips once caused in the middle of the event.
TEST_F(StageClipLifetimeTest, AHolderThatItsUnloadEventRemovesGetsNoMovieWhateverElseTheEventRemoves) {
    for (bool many : {false, true}) {
        SCOPED_TRACE(many ? "with many held clips removed" : "alone");
        const KivAssembly* actions = Actions(MakeHeld() + "stop\nstream\n" + Call("this", "removeMovieClip") +
                                             (many ? RemoveHeld("remove") : std::string()));
        KivMovieBuilder menu(actions);
        menu.SetFrameDuration(kStageFrameMs);
        const int32_t holder = menu.AddSprite({{}});
        menu.SetMainFrames(
            {{menu.ActionControl(0), menu.PlaceControl(1, holder, "holder", 0x02, {{KivClipEvent::kUnload, 1}})}});
        const std::string name = many ? "menu_many" : "menu";
        Load(name, "_level0", menu);
        ASSERT_EQ(Variable("holder._name"), "holder");

        KivMovieBuilder child(Actions(Mark("childRan")));
        child.SetFrameDuration(kStageFrameMs);
        const int32_t inner = child.AddSprite({{}});
        child.SetMainFrames({{child.ActionControl(0), child.PlaceControl(1, inner, "inner")}});
        KivLoadAnimation(("child_" + name).c_str(), "holder");
        Update();  // asks for the file
        Deliver("child_" + name, child);
        Update();  // places it: the holder's unload event runs first
        Update();
        EXPECT_EQ(Variable("holder._name"), "");
        EXPECT_EQ(Variable("childRan"), "");
        if (many) HeldAreGone();
        EndClean();
    }
}

enum class Input {
    kRollOver,  // the pointer moves onto the button
    kPress,     // the pointer is over it, the button goes down
    kRollOut,   // the pointer is over it, then leaves
};

// The button "b" shows the sprite BSym in every state; BSym's registered
// constructor removes the button (and, with `many`, the held clips) once
// armed. Each state change builds the state again, so the transition's
// own state change removes the button it is about: the button gets no
// event (its press action would mark `pressed`).
TEST_F(StageClipLifetimeTest, AButtonThatItsOwnStateChangeRemovesGetsNoEvent) {
    struct Case {
        const char* name;
        Input input;
        bool many;
    };
    std::vector<Case> cases;
    for (bool many : {false, true}) {
        cases.push_back({many ? "roll_over_many" : "roll_over", Input::kRollOver, many});
        cases.push_back({many ? "press_many" : "press", Input::kPress, many});
        cases.push_back({many ? "roll_out_many" : "roll_out", Input::kRollOut, many});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string removal = Call("this._parent", "removeMovieClip") + (c.many ? RemoveHeld("remove") : "");
        const std::string constructor = "definefunction \"\"\npush \"_level0\"\ngetvariable\npush \"armed\"\n"
                                        "getmember\nnot\nif skip\n" +
                                        removal + Mark("removed") + "skip:\nendfunction\n";
        // Streams: 0 main frame 0, 1 the button's actions.
        const KivAssembly* actions =
            Actions(MakeHeld() + constructor + RegisterClass("BSym") + "stop\nstream\n" + Mark("acted"));
        KivMovieBuilder movie(actions);
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
        const int32_t sprite = movie.AddSprite({{}});
        // Roll over, roll out, press and release each run stream 1.
        const int32_t button = movie.AddButton({square, sprite}, {1}, {}, {0x01 | 0x02 | 0x04 | 0x08});
        movie.AddExport("BSym", sprite);
        movie.SetMainFrames({{movie.ActionControl(0), movie.PlaceControl(5, button, "b")}});
        Load(std::string("state_") + c.name, "_level0", movie);
        // The pointer starts away from the button, with no button down
        // (the last case may have left it down).
        KivAddInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse);
        KivSetMousePosition(300, 300);
        Update();  // the button reaches the button list of the hit tests
        Update();  // the actions that input queued run
        ASSERT_EQ(Variable("b._name"), "b");
        const auto press = [] { KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse); };
        if (c.input != Input::kRollOver) {
            KivSetMousePosition(50, 50);
            Update();
            Update();
            ASSERT_EQ(Variable("b._name"), "b");
        }
        KivSetVariable("acted", "");
        KivSetVariable("armed", "1");
        switch (c.input) {
            case Input::kRollOver: KivSetMousePosition(50, 50); break;
            case Input::kPress: press(); break;
            case Input::kRollOut: KivSetMousePosition(300, 300); break;
        }
        for (int i = 0; i < 3; ++i) Update();
        EXPECT_EQ(Variable("removed"), "1");
        EXPECT_EQ(Variable("b._name"), "");
        EXPECT_EQ(Variable("acted"), "") << "the removed button's action ran";
        if (c.many) HeldAreGone();
        EndClean();
    }
}


// The release action of the button "b" places another character at its
// depth, which gives b an instance of that character in place: b is a clip
// now. The focus named b, and the buttons this tick's input is tested
// against were listed before the action ran; a second click handled in
// that tick, and the pointer leaving b, find no button in b.
TEST_F(StageClipLifetimeTest, AButtonGivenAnotherCharacterInPlaceLeavesWhatHoldsItAsAButton) {
    struct Case {
        const char* name;
        std::string script;
        const char* frames;  // of the character b shows then
    };
    const Case cases[] = {
        {"attach_movie", Call("this", "attachMovie", "-16383, \"c\", \"S\"", 3), "1"},
        {"create_empty_movie_clip", Call("this", "createEmptyMovieClip", "-16383, \"c\"", 2), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Streams: 0 main frame 0, 1 the button's release action.
        const KivAssembly* actions = Actions("stop\nstream\n" + c.script + Mark("placed"));
        KivMovieBuilder movie(actions);
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
        const int32_t button = movie.AddButton({square}, {1}, {}, {0x08});
        movie.AddExport("S", movie.AddSprite({{}}));
        movie.SetMainFrames({{movie.ActionControl(0), movie.PlaceControl(1, button, "b")}});
        Load(std::string("in_place_") + c.name, "_level0", movie);
        KivSetMousePosition(50, 50);
        Update();  // b is listed for the hit tests, the pointer rolls over it
        const auto click = [] {
            KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
            KivAddInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse);
        };
        click();
        Update();  // the release queues the action
        click();
        Update();  // the action runs, then this click is handled
        EXPECT_EQ(Variable("placed"), "1");
        EXPECT_EQ(Variable("b._name"), "b");
        EXPECT_EQ(Variable("b._totalframes"), c.frames) << "b shows a sprite";
        KivSetMousePosition(300, 300);
        Update();
        EndClean();
    }
}

// A plain object listens to keys; the key's handler is queued for the next
// frame, which never comes: shut-down lets go of the queued entry while the
// object and its function still live (the collection that ends every value
// comes after).
TEST_F(StageClipLifetimeTest, AnEntryStillQueuedAtShutDownIsLetGoBeforeTheValuesEnd) {
    const KivAssembly* actions = Actions(
        "push \"_global\"\ngetvariable\npush \"o\", 0\ninitobject\nsetmember\n"
        "push \"_global.o\"\ngetvariable\npush \"onKeyDown\"\ndefinefunction \"\"\n" +
        Mark("heard") + "endfunction\nsetmember\npush \"_global.o\"\ngetvariable\npush 1, \"Key\"\ngetvariable\n"
                        "push \"addListener\"\ncallmethod\npop\nstop\n");
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    movie.SetMainFrames({{movie.ActionControl(0)}});
    Load("queued", "_level0", movie);
    Update();
    KivAddInput(KivInputType_Up, KivInputState_Pressed, kKivDeviceKeyboard);
    Update();  // the key is handled after the frame's actions: its handler waits
    EXPECT_EQ(Variable("heard"), "");
    KivShutdown();
}

// Level 1's movie hands a function of its own to _global, so loading
// another movie there keeps the first as a zombie: the new movie goes into a
// fresh level clip, and the zombie goes once the function does.
TEST_F(StageClipLifetimeTest, AMovieLoadedOverOneWhoseFunctionIsHeldGoesIntoAFreshClip) {
    KivMovieBuilder first(Actions("push \"_global\"\ngetvariable\npush \"keep\"\ndefinefunction \"\"\nendfunction\n"
                                  "setmember\nstop\n"));
    first.SetFrameDuration(kStageFrameMs);
    first.SetMainFrames({{first.ActionControl(0)}});
    Load("keeps", "_level1", first);
    Update();
    KivMovieBuilder second(Actions("push \"second\", 1\nsetvariable\nstop\n"));
    second.SetFrameDuration(kStageFrameMs);
    second.SetMainFrames({{second.ActionControl(0)}});
    Load("second", "_level1", second);
    Update();
    EXPECT_EQ(Variable("_level1.second"), "1");
    ASSERT_NE(KivRuntime::ZombieVector(), nullptr);
    EXPECT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 1) << "the first movie stays for its function";
    KivSetVariable("_global.keep", "");
    KivRequestGarbageCollect();
    Update();
    EXPECT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 0) << "the first movie went with its function";
    KivLoadAnimation("", "_level1");
    EndClean();
}

// A clip's depth is kept in 16 bits: script depths from -16384 to 16383.
// A call asking for a depth outside them places or moves nothing (and the
// sum with the offset never overflows).
TEST_F(StageClipLifetimeTest, ScriptDepthsOutsideWhatAClipHoldsPlaceAndMoveNothing) {
    // The result of a call (the text Call makes, without its pop) in `name`.
    const auto store = [](const std::string& name, const std::string& call) {
        return "push \"_level0." + name + "\"\n" + call.substr(0, call.size() - 4) + "setvariable\n";
    };
    struct Case {
        const char* name;
        std::string script;
        const char* placed;  // x's name afterwards
        const char* depth;   // e's depth afterwards
    };
    const Case cases[] = {
        {"attach_at_the_top", Call("this", "attachMovie", "16383, \"x\", \"S\"", 3), "x", "0"},
        {"attach_past_the_top", Call("this", "attachMovie", "16384, \"x\", \"S\"", 3), "", "0"},
        {"attach_below_the_bottom", Call("this", "attachMovie", "-16385, \"x\", \"S\"", 3), "", "0"},
        {"empty_at_the_bottom", Call("this", "createEmptyMovieClip", "-16384, \"x\"", 2), "x", "0"},
        {"empty_at_the_largest_integer", Call("this", "createEmptyMovieClip", "2147483647, \"x\"", 2), "", "0"},
        {"duplicate_past_the_top", Call("s", "duplicateMovieClip", "40000, \"x\"", 2), "", "0"},
        {"duplicate_below", Call("s", "duplicateMovieClip", "-2147483648, \"x\"", 2), "", "0"},
        {"swap_to_the_top", Call("e", "swapDepths", "16383", 1), "", "16383"},
        {"swap_past_the_top", Call("e", "swapDepths", "16384", 1), "", "0"},
        {"swap_below_the_bottom", Call("e", "swapDepths", "-20000", 1), "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KivAssembly* actions = Actions(Call("this", "createEmptyMovieClip", "0, \"e\"", 2) + c.script +
                                             store("d", Call("e", "getDepth")) + "stop\n");
        KivMovieBuilder movie(actions);
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t sprite = movie.AddSprite({{}});
        movie.AddExport("S", sprite);
        movie.SetMainFrames({{movie.ActionControl(0), movie.PlaceControl(1, sprite, "s")}});
        Load(std::string("depth_") + c.name, "_level0", movie);
        EXPECT_EQ(Variable("x._name"), c.placed);
        EXPECT_EQ(Variable("d"), c.depth);
        // A refused attachMovie says so where assertions are compiled in.
        auto& reports = zqtest::KivHost::Reports();
        reports.erase(std::remove(reports.begin(), reports.end(), "attachMovie Failed see TTL for more info."),
                      reports.end());
        EndClean();
    }
}

// b's release action loads another movie into the level's root. The
// second click queues the action again in the update whose loader then
// places that movie: the root stays, its old movie goes, and the action
// queued from that movie does not run.
TEST_F(StageClipLifetimeTest, AnActionQueuedOnAClipThatTakesAnotherMovieDoesNotRun) {
    // Streams: 0 main frame 0, 1 the button's release action.
    const KivAssembly* actions =
        Actions("stop\nstream\n" + Mark("released") + Call("this", "loadMovie", "\"queued_second.swf\"", 1));
    KivMovieBuilder first(actions);
    first.SetFrameDuration(kStageFrameMs);
    const int32_t square = first.AddShapeRect(0, 0, 0, 100, 100);
    const int32_t button = first.AddButton({square}, {1}, {}, {0x08});
    first.SetMainFrames({{first.ActionControl(0), first.PlaceControl(1, button, "b")}});
    Load("queued_first", "_level0", first);
    KivSetMousePosition(50, 50);
    Update();
    const auto click = [] {
        KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
        KivAddInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse);
    };
    click();
    Update();  // queues the action
    Update();  // runs it
    Update();  // the second movie is asked for
    EXPECT_EQ(Variable("released"), "1");
    ASSERT_EQ(requests.back(), "queued_second");
    KivMovieBuilder second(Actions("stop\n"));
    second.SetFrameDuration(kStageFrameMs);
    second.SetMainFrames({{second.ActionControl(0)}});
    Deliver("queued_second", second);
    click();
    Update();  // queues the action again, then places the second movie
    EXPECT_EQ(Variable("b._name"), "") << "the second movie is in place";
    EXPECT_EQ(Variable("released"), "");
    EndClean();
}

// Masks set by script link the masked clip's render item to the mask's.
// Where the mask lies before it in the tree (an earlier sibling, an
// ancestor, itself) the two items' revisions hold each other; once the
// level is emptied and drawn, no item of the movie is left all the same.
TEST_F(StageClipLifetimeTest, AScriptMaskKeepsNoRenderItemOnceItsLevelIsEmptiedAndDrawn) {
    // masked.setMask(mask), each a path of at most two parts.
    const auto mask = [](const std::string& masked, const std::string& mask) {
        const auto value = [](const std::string& path) {
            const size_t dot = path.find('.');
            std::string text = "push \"" + path.substr(0, dot) + "\"\ngetvariable\n";
            if (dot != std::string::npos) text += "push \"" + path.substr(dot + 1) + "\"\ngetmember\n";
            return text;
        };
        return value(mask) + "push 1\n" + value(masked) + "push \"setMask\"\ncallmethod\npop\n";
    };
    struct Case {
        const char* name;
        std::string script;
    };
    // The first case takes the count a movie without masks leaves (the
    // level's empty root item).
    const Case cases[] = {
        {"no_mask", ""},
        {"an_earlier_sibling", mask("_root.b", "_root.a")},
        {"a_later_sibling", mask("_root.a", "_root.b")},
        {"itself", mask("_root.a", "_root.a")},
        {"each_other", mask("_root.a", "_root.b") + mask("_root.b", "_root.a")},
        {"a_child", mask("_root", "_root.a")},
        {"its_parent", mask("_root.a", "_root")},
    };
    int32_t left = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KivAssembly* actions = Actions(c.script + "stop\n");
        KivMovieBuilder movie(actions);
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
        const int32_t sprite = movie.AddSprite({{movie.PlaceControl(1, square)}});
        movie.SetMainFrames(
            {{movie.PlaceControl(1, sprite, "a"), movie.PlaceControl(2, sprite, "b"), movie.ActionControl(0)}});
        Load(std::string("masks_") + c.name, "_level0", movie);
        Update();
        Render(kStageFrameMs);
        KivLoadAnimation("", "_level0");
        Update();
        Render(kStageFrameMs);
        Update();
        Render(kStageFrameMs);
        if (left < 0) left = KivRenderItem::GetLiveCount();
        EXPECT_EQ(KivRenderItem::GetLiveCount(), left);
        EndClean();
    }
}

// The main timeline registers Sym's class, then places Sym, whose first
// frame places a clip whose initialize event registers another class under
// the name: the class the placement found, which nothing else held, still
// constructs the clip.
TEST_F(StageClipLifetimeTest, AClassThatTheClipsFirstFrameRegistersAgainStillConstructsIt) {
    const auto registerClass = [](const std::string& mark) {
        return "definefunction \"\"\n" + Mark(mark) + "endfunction\n" + RegisterClass("Sym");
    };
    // Streams: 0 main frame 0, 1 main frame 1, 2 the initialize event.
    const KivAssembly* actions =
        Actions(registerClass("first") + "stream\nstop\nstream\n" + registerClass("second"));
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t inner = movie.AddSprite({{}});
    const int32_t sym =
        movie.AddSprite({{movie.PlaceControl(1, inner, "d", 0x02, {{KivClipEvent::kInitialize, 2}})}});
    movie.AddExport("Sym", sym);
    movie.SetMainFrames({{movie.ActionControl(0)}, {movie.PlaceControl(1, sym, "c"), movie.ActionControl(1)}});
    Load("class_again", "_level0", movie);
    Update();
    Update();
    EXPECT_EQ(Variable("c._name"), "c");
    EXPECT_EQ(Variable("first"), "1");
    EndClean();
}

// The main timeline's second frame places the square at the depth of the
// sprite "a", which gives a the square in place: a holds no children any
// more (its child k goes) and takes no movie (a shape holds none).
TEST_F(StageClipLifetimeTest, AClipGivenAShapeInPlaceLetsGoOfItsChildrenAndTakesNoMovie) {
    // Streams: 0 main frame 1.
    const KivAssembly* actions = Actions(Call("a", "loadMovie", "\"child.swf\"", 1) + Call("a", "unloadMovie") + "stop\n");
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
    const int32_t inner = movie.AddSprite({{}});
    const int32_t holder = movie.AddSprite({{movie.PlaceControl(1, inner, "k")}});
    movie.SetMainFrames({{movie.PlaceControl(1, holder, "a")}, {movie.PlaceControl(1, square, "a"), movie.ActionControl(0)}});
    Load("in_place_shape", "_level0", movie);
    EXPECT_EQ(Variable("a.k._name"), "k");
    Update();
    Update();
    EXPECT_EQ(Variable("a._name"), "a");
    EXPECT_EQ(Variable("a.k._name"), "");
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "child"), 0) << "a movie was asked for";
    EndClean();
}

// b masks a or a masks b; the main timeline's second frame places another
// character at a's depth, which gives a it in place: the mask stays on a's
// new render item, which the drawing then shows (mask on, masked, mask off).
TEST_F(StageClipLifetimeTest, AClipGivenAnotherCharacterInPlaceKeepsItsMasks) {
    struct Case {
        const char* name;
        const char* masked;
        const char* mask;
        bool shape;  // a is given a shape, else a sprite
    };
    const Case cases[] = {
        {"mask_given_a_shape", "b", "a", true},
        {"mask_given_a_sprite", "b", "a", false},
        {"masked_given_a_shape", "a", "b", true},
        {"masked_given_a_sprite", "a", "b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Streams: 0 main frame 0, 1 main frame 1.
        const KivAssembly* actions = Actions("push \"" + std::string(c.mask) + "\"\ngetvariable\npush 1, \"" +
                                             c.masked + "\"\ngetvariable\npush \"setMask\"\ncallmethod\npop\n" +
                                             "stream\nstop\n");
        KivMovieBuilder movie(actions);
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t first = movie.AddShapeRect(0, 0, 0, 100, 100);
        const int32_t second = movie.AddShapeRect(0, 0, 0, 50, 50);
        const int32_t third = movie.AddShapeRect(0, 0, 0, 20, 20);
        const int32_t spriteA = movie.AddSprite({{movie.PlaceControl(1, first)}});
        const int32_t spriteB = movie.AddSprite({{movie.PlaceControl(1, second)}});
        // The sprite a is given shows what a showed: its children stay.
        const int32_t given = c.shape ? third : movie.AddSprite({{movie.PlaceControl(1, first)}});
        movie.SetMainFrames({{movie.PlaceControl(1, spriteA, "a"), movie.PlaceControl(2, spriteB, "b"),
                              movie.ActionControl(0)},
                             {movie.PlaceControl(1, given, "a"), movie.ActionControl(1)}});
        Load(std::string("masks_in_place_") + c.name, "_level0", movie);
        Update();
        Update();
        Render(kStageFrameMs);
        const std::string a = "shape" + std::to_string(c.shape ? third : first);
        const std::string b = "shape" + std::to_string(second);
        const std::string expected = std::string(c.mask) == "a" ? a + " " + b + " " + a : b + " " + a + " " + b;
        EXPECT_EQ(Render(kStageFrameMs), expected);
        EndClean();
    }
}

}  // namespace
