// Movies that nest without end, by their frames, their classes'
// constructors, their scripts or all of them together: each is refused at
// the runtime's nesting bound with one kind of report, no clip tree grows
// deeper than the bound, the statement after the recursion runs and the
// level unloads and collects cleanly.
#include <cctype>
#include <functional>
#include <string>

#include "kiv/script/core/kiv_nesting.h"
#include "tests/kiv/movie/stage/stage_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

constexpr const char* kNesting = "nNestingDepth < kKivMaxNesting";
constexpr const char* kCallStacks = "m_nElements < m_nSize";

// How one movie nests: `build` fills the builder with sprites and the main
// timeline (character ids run from 1 in the order they are added).
struct NestingCase {
    const char* name;
    std::function<void(KivMovieBuilder&)> build;
    const char* script;  // level 0's frame script, after any placements
    // The refusal: the nesting bound, or for calls the interpreter's object
    // stacks (one entry per call in progress), which are shallower.
    const char* report = kNesting;
};

std::string Script(const std::string& recursion) {
    return recursion + "\npush \"after\", 1\nsetvariable\n";
}

// registerClass(name, the function defined by `body`).
std::string RegisterClassOf(const std::string& name, const std::string& body) {
    return "definefunction \"\"\n" + body + "\nendfunction\npush \"" + name +
           "\", 2, \"Object\"\ngetvariable\npush \"registerClass\"\ncallmethod\npop\n";
}

std::string AttachTo(const std::string& clip, const std::string& symbol) {
    return "push 1, \"x\", \"" + symbol + "\", 3\n" + clip + "\npush \"attachMovie\"\ncallmethod\npop\n";
}

const NestingCase kCases[] = {
    {"a sprite that places itself",
     [](KivMovieBuilder& b) {
         b.AddSprite({{b.PlaceControl(1, 1, "self")}});
         b.SetMainFrames({{b.PlaceControl(1, 1, "self"), b.ActionControl(0)}});
     },
     ""},
    {"two sprites that place each other",
     [](KivMovieBuilder& b) {
         b.AddSprite({{b.PlaceControl(1, 2, "b")}});
         b.AddSprite({{b.PlaceControl(1, 1, "a")}});
         b.SetMainFrames({{b.PlaceControl(1, 1, "a"), b.ActionControl(0)}});
     },
     ""},
    {"a sprite with a class placed again by its first frame as its constructor runs",
     [](KivMovieBuilder& b) {
         b.AddSprite({{b.PlaceControl(1, 1, "self"), b.PlaceControl(2, 1, "other")}});
         b.AddExport("S", 1);
         b.SetMainFrames({{b.ActionControl(0)}, {b.PlaceControl(1, 1, "self")}});
     },
     "registerclass"},
    {"a class whose constructor attaches its own symbol",
     [](KivMovieBuilder& b) {
         b.AddSprite({{}});
         b.AddExport("S", 1);
         b.SetMainFrames({{b.ActionControl(0)}});
     },
     "attach", kCallStacks},
    {"two classes whose constructors attach each other",
     [](KivMovieBuilder& b) {
         b.AddSprite({{}});
         b.AddSprite({{}});
         b.AddExport("S", 1);
         b.AddExport("T", 2);
         b.SetMainFrames({{b.ActionControl(0)}});
     },
     "mutual", kCallStacks},
    {"a function that calls itself", [](KivMovieBuilder& b) { b.SetMainFrames({{b.ActionControl(0)}}); }, "call", kCallStacks},
    {"a constructor that constructs its own class",
     [](KivMovieBuilder& b) { b.SetMainFrames({{b.ActionControl(0)}}); }, "construct", kCallStacks},
    {"a method that calls itself through its object",
     [](KivMovieBuilder& b) { b.SetMainFrames({{b.ActionControl(0)}}); }, "method", kCallStacks},
    {"clips made inside clips by a loop",
     [](KivMovieBuilder& b) { b.SetMainFrames({{b.ActionControl(0)}}); }, "loop"},
};

std::string SourceFor(const std::string& kind) {
    if (kind == "registerclass") return Script(RegisterClassOf("S", ""));
    if (kind == "attach") {
        return Script(RegisterClassOf("S", AttachTo("pushthis", "S")) + AttachTo("pushthis", "S"));
    }
    if (kind == "mutual") {
        return Script(RegisterClassOf("S", AttachTo("pushthis", "T")) + RegisterClassOf("T", AttachTo("pushthis", "S")) +
                      AttachTo("pushthis", "S"));
    }
    if (kind == "call") {
        return Script("definefunction \"f\"\npush 0, \"f\"\ncallfunction\npop\nendfunction\npush 0, \"f\"\ncallfunction\n"
                      "pop");
    }
    if (kind == "construct") {
        return Script("definefunction \"C\"\npush 0, \"C\"\nnewobject\npop\nendfunction\npush 0, \"C\"\nnewobject\npop");
    }
    if (kind == "method") {
        return Script(R"(
            push "o", 0, "Object"
            newobject
            setvariable
            push "o"
            getvariable
            push "m"
            definefunction ""
                push 0
                pushthis
                push "m"
                callmethod
                pop
            endfunction
            setmember
            push 0, "o"
            getvariable
            push "m"
            callmethod
            pop)");
    }
    if (kind == "loop") {
        return Script("push \"c\"\npushthis\nsetvariable\n" +
                      ScriptLoop("i", 1000,
                                      "push \"c\", 1, \"c\", 2, \"c\"\ngetvariable\npush \"createEmptyMovieClip\"\n"
                                      "callmethod\nsetvariable"));
    }
    return Script("");
}

int32_t TreeDepth(KivCIH* clip) {
    int32_t deepest = 0;
    if (clip == nullptr || !clip->HasDisplayList()) return 0;
    for (KivCIH* child = clip->GetDisplayList()->GetFirstItem(); child != nullptr; child = child->GetDisplayListNext()) {
        const int32_t depth = 1 + TreeDepth(child);
        if (depth > deepest) deepest = depth;
    }
    return deepest;
}

class StageNestingTest : public StageTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(StageNestingTest, IsRefusedAtTheBoundAndTheMovieGoesOn) {
    expectNoReports = false;
    const NestingCase& c = GetParam();
    KivMovieBuilder movie(Actions(SourceFor(c.script)));
    movie.SetFrameDuration(kStageFrameMs);
    c.build(movie);
    Load("nest", "_level0", movie);
    for (int i = 0; i < 3; ++i) KivUpdate(kStageFrameMs, ~0u, 8);
    Render(kStageFrameMs);
    EXPECT_EQ(Variable("_root.after"), "1");
    EXPECT_LE(TreeDepth(KivAsCIH(KivGetLevel(0))), kKivMaxNesting + 1);
    // The nesting bound reports in every build, the object stacks where
    // assertions are compiled.
    if (c.report == kNesting || zqtest::kDebugChecksCompiled) {
        EXPECT_TRUE(zqtest::KivHost::Reported(c.report));
    }
    KivLoadAnimation("", "_level0");
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivRequestGarbageCollect();
    KivUpdate(kStageFrameMs, ~0u, 8);
    Render(kStageFrameMs);
    EXPECT_EQ(Variable("_root.after"), "");
}

INSTANTIATE_TEST_SUITE_P(Movies, StageNestingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NestingCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != 0; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });


// An array held by an array held by ..., as deep as a loop makes it: its
// text is built through one join per level, so past the bound the levels
// below give the empty text; a shallow one joins whole.
class StageNestedArrayTest : public StageTest {
  protected:
    std::string TextOfArrayNested(int32_t depth) {
        KivMovieBuilder movie(Actions("push \"o\", 7\nsetvariable\n" +
                                      ScriptLoop("i", depth, "push \"o\", \"o\"\ngetvariable\npush 1\ninitarray\nsetvariable") +
                                      "push \"s\", \"o\"\ngetvariable\ntostring\nsetvariable\n"));
        movie.SetFrameDuration(kStageFrameMs);
        movie.SetMainFrames({{movie.ActionControl(0)}, {}});
        Load("arrays", "_level0", movie);
        return Variable("_root.s");
    }
};

TEST_F(StageNestedArrayTest, JoinsWholeWithinTheBound) {
    EXPECT_EQ(TextOfArrayNested(kKivMaxNesting - 1), "7");
}

TEST_F(StageNestedArrayTest, JoinsAsTheEmptyTextPastTheBound) {
    expectNoReports = false;
    // Deep enough to end the native stack without the bound.
    EXPECT_EQ(TextOfArrayNested(50000), "");
    EXPECT_TRUE(zqtest::KivHost::Reported(kNesting));  // in every build
}

}  // namespace
