// Scripts as the runtime's ticks run them: every run of the movie layer is
// named on the debug call stack, timed by the profiler (switched through the
// runtime's public calls) and reports an exception nothing caught; script
// functions called from the host, also per target; what TypeOf says of a
// level's holder; GetURL2's stack operands; absolute "/" paths.
#include <algorithm>
#include <map>
#include <vector>

#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/debug/kiv_debug_call_stack.h"
#include "kiv/script/debug/kiv_profiler.h"
#include "kiv/script/input/kiv_input.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_vector.h"
#include "tests/kiv/movie/stage/stage_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Each host command with the debug call stack at that moment, top first.
std::vector<std::string> sCommands;

std::string CallStack() {
    std::string names;
    for (int32_t i = 0; i < KivGetDebugCallStackSize(); ++i) names += std::string(i > 0 ? "<" : "") +
                                                                        KivGetDebugCallStackName(i);
    return names;
}

class StageScriptsTest : public StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        sCommands.clear();
        gKivFuncs.pfnCommand = [](const char* command, const char* argument) {
            sCommands.push_back(std::string(command) + " " + argument + " @" + CallStack());
        };
    }
    // One frame holding `source` as its frame script, loaded into level 0.
    void LoadScript(const std::string& source) {
        KivMovieBuilder movie(Actions(source));
        movie.SetFrameDuration(kStageFrameMs);
        movie.SetMainFrames({{movie.ActionControl(0)}, {}});
        Load("script", "_level0", movie);
    }
    // Level 1 holds a library defining f and unused; level 0's script keeps
    // f; then level 1 is emptied, so the library stays as a zombie.
    void KeepALibraryFunctionAndEmptyItsLevel() {
        KivMovieBuilder library(Actions(R"(
            definefunction "f"
            endfunction
            definefunction "unused"
            endfunction
        )"));
        library.SetFrameDuration(kStageFrameMs);
        library.SetMainFrames({{library.ActionControl(0)}});
        Load("lib", "_level1", library);
        LoadScript(R"(
            push "keep", "_level1"
            getvariable
            push "f"
            getmember
            setvariable
        )");
        prints.clear();
        KivLoadAnimation("", "_level1");  // empties the level
        KivUpdate(kStageFrameMs, ~0u, 8);
    }
};

TEST_F(StageScriptsTest, FrameActionsTimersAndUncaughtExceptionsRunInsideNamedExecutions) {
    LoadScript(R"(
        push "started"
        getvariable
        if done
        push "started", 1
        setvariable
        geturl "FSCommand:frame", "a"
        definefunction "tick"
            geturl "FSCommand:timer", "b"
        endfunction
        push "id", 10, "tick"
        getvariable
        push 2, "setInterval"
        callfunction
        setvariable
        push "boom"
        throw
    done:
    )");
    ASSERT_FALSE(sCommands.empty());
    // Frame scripts of a playing movie run from the target's action queue.
    EXPECT_EQ(sCommands[0], "frame a @KivRun-Actions");
    EXPECT_TRUE(Printed("<WARNING> Actionscript un-caught exception encountered during \"KivRun-Actions\"\n"));
    EXPECT_TRUE(Printed("<WARNING> Actionscript error message: \"boom\"\n"));
    KivUpdate(kStageFrameMs, ~0u, 8);
    ASSERT_EQ(sCommands.size(), 2u);
    EXPECT_EQ(sCommands[1], "timer b @KivTimerFunc");
    EXPECT_EQ(KivGetDebugCallStackSize(), 0);
}

// A host clock that moves 1000 units whenever it is read, and report files
// kept in memory.
std::map<std::string, std::string> sReports;
int64_t sClock = 0;

TEST_F(StageScriptsTest, TheProfilingSwitchesReachTheProfilerOfEveryUpdateTick) {
    expectNoReports = false;
    gKivFuncs.pfnGetCurrentTime = nullptr;
    KivEnableProfiling(true);
    EXPECT_EQ(zqtest::KivHost::Reported("gKivFuncs.pfnGetCurrentTime"), zqtest::kDebugChecksCompiled);
    KivEnableProfiling(false);

    sReports.clear();
    gKivFuncs.pfnGetCurrentTime = []() -> int64_t { return sClock += 1000; };
    gKivFuncs.pfnFileOpen = [](const char* name, const char*) -> void* { return &sReports[name]; };
    gKivFuncs.pfnFileWrite = [](void* file, const void* data, int32_t size) {
        static_cast<std::string*>(file)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        return size;
    };
    gKivFuncs.pfnFileClose = [](void*) {};
    KivSetProfilingBufferSize(0x1000040);  // only the low 24 bits count
    EXPECT_EQ(KivGetProfilingBufferSize(), 0x40u);
    KivSetProfilingThreshold(3);
    EXPECT_EQ(KivGetProfilingThreshold(), 3u);
    KivSetProfilingThreshold(0);
    KivEnableProfiling(true);
    ASSERT_TRUE(KivIsProfilingEnabled());

    LoadScript(R"(
        push "x", 1
        setvariable
    )");
    // The tick that placed the movie ran its frame script: one report.
    ASSERT_EQ(sReports.size(), 1u);
    const std::string& report = sReports["ActionScriptProf001.gpftxt"];
    EXPECT_EQ(report.find("//--------------------- Frame Start"), 0u) << report;
    EXPECT_NE(report.find(" start KivRun-Actions\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Frame End"), std::string::npos) << report;

    KivSetProfilingBufferSize(32);  // a new size switches it off
    EXPECT_FALSE(KivIsProfilingEnabled());
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(sReports.size(), 1u);
    // The profiler belongs to the process's interpreter: back to its defaults.
    KivSetProfilingBufferSize(KivScriptProfiler::kDefaultBufferSize / 1024);
    KivSetProfilingThreshold(KivScriptProfiler::kDefaultThreshold / 1000);
}

TEST_F(StageScriptsTest, TheHostCallsScriptFunctionsOnPathsAndOnOtherTargets) {
    LoadScript(R"(
        definefunction "greet", "who"
            push "hi "
            push "who"
            getvariable
            add2
            return
        endfunction
    )");
    KivString* who = KivString::Create("there");
    who->AddRef();
    KivValue* const arguments[] = {who};
    char text[32] = {};
    KivCallFunctionOnPath("greet", text, sizeof text, nullptr, 1, arguments);
    EXPECT_STREQ(text, "hi there");
    KivCallFunctionOnPath("greet", text, sizeof text, "_level0", 1, arguments);
    EXPECT_STREQ(text, "hi there");
    who->Release();

    // The default target answers while another one is current, and stays
    // what it was afterwards.
    KivTarget* home = GetTargetSim();
    KivTarget* other = KivCreateTarget(KivAnimationTargetSizes());
    ASSERT_NE(other, nullptr);
    KivSetTarget(other);
    SetTLSTarget(other);
    KivTargetCallFunctionWithStrings(home, "greet", text, sizeof text, nullptr, 1, "you");
    EXPECT_STREQ(text, "hi you");
    EXPECT_EQ(GetTargetSim(), other);
    EXPECT_EQ(GetTarget(), other);
    KivString* value = KivString::Create("all");
    value->AddRef();
    KivTargetCallFunctionWithValues(home, "greet", text, sizeof text, "_level0", 1, static_cast<KivValue*>(value));
    EXPECT_STREQ(text, "hi all");
    value->Release();
    KivSetTarget(home);
    SetTLSTarget(home);
    KivDestroyTarget(other);
}

TEST_F(StageScriptsTest, TypeOfALevelHolderIsUndefinedAndOfAMovieRootMovieclip) {
    ASSERT_NE(KivGetLevel(3), nullptr);
    LoadScript(R"(
        push "t3", "_level3"
        getvariable
        typeof
        setvariable
        push "t0", "_level0"
        getvariable
        typeof
        setvariable
    )");
    EXPECT_EQ(Variable("t3"), "undefined");
    EXPECT_EQ(Variable("t0"), "movieclip");
}

// The runtime's start-up installs the XML implementation: a script's XML
// object parses its text with no host help.
TEST_F(StageScriptsTest, AScriptsXmlObjectParsesItsTextThroughTheRuntimesOwnDocument) {
    LoadScript(R"(
        push "x", "<a><b/></a>", 1, "XML"
        newobject
        setvariable
        push "name", "x"
        getvariable
        push "firstChild"
        getmember
        push "nodeName"
        getmember
        setvariable
    )");
    EXPECT_EQ(Variable("name"), "a");
}

TEST_F(StageScriptsTest, GetUrl2TakesItsOperandsFromTheStackOnly) {
    LoadScript(R"(
        push "FSCommand:go", "now"
        geturl2
        push "after", 7
        setvariable
    )");
    ASSERT_EQ(sCommands.size(), 1u);
    EXPECT_EQ(sCommands[0], "go now @KivRun-Actions");
    EXPECT_EQ(Variable("after"), "7");
}

// A path that starts with "/" names the root clip whatever clip runs the
// script: read, written and told from the frame script of clip "b".
TEST_F(StageScriptsTest, SlashPathsStartAtTheRootClip) {
    KivMovieBuilder movie(Actions(R"(
        push "/:x", 7
        setvariable
        push "/a:x", 8
        setvariable
        push "rx", "/:x"
        getvariable
        setvariable
        push "ax", "/a:x"
        getvariable
        setvariable
        push "/a"
        settarget2
        push "told", 9
        setvariable
        settarget ""
    )"));
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t a = movie.AddSprite({{}});
    const int32_t b = movie.AddSprite({{movie.ActionControl(0)}});
    movie.SetMainFrames({{movie.PlaceControl(1, a, "a"), movie.PlaceControl(2, b, "b")}});
    Load("paths", "_level0", movie);
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(Variable("x"), "7");
    EXPECT_EQ(Variable("a.x"), "8");
    EXPECT_EQ(Variable("b.rx"), "7");
    EXPECT_EQ(Variable("b.ax"), "8");
    EXPECT_EQ(Variable("a.told"), "9");
    EXPECT_EQ(Variable("b.x"), "");
    EXPECT_EQ(Variable("b.told"), "");
}

// A clip a script removes while it still holds it waits on the target's
// delayed-release list until the queue has run; then the references to it
// lead to undefined.
TEST_F(StageScriptsTest, ARemovedClipStillHeldWaitsOnTheDelayedReleaseList) {
    static std::vector<int32_t> listed;
    listed.clear();
    gKivFuncs.pfnCommand = [](const char*, const char*) {
        listed.push_back(KivAnimationTarget::GetDelayedReleaseListSize());
    };
    LoadScript(R"(
        push "once"
        getvariable
        if done
        push "once", 1
        setvariable
        push 5, "c", 2, "_root"
        getvariable
        push "createEmptyMovieClip"
        callmethod
        pop
        push "kept", "c"
        getvariable
        setvariable
        geturl "FSCommand:before", ""
        push 0, "kept"
        getvariable
        push "removeMovieClip"
        callmethod
        pop
        geturl "FSCommand:after", ""
    done:
    )");
    EXPECT_EQ(listed, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(KivAnimationTarget::GetDelayedReleaseListSize(), 0) << "flushed once the queue ran";
    EXPECT_EQ(Variable("kept"), Variable("nothing"));
}

}  // namespace

namespace {

TEST_F(StageScriptsTest, AZombieMovieIsListedAndReportedWhenItGoes) {
    KeepALibraryFunctionAndEmptyItsLevel();
    ASSERT_NE(KivRuntime::ZombieVector(), nullptr);
    ASSERT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 1);
    prints.clear();
    KivDumpZombies();
    EXPECT_TRUE(Printed("ZOMBIE VECTOR HAS 1 ITEMS IN IT\n"));
    EXPECT_TRUE(Printed("0 :: ZOMBIE SPRITE[name   file = lib.swf  size = ")) << prints.back();
    EXPECT_TRUE(Printed(" bytes] HAS 1 EXTERNAL REFERENCES\n"));
    KivReleaseZombies(true);
    EXPECT_TRUE(Printed("file = lib.swf  size = "));
    EXPECT_TRUE(Printed("NO LONGER HAS EXTERNAL FUNCTION REFERENCES, REMOVING SPRITE FROM MEMORY NOW\n"));
    EXPECT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 0);
}

// With the runtime's switch on, a movie kept for the functions others hold
// lists them, and who holds them, when it is kept.
class StageExternalReferencesTest : public StageScriptsTest {
  protected:
    const KivInitParmsT* InitParams() const override {
        static KivInitParmsT params;
        params.bDumpExternalReferences = 1;
        return &params;
    }
};

TEST_F(StageExternalReferencesTest, AKeptMovieDumpsTheFunctionsOthersHold) {
    KeepALibraryFunctionAndEmptyItsLevel();
    ASSERT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 1);
    EXPECT_TRUE(Printed("<EXTERNAL_REF_DUMP NAME=\"lib.swf\" ID=\""));
    EXPECT_TRUE(Printed("\t<REFLEVEL0 ID=\""));
    EXPECT_TRUE(Printed("TYPE=\"ScriptFunction1\"")) << "the held function";
    EXPECT_TRUE(Printed("DESCRIPTION=\"f\""));
    EXPECT_FALSE(Printed("DESCRIPTION=\"unused\""));
    EXPECT_TRUE(Printed("</EXTERNAL_REF_DUMP>\n"));
    KivReleaseZombies(true);
}

TEST_F(StageScriptsTest, WithoutTheSwitchNoDumpIsWritten) {
    KeepALibraryFunctionAndEmptyItsLevel();
    ASSERT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 1);
    EXPECT_FALSE(Printed("EXTERNAL_REF_DUMP"));
    KivReleaseZombies(true);
}

}  // namespace

namespace {

// Movie bytes the host owns on its heap and takes back when the runtime
// frees the movie, so a read of a freed image is a read of freed memory.
std::vector<uint8_t*> sHostImages;
int sHostImagesFreed = 0;

void FreeHostBlock(const void* block) {
    for (auto it = sHostImages.begin(); it != sHostImages.end(); ++it) {
        if (*it != block) continue;
        delete[] *it;
        sHostImages.erase(it);
        ++sHostImagesFreed;
        return;
    }
}

uint8_t* HostCopy(const std::vector<uint8_t>& bytes) {
    auto* copy = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    sHostImages.push_back(copy);
    return copy;
}

class StageForcedZombieTest : public StageScriptsTest {
  protected:
    void SetUp() override {
        StageScriptsTest::SetUp();
        sHostImagesFreed = 0;
        gKivFuncs.pfnFreeAnimation = [](void* host) { FreeHostBlock(host); };
        gKivFuncs.pfnFreeConstantTable = [](const void* constants) { FreeHostBlock(constants); };
    }
    void TearDown() override {
        StageScriptsTest::TearDown();
        for (uint8_t* block : sHostImages) delete[] block;
        sHostImages.clear();
    }
    // Loads `builder`'s movie into `path` from blocks of the host's own.
    void LoadOwned(const std::string& name, const char* path, KivMovieBuilder& builder) {
        KivLoadAnimation(name.c_str(), path);
        KivUpdate(0, ~0u, 1000);
        auto found = pending->find(name);
        ASSERT_NE(found, pending->end()) << name << " was not requested";
        const KivBuiltMovie built = builder.Build();
        uint8_t* data = HostCopy(built.data);
        uint8_t* constants = HostCopy(built.constants);
        KivSetAnimationData(found->second, data, static_cast<uint32_t>(built.data.size()), constants,
                            static_cast<uint32_t>(built.constants.size()), data);
        pending->erase(found);
        KivUpdate(0, ~0u, 1000);
    }
    // A one-frame movie running `source`, loaded into level 1 from blocks
    // of the host's own.
    void LoadOwnedLibrary(const std::string& source) {
        KivMovieBuilder library(Actions(source));
        library.SetFrameDuration(kStageFrameMs);
        library.SetMainFrames({{library.ActionControl(0)}});
        LoadOwned("lib", "_level1", library);
    }
};

// A function kept in _global while its movie is emptied out of its level
// keeps the movie as a zombie; a forced release frees the movie under the
// function. Calling, constructing or applying it afterwards runs none of
// its code and reads nothing of the freed movie.
TEST_F(StageForcedZombieTest, AFunctionKeptInGlobalRunsNothingAfterItsMovieIsForcedOut) {
    LoadOwnedLibrary(R"(
        constantpool "ran", "kept"
        definefunction "f"
            geturl "FSCommand:ran", "f"
            push lookup:0, 1
            setvariable
        endfunction
        push "_global"
        getvariable
        push lookup:1, "f"
        getvariable
        setmember
    )");
    ASSERT_FALSE(HasFatalFailure());
    char result[16] = {};
    KivCallFunctionOnPath("_global.kept", result, sizeof result, nullptr, 0, nullptr);
    ASSERT_EQ(sCommands.size(), 1u) << "the kept function runs while its movie is shown";
    EXPECT_EQ(sCommands[0].substr(0, 6), "ran f ");
    sCommands.clear();
    KivLoadAnimation("", "_level1");  // empties the level
    KivUpdate(kStageFrameMs, ~0u, 8);
    ASSERT_NE(KivRuntime::ZombieVector(), nullptr);
    ASSERT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 1) << "the function in _global keeps the movie";
    EXPECT_EQ(sHostImagesFreed, 1) << "only the constant table went back at delivery";

    KivReleaseZombies(true);
    // The render side lets go of the movie's last drawn tree at its tick.
    KivUpdate(kStageFrameMs, ~0u, 8);
    Render(kStageFrameMs);
    KivUpdate(kStageFrameMs, ~0u, 8);
    Render(kStageFrameMs);
    EXPECT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 0);
    EXPECT_EQ(sHostImagesFreed, 2) << "the movie's bytes went back to the host";
    KivCallFunctionOnPath("_global.kept", result, sizeof result, nullptr, 0, nullptr);
    LoadScript(R"(
        push 0, "_global"
        getvariable
        push "kept"
        callmethod
        pop
        push 0, "_global"
        getvariable
        push "kept"
        newmethod
        pop
        push 0, null, 2, "_global"
        getvariable
        push "kept"
        getmember
        push "call"
        callmethod
        pop
        push 0, null, 2, "_global"
        getvariable
        push "kept"
        getmember
        push "apply"
        callmethod
        pop
        push "text", "", "_global"
        getvariable
        push "kept"
        getmember
        add2
        setvariable
        push "after", 1
        setvariable
    )");
    EXPECT_TRUE(sCommands.empty()) << sCommands.front();
    EXPECT_EQ(Variable("ran"), "");
    EXPECT_EQ(Variable("after"), "1") << "the caller goes on";
    EXPECT_EQ(Variable("text"), "[function]") << "the function value itself lives on";
}

}  // namespace

namespace {

// Host blocks freed when the host's "release" command had forced the
// zombies out (-1: the command never came).
int sFreedInRelease = -1;

// The movie layer hands a function of a movie to another clip for a super
// call, so it runs while its own movie is a zombie. A host command from
// inside it forces the zombies out: with the render side done with the
// movie, its code is freed under the running function.
class StageForcedZombieRunTest : public StageForcedZombieTest {
  protected:
    void SetUp() override {
        StageForcedZombieTest::SetUp();
        sFreedInRelease = -1;
        gKivFuncs.pfnCommand = [](const char* command, const char* argument) {
            sCommands.push_back(std::string(command) + " " + argument);
            if (std::string(command) != "release") return;
            KivReleaseZombies(true);
            sFreedInRelease = sHostImagesFreed;
        };
    }
    // Level 1's movie keeps `body` as _global.kept and is emptied out, so
    // only the function keeps it; level 0 then calls it as super.kept().
    void CallAZombieFunctionThroughSuper(const std::string& body) {
        LoadOwnedLibrary("definefunction \"f\"\n" + body + R"(
            endfunction
            push "_global"
            getvariable
            push "kept", "f"
            getvariable
            setmember
        )");
        ASSERT_FALSE(HasFatalFailure());
        KivLoadAnimation("", "_level1");  // empties the level
        for (int i = 0; i < 3; ++i) {
            KivUpdate(kStageFrameMs, ~0u, 8);
            Render(kStageFrameMs);
        }
        ASSERT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 1);
        ASSERT_EQ(sHostImagesFreed, 1) << "the movie's bytes stay while it is a zombie";
        // Frame 0 gives the level's root an object over MovieClip.prototype
        // as its prototype, so that "super" is MovieClip.prototype, and
        // puts the kept function there; frame 1 calls it.
        KivMovieBuilder caller(Actions(R"(
            push "base", 0, "Object"
            newobject
            setvariable
            push "base"
            getvariable
            push "__proto__", "MovieClip"
            getvariable
            push "prototype"
            getmember
            setmember
            push "this"
            getvariable
            push "__proto__", "base"
            getvariable
            setmember
            push "MovieClip"
            getvariable
            push "prototype"
            getmember
            push "kept", "_global"
            getvariable
            push "kept"
            getmember
            setmember
            stream
            push "result", 0, "super"
            getvariable
            push "kept"
            callmethod
            setvariable
            push "after", 1
            setvariable
            stop
        )"));
        caller.SetFrameDuration(kStageFrameMs);
        caller.SetMainFrames({{caller.ActionControl(0)}, {caller.ActionControl(1)}});
        Load("caller", "_level0", caller);
        KivUpdate(kStageFrameMs, ~0u, 8);
        KivUpdate(kStageFrameMs, ~0u, 8);
    }
};

TEST_F(StageForcedZombieRunTest, AFunctionWhoseMovieIsForcedOutWhileItRunsEndsThere) {
    CallAZombieFunctionThroughSuper(R"(
        geturl "FSCommand:ran", "before"
        geturl "FSCommand:release", ""
        geturl "FSCommand:ran", "after"
        push "ran", 1
        setvariable
        push "returned"
        return
    )");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(sCommands, (std::vector<std::string>{"ran before", "release "}));
    EXPECT_EQ(sFreedInRelease, 2) << "the movie's bytes went back inside the host's command";
    EXPECT_EQ(Variable("ran"), "");
    EXPECT_EQ(Variable("result"), "") << "the call returns undefined, not the body's value";
    EXPECT_EQ(Variable("after"), "1") << "the caller goes on";
    EXPECT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 0);
}

// Inside a try block the catch and finally blocks are the movie's code too.
TEST_F(StageForcedZombieRunTest, ATryBlockWhoseMovieIsForcedOutRunsNeitherCatchNorFinally) {
    CallAZombieFunctionThroughSuper(R"(
        try "e"
            geturl "FSCommand:release", ""
            push "thrown"
            throw
        catch
            geturl "FSCommand:ran", "catch"
        finally
            geturl "FSCommand:ran", "finally"
        endtry
        geturl "FSCommand:ran", "after"
    )");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(sCommands, (std::vector<std::string>{"release "}));
    EXPECT_EQ(sFreedInRelease, 2);
    EXPECT_EQ(Variable("after"), "1");
}

// Without a forced release the movie goes when its last outside reference
// does; the running call holds one, so a function that drops the others
// runs to its end and the movie goes after it.
TEST_F(StageForcedZombieRunTest, AFunctionDroppingItsMovieLastReferencesRunsToItsEnd) {
    CallAZombieFunctionThroughSuper(R"(
        push "_global"
        getvariable
        push "kept", undefined
        setmember
        push "MovieClip"
        getvariable
        push "prototype"
        getmember
        push "kept", undefined
        setmember
        geturl "FSCommand:ran", "after"
    )");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(sCommands, (std::vector<std::string>{"ran after"}));
    EXPECT_EQ(KivRuntime::ZombieVector()->GetNumValues(), 0);
    EXPECT_EQ(sHostImagesFreed, 2);
    EXPECT_EQ(Variable("after"), "1");
}

}  // namespace

namespace {

// A registered class's constructor and a focus button's "_down" override
// both throw: each is a run of its own, whose exception is reported and
// cleared, so the scripts after them run as ever.
TEST_F(StageScriptsTest, AThrowingConstructorOrFocusOverrideLeavesTheNextScriptsRunning) {
    const KivAssembly* actions = Actions(R"(
        push "_down"
        definefunction ""
            push "override"
            throw
        endfunction
        setvariable
        definefunction ""
            push "constructor"
            throw
        endfunction
    )" + RegisterClass("Sym") + R"(
        geturl "FSCommand:tick", "0"
    stream
        geturl "FSCommand:tick", "1"
    )");
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t square = movie.AddShape();
    const int32_t button = movie.AddButton({square}, {});
    const int32_t sym = movie.AddSprite({{}});
    movie.AddExport("Sym", sym);
    movie.SetMainFrames({{movie.ActionControl(0), movie.PlaceControl(1, button, "b1_1")},
                         {movie.PlaceControl(2, sym, "made"), movie.ActionControl(1)}});
    Load("throwing", "_level0", movie);
    sCommands.clear();
    prints.clear();
    KivUpdate(kStageFrameMs, ~0u, 8);  // frame 1 places the class's clip, then runs its script
    EXPECT_TRUE(Printed("<WARNING> Actionscript un-caught exception encountered during \"KivConstructor\"\n"));
    EXPECT_EQ(sCommands, std::vector<std::string>{"tick 1 @KivRun-Actions"});

    // The first down key gives the button the focus, the second asks the
    // override of its clip.
    for (int i = 0; i < 2; ++i) {
        KivAddInput(KivInputType_Down, KivInputState_Pressed, kKivDeviceKeyboard);
        KivAddInput(KivInputType_Down, KivInputState_Released, kKivDeviceKeyboard);
    }
    sCommands.clear();
    prints.clear();
    KivUpdate(kStageFrameMs, ~0u, 8);  // frame 0 runs, then the keys are handled
    EXPECT_TRUE(Printed("<WARNING> Actionscript un-caught exception encountered during \"_down\"\n"));
    EXPECT_EQ(sCommands, std::vector<std::string>{"tick 0 @KivRun-Actions"});
    sCommands.clear();
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(sCommands, std::vector<std::string>{"tick 1 @KivRun-Actions"});
    EXPECT_EQ(KivGetDebugCallStackSize(), 0);
}

}  // namespace

namespace {

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A script run that meets one fault many times reports it once, and the
// run's end prints how many times it was met; what the calls do stays.
TEST_F(StageScriptsTest, ARunReportsARepeatedFaultOnceWithItsCount) {
    ZQ_NEEDS_ASSERTIONS();
    struct Case {
        const char* name;
        std::string script;
        const char* report;
        const char* variable;  // read afterwards
        const char* value;
    };
    const Case cases[] = {
        // sortOn over XML nodes: every pair the sort compares is neither two
        // objects nor two arrays; the order stays.
        {"sortOn over XML nodes",
         "push \"x\", \"<r>" + Repeat("<a/><b/>", 32) + "</r>\", 1, \"XML\"\nnewobject\nsetvariable\n"
         "push \"n\", \"x\"\ngetvariable\npush \"firstChild\"\ngetmember\npush \"childNodes\"\ngetmember\nsetvariable\n"
         "push \"nodeName\", 1, \"n\"\ngetvariable\npush \"sortOn\"\ncallmethod\npop\n"
         "push \"first\", \"n\"\ngetvariable\npush 0\ngetmember\npush \"nodeName\"\ngetmember\nsetvariable\n",
         "NOT_REACHED", "first", "a"},
        // join of an array whose text would pass a string's maximum: the
        // text is refused whole, the result is empty.
        {"join of 100,000 elements",
         "push \"s\", \",\", 1, 100000, 1, \"Array\"\nnewobject\npush \"join\"\ncallmethod\nsetvariable\n"
         "push \"len\", \"s\"\ngetvariable\npush \"length\"\ngetmember\nsetvariable\n",
         "uAllocateSize < 0xffff", "len", "0"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqtest::KivHost::Reports().clear();
        prints.clear();
        KivMovieBuilder movie(Actions(c.script + "stop\n"));
        movie.SetFrameDuration(kStageFrameMs);
        movie.SetMainFrames({{movie.ActionControl(0)}});
        Load("flood" + std::to_string(index++), "_level0", movie);
        EXPECT_EQ(Variable(c.variable), c.value);
        ASSERT_EQ(zqtest::KivHost::ReportCount(), 1u)
            << zqtest::KivHost::Reports()[0] << " ... " << zqtest::KivHost::Reports().back();
        EXPECT_EQ(zqtest::KivHost::Reports()[0], c.report);
        const bool counted = c.report == std::string("uAllocateSize < 0xffff") ||
                             Printed(std::string("\"") + c.report + "\"");
        EXPECT_TRUE(counted) << "no count line";
        KivLoadAnimation("", "_level0");
        KivUpdate(kStageFrameMs, ~0u, 8);
    }
    zqtest::KivHost::Reports().clear();
}

// A text a script builds past the string's maximum is refused whole: the
// result is the empty text, with one report, never a text cut short.
TEST_F(StageScriptsTest, ATextPastTheStringsMaximumIsRefusedWhole) {
    ZQ_NEEDS_ASSERTIONS();
    // a = 40,000 "x"; then each operation that would double it.
    const std::string make = "push \"a\", \"x\", 1, 40001, 1, \"Array\"\nnewobject\npush \"join\"\ncallmethod\n"
                             "setvariable\n";
    const auto length = [](const char* name) {
        return "push \"" + std::string(name) + "_len\", \"" + name + "\"\ngetvariable\npush \"length\"\n"
               "getmember\nsetvariable\n";
    };
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"add", "push \"r\", \"a\"\ngetvariable\npush \"a\"\ngetvariable\nadd2\nsetvariable\n"},
        {"string add", "push \"r\", \"a\"\ngetvariable\npush \"a\"\ngetvariable\nstringadd\nsetvariable\n"},
        {"concat", "push \"r\", \"a\"\ngetvariable\npush 1, \"a\"\ngetvariable\npush \"concat\"\ncallmethod\n"
                   "setvariable\n"},
        // 30,000 spaces escape to 90,000 bytes.
        {"escape", "push \"b\", \" \", 1, 30001, 1, \"Array\"\nnewobject\npush \"join\"\ncallmethod\nsetvariable\n"
                   "push \"r\", \"b\"\ngetvariable\npush 1, \"escape\"\ncallfunction\nsetvariable\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqtest::KivHost::Reports().clear();
        KivMovieBuilder movie(Actions(make + length("a") + c.script + length("r") + "stop\n"));
        movie.SetFrameDuration(kStageFrameMs);
        movie.SetMainFrames({{movie.ActionControl(0)}});
        Load("long" + std::to_string(index++), "_level0", movie);
        EXPECT_EQ(Variable("a_len"), "40000");
        EXPECT_EQ(Variable("r_len"), "0") << "refused whole, not cut";
        EXPECT_EQ(zqtest::KivHost::ReportCount(), 1u);
        EXPECT_TRUE(zqtest::KivHost::Reported("uAllocateSize < 0xffff"));
        KivLoadAnimation("", "_level0");
        KivUpdate(kStageFrameMs, ~0u, 8);
    }
    zqtest::KivHost::Reports().clear();
}

}  // namespace
