// Actions that input and events queue, run through the whole runtime: a
// button inside a playing clip, key conditions and clip events run once per
// event whatever frame the clip has moved on to; handlers a clip inherits or
// a listener gets from another clip run on the clip that got the event.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/input/kiv_input.h"
#include "tests/kiv/movie/stage/stage_fixture.h"

namespace {

// Appends `tag`, the running clip's name and its frame (1-based) and a comma
// to _root.log.
std::string LogLine(const std::string& tag) {
    return R"(
        push "_root"
        getvariable
        push "log"
        push "_root"
        getvariable
        push "log"
        getmember
        push ")" + tag + R"("
        add2
        push "", 13
        getproperty
        add2
        push "", 4
        getproperty
        add2
        push ","
        add2
        setmember
    )";
}

// _global.PATH[name] = function () { log tag; then }, PATH being the
// members from _global down: a handler that logs the clip it runs on.
std::string LoggingHandler(const std::vector<std::string>& path, const std::string& name, const std::string& tag,
                           const std::string& then = "") {
    std::string code = "push \"_global\"\ngetvariable\n";
    for (const std::string& member : path) code += "push \"" + member + "\"\ngetmember\n";
    return code + "push \"" + name + "\"\ndefinefunction \"\"\n" + LogLine(tag) + then + "endfunction\nsetmember\n";
}

class StageEventsTest : public StageTest {
  protected:
    // One press and release of the mouse button at (x, y), handled at the
    // next update.
    static void Click(int32_t x, int32_t y) {
        KivSetMousePosition(x, y);
        KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
        KivAddInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse);
    }
    static void Update() { KivUpdate(kStageFrameMs, ~0u, 8); }
    // The entries of the log that begin with `tag`.
    static std::vector<std::string> Logged(const std::string& tag) {
        char text[512] = {};
        KivGetVariable("log", text, sizeof text);
        std::vector<std::string> found;
        std::string all = text;
        for (size_t at = 0, comma; (comma = all.find(',', at)) != std::string::npos; at = comma + 1) {
            const std::string entry = all.substr(at, comma - at);
            if (entry.rfind(tag, 0) == 0) found.push_back(entry);
        }
        return found;
    }
};

TEST_F(StageEventsTest, AButtonInAPlayingClipRunsItsActionsOnceForEveryEventWhateverTheClipsFrame) {
    // The main timeline clears the log and places the three-frame clip "s",
    // which plays; its frame 0 places the button "b" (a 100 by 100 square)
    // that stays on every frame. The button's release action, its action on
    // the up-arrow key (input type 14) and the clip's own mouse-down event
    // log on the clip they run on.
    const KivAssembly* actions = Actions("push \"log\", \"\"\nsetvariable\nstream\n" + LogLine("d") + "stream\n" +
                                         LogLine("r") + "stream\n" + LogLine("k"));
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
    const int32_t button = movie.AddButton({square}, {2, 3}, {}, {0x08, 14u << 9});
    const int32_t clip = movie.AddSprite({{movie.PlaceControl(1, button, "b")}, {}, {}});
    movie.SetMainFrames({{movie.ActionControl(0), movie.PlaceControl(1, clip, "s", 0x02, {{0x10, 1}})}});
    Load("buttons", "_level0", movie);
    Update();  // the button reaches the button list of the hit tests

    std::set<std::string> clickFrames;
    for (int i = 0; i < 3; ++i) {
        clickFrames.insert(Variable("s._currentframe"));
        Click(50, 50);
        Update();  // the clip moves on a frame, then the click is handled
    }
    Update();  // the last click's actions run
    EXPECT_EQ(clickFrames.size(), 3u) << "the clicks met the clip on each of its frames";
    const std::vector<std::string> releases = Logged("r");
    ASSERT_EQ(releases.size(), 3u) << Variable("log");
    std::set<std::string> runFrames;
    for (const std::string& r : releases) {
        EXPECT_EQ(r.substr(0, 2), "rs") << "the release ran on the button's clip";
        runFrames.insert(r.substr(2));
    }
    EXPECT_EQ(runFrames.size(), 3u) << Variable("log");
    EXPECT_EQ(Logged("d").size(), 3u) << Variable("log");

    for (int i = 0; i < 3; ++i) {
        KivAddInput(KivInputType_Up, KivInputState_Pressed, kKivDeviceKeyboard);
        KivAddInput(KivInputType_Up, KivInputState_Released, kKivDeviceKeyboard);
        Update();
    }
    Update();
    EXPECT_EQ(Logged("k").size(), 3u) << Variable("log");
}

}  // namespace

namespace {

// The clip "lib" defines the class Ctor for the export "Sym" (a ten-frame
// clip): every instance listens to the mouse, and the prototype's
// onEnterFrame and onMouseWheel (which only listeners hear) log the clip
// they run on and step it a frame with an unqualified nextFrame. The main
// timeline places "lib", then two instances "a" and "b", then removes "lib"
// and stops.
TEST_F(StageEventsTest, HandlersInheritedOrHeardFromAnotherClipActOnTheClipThatGotTheEvent) {
    // Ctor.prototype[name] = function () { log tag; nextFrame(); }
    const auto handler = [](const std::string& name, const std::string& tag) {
        return LoggingHandler({"Ctor", "prototype"}, name, tag, "nextframe\n");
    };
    const KivAssembly* actions = Actions(R"(
        push "log", ""
        setvariable
    stream
        stop
    stream
        push "_global"
        getvariable
        push "Ctor"
        definefunction ""
            push "this"
            getvariable
            push 1, "Mouse"
            getvariable
            push "addListener"
            callmethod
            pop
        endfunction
        setmember
    )" + handler("onEnterFrame", "e") + handler("onMouseWheel", "w") + R"(
        push "_global"
        getvariable
        push "Ctor"
        getmember
    )" + RegisterClass("Sym"));
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t lib = movie.AddSprite({{movie.ActionControl(2)}});
    const int32_t sym = movie.AddSprite(KivMovieBuilder::Frames(10));
    movie.AddExport("Sym", sym);
    movie.SetMainFrames({{movie.ActionControl(0), movie.PlaceControl(1, lib, "lib")},
                         {movie.PlaceControl(2, sym, "a"), movie.PlaceControl(3, sym, "b")},
                         {movie.RemoveControl(1), movie.ActionControl(1)}});
    Load("classes", "_level0", movie);
    Update();  // "a" and "b" are placed and constructed and enter their first frame
    // The entries' tag and clip name (their frames follow).
    auto entered = [] {
        std::multiset<std::string> names;
        for (const std::string& e : Logged("e")) names.insert(e.substr(0, 2));
        return names;
    };
    EXPECT_EQ(entered(), (std::multiset<std::string>{"ea", "eb"})) << Variable("log");
    EXPECT_EQ(Variable("a._currentframe"), "3");  // played one frame, stepped one more
    EXPECT_EQ(Variable("b._currentframe"), "3");
    Update();  // "lib" is gone; its handlers still run, each on its own instance
    EXPECT_EQ(Variable("lib._name"), "");
    EXPECT_EQ(entered(), (std::multiset<std::string>{"ea", "ea", "eb", "eb"})) << Variable("log");
    EXPECT_EQ(Variable("a._currentframe"), "4");  // stopped by nextFrame: only the handler steps it
    EXPECT_EQ(Variable("b._currentframe"), "4");
    EXPECT_EQ(KivGetLevelFrame(0), 2) << "the main timeline stays where it stopped";

    KivAddInput(1, KivInputState_WheelUp, kKivDeviceMouse);
    Update();  // heard, called at the next update
    Update();
    std::vector<std::string> wheels;
    for (const std::string& w : Logged("w")) wheels.push_back(w.substr(0, 2));
    std::sort(wheels.begin(), wheels.end());
    EXPECT_EQ(wheels, (std::vector<std::string>{"wa", "wb"})) << Variable("log");
    EXPECT_EQ(Variable("a._currentframe"), "7");  // two frames entered and the wheel
    EXPECT_EQ(Variable("b._currentframe"), "7");
    EXPECT_EQ(KivGetLevelFrame(0), 2);
}

// A level holder has no placement of its own (no render item): a script
// that drags one, masks with one, masks one or duplicates one changes
// nothing, as one that sets its _x does.
TEST_F(StageEventsTest, ALevelHolderIsNeitherDraggedMaskedNorCopied) {
    const std::string level = "push \"_level1\"\ngetvariable\n";
    const std::string clip = "push \"_root\"\ngetvariable\npush \"a\"\ngetmember\n";
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"dragged", Call("_level1", "startDrag")},
        {"masks_a_clip", level + "push 1\n" + clip + "push \"setMask\"\ncallmethod\npop\n"},
        {"masked_by_a_clip", clip + "push 1\n" + level + "push \"setMask\"\ncallmethod\npop\n"},
        {"duplicated", Call("_level1", "duplicateMovieClip", "5, \"copy\"", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KivAssembly* actions = Actions(c.script + "stop\n");
        KivMovieBuilder movie(actions);
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t sprite = movie.AddSprite({{}});
        movie.SetMainFrames({{movie.PlaceControl(1, sprite, "a"), movie.ActionControl(0)}});
        Load(std::string("level_holder_") + c.name, "_level0", movie);
        Update();
        KivSetMousePosition(40, 30);
        Update();
        Render(kStageFrameMs);
        EXPECT_EQ(Variable("_level1._x"), "0");
        EXPECT_EQ(Variable("copy._name"), "");
        KivLoadAnimation("", "_level0");
        Update();
        EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
            << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
        zqtest::KivHost::Reports().clear();
    }
}

// A clip whose __proto__ a script sets to an object with handlers takes
// them as its own events, as a registered class's instance does: its
// inherited onEnterFrame runs at every frame also when the clip shows one
// frame, its onPress when it is clicked and its onKeyDown at a key, which
// a key listener whose chain leads to the same object hears too.
TEST_F(StageEventsTest, HandlersInheritedThroughAScriptSetProtoRunAsTheClipsOwn) {
    // base.name = function () { log tag } for each handler.
    const auto handler = [](const std::string& name, const std::string& tag) {
        return LoggingHandler({"base"}, name, tag);
    };
    // _global.base = new Object() with the handlers; c.__proto__ = base;
    // _global.k = new Object(), k.__proto__ = base, Key.addListener(k).
    const std::string script = R"(
        push "log", ""
        setvariable
        push "_global"
        getvariable
        push "base", 0, "Object"
        newobject
        setmember
    )" + handler("onEnterFrame", "e") + handler("onPress", "p") + handler("onKeyDown", "k") + R"(
        push "c"
        getvariable
        push "__proto__", "_global"
        getvariable
        push "base"
        getmember
        setmember
        push "_global"
        getvariable
        push "k", 0, "Object"
        newobject
        setmember
        push "_global"
        getvariable
        push "k"
        getmember
        push "__proto__", "_global"
        getvariable
        push "base"
        getmember
        setmember
        push "_global"
        getvariable
        push "k"
        getmember
        push 1, "Key"
        getvariable
        push "addListener"
        callmethod
        pop
        stop
    )";
    for (int frames : {1, 3}) {
        SCOPED_TRACE(frames);
        KivMovieBuilder movie(Actions(script));
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
        KivMovieBuilder::Frames clipFrames(static_cast<size_t>(frames));
        clipFrames[0].push_back(movie.PlaceControl(1, square));
        const int32_t sprite = movie.AddSprite(clipFrames);
        movie.SetMainFrames({{movie.PlaceControl(1, sprite, "c"), movie.ActionControl(0)}});
        Load("proto_handlers_" + std::to_string(frames), "_level0", movie);
        for (int i = 0; i < 3; ++i) Update();
        EXPECT_GE(Logged("ec").size(), 3u) << Variable("log");
        KivAddInput(65, KivInputState_Pressed, kKivDeviceKeyboard);
        KivAddInput(65, KivInputState_Released, kKivDeviceKeyboard);
        Update();
        Update();
        // The clip and the listener each hear the key once.
        EXPECT_EQ(Logged("kc").size(), 1u) << Variable("log");
        EXPECT_EQ(Logged("k").size(), 2u) << Variable("log");
        KivSetMousePosition(300, 300);
        Update();
        Click(50, 50);
        Update();
        Update();
        EXPECT_EQ(Logged("pc").size(), 1u) << Variable("log");
        KivLoadAnimation("", "_level0");
        Update();
    }
}

}  // namespace

namespace {

// Every way a script stores a member named __proto__ on a clip gives the
// clip the events of its new chain: its inherited onEnterFrame runs at
// every frame and its inherited onPress when it is clicked, whichever form
// the store takes.
TEST_F(StageEventsTest, EveryFormOfAProtoStoreGivesTheClipItsNewChainsEvents) {
    // _global.base with onEnterFrame and onPress that log, then the store.
    const auto handler = [](const std::string& name, const std::string& tag) {
        return LoggingHandler({"base"}, name, tag);
    };
    const std::string base = "push \"_global\"\ngetvariable\npush \"base\"\ngetmember\n";
    struct Form {
        const char* name;
        std::string store;
    };
    const Form forms[] = {
        {"member", "push \"c\"\ngetvariable\npush \"__proto__\"\n" + base + "setmember\n"},
        {"member in capitals", "push \"c\"\ngetvariable\npush \"__PROTO__\"\n" + base + "setmember\n"},
        {"computed member name",
         "push \"c\"\ngetvariable\npush \"__pro\", \"to__\"\nadd2\n" + base + "setmember\n"},
        {"dotted path", "push \"c.__proto__\"\n" + base + "setvariable\n"},
        {"path from the root", "push \"_root.c.__proto__\"\n" + base + "setvariable\n"},
        {"slash path", "push \"/c:__proto__\"\n" + base + "setvariable\n"},
        {"inside with", "push \"c\"\ngetvariable\nwith done\npush \"__proto__\"\n" + base + "setvariable\ndone:\n"},
        {"inside tellTarget", "settarget \"c\"\npush \"__proto__\"\n" + base + "setvariable\nsettarget \"\"\n"},
        {"inside tellTarget by value", "push \"c\"\nsettarget2\npush \"__proto__\"\n" + base +
                                           "setvariable\nsettarget \"\"\n"},
        {"a local inside tellTarget", "settarget \"c\"\npush \"__proto__\"\n" + base +
                                          "definelocal\nsettarget \"\"\n"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const std::string script = R"(
            push "log", ""
            setvariable
            push "_global"
            getvariable
            push "base", 0, "Object"
            newobject
            setmember
        )" + handler("onEnterFrame", "e") + handler("onPress", "p") + form.store + "stop\n";
        KivMovieBuilder movie(Actions(script));
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
        const int32_t sprite = movie.AddSprite({{movie.PlaceControl(1, square)}});
        movie.SetMainFrames({{movie.PlaceControl(1, sprite, "c"), movie.ActionControl(0)}});
        Load(std::string("proto_store_") + form.name, "_level0", movie);
        for (int i = 0; i < 3; ++i) Update();
        EXPECT_GE(Logged("ec").size(), 3u) << Variable("log");
        KivSetMousePosition(300, 300);
        Update();
        Click(50, 50);
        Update();
        Update();
        EXPECT_EQ(Logged("pc").size(), 1u) << Variable("log");
        EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
            << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
        KivLoadAnimation("", "_level0");
        Update();
    }
}

}  // namespace
