// Allocation failures swept over loading a movie the way the game does: the
// file system starts, the core and its runtime start, a target is made, the
// movie's package is opened from an archive, its movie and constants are
// read on the device thread and handed to the runtime, which places the
// movie; then the target, the core and the file system go. A refused
// request must end in a movie that never appears (or appears all the same),
// never a crash, and every block comes back.
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "kivaux/core/animation_policy.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/host_interfaces.h"
#include "kivaux/qv45/independent/qv_package_factory.h"
#include "tests/kivaux/support/kivaux_fixture.h"
#include "tests/support/allocation_sweep.h"
#include "tools/bigpack/big_writer.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace {

using namespace Vy::kivaux::runtime;

class SweepGame final : public IGame {
  public:
    explicit SweepGame(zqtest::FailurePlan* plan) : allocator(plan) {}
    void DebugPrint(const char*, va_list) override {}
    float GetStageWidth() override { return 640.0f; }
    float GetStageHeight() override { return 480.0f; }
    Vy::Allocator::ICoreAllocator* GetAllocator(int) override { return &allocator; }

    zqtest::FailingCoreAllocator allocator;
};

class MovieLoadSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        mRoot = std::filesystem::temp_directory_path() / ("zq_movie_sweep_" + std::to_string(getpid()));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        mRootText = mRoot.string();

        // A stage of 320 x 200 with a shape, a sprite and a frame script.
        KivAssembly actions;
        ASSERT_TRUE(KivAssemble("push \"ready\", 1\nsetvariable\n", actions)) << actions.error;
        KivMovieBuilder builder(&actions);
        builder.SetStageSize(320, 200);
        const int32_t shape = builder.AddShape();
        const int32_t sprite = builder.AddSprite({{builder.PlaceControl(1, shape, "inner")}});
        builder.SetMainFrames({{builder.PlaceControl(1, sprite, "outer"), builder.ActionControl(0)}});
        const KivBuiltMovie movie = builder.Build();
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(tools::WriteBigImage({{"main.kiv", movie.data}, {"main.kvc", movie.constants}},
                                         tools::BigWriteOptions{}, &image, &error))
            << error;
        std::ofstream(mRoot / "main.big", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    void TearDown() override { std::filesystem::remove_all(mRoot); }

    // One load from start-up to shut-down; true when the movie was placed.
    bool LoadOnce(zqtest::FailurePlan& plan) {
        zqtest::FailingCoreAllocator files(&plan);
        SweepGame game(&plan);
        zqtest::CoreReports reports;  // refusals are reported, quietly
        bool placed = false;
        qv::core::filesys::Options options(&files);
        qv::core::filesys::PCFileDeviceDriver driver("T:", mRootText.c_str());  // outlives the manager
        if (qv::core::filesys::Manager::CreateInstance(options) != nullptr) {
            if (qv::core::filesys::Manager::PeekInstance()->RegisterDevice(&driver) != nullptr)
                placed = LoadWithCore(game, plan);
            qv::core::filesys::Manager::DestroyInstance();
        }
        EXPECT_EQ(game.allocator.Live(), 0) << "core memory left behind";
        EXPECT_EQ(files.Live(), 0) << "file system memory left behind";
        return placed;
    }

    static bool LoadWithCore(SweepGame& game, const zqtest::FailurePlan& plan) {
        Core::RegisterGame(&game);
        bool placed = false;
        // Small runtime pools, so that placing the movie makes them grow.
        Core::InitParms parms;
        for (uint32_t& size : parms.mAllocatorSizes) size = 2048;
        if (ICore* core = Core::Create(parms, nullptr)) {
            core->SetSimulationThread();
            core->SetRenderThread();
            auto* factory = CoreNew<QvPackageFactoryCommon>("Package Factory");
            if (factory != nullptr) {
                factory->AddSearchPath("T:");
                AnimationPolicy policy;
                policy.mpPackageFactory = factory;
                if (IAnimationTarget* target = core->CreateAnimationTarget(&policy)) {
                    placed = PlaceMovie(target, plan);
                    // As the host does: a package load still reading calls
                    // back into the target from the device thread.
                    QvPackageFactoryCommon::WaitForLoads();
                    CoreDelete(target);
                }
                CoreDelete(factory);
            }
            Core::Destroy();
        }
        Core::UnregisterGame();
        return placed;
    }

    // Updates until the movie's stage is there: without a refusal for as
    // long as a slow (sanitized) run needs, after one for a short while.
    static bool PlaceMovie(IAnimationTarget* target, const zqtest::FailurePlan& plan) {
        target->LoadMainAnimation("main.swf");
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const auto waited = std::chrono::steady_clock::now() - start;
            if (waited > (plan.Refused() ? std::chrono::milliseconds(200) : std::chrono::milliseconds(10000))) break;
            target->Update(-1);
            target->Render(-1);
            float width = 0, height = 0;
            target->GetStageSize(&width, &height);
            if (width == 320.0f && height == 200.0f) {
                target->Update(-1);
                target->UnloadMainAnimation();
                target->Update(-1);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        target->UnloadMainAnimation();
        target->Update(-1);
        return false;
    }

    std::filesystem::path mRoot;
    std::string mRootText;
};

TEST_F(MovieLoadSweep, EveryRefusedRequestEndsInAMissingOrPlacedMovieWithNothingLeft) {
    zqtest::FailurePlan plan;
    const auto counts = zqtest::SweepAllocationFailures(
        "movie load", plan, [&](zqtest::FailurePlan& p) { return LoadOnce(p); }, 200);
    EXPECT_GT(counts.failed, 0);
}

}  // namespace
