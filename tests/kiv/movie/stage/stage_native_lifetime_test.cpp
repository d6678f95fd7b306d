// A native object that a script keeps holds what it points at for as long
// as it keeps it: a Sound made on a child movie's clip keeps that movie (its
// export names and the host's sound handles), so it still attaches and
// starts that movie's sound after its clip was removed, given another movie
// or its level emptied and loaded again, and the movie goes with the Sound.
// The host's sounds are real blocks that pfnStartSound reads and
// pfnFreeSound frees, so a stale handle is caught.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/kiv/movie/stage/stage_fixture.h"

namespace {

// One sound the host made for a movie's sound character.
struct HostSoundBlock {
    int serial;
    char name[16];
};

class StageNativeLifetimeTest : public StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        made = 0;
        live = 0;
        started.clear();
        KivUserFunctions& f = gKivFuncs;
        f.pfnLoadSound = [](void*, int32_t, const char* name) -> void* {
            auto* sound = new HostSoundBlock{++made, {}};
            std::snprintf(sound->name, sizeof sound->name, "%s", name != nullptr ? name : "");
            ++live;
            return sound;
        };
        f.pfnFreeSound = [](void* sound) {
            if (sound == nullptr) return;
            --live;
            delete static_cast<HostSoundBlock*>(sound);
        };
        f.pfnStartSound = [](void* data, const char* name) {
            const auto* sound = static_cast<const HostSoundBlock*>(data);
            started.push_back("sound" + std::to_string(sound->serial) + ":" + sound->name + "/" + name);
        };
    }

    // Every sound the host made was freed once, by the movie that made it.
    void TearDown() override {
        StageTest::TearDown();
        EXPECT_EQ(live, 0) << "the host's sounds are all freed";
    }

    static void Update() { KivUpdate(kStageFrameMs, ~0u, 8); }

    // Script text: when the host set _level0.`flag`, clear it and run `body`
    // (the driver's enterFrame event checks every flag at each frame).
    static std::string OnFlag(const std::string& flag, const std::string& body) {
        return "push \"_level0." + flag + "\"\ngetvariable\nnot\nif " + flag + "_skip\npush \"_level0." + flag +
               "\", \"\"\nsetvariable\n" + body + flag + "_skip:\n";
    }

    // Runs the driver's step `flag` at the next frame.
    static void Run(const char* flag) {
        KivSetVariable(flag, "1");
        Update();
    }

    // A movie that exports one sound as "snd" and runs `script` in its frame.
    KivMovieBuilder& Child(const std::string& script) {
        builders.push_back(std::make_unique<KivMovieBuilder>(Actions(script + "stop\n")));
        KivMovieBuilder& child = *builders.back();
        child.SetFrameDuration(kStageFrameMs);
        child.AddExport("snd", child.AddSound());
        child.SetMainFrames({{child.ActionControl(0)}});
        return child;
    }

    // Steps a frame at a time until the runtime asks for `name`, then
    // delivers it and lets it be placed.
    void DeliverWhenAsked(const std::string& name, KivMovieBuilder& builder) {
        for (int i = 0; i < 4 && pending->count(name) == 0; ++i) Update();
        Deliver(name, builder);
        Update();
        Update();
    }

    static inline int made = 0;
    static inline int live = 0;
    static inline std::vector<std::string> started;
    std::vector<std::unique_ptr<KivMovieBuilder>> builders;
};

enum class SoundStep {
    kLoadFirst,        // _level0.holder.loadMovie(first)
    kLoadSecond,       // _level0.holder.loadMovie(second)
    kRemoveHolder,     // _level0.holder.removeMovieClip()
    kLoadFirstLevel,   // loadMovieNum(first, 1)
    kLoadSecondLevel,  // loadMovieNum(second, 1)
    kEmptyLevel,       // unloadMovieNum(1)
    kAttach,           // _level0.s.attachSound("snd")
    kStart,            // _level0.s.start()
};

// The first movie's frame keeps `_level0.s = new Sound()`; each case then
// takes the Sound's clip or movie away around its attachSound and start.
// Every case starts the first movie's sound (the host's first) with its
// export name, and every sound the host made is freed at the end.
TEST_F(StageNativeLifetimeTest, ASoundKeepsTheMovieItWasMadeOnWhateverBecomesOfItsClip) {
    struct Case {
        const char* name;
        std::vector<SoundStep> steps;
    };
    const Case cases[] = {
        {"holder_removed_once_attached", {SoundStep::kLoadFirst, SoundStep::kAttach, SoundStep::kRemoveHolder, SoundStep::kStart}},
        {"holder_removed", {SoundStep::kLoadFirst, SoundStep::kRemoveHolder, SoundStep::kAttach, SoundStep::kStart}},
        {"holder_given_a_second_movie", {SoundStep::kLoadFirst, SoundStep::kLoadSecond, SoundStep::kAttach, SoundStep::kStart}},
        {"second_movie_once_attached", {SoundStep::kLoadFirst, SoundStep::kAttach, SoundStep::kLoadSecond, SoundStep::kStart}},
        {"level_emptied_and_reused",
         {SoundStep::kLoadFirstLevel, SoundStep::kEmptyLevel, SoundStep::kLoadSecondLevel, SoundStep::kAttach, SoundStep::kStart}},
        {"level_emptied_once_attached",
         {SoundStep::kLoadFirstLevel, SoundStep::kAttach, SoundStep::kEmptyLevel, SoundStep::kLoadSecondLevel, SoundStep::kStart}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        made = 0;
        const std::string first = std::string(c.name) + "_first";
        const std::string second = std::string(c.name) + "_second";
        // Streams: 0 main frame 0, 1 the driver's enterFrame event.
        const std::string driver =
            OnFlag("loadFirst", Call("_level0.holder", "loadMovie", "\"" + first + ".swf\"", 1)) +
            OnFlag("loadSecond", Call("_level0.holder", "loadMovie", "\"" + second + ".swf\"", 1)) +
            OnFlag("removeHolder", Call("_level0.holder", "removeMovieClip")) +
            OnFlag("loadFirstLevel", "push \"" + first + ".swf\", \"_level1\"\ngeturl2\n") +
            OnFlag("loadSecondLevel", "push \"" + second + ".swf\", \"_level1\"\ngeturl2\n") +
            OnFlag("emptyLevel", "push \"\", \"_level1\"\ngeturl2\n") +
            OnFlag("attach", Call("_level0.s", "attachSound", "\"snd\"", 1)) + OnFlag("start", Call("_level0.s", "start"));
        KivMovieBuilder main(Actions(Call("this", "createEmptyMovieClip", "1, \"holder\"", 2) + "stop\nstream\n" +
                                     driver));
        main.SetFrameDuration(kStageFrameMs);
        const int32_t driverClip = main.AddSprite({{}});
        main.SetMainFrames({{main.ActionControl(0), main.PlaceControl(9, driverClip, "driver", 0x02,
                                                                     {{KivClipEvent::kEnterFrame, 1}})}});
        Load(std::string("native_") + c.name, "_level0", main);
        ASSERT_EQ(Variable("holder._name"), "holder");
        KivMovieBuilder& firstMovie = Child("push \"_level0.s\", 0, \"Sound\"\nnewobject\nsetvariable\n");
        KivMovieBuilder& secondMovie = Child("push \"_level0.second\", 1\nsetvariable\n");

        for (SoundStep step : c.steps) {
            switch (step) {
                case SoundStep::kLoadFirst:
                    Run("loadFirst");
                    DeliverWhenAsked(first, firstMovie);
                    break;
                case SoundStep::kLoadSecond:
                    Run("loadSecond");
                    DeliverWhenAsked(second, secondMovie);
                    EXPECT_EQ(Variable("second"), "1");
                    break;
                case SoundStep::kRemoveHolder:
                    Run("removeHolder");
                    EXPECT_EQ(Variable("holder._name"), "");
                    break;
                case SoundStep::kLoadFirstLevel:
                    Run("loadFirstLevel");
                    DeliverWhenAsked(first, firstMovie);
                    break;
                case SoundStep::kLoadSecondLevel:
                    Run("loadSecondLevel");
                    DeliverWhenAsked(second, secondMovie);
                    EXPECT_EQ(Variable("second"), "1");
                    break;
                case SoundStep::kEmptyLevel:
                    Run("emptyLevel");
                    Update();
                    KivRequestGarbageCollect();
                    Update();
                    break;
                case SoundStep::kAttach: Run("attach"); break;
                case SoundStep::kStart: Run("start"); break;
            }
            if (step == SoundStep::kLoadFirst || step == SoundStep::kLoadFirstLevel) {
                ASSERT_EQ(Variable("s"), "[sound]") << "the first movie made its Sound";
            }
        }
        EXPECT_EQ(started, std::vector<std::string>{"sound1:snd/snd"});

        // The levels go; the first movie stays until its Sound does.
        KivSetVariable("s", "");
        KivLoadAnimation("", "_level1");
        Update();
        KivLoadAnimation("", "_level0");
        Update();
        KivRequestGarbageCollect();
        Update();
        EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
            << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
        zqtest::KivHost::Reports().clear();
    }
}

}  // namespace

namespace {

// A native object kept in _global holds a function of level 0's movie; the
// level is emptied, and the collection that takes the object and the
// function leaves nothing that only they held (the level's clip went with
// them, with no count left to keep it).
TEST_F(StageNativeLifetimeTest, AFunctionKeptInANativeObjectLetsItsClipGoWhenBothAreCollected) {
    for (const char* name : {"Sound", "TextFormat", "LoadVars", "Date", "Color", "Array", "Error", "Object"}) {
        SCOPED_TRACE(name);
        // Each frame keeps a new object in _global.n (the one before goes)
        // and gives it the frame's function.
        const std::string keep = std::string("push \"_global.n\", 0, \"") + name + "\"\nnewobject\nsetvariable\n" +
                                 "push \"_global.n\"\ngetvariable\npush \"v\"\ndefinefunction \"\"\nendfunction\n"
                                 "setmember\n";
        KivMovieBuilder main(Actions(keep + "stream\n" + keep + "stream\n" + keep));
        main.SetFrameDuration(kStageFrameMs);
        main.SetMainFrames({{main.ActionControl(0)}, {main.ActionControl(1)}, {main.ActionControl(2)}});
        Load(std::string("kept_function_") + name, "_level0", main);
        for (int i = 0; i < 4; ++i) Update();
        KivLoadAnimation("", "_level0");
        Update();
        KivRequestGarbageCollect();
        Update();
        KivSetVariable("_global.n", "");
        KivRequestGarbageCollect();
        Update();
        KivRequestGarbageCollect();
        Update();
        EXPECT_EQ(zqtest::KivHost::ReportCount(), 0u)
            << (zqtest::KivHost::ReportCount() > 0 ? zqtest::KivHost::Reports()[0] : std::string());
        zqtest::KivHost::Reports().clear();
    }
}

}  // namespace

namespace {

// The values of `type` the value pool holds.
int CountValues(int32_t type) {
    int count = 0;
    KivValueGCAllocator* pool = KivGetValuePool();
    for (void* block = pool->GetFirstAllocated(); block != nullptr; block = pool->GetNextAllocated(block)) {
        if (static_cast<KivValue*>(block)->getVtblIndex() == type) ++count;
    }
    return count;
}

// `new` hands the script one reference: a native object goes with its last
// one, without a collection (a Sound then lets its movie go at once).
TEST_F(StageNativeLifetimeTest, ANativeObjectGoesWithItsLastReferenceWithoutACollection) {
    struct Case {
        const char* name;
        int32_t type;
    };
    const Case cases[] = {{"Sound", KivVFT_Sound},     {"Color", KivVFT_ScriptColour}, {"TextFormat", KivVFT_TextFormat},
                          {"LoadVars", KivVFT_LoadVars}, {"Date", KivVFT_Date},        {"Error", KivVFT_Error},
                          {"String", KivVFT_StringObject}, {"Object", KivVFT_Object}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = CountValues(c.type);
        KivMovieBuilder main(Actions(std::string("push \"_global.n\", 0, \"") + c.name +
                                     "\"\nnewobject\nsetvariable\nstop\n"));
        main.SetFrameDuration(kStageFrameMs);
        main.SetMainFrames({{main.ActionControl(0)}});
        Load(std::string("goes_by_count_") + c.name, "_level0", main);
        Update();
        EXPECT_EQ(CountValues(c.type), before + 1);
        KivSetVariable("_global.n", "");
        Update();
        EXPECT_EQ(CountValues(c.type), before) << "gone with its last reference";
        KivLoadAnimation("", "_level0");
        Update();
    }
}

}  // namespace
