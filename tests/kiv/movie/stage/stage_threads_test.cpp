// The render tick on its own thread while the simulation plays a movie: the
// render side only ever draws whole published frames, never one the
// simulation is still building.
#include <atomic>
#include <set>
#include <thread>

#include "kiv/movie/render/kiv_render_ticks.h"
#include "tests/kiv/movie/stage/stage_fixture.h"

namespace {

TEST_F(StageTest, TheRenderThreadDrawsOnlyWholePublishedFrames) {
    // Frame 0: shape 1 at depth 2; frame 1: shape 2 below it; frame 2:
    // shape 1 removed. Every drawn frame is one of these three.
    KivMovieBuilder movie;
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t s1 = movie.AddShape();
    const int32_t s2 = movie.AddShape();
    movie.SetMainFrames({{movie.PlaceControl(2, s1, "a")}, {movie.PlaceControl(1, s2, "b")}, {movie.RemoveControl(2)}});
    Load("threads", "_level0", movie);

    std::atomic<bool> stop{false};
    std::vector<std::string> seen;
    std::thread renderer([&] {
        KivSetRenderThread();
        while (!stop.load()) {
            seen.push_back(Render(7));
            std::this_thread::yield();
        }
        seen.push_back(Render(1000));
    });
    for (int i = 0; i < 300; ++i) {
        KivUpdate(kStageFrameMs, ~0u, 2);
        if (i % 16 == 0) KivRequestGarbageCollect();
        std::this_thread::yield();
    }
    stop.store(true);
    renderer.join();
    KivSetRenderThread();

    const std::set<std::string> frames = {"shape1", "shape2 shape1", "shape2"};
    std::set<std::string> drawn;
    for (const std::string& s : seen) {
        EXPECT_TRUE(frames.count(s) == 1) << "drew \"" << s << "\"";
        drawn.insert(s);
    }
    EXPECT_FALSE(drawn.empty());
    // The simulation never ran more than two frames ahead of what was drawn.
    EXPECT_LE(KivGetPublishedSimulationTime() - KivGetConsumedRenderTime(), 2 * kStageFrameMs + 1);
}

// The order of the hand-over, which the test above meets only now and then:
// the update tick moves past a tick before the render side may draw that
// tick. Published first, a render tick could draw an item the simulation
// still took as writable (the render tree's links assert that it never is).
KivMovieLayerHooks gRealHooks;
int gPublishedAheadOfUpdate = 0;

TEST_F(StageTest, ATickIsNoLongerWritableOnceTheRenderSideMayDrawIt) {
    KivMovieBuilder movie;
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t shape = movie.AddShape();
    movie.SetMainFrames({{movie.PlaceControl(1, shape, "a")}, {movie.RemoveControl(1)}});
    Load("handover", "_level0", movie);
    gRealHooks = KivGetMovieLayerHooks();
    gPublishedAheadOfUpdate = 0;
    KivMovieLayerHooks watched = gRealHooks;
    watched.beginUpdate = [](KivTarget* target, int32_t tick) {
        if (KivGetPublishedSimulationTime() > KivGetUpdateTick()) ++gPublishedAheadOfUpdate;
        gRealHooks.beginUpdate(target, tick);
    };
    KivSetMovieLayerHooks(watched);
    const int32_t before = KivGetPublishedSimulationTime();
    for (int i = 0; i < 6; ++i) {
        KivUpdate(kStageFrameMs, ~0u, 2);
        Render(kStageFrameMs);
    }
    KivTargetPublishNow(GetTargetSim(), ~0u);
    KivSetMovieLayerHooks(gRealHooks);
    EXPECT_GT(KivGetPublishedSimulationTime(), before + 5 * kStageFrameMs);
    EXPECT_EQ(gPublishedAheadOfUpdate, 0);
    EXPECT_EQ(KivGetUpdateTick(), KivGetPublishedSimulationTime());
}

}  // namespace

namespace {

// The simulation thread makes targets with a movie, hands each to the render
// side and destroys it while the render thread keeps drawing: a render tick
// takes its target under the target lock, a target being destroyed is never
// taken, and its destruction waits for a tick that still draws it.
TEST_F(StageTest, ARenderTickNeverDrawsATargetBeingDestroyed) {
    KivMovieBuilder movie;
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t shape = movie.AddShape();
    movie.SetMainFrames({{movie.PlaceControl(1, shape, "a")}, {}});
    KivTarget* main = GetTargetSim();
    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0};
    std::thread renderer([&] {
        KivSetRenderThread();
        while (!stop.load()) {
            Render(7);
            ++ticks;
        }
    });
    for (int i = 0; i < 40; ++i) {
        KivTarget* side = KivCreateTarget(KivAnimationTargetSizes{});
        ASSERT_NE(side, nullptr);
        const std::string name = "side" + std::to_string(i);
        KivTargetLoadAnimation(side, name.c_str(), "_level0");
        KivTargetUpdate(side, 0, ~0u, 2);  // asks for the file
        {
            KivTargetScope scope(side, false);
            Deliver(name, movie);
        }
        for (int frame = 0; frame < 3; ++frame) KivTargetUpdate(side, kStageFrameMs, ~0u, 2);
        KivSetRenderTarget(side);
        for (const int seen = ticks.load(); ticks.load() < seen + 2;) std::this_thread::yield();
        KivDestroyTarget(side);
        KivSetRenderTarget(main);
    }
    stop.store(true);
    renderer.join();
    KivSetRenderThread();
    Render(1);  // the render trees the destroyed targets left for the render side go now
    EXPECT_GT(ticks.load(), 40);
}

}  // namespace
