// Movies that fill the runtime's per-frame lists past their start sizes:
// every frame script, handler, clip event and listener they make runs once,
// a click on stacked buttons meets the topmost, and a clip holding more
// children than its reference count stores is removed cleanly.
#include <string>
#include <vector>

#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/input/kiv_input.h"
#include "tests/kiv/movie/stage/stage_fixture.h"

namespace {

// _root.COUNTER += 1.
std::string Count(const std::string& counter) {
    return "push \"_root\"\ngetvariable\npush \"" + counter + "\"\npush \"_root\"\ngetvariable\npush \"" + counter +
           "\"\ngetmember\nincrement\nsetmember\n";
}

// _root.COUNTER = 0, written first in the main timeline's script.
std::string Zero(const std::string& counter) { return "push \"_root\"\ngetvariable\npush \"" + counter + "\", 0\nsetmember\n"; }

class StageFullListsTest : public StageTest {
  protected:
    static void Update() { KivUpdate(kStageFrameMs, ~0u, 8); }
    void Unload() {
        KivLoadAnimation("", "_level0");
        Update();
        KivRequestGarbageCollect();
        Update();
        Render(kStageFrameMs);
    }
};

// Past the action queue's 256 entries: each of 300 sprites placed in one
// frame runs its first frame's script.
TEST_F(StageFullListsTest, ThreeHundredNewSpritesEachRunTheirFirstFrame) {
    KivMovieBuilder movie(Actions(Zero("n") + "stream\n" + Count("n")));
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t sprite = movie.AddSprite({{movie.ActionControl(1)}});
    std::vector<uint32_t> first = {movie.ActionControl(0)};
    for (int32_t depth = 1; depth <= 300; ++depth) first.push_back(movie.PlaceControl(depth, sprite));
    movie.SetMainFrames({first});
    Load("sprites", "_level0", movie);
    Update();
    EXPECT_EQ(Variable("_root.n"), "300");
    EXPECT_FALSE(Printed("Dequeue is full"));
    Unload();
}

// 300 clips made by a script, each given the same onEnterFrame: one frame
// runs each handler once.
TEST_F(StageFullListsTest, ThreeHundredEnterFrameHandlersRunEveryFrame) {
    const std::string make = "push \"m\"\npush \"i\"\ngetvariable\nincrement\npush \"c\"\npush \"i\"\ngetvariable\n"
                             "add2\npush 2\npushthis\npush \"createEmptyMovieClip\"\ncallmethod\nsetvariable\n"
                             "push \"m\"\ngetvariable\npush \"onEnterFrame\"\npush \"f\"\ngetvariable\nsetmember\n";
    KivMovieBuilder movie(Actions(Zero("e") + "push \"f\"\ndefinefunction \"\"\n" + Count("e") +
                                  "endfunction\nsetvariable\n" + ScriptLoop("i", 300, make) + "stop\n"));
    movie.SetFrameDuration(kStageFrameMs);
    movie.SetMainFrames({{movie.ActionControl(0)}});
    Load("handlers", "_level0", movie);
    EXPECT_EQ(Variable("_root.c299._name"), "c299");
    KivSetVariable("_root.e", "0");
    Update();
    EXPECT_EQ(Variable("_root.e"), "300");
    Update();
    EXPECT_EQ(Variable("_root.e"), "600");
    Unload();
}

// Past the input set's 512 clips and the queue's 256 entries: a press
// raises onMouseDown on each of 600 clips.
TEST_F(StageFullListsTest, SixHundredClipsWithMouseDownEachHearThePress) {
    KivMovieBuilder movie(Actions(Zero("d") + "stream\n" + Count("d")));
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t sprite = movie.AddSprite({{}});
    std::vector<uint32_t> first = {movie.ActionControl(0)};
    for (int32_t depth = 1; depth <= 600; ++depth) {
        first.push_back(movie.PlaceControl(depth, sprite, "s" + std::to_string(depth), 0x02, {{0x10, 1}}));
    }
    movie.SetMainFrames({first});
    Load("presses", "_level0", movie);
    Update();
    EXPECT_EQ(Variable("_root.d"), "0");
    KivSetMousePosition(5, 5);
    KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
    Update();
    Update();
    EXPECT_EQ(Variable("_root.d"), "600");
    Unload();
}

// Past the listener sets' 64: 70 key and 70 mouse listeners, each told it
// listens, each hear the key and the press.
TEST_F(StageFullListsTest, SeventyListenersOfEachKindHearTheirEvent) {
    std::string listen;
    for (const char* kind : {"Key", "Mouse"}) {
        const std::string event = std::string(kind) == "Key" ? "onKeyDown" : "onMouseDown";
        const std::string add = "push \"o\", 0, \"Object\"\nnewobject\nsetvariable\npush \"o\"\ngetvariable\npush \"" +
                                event + "\"\npush \"g\"\ngetvariable\nsetmember\npush \"o\"\ngetvariable\npush 1, \"" +
                                kind + "\"\ngetvariable\npush \"addListener\"\ncallmethod\nif " + kind +
                                "_ok\n" + Count("refused") + kind + "_ok:\n";
        listen += ScriptLoop(std::string("i") + kind, 70, add);
    }
    KivMovieBuilder movie(Actions(Zero("heard") + Zero("refused") + "push \"g\"\ndefinefunction \"\"\n" +
                                  Count("heard") + "endfunction\nsetvariable\n" + listen + "stop\n"));
    movie.SetFrameDuration(kStageFrameMs);
    movie.SetMainFrames({{movie.ActionControl(0)}});
    Load("listeners", "_level0", movie);
    EXPECT_EQ(Variable("_root.refused"), "0");
    KivAddInput(KivInputType_Up, KivInputState_Pressed, kKivDeviceKeyboard);
    Update();  // the key is handled after the frame's scripts: the handlers run in the next
    Update();
    EXPECT_EQ(Variable("_root.heard"), "70");
    KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
    Update();
    Update();
    EXPECT_EQ(Variable("_root.heard"), "140");
    Unload();
}

// Past the button list's 256: of 302 buttons stacked on one square, a click
// runs the release action of the topmost (the highest depth) alone.
TEST_F(StageFullListsTest, AClickOnThreeHundredTwoStackedButtonsMeetsTheTopmost) {
    constexpr int32_t kButtons = 302;
    std::string streams = "push \"_root\"\ngetvariable\npush \"hit\", \"\"\nsetmember\n";
    for (int32_t i = 1; i <= kButtons; ++i) {
        streams += "stream\npush \"_root\"\ngetvariable\npush \"hit\"\npush \"_root\"\ngetvariable\npush \"hit\"\n"
                   "getmember\npush \"" + std::to_string(i) + ",\"\nadd2\nsetmember\n";
    }
    KivMovieBuilder movie(Actions(streams));
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
    std::vector<uint32_t> first = {movie.ActionControl(0)};
    for (int32_t i = 1; i <= kButtons; ++i) {
        const int32_t button = movie.AddButton({square}, {i}, {}, {0x08});
        first.push_back(movie.PlaceControl(i, button, "b" + std::to_string(i)));
    }
    movie.SetMainFrames({first});
    Load("buttons", "_level0", movie);
    Update();  // the buttons reach the list of the hit tests
    KivSetMousePosition(50, 50);
    KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
    KivAddInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse);
    Update();
    Update();
    EXPECT_EQ(Variable("_root.hit"), std::to_string(kButtons) + ",");
    Unload();
}

class LargeFrameStageTest : public StageFullListsTest {
  protected:
    const KivInitParmsT* InitParams() const override {
        static KivInitParmsT params;
        params.iMaxNewMovieClips = 2048;
        return &params;
    }
};

// Each child holds its parent: 4,200 of them fill the parent's count, which
// then stays stored at its top. Removing the children brings the stored
// count down to one with the parent still in its list, which is no last
// reference; the parent is then removed and collected like any clip.
TEST_F(LargeFrameStageTest, AClipWithMoreChildrenThanItsCountStoresIsRemovedCleanly) {
    const std::string make = "push \"i\"\ngetvariable\nincrement\npush \"c\"\npush \"i\"\ngetvariable\nadd2\npush 2\n"
                             "push \"p\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\npop\n";
    const std::string remove = "push 0\npush \"p\"\ngetvariable\npush \"c\"\npush \"j\"\ngetvariable\nadd2\n"
                               "getmember\npush \"removeMovieClip\"\ncallmethod\npop\n";
    KivMovieBuilder movie(Actions("push 1, \"p\", 2\npushthis\npush \"createEmptyMovieClip\"\ncallmethod\npop\n"
                                  "push 2, \"q\", 2\npushthis\npush \"createEmptyMovieClip\"\ncallmethod\npop\n"
                                  "push \"p\", \"_root\"\ngetvariable\npush \"p\"\ngetmember\nsetvariable\n" +
                                  ScriptLoop("i", 4200, make) + "stream\n" + ScriptLoop("j", 4200, remove) +
                                  "stream\n" + Call("_root.p", "removeMovieClip") + "stop\n"));
    movie.SetFrameDuration(kStageFrameMs);
    movie.SetMainFrames({{movie.ActionControl(0)}, {movie.ActionControl(1)}, {movie.ActionControl(2)}});
    Load("children", "_level0", movie);
    EXPECT_EQ(Variable("_root.p.c4199._name"), "c4199");
    Update();  // the second frame removes the children
    EXPECT_EQ(Variable("_root.p.c4199._name"), "");
    EXPECT_EQ(Variable("_root.p._name"), "p");
    Update();  // the third, the parent
    EXPECT_EQ(Variable("_root.p._name"), "");
    EXPECT_EQ(Variable("_root.q._name"), "q");
    Unload();
}

}  // namespace
