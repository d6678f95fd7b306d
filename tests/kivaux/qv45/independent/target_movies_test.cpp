// A host target with movies loaded through its package factory: a policy's
// saved-input handler starts recording or playback when the target is made,
// the load of a movie is recorded as a checkpoint and waited for on playback;
// the stage size is the main movie's however many movies are loaded.
#include <algorithm>
#include <string>
#include <vector>

#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/script/runtime/kiv_saved_input.h"
#include "kiv/script/runtime/kiv_target.h"
#include "tests/kivaux/support/package_files_fixture.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

using namespace Vy::kivaux::runtime;

// The host's saved input: records what the runtime hands it, or plays a
// stream back.
class SavedInput final : public SavedInputHandler {
  public:
    void AddSavedInput(const void* record, int32_t size) override {
        const auto* bytes = static_cast<const uint8_t*>(record);
        stream.insert(stream.end(), bytes, bytes + size);
    }
    bool IsPlayingBack() override { return playing; }
    bool IsRecording() override { return recording; }
    const void* GetPlaybackData() override { return playback.data(); }
    int32_t GetPlaybackSize() override { return static_cast<int32_t>(playback.size()); }

    bool recording = false;
    bool playing = false;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> playback;
};

class TargetMoviesTest : public zqtest::PackageFilesTest {
  protected:
    void SetUp() override {
        PackageFilesTest::SetUp();
        policy.mbRealTime = 0;  // fixed steps
    }
    // A movie of `frames` empty frames with the stage `width` by `height`,
    // written as NAME.big.
    void WriteMovie(const std::string& name, int32_t width, int32_t height, int32_t frames = 2) {
        KivMovieBuilder builder;
        builder.SetStageSize(width, height);
        builder.SetFrameDuration(16);
        builder.SetMainFrames(KivMovieBuilder::Frames(static_cast<size_t>(frames)));
        const KivBuiltMovie movie = builder.Build();
        WriteArchive(name + ".big", {{name + ".kiv", movie.data}, {name + ".kvc", movie.constants}});
    }
    AnimationTargetImpl* MakeTarget() {
        return static_cast<AnimationTargetImpl*>(core->CreateAnimationTarget(&policy));
    }
    // Updates until `done` holds or two seconds pass.
    template <class F>
    static bool UpdateUntil(AnimationTargetImpl* target, F done) {
        return WaitFor([&] {
            target->Update(-1);
            return done();
        });
    }
    static bool HasStageOf(AnimationTargetImpl* target, float width, float height) {
        float w = 0, h = 0;
        target->GetStageSize(&w, &h);
        return w == width && h == height;
    }
};

TEST_F(TargetMoviesTest, TheSavedInputHandlerRecordsTheLoadOfAMovieAndPlaybackWaitsForIt) {
    WriteMovie("main", 320, 200);
    SavedInput saved;
    policy.mpSavedInputHandler = &saved;

    saved.recording = true;
    AnimationTargetImpl* recorder = MakeTarget();
    EXPECT_TRUE(KivIsSavedInputRecording());
    recorder->LoadMainAnimation("main");
    ASSERT_TRUE(UpdateUntil(recorder, [&] { return HasStageOf(recorder, 320, 200); }));
    recorder->QueueKeyboardInput(38, true);
    recorder->Update(-1);
    CoreDelete(recorder);
    KivSetSavedInputRecording(false);  // the host ends its recording
    const std::string recorded(saved.stream.begin(), saved.stream.end());
    EXPECT_NE(recorded.find(std::string("\x06main\0", 6)), std::string::npos) << "the load's checkpoint";

    saved.recording = false;
    saved.playing = true;
    saved.playback = saved.stream;
    AnimationTargetImpl* player = MakeTarget();
    EXPECT_TRUE(KivIsSavedInputPlaying());
    player->LoadMainAnimation("main");
    ASSERT_TRUE(UpdateUntil(player, [&] { return !KivIsSavedInputPlaying(); })) << "played to its end";
    EXPECT_TRUE(HasStageOf(player, 320, 200)) << "the recorded movie came in";
    CoreDelete(player);
}

// The stage is the main movie's (level 0), whichever other movies are loaded
// and in whatever order they came.
TEST_F(TargetMoviesTest, TheStageSizeIsTheMainMoviesWithManyMoviesLoaded) {
    WriteMovie("main", 640, 360);
    AnimationTargetImpl* target = MakeTarget();
    target->LoadMainAnimation("main");
    ASSERT_TRUE(UpdateUntil(target, [&] { return HasStageOf(target, 640, 360); }));
    constexpr int kLevels = 20;
    for (int level = 1; level <= kLevels; ++level) {
        const std::string name = "lib" + std::to_string(level);
        WriteMovie(name, 100 + level, 100 + level);
        target->LoadInternalAnimation(name.c_str(), ("_level" + std::to_string(level)).c_str());
    }
    ASSERT_TRUE(UpdateUntil(target, [&] {
        for (int level = 1; level <= kLevels; ++level) {
            KivLoader* loader = target->GetRuntimeTarget()->GetLoader();
            if (loader->FindResolved(("lib" + std::to_string(level)).c_str()) == nullptr) return false;
        }
        return true;
    }));
    target->Update(-1);
    EXPECT_TRUE(HasStageOf(target, 640, 360));
    EXPECT_TRUE(target->HasStage());
    target->UnloadMainAnimation();
    target->Update(-1);
    float w = -1, h = -1;
    target->GetStageSize(&w, &h);
    EXPECT_EQ(w, 0.0f) << "no main movie, no stage";
    EXPECT_EQ(h, 0.0f);
    EXPECT_FALSE(target->HasStage());
    CoreDelete(target);
}

}  // namespace
