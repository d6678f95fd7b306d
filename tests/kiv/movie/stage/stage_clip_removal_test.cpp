// Clip events and constructors that run at once, while a display list is
// walked, cleared or an item placed, may remove, attach or duplicate their
// own clip, its parent, a sibling or the level: the runtime goes on without
// touching freed clips, without nesting or looping without end, and leaves
// the display lists as the scripts asked where that is possible.
#include <algorithm>
#include <string>
#include <vector>

#include "kiv/movie/clip/kiv_clip_context.h"
#include "tests/kiv/movie/stage/stage_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

enum class Trigger {
    kPlacement,     // attaching P (or P's own timeline) runs the scripts
    kRemoveP,       // the main timeline's next frame removes P by script
    kEmptyLevel,    // the host empties level 0
    kDuplicateP2x,  // the main timeline's next frame duplicates P twice to one depth
    kRemoveC,       // the main timeline's next frame removes P.c by script
};

// PSym's timeline.
enum class Frames {
    kOne,          // frame 0 places c at depth 1 and c2 at depth 2
    kJumpRemoves,  // frame 0 places c2, frame 1 c; wrapping to frame 0 removes c
    kRemoves,      // frame 0 places c2, frame 1 c, frame 2 removes c, places c3 at depth 3 and stops
    kGrandchild,   // frame 0 places q at depth 1, whose frame 0 places c and c2 (P's walk reaches c through q)
};

struct RemovalCase {
    const char* name;
    // The clip event of `c` that runs `script` (0: `script` is the
    // constructor registered for c's and c2's character instead).
    uint32_t event;
    std::string script;
    Trigger trigger;
    Frames frames;
    // Paths whose clip must be there afterwards, and paths that must not.
    std::vector<std::string> present;
    std::vector<std::string> absent;
    // The text of every report the case raises (empty: none); an assertion
    // is only raised where assertions are compiled.
    std::string report;
};

class StageClipRemovalTest : public StageTest {
  protected:
    static void Update() { KivUpdate(kStageFrameMs, ~0u, 8); }

    // The main timeline attaches "PSym" as P at script depth 10 (after
    // registering the case's constructor), then on its next frame runs the
    // trigger and stops. PSym's one frame places `c` (with the case's clip
    // event) at depth 1 and its sibling `c2` at depth 2, or plays them in
    // and out (`frames`).
    void Run(const RemovalCase& c) {
        const std::string setup =
            c.event == 0 ? "definefunction \"\"\n" + c.script + "endfunction\n" + RegisterClass("Sym") : std::string();
        const std::string attach = Call("_root", "attachMovie", "10, \"P\", \"PSym\"", 3);
        const std::string duplicate = Call("_root.P", "duplicateMovieClip", "30, \"dup\"", 2);
        const std::string trigger = c.trigger == Trigger::kRemoveP        ? Call("_root.P", "removeMovieClip")
                                    : c.trigger == Trigger::kRemoveC      ? Call("_root.P.c", "removeMovieClip")
                                    : c.trigger == Trigger::kDuplicateP2x ? duplicate + duplicate
                                                                          : "";
        const KivAssembly* actions = Actions(setup + attach + "stream\n" + trigger + "stop\nstream\n" +
                                             (c.event != 0 ? c.script : "") + "\nstream\nstop\n");
        KivMovieBuilder movie(actions);
        movie.SetFrameDuration(kStageFrameMs);
        const int32_t inner = movie.AddSprite({{}});
        std::vector<std::pair<uint32_t, int32_t>> clipActions;
        if (c.event != 0) clipActions.push_back({c.event, 2});
        const uint32_t placeC = movie.PlaceControl(1, inner, "c", 0x02, clipActions);
        const uint32_t placeC2 = movie.PlaceControl(2, inner, "c2");
        KivMovieBuilder::Frames frames = {{placeC, placeC2}};
        if (c.frames == Frames::kJumpRemoves) frames = {{placeC2}, {placeC}};
        if (c.frames == Frames::kRemoves) {
            frames = {{placeC2},
                      {placeC},
                      {movie.RemoveControl(1), movie.PlaceControl(3, inner, "c3"), movie.ActionControl(3)}};
        }
        if (c.frames == Frames::kGrandchild) frames = {{movie.PlaceControl(1, movie.AddSprite({{placeC, placeC2}}), "q")}};
        const int32_t outer = movie.AddSprite(frames);
        movie.AddExport("PSym", outer);
        movie.AddExport("Sym", inner);
        movie.SetMainFrames({{movie.ActionControl(0)}, {movie.ActionControl(1)}});
        Load(std::string("removal_") + c.name, "_level0", movie);
        if (c.trigger == Trigger::kEmptyLevel) KivLoadAnimation("", "_level0");
        for (int i = 0; i < 3; ++i) Update();
    }
};

constexpr uint32_t kUnload = KivClipEvent::kUnload;
constexpr uint32_t kInitialize = KivClipEvent::kInitialize;
constexpr uint32_t kConstruct = KivClipEvent::kConstruct;

TEST_F(StageClipRemovalTest, ScriptsThatRunAtOnceMayRemoveAttachOrDuplicateTheirClipItsParentASiblingOrTheLevel) {
    const std::string removeParent = Call("_parent", "removeMovieClip");
    const std::string removeSelf = Call("this", "removeMovieClip");
    const std::string removeSibling = Call("_parent.c2", "removeMovieClip");
    const std::string attachToParent = Call("_parent", "attachMovie", "20, \"again\", \"PSym\"", 3);
    const std::string duplicateParent = Call("_parent", "duplicateMovieClip", "30, \"dup\"", 2);
    const std::string unloadLevel = Call("_level0", "unloadMovie");
    const std::string attachRefused = "attachMovie Failed see TTL for more info.";
    // What the full call stacks (this-stack, debug call stack) report.
    const std::string callsTooDeep = "m_nElements < m_n";
    const RemovalCase cases[] = {
        // The parent is being removed (or its level emptied) when c unloads.
        {"unload_removes_parent", kUnload, removeParent, Trigger::kRemoveP, Frames::kOne, {}, {"P"}, ""},
        {"unload_removes_parent_level", kUnload, removeParent, Trigger::kEmptyLevel, Frames::kOne, {}, {"P"}, ""},
        {"unload_removes_sibling_and_parent", kUnload, removeSibling + removeParent, Trigger::kRemoveP, Frames::kOne,
         {}, {"P"}, ""},
        {"unload_removes_sibling_and_parent_level", kUnload, removeSibling + removeParent, Trigger::kEmptyLevel,
         Frames::kOne, {}, {"P"}, ""},
        {"unload_unloads_the_level", kUnload, unloadLevel, Trigger::kRemoveP, Frames::kOne, {}, {"P"}, ""},
        {"unload_removes_itself", kUnload, removeSelf, Trigger::kRemoveP, Frames::kOne, {}, {"P"}, ""},
        {"unload_removes_itself_level", kUnload, removeSelf, Trigger::kEmptyLevel, Frames::kOne, {}, {"P"}, ""},
        // A clip being unloaded takes no new children: the attach is refused.
        {"unload_attaches_to_parent", kUnload, attachToParent, Trigger::kRemoveP, Frames::kOne, {}, {"P", "again"},
         attachRefused},
        {"unload_attaches_to_parent_level", kUnload, attachToParent, Trigger::kEmptyLevel, Frames::kOne, {},
         {"P", "again"}, attachRefused},
        // The duplicate lands beside P, in a level that stays; a level being
        // emptied takes none.
        {"unload_duplicates_parent", kUnload, duplicateParent, Trigger::kRemoveP, Frames::kOne,
         {"dup", "dup.c", "dup.c2"}, {"P"}, ""},
        {"unload_duplicates_parent_level", kUnload, duplicateParent, Trigger::kEmptyLevel, Frames::kOne, {},
         {"P", "dup"}, ""},
        // The second duplicate replaces the first, whose c duplicates it
        // again to that depth: that one stays, the replacing one gives way.
        {"replaced_duplicate_duplicates_again", kUnload, duplicateParent, Trigger::kDuplicateP2x, Frames::kOne,
         {"P", "dup", "dup.c"}, {}, ""},
        // Placing c runs these before P's frame goes on to place c2.
        {"initialize_removes_itself", kInitialize, removeSelf, Trigger::kPlacement, Frames::kOne, {"P", "P.c2"},
         {"P.c"}, ""},
        {"initialize_removes_parent", kInitialize, removeParent, Trigger::kPlacement, Frames::kOne, {}, {"P"}, ""},
        {"initialize_removes_both", kInitialize, removeParent + removeSelf, Trigger::kPlacement, Frames::kOne, {},
         {"P"}, ""},
        {"construct_removes_itself", kConstruct, removeSelf, Trigger::kPlacement, Frames::kOne, {"P", "P.c2"},
         {"P.c"}, ""},
        {"construct_removes_parent", kConstruct, removeParent, Trigger::kPlacement, Frames::kOne, {}, {"P"}, ""},
        // P's walk of its children places q's c, which removes P under it.
        {"construct_removes_grandparent", kConstruct, Call("_parent._parent", "removeMovieClip"), Trigger::kPlacement,
         Frames::kGrandchild, {}, {"P"}, ""},
        {"initialize_removes_grandparent", kInitialize, Call("_parent._parent", "removeMovieClip"), Trigger::kPlacement,
         Frames::kGrandchild, {}, {"P"}, ""},
        // Each new c attaches another PSym into its parent, whose c does the
        // same: the nesting ends where the interpreter's calls may nest no
        // deeper (reported).
        {"initialize_attaches_to_parent", kInitialize, attachToParent, Trigger::kPlacement, Frames::kOne,
         {"P", "P.again", "P.again.again"}, {}, callsTooDeep},
        {"constructor_attaches_to_parent", 0, Call("this._parent", "attachMovie", "20, \"again\", \"PSym\"", 3),
         Trigger::kPlacement, Frames::kOne, {"P", "P.again", "P.again.again"}, {}, callsTooDeep},
        // A registered class's constructor, for c and for c2.
        {"constructor_removes_parent", 0, Call("this._parent", "removeMovieClip"), Trigger::kPlacement, Frames::kOne,
         {}, {"P"}, ""},
        {"constructor_removes_parent_and_itself", 0,
         Call("this._parent", "removeMovieClip") + Call("this", "removeMovieClip"), Trigger::kPlacement, Frames::kOne,
         {}, {"P"}, ""},
        // P's timeline removes c while the frame walk visits P: by a frame's
        // removal, or by the reconcile of a jump, whose walk holds c2 next.
        {"frame_removal_unload_removes_sibling", kUnload, removeSibling, Trigger::kPlacement, Frames::kRemoves,
         {"P", "P.c3"}, {"P.c", "P.c2"}, ""},
        {"frame_removal_unload_removes_parent", kUnload, removeParent, Trigger::kPlacement, Frames::kRemoves, {},
         {"P"}, ""},
        {"jump_removal_unload_removes_sibling", kUnload, removeSibling, Trigger::kPlacement, Frames::kJumpRemoves,
         {"P"}, {}, ""},
        {"jump_removal_unload_removes_parent", kUnload, removeParent, Trigger::kPlacement, Frames::kJumpRemoves, {},
         {"P"}, ""},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c);
        for (const std::string& path : c.present) EXPECT_NE(Variable((path + "._name").c_str()), "") << path;
        for (const std::string& path : c.absent) EXPECT_EQ(Variable((path + "._name").c_str()), "") << path;
        // Emptying the level afterwards runs what is left's unload events.
        KivLoadAnimation("", "_level0");
        Update();
        EXPECT_EQ(Variable("P._name"), "");
        EXPECT_EQ(Variable("dup._name"), "");
        KivRequestGarbageCollect();
        Update();
        if (c.report.empty()) {
            EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
                << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
        } else {
            // An assertion is reported only where assertions are compiled.
            if (zqtest::kDebugChecksCompiled) {
                EXPECT_TRUE(zqtest::KivHost::Reported(c.report));
            }
            for (const std::string& r : zqtest::KivHost::Reports()) EXPECT_NE(r.find(c.report), std::string::npos) << r;
        }
        zqtest::KivHost::Reports().clear();
    }
}

// An unload event (onClipEvent(unload) or onUnload) that moves, swaps,
// masks or listens with its clip, a sibling or its parent while the clip
// (or the parent) is being removed: a clip that is leaving takes part in
// none of it, each call doing nothing as on a removed clip, however it goes
// (by script, with its parent, with its level, by its parent's timeline or
// by a jump back). None of it outlives the level.
TEST_F(StageClipRemovalTest, AClipThatIsLeavingIsNeitherMovedSwappedMaskedNorListenedTo) {
    const auto onUnload = [](const std::string& body) {
        return "push \"this\"\ngetvariable\npush \"onUnload\"\ndefinefunction \"\"\n" + body +
               "endfunction\nsetmember\n";
    };
    const std::string self = "push \"this\"\ngetvariable\n";
    const std::string sibling = "push \"_parent\"\ngetvariable\npush \"c2\"\ngetmember\n";
    const auto method = [](const std::string& object, const std::string& name, const std::string& argument) {
        return argument + "push 1\n" + object + "push \"" + name + "\"\ncallmethod\npop\n";
    };
    const std::string key = "push \"Key\"\ngetvariable\n";
    const std::string mouse = "push \"Mouse\"\ngetvariable\n";
    struct Script {
        const char* name;
        uint32_t event;
        std::string text;
    };
    const Script scripts[] = {
        {"swaps_to_a_depth", kUnload, Call("this", "swapDepths", "50", 1)},
        {"on_unload_swaps_to_a_depth", kInitialize, onUnload(Call("this", "swapDepths", "60", 1))},
        {"swaps_with_sibling_by_name", kUnload, Call("this", "swapDepths", "\"c2\"", 1)},
        {"swaps_with_sibling_by_depth", kUnload, Call("this", "swapDepths", "-16382", 1)},
        {"swaps_with_sibling", kUnload, method(self, "swapDepths", sibling)},
        {"sibling_swaps_with_it", kUnload, method(sibling, "swapDepths", self)},
        {"parent_swaps", kUnload, Call("_parent", "swapDepths", "99", 1)},
        {"on_unload_parent_swaps", kInitialize, onUnload(Call("_parent", "swapDepths", "99", 1))},
        {"masked_by_sibling", kUnload, method(self, "setMask", sibling)},
        {"masks_sibling", kUnload, method(sibling, "setMask", self)},
        {"listens", kUnload, method(key, "addListener", self) + method(mouse, "addListener", self)},
        {"on_unload_listens", kInitialize,
         onUnload(method(key, "addListener", self) + method(mouse, "addListener", self))},
        {"starts_drag", kUnload, Call("this", "startDrag")},
        {"loads_a_movie", kUnload, Call("this", "loadMovie", "\"child.swf\"", 1)},
        {"on_unload_loads_a_movie", kInitialize, onUnload(Call("this", "loadMovie", "\"child.swf\"", 1))},
        // A clip being unloaded takes no new children either (reported as
        // a failed attach).
        {"attaches_into_itself", kUnload, Call("this", "attachMovie", "20, \"again\", \"Sym\"", 3)},
    };
    struct Way {
        const char* name;
        Trigger trigger;
        Frames frames;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Way ways[] = {
        {"removed_by_script", Trigger::kRemoveC, Frames::kOne, {"P", "P.c2"}, {"P.c"}},
        {"parent_removed", Trigger::kRemoveP, Frames::kOne, {}, {"P"}},
        {"level_emptied", Trigger::kEmptyLevel, Frames::kOne, {}, {"P"}},
        {"parent_timeline_removes", Trigger::kPlacement, Frames::kRemoves, {"P", "P.c2", "P.c3"}, {"P.c"}},
        {"jump_back_removes", Trigger::kPlacement, Frames::kJumpRemoves, {"P", "P.c2"}, {}},
    };
    for (const Script& script : scripts) {
        for (const Way& way : ways) {
            const std::string name = std::string(script.name) + "_" + way.name;
            SCOPED_TRACE(name);
            // A parent that stays moves as asked: moved deeper while the
            // frame walk visits it, it is visited again and plays on.
            const bool parentMoves = script.text.find("\"_parent\"\ngetvariable\npush \"swapDepths\"") !=
                                         std::string::npos &&
                                     way.frames == Frames::kRemoves;
            const Way expected = parentMoves ? Way{way.name, way.trigger, way.frames, {"P", "P.c2"}, {}} : way;
            const std::string report =
                script.text.find("attachMovie") != std::string::npos ? "attachMovie Failed see TTL for more info." : "";
            Run({name.c_str(), script.event, script.text, way.trigger, way.frames, expected.present, expected.absent,
                 report});
            for (const std::string& path : expected.present) {
                EXPECT_NE(Variable((path + "._name").c_str()), "") << path;
            }
            for (const std::string& path : expected.absent) EXPECT_EQ(Variable((path + "._name").c_str()), "") << path;
            // What stays is drawn: a mask the unload set would point at a
            // clip without its instance.
            Render(kStageFrameMs);
            KivLoadAnimation("", "_level0");
            Update();
            EXPECT_EQ(Variable("P._name"), "");
            KivRequestGarbageCollect();
            Update();
            Render(kStageFrameMs);
            KivAnimationTarget* target = KivClipContext::Target();
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(target->GetListenerSet().GetCount(), 0) << "key listeners";
            EXPECT_EQ(target->GetMouseListenerSet().GetCount(), 0) << "mouse listeners";
            EXPECT_EQ(target->GetDragClip(), nullptr);
            EXPECT_EQ(std::count(requests.begin(), requests.end(), "child"), 0) << "a movie was asked for";
            if (report.empty()) {
                EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
                    << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
            } else if (zqtest::kDebugChecksCompiled) {
                EXPECT_TRUE(zqtest::KivHost::Reported(report));
            }
            for (const std::string& r : zqtest::KivHost::Reports()) EXPECT_NE(r.find(report), std::string::npos) << r;
            zqtest::KivHost::Reports().clear();
        }
    }
}

// A button's state is built when it is first processed: the sprite its
// record shows is placed and constructed then, and its class's constructor
// removes the button.
TEST_F(StageClipRemovalTest, AConstructorThatRemovesTheButtonWhoseStateItIsPlacedInStopsTheBuild) {
    const KivAssembly* actions = Actions("definefunction \"\"\n" + Call("this._parent", "removeMovieClip") +
                                         "endfunction\n" + RegisterClass("BSym") +
                                         Call("_root", "attachMovie", "5, \"b\", \"Btn\"", 3) + "stop\n");
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t sprite = movie.AddSprite({{}});
    const int32_t button = movie.AddButton({sprite, sprite}, {});
    movie.AddExport("BSym", sprite);
    movie.AddExport("Btn", button);
    movie.SetMainFrames({{movie.ActionControl(0)}});
    Load("button_removal", "_level0", movie);
    Update();
    EXPECT_EQ(Variable("b._name"), "");
    KivLoadAnimation("", "_level0");
    Update();
}

// Loading a movie into a clip unloads what the clip showed first; the
// clip's unload event removes the clip, which then gets no movie (whose
// frame would set childRan).
TEST_F(StageClipRemovalTest, AClipThatItsUnloadEventRemovesWhileAMovieIsLoadedIntoItGetsNoMovie) {
    const KivAssembly* actions = Actions("stop\nstream\n" + Call("this", "removeMovieClip"));
    KivMovieBuilder menu(actions);
    menu.SetFrameDuration(kStageFrameMs);
    const int32_t holder = menu.AddSprite({{}});
    menu.SetMainFrames({{menu.ActionControl(0), menu.PlaceControl(1, holder, "holder", 0x02, {{kUnload, 1}})}});
    Load("menu", "_level0", menu);
    ASSERT_EQ(Variable("holder._name"), "holder");

    KivMovieBuilder child(Actions("push \"_level0\"\ngetvariable\npush \"childRan\", 1\nsetmember\n"));
    child.SetFrameDuration(kStageFrameMs);
    const int32_t inner = child.AddSprite({{}});
    child.SetMainFrames({{child.ActionControl(0), child.PlaceControl(1, inner, "inner")}});
    KivLoadAnimation("child", "holder");
    Update();  // asks for the file
    Deliver("child", child);
    Update();  // places it: the holder's unload event runs first
    Update();
    EXPECT_EQ(Variable("holder._name"), "");
    EXPECT_EQ(Variable("childRan"), "");
    KivLoadAnimation("", "_level0");
    Update();
    KivRequestGarbageCollect();
    Update();
}

}  // namespace
