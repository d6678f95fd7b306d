// Movies played through the runtime's ticks: loading into levels, frames
// advancing with the elapsed time, frame scripts, the render tree reaching
// the host in depth order and the hand-over between simulation and render.
#include <map>

#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/movie/loader/kiv_linker.h"
#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/input/kiv_input.h"
#include "tests/kiv/movie/stage/stage_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Three frames: shape 1 at depth 2 ("a") in frame 0, shape 2 under it at
// depth 1 ("b") from frame 1, shape "a" removed in frame 2.
KivMovieBuilder ThreeFrames(const KivAssembly* actions = nullptr) {
    KivMovieBuilder b(actions);
    b.SetFrameDuration(kStageFrameMs);
    const int32_t s1 = b.AddShape();
    const int32_t s2 = b.AddShape();
    std::vector<uint32_t> first = {b.PlaceControl(2, s1, "a")};
    if (actions != nullptr) first.push_back(b.ActionControl(0));
    b.SetMainFrames({first, {b.PlaceControl(1, s2, "b")}, {b.RemoveControl(2)}});
    return b;
}

TEST_F(StageTest, ALoadedMovieIsRequestedPlacedAndAdvancesWithElapsedTime) {
    KivMovieBuilder movie = ThreeFrames();
    KivLoadAnimation("menu.SWF", "_level0");
    KivUpdate(0, ~0u, 2);
    ASSERT_EQ(requests, std::vector<std::string>{"menu"});  // without the suffix, whatever its case
    EXPECT_EQ(KivGetLevelFrame(0), -1);                       // an empty level holder so far
    Deliver("menu", movie);
    KivUpdate(0, ~0u, 2);
    EXPECT_EQ(KivGetLevelFrame(0), 0);  // placed with its first frame
    EXPECT_EQ(KivGetLevelFrameCount(0), 3);
    EXPECT_EQ(KivIsLevelPlaying(0), 1);

    // Shorter than a frame: the time carries over.
    KivUpdate(kStageFrameMs / 2, ~0u, 2);
    EXPECT_EQ(KivGetLevelFrame(0), 0);
    KivUpdate(kStageFrameMs / 2, ~0u, 2);
    EXPECT_EQ(KivGetLevelFrame(0), 1);
    // Two frames at once, wrapping, with 5 ms left for the next update.
    const int32_t clock = KivGetRuntimeClock();
    KivUpdate(2 * kStageFrameMs + 5, ~0u, 8);
    EXPECT_EQ(KivGetLevelFrame(0), 0);
    EXPECT_EQ(KivGetRuntimeClock(), clock + 2 * kStageFrameMs);
    KivUpdate(kStageFrameMs - 5, ~0u, 8);
    EXPECT_EQ(KivGetLevelFrame(0), 1);

    int32_t width = -1;
    int32_t height = -1;
    SetTLSTarget(GetTargetSim());
    KivGetMovieDimensions(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST_F(StageTest, FrameScriptsRunOncePerSimulatedFrame) {
    const KivAssembly* actions = Actions(R"(
        push "n", "n"
        getvariable
        push 1
        add2
        setvariable
    )");
    KivMovieBuilder movie = ThreeFrames(actions);
    Load("count", "_level0", movie);
    EXPECT_EQ(Variable("n"), "1");  // frame 0's script ran as the movie was placed
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(Variable("n"), "1");
    KivUpdate(kStageFrameMs, ~0u, 8);  // back on frame 0
    EXPECT_EQ(Variable("n"), "2");
}

TEST_F(StageTest, RenderDrawsThePublishedFrameInDepthOrder) {
    EXPECT_EQ(Render(100), "");  // nothing loaded, nothing drawn
    KivMovieBuilder movie = ThreeFrames();
    Load("draw", "_level0", movie);
    EXPECT_EQ(Render(100), "shape1");  // the first frame, published as the movie was placed
    KivUpdate(kStageFrameMs, ~0u, 8);        // frame 1: "b" at depth 1 under "a" at depth 2
    EXPECT_EQ(Render(100), "shape2 shape1");
    KivUpdate(kStageFrameMs, ~0u, 8);  // frame 2: "a" removed
    EXPECT_EQ(Render(100), "shape2");
}

TEST_F(StageTest, TheRenderSideSeesOnlyPublishedTicksAndTheSimulationWaitsForIt) {
    KivMovieBuilder movie = ThreeFrames();
    Load("handover", "_level0", movie);
    ASSERT_EQ(Render(1000), "shape1");
    const int32_t start = KivGetPublishedSimulationTime();
    EXPECT_EQ(KivGetConsumedRenderTime(), start - 1);  // never past what was published
    KivUpdate(kStageFrameMs, ~0u, 1);                        // frame 1, published
    EXPECT_EQ(KivGetPublishedSimulationTime(), start + kStageFrameMs);
    // One frame ahead of the render side at most: frame 2 is simulated but
    // not published, so the render side still draws frame 1.
    KivUpdate(kStageFrameMs, ~0u, 1);
    EXPECT_EQ(KivGetLevelFrame(0), 2);
    EXPECT_EQ(KivGetPublishedSimulationTime(), start + kStageFrameMs);
    EXPECT_EQ(Render(1000), "shape2 shape1");
    EXPECT_EQ(KivGetConsumedRenderTime(), start + kStageFrameMs - 1);
    // A render tick with no time passing draws the same frame again.
    EXPECT_EQ(Render(0), "shape2 shape1");
    // Now the simulation may publish again; frame 0 (the wrap) is the
    // newest, and the render side catches up with it.
    KivUpdate(kStageFrameMs, ~0u, 1);
    EXPECT_EQ(KivGetPublishedSimulationTime(), start + 2 * kStageFrameMs);
    EXPECT_EQ(Render(1000), "shape1");
}

TEST_F(StageTest, LevelsStackAboveEachOtherAndTheMaskSelectsThem) {
    KivMovieBuilder base = ThreeFrames();
    KivMovieBuilder top;
    top.SetFrameDuration(kStageFrameMs);
    top.AddShape();
    top.AddShape();
    const int32_t s3 = top.AddShape();  // geometry "shape3"
    top.SetMainFrames({{top.PlaceControl(1, s3, "t")}});
    // Level 2 first: the main root (level 0) plays nothing yet, so each
    // update runs the loader.
    KivLoadAnimation("top", "_level2");
    KivLoadAnimation("base", "_level0");
    KivUpdate(0, ~0u, 8);
    Deliver("top", top);
    Deliver("base", base);
    KivUpdate(0, ~0u, 8);
    EXPECT_EQ(KivGetLevelFrame(2), 0);
    EXPECT_EQ(KivGetLevelFrame(0), 0);
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(Render(1000), "shape2 shape1 shape3");
    EXPECT_EQ(Render(0, 1u << 2), "shape3");
    EXPECT_EQ(Render(0, 1u), "shape2 shape1");
    // Updating only level 2 leaves level 0 on its frame.
    KivUpdate(kStageFrameMs, 1u << 2, 8);
    EXPECT_EQ(KivGetLevelFrame(0), 1);
}

TEST_F(StageTest, AMissingLevelGetsAnEmptyHolder) {
    KivValue* level = KivGetLevel(3);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(KivGetLevel(3), level);
    EXPECT_EQ(KivGetLevelFrame(3), -1);
    EXPECT_EQ(KivGetLevelFrameCount(3), 0);
    EXPECT_EQ(KivIsLevelPlaying(3), -1);
    // Nothing to draw and no movie: the dimensions are both 0.
    int32_t width = -1;
    int32_t height = -1;
    SetTLSTarget(GetTargetSim());
    KivGetMovieDimensions(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // The holder is a collector root of the target.
    KivRequestGarbageCollect();
    KivUpdate(1, ~0u, 2);
    EXPECT_EQ(KivGetLevel(3), level);
}

TEST_F(StageTest, UnloadingALevelLeavesAnEmptyInstanceThatDrawsNothing) {
    KivMovieBuilder base = ThreeFrames();
    Load("gone", "_level0", base);
    KivUpdate(kStageFrameMs, ~0u, 8);
    ASSERT_EQ(Render(1000), "shape2 shape1");
    KivLoadAnimation("", "_level0");
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(KivGetLevelFrame(0), -1);
    KivUpdate(kStageFrameMs, ~0u, 8);
    // The render side lets go of the old tree once the empty one is due.
    EXPECT_EQ(Render(1000), "");
    KivLoader* loader = GetTargetSim()->GetLoader();
    EXPECT_EQ(loader->FindByName("gone"), nullptr);  // the file went with its last user
}

TEST_F(StageTest, LoadingRefusesImportTargetsAndUnknownPaths) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivLoadAnimation("x", "#import");
    EXPECT_TRUE(zqtest::KivHost::Reported("KivPreloadFile"));
    KivLoadAnimation("x", "_root.nothing");
    EXPECT_TRUE(Printed("target ('_root.nothing') for 'x' is undefined; not loading"));
    KivUpdate(0, ~0u, 2);
    EXPECT_TRUE(requests.empty());
}

TEST_F(StageTest, APreloadedFileIsLoadedOnceResolved) {
    KivFilePtr file;
    KivPreloadFile(file, "lib.swf");
    ASSERT_TRUE(file);
    KivFilePtr probe = file;
    EXPECT_FALSE(KivIsFileLoaded(probe));
    EXPECT_FALSE(probe);  // the call lets go of its pointer
    KivUpdate(0, ~0u, 2);
    KivMovieBuilder lib = ThreeFrames();
    Deliver("lib", lib);
    KivUpdate(0, ~0u, 2);
    probe = file;
    EXPECT_TRUE(KivIsFileLoaded(probe));
    file.Reset();
}

TEST_F(StageTest, PerTargetCallsWorkOnTheirTargetAndRestoreTheCurrentOne) {
    KivTarget* other = KivCreateTarget(KivAnimationTargetSizes{});
    ASSERT_NE(other, nullptr);
    KivTarget* main = GetTargetSim();
    KivTargetLoadAnimation(other, "side", "_level0");
    EXPECT_EQ(GetTargetSim(), main);
    KivTargetUpdate(other, 0, ~0u, 2);
    ASSERT_EQ(requests, std::vector<std::string>{"side"});
    KivMovieBuilder side = ThreeFrames();
    {
        KivTargetScope scope(other, false);
        Deliver("side", side);
    }
    KivTargetUpdate(other, 0, ~0u, 2);
    KivTargetUpdate(other, kStageFrameMs, ~0u, 2);
    {
        KivTargetScope scope(other, false);
        EXPECT_EQ(KivGetLevelFrame(0), 1);
    }
    EXPECT_EQ(KivGetLevelFrame(0), -1);  // the default target has no movie
    KivDestroyTarget(other);
}

}  // namespace

namespace {

int32_t QueuedInputs() { return GetTargetSim()->GetAnimationTarget()->GetQueuedInputsSize(); }

TEST_F(StageTest, HostInputBecomesInputWordsOfTheCurrentTarget) {
    KivMovieBuilder movie = ThreeFrames();
    Load("input", "_level0", movie);
    KivQueueEventInput(38, 1, 0);
    KivQueueEventInput(38, 1, 0);  // the same word again is dropped
    KivQueuePointerInput(10, 20);
    EXPECT_EQ(QueuedInputs(), 2);
    KivUpdate(kStageFrameMs, ~0u, 8);  // a simulated frame handles and empties the queue
    EXPECT_EQ(QueuedInputs(), 0);
}

// A pop-up a host's call shows between two frames (as an event callback
// does) takes the click of the very next frame: input reads the buttons as
// the tree stands when it is handled, not as the last published frame had
// them.
TEST_F(StageTest, AButtonShownBetweenTwoFramesTakesTheNextFramesClick) {
    const KivAssembly* actions = Actions("push \"pressed\", 1\nsetvariable\nstream\nstop\n");
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t square = movie.AddShapeRect(0, 0, 0, 100, 100);
    const int32_t button = movie.AddButton({square}, {0}, {}, {0x08});
    const int32_t pop = movie.AddSprite({{movie.PlaceControl(1, button, "ok")}});
    movie.SetMainFrames({{movie.PlaceControl(1, pop, "pop"), movie.ActionControl(1)}});
    Load("popup", "_level0", movie);
    KivSetVariable("pop._visible", "0");
    KivSetMousePosition(50, 50);
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivUpdate(kStageFrameMs, ~0u, 8);
    ASSERT_EQ(Variable("pop.ok._name"), "ok");
    KivSetVariable("pop._visible", "1");
    KivAddInput(KivInputType_MouseButton0, KivInputState_Pressed, kKivDeviceMouse);
    KivAddInput(KivInputType_MouseButton0, KivInputState_Released, kKivDeviceMouse);
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivUpdate(kStageFrameMs, ~0u, 8);  // the release's action runs
    EXPECT_EQ(Variable("pop.pressed"), "1");
}

TEST_F(StageTest, RecordedInputPlaysBackAtItsTicks) {
    static std::vector<uint8_t> stream;
    static std::vector<std::string> grabs;
    static std::vector<int32_t> statuses;
    stream.clear();
    grabs.clear();
    statuses.clear();
    gKivFuncs.pfnDebugAddSavedInput = [](const void* record, int32_t size) {
        const auto* bytes = static_cast<const uint8_t*>(record);
        stream.insert(stream.end(), bytes, bytes + size);
    };
    gKivFuncs.pfnDebugSetScreenGrabPending = [](const char* tick) { grabs.push_back(tick); };
    gKivFuncs.pfnSavedInputPlaybackStatus = [](int32_t status, const char*) { statuses.push_back(status); };
    KivMovieBuilder movie = ThreeFrames();
    Load("replay", "_level0", movie);

    KivSetSavedInputRecording(true);
    KivQueueEventInput(38, 1, 0);
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(KivGetLevelFrame(0), 1);
    KivSetSavedInputRecording(false);
    // The input word at tick 0, then the screen grab after the frame.
    ASSERT_EQ(stream.size(), 8u + 5u);
    ASSERT_EQ(grabs, std::vector<std::string>{"000020"});

    KivStartSavedInputPlayback(stream.data(), static_cast<int32_t>(stream.size()));
    KivQueueEventInput(40, 1, 0);  // host input is ignored while playing back
    EXPECT_EQ(QueuedInputs(), 0);
    KivUpdate(1, ~0u, 8);
    EXPECT_EQ(QueuedInputs(), 1);  // the recorded word, due at tick 0
    for (int i = 0; i < 40 && KivIsSavedInputPlaying(); ++i) KivUpdate(1, ~0u, 8);
    EXPECT_FALSE(KivIsSavedInputPlaying());
    EXPECT_EQ(grabs, (std::vector<std::string>{"000020", "000020"}));
    EXPECT_EQ(statuses, std::vector<int32_t>{1});
    EXPECT_TRUE(Printed("Playback of inputs completed."));
}

TEST_F(StageTest, PlaybackWaitsForAMovieTheRecordingHadLoadedAndPlacesItWhereTheRecordingDid) {
    static std::vector<uint8_t> stream;
    stream.clear();
    gKivFuncs.pfnDebugAddSavedInput = [](const void* record, int32_t size) {
        const auto* bytes = static_cast<const uint8_t*>(record);
        stream.insert(stream.end(), bytes, bytes + size);
    };
    KivMovieBuilder first = ThreeFrames();
    Load("first", "_level0", first);

    // Recorded: "late" comes into level 1, then a key.
    KivSetSavedInputRecording(true);
    KivMovieBuilder late = ThreeFrames();
    KivLoadAnimation("late", "_level1");
    for (int i = 0; i < 50 && pending->count("late") == 0; ++i) KivUpdate(kStageFrameMs, ~0u, 8);
    Deliver("late", late);
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivQueueEventInput(38, 1, 0);
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivSetSavedInputRecording(false);
    const std::string recorded(stream.begin(), stream.end());
    ASSERT_NE(recorded.find(std::string("\x06late", 5)), std::string::npos) << "the load's checkpoint record";
    ASSERT_GE(KivGetLevelFrame(1), 0);

    // Played back in a run where "late" is asked for again but not there yet.
    KivLoadAnimation("", "_level1");
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivUpdate(kStageFrameMs, ~0u, 8);
    Render(1000);  // the render side lets go of the old tree
    ASSERT_EQ(KivGetLevelFrame(1), -1);
    ASSERT_EQ(GetTargetSim()->GetLoader()->FindByName("late"), nullptr);
    KivLoadAnimation("late", "_level1");
    KivStartSavedInputPlayback(stream.data(), static_cast<int32_t>(stream.size()));
    for (int i = 0; i < 60 || (i < 500 && pending->count("late") == 0); ++i) KivUpdate(1, ~0u, 8);
    EXPECT_TRUE(KivIsSavedInputPlaying()) << "waits for the recorded load";
    EXPECT_EQ(KivGetLevelFrame(1), -1);
    EXPECT_EQ(QueuedInputs(), 0) << "the key after the load waits too";
    KivMovieBuilder again = ThreeFrames();
    Deliver("late", again);
    for (int i = 0; i < 200 && KivIsSavedInputPlaying(); ++i) KivUpdate(1, ~0u, 8);
    EXPECT_FALSE(KivIsSavedInputPlaying());
    EXPECT_GE(KivGetLevelFrame(1), 0) << "placed once it came";
    if (KivIsSavedInputPlaying()) KivStopSavedInputPlayback();
}

TEST_F(StageTest, APlaybackStreamCutInARecordEndsWithAReport) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    KivMovieBuilder movie = ThreeFrames();
    Load("cut", "_level0", movie);
    const uint8_t cut[] = {0, 0, 0, 0, 0x05, 0x00};  // an input word missing its last two bytes
    KivStartSavedInputPlayback(cut, sizeof cut);
    KivUpdate(1, ~0u, 8);
    EXPECT_FALSE(KivIsSavedInputPlaying());
    EXPECT_TRUE(zqtest::KivHost::Reported("nInputFileSize"));
}

}  // namespace

namespace {

TEST_F(StageTest, AClipOfARegisteredClassRunsItsConstructorWhenPlaced) {
    // Frame 0 registers a constructor for the export "Ball"; frame 1 places
    // the exported sprite.
    const KivAssembly* actions = Actions(R"(
        definefunction ""
        push "this"
        getvariable
        push "made", 1
        setmember
        endfunction
    )" + RegisterClass("Ball"));
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t ball = movie.AddSprite({{}});
    const int32_t plain = movie.AddSprite({{}});
    movie.AddExport("Ball", ball);
    movie.SetMainFrames({{movie.ActionControl(0)},
                         {movie.PlaceControl(1, ball, "b"), movie.PlaceControl(2, plain, "p")}});
    Load("classes", "_level0", movie);
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(Variable("b.made"), "1");
    EXPECT_EQ(Variable("p.made"), "");  // not exported under a registered name
}

// A queue of two entries.
class SmallQueueStageTest : public StageTest {
  protected:
    const KivInitParmsT* InitParams() const override {
        static KivInitParmsT params;
        params.iActionQueueSize = 3;
        return &params;
    }
};

// Two hundred clips inherit their enterFrame handler from their class,
// defined in the main movie: each frame each gets a copy of it bound to
// itself. The queue of 3 grows to the most a pass may queue (64 times its
// start size, 192), and a copy refused past that goes at the next flush with
// its hold on the main movie (the root's count of functions that refer to it
// stays put).
TEST_F(SmallQueueStageTest, AnInheritedHandlerCopyTheFullQueueRefusesIsDropped) {
    expectNoReports = false;
    const KivAssembly* actions = Actions(R"(
        push "C"
        definefunction ""
        endfunction
        setvariable
        push "C"
        getvariable
        push "prototype"
        getmember
        push "onEnterFrame"
        definefunction ""
        endfunction
        setmember
        push "C"
        getvariable
    )" + RegisterClass("Ball") + R"(
    stream
        stop
    )");
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t ball = movie.AddSprite({{}});
    movie.AddExport("Ball", ball);
    std::vector<uint32_t> balls;
    for (int32_t depth = 1; depth <= 200; ++depth) balls.push_back(movie.PlaceControl(depth, ball));
    balls.push_back(movie.ActionControl(1));
    movie.SetMainFrames({{movie.ActionControl(0)}, balls});
    Load("classes", "_level0", movie);
    KivCIH* root = KivAsCIH(KivGetLevel(0));
    ASSERT_NE(root, nullptr);
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivUpdate(kStageFrameMs, ~0u, 8);
    const int32_t held = root->GetZombieCount();
    for (int i = 0; i < 4; ++i) KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(root->GetZombieCount(), held);
    EXPECT_TRUE(Printed("Dequeue is full")) << "the queue refused copies";
}

}  // namespace

namespace {

TEST_F(StageTest, AClipLeavingTheTimelineDropsTheLinkOfTheMovieLoadingIntoIt) {
    KivMovieBuilder host;
    host.SetFrameDuration(kStageFrameMs);
    const int32_t holder = host.AddSprite({{}});
    host.SetMainFrames({{host.PlaceControl(1, holder, "holder")}, {}, {host.RemoveControl(1)}});
    Load("host", "_level0", host);
    KivLinker* linker = GetTargetSim()->GetLinker();
    ASSERT_NE(linker, nullptr);
    const int32_t links = linker->GetLinkCount();
    KivLoadAnimation("inner", "_level0.holder");
    KivUpdate(0, ~0u, 8);
    EXPECT_EQ(linker->GetLinkCount(), links + 1);
    KivUpdate(2 * kStageFrameMs, ~0u, 8);  // frame 2 removes the holder
    EXPECT_EQ(linker->GetLinkCount(), links);
    // The movie arriving later goes nowhere.
    KivMovieBuilder inner = ThreeFrames();
    Deliver("inner", inner);
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(linker->GetLinkCount(), links);
    prints.clear();
    KivDumpMovieClipTree(~0u);
    EXPECT_FALSE(Printed("name=\"a\"/>")) << "the inner movie's shape was placed";
}

TEST_F(StageTest, DumpsAndCountsDescribeTheLevelsAndTheirFiles) {
    EXPECT_FALSE(KivHasRenderableContent());
    KivMovieBuilder movie = ThreeFrames();
    Load("dump", "_level0", movie);
    KivUpdate(kStageFrameMs, ~0u, 8);  // frame 1: two shapes
    EXPECT_TRUE(KivHasRenderableContent());
    KivMovieClipInfo info;
    KivGetMovieClipMetrics(&info, true);
    EXPECT_EQ(info.movies, 1);
    EXPECT_EQ(info.shapes, 2);
    EXPECT_EQ(info.sprites, 0);

    prints.clear();
    KivDumpLoadedFiles();
    EXPECT_TRUE(Printed("<Kiv_SWF_Loaded>"));
    EXPECT_TRUE(Printed("<SWFFile name=\"dump\" state=\"4\""));
    EXPECT_TRUE(Printed("<total SWF_files=\"1\"/>"));
    prints.clear();
    KivDumpMovieClipTree(~0u);
    EXPECT_TRUE(Printed("type=\"9\""));
    EXPECT_TRUE(Printed("name=\"a\"/>"));
    EXPECT_TRUE(Printed("</TreeDepth0>"));
    prints.clear();
    KivDumpMovieClipTree(1u << 1);  // no level 1: only the frame of the dump
    EXPECT_FALSE(Printed("TreeDepth"));
}

// Data that is no movie fails its load as no data does: the file keeps
// waiting (state 2 in the dump), nothing is placed and the host hears of no
// placement; the data goes back to the host once, when the level is emptied.
TEST_F(StageTest, DataThatIsNoMovieFailsItsLoad) {
    static int placed;
    static int freed;
    gKivFuncs.pfnAnimationLoaded = [](const char*, const char*) { ++placed; };
    gKivFuncs.pfnFreeAnimation = [](void* handle) { freed += handle == reinterpret_cast<void*>(0x77); };
    expectNoReports = false;  // the fix-up reports what it refuses
    const KivBuiltMovie whole = ThreeFrames().Build();
    std::vector<uint8_t> garbage(256);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 151 + 7);
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<uint8_t> constants;
    } cases[] = {
        {"garbage", garbage, garbage},
        {"cut", std::vector<uint8_t>(whole.data.begin(), whole.data.begin() + whole.data.size() / 2), whole.constants},
        {"nodata", std::vector<uint8_t>(whole.data.begin(), whole.data.begin() + 8), whole.constants},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placed = freed = 0;
        KivLoadAnimation(c.name, "_level0");
        KivUpdate(0, ~0u, 1000);
        auto found = pending->find(c.name);
        ASSERT_NE(found, pending->end());
        KivSetAnimationData(found->second, c.data.data(), static_cast<uint32_t>(c.data.size()), c.constants.data(),
                            static_cast<uint32_t>(c.constants.size()), reinterpret_cast<void*>(0x77));
        pending->erase(found);
        KivUpdate(kStageFrameMs, ~0u, 1000);
        KivUpdate(kStageFrameMs, ~0u, 1000);
        EXPECT_EQ(placed, 0);
        EXPECT_EQ(KivGetLevelFrame(0), -1) << "nothing plays";
        EXPECT_TRUE(Printed("'" + std::string(c.name) + "' is not a movie: its load failed"));
        prints.clear();
        KivDumpLoadedFiles();
        EXPECT_TRUE(Printed("<SWFFile name=\"" + std::string(c.name) + "\" state=\"2\""));
        EXPECT_EQ(freed, 0) << "kept while the file waits";
        KivLoadAnimation("", "_level0");
        KivUpdate(kStageFrameMs, ~0u, 1000);
        EXPECT_EQ(freed, 1);
    }
}

}  // namespace

namespace {

TEST_F(StageTest, ResetDropsEveryMovieAndLeavesAFreshTargetThatLoadsAgain) {
    KivMovieBuilder movie = ThreeFrames();
    Load("before", "_level0", movie);
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivReset();
    EXPECT_EQ(KivGetLevelFrame(0), -1);
    EXPECT_EQ(GetTargetSim()->GetLoader()->FindByName("before"), nullptr);
    requests.clear();
    KivMovieBuilder again = ThreeFrames();
    Load("after", "_level0", again);
    EXPECT_EQ(KivGetLevelFrame(0), 0);
}

}  // namespace

namespace {

TEST_F(StageTest, ScriptsCreateEmptyClipsAndTextFieldsFromTheSharedCharacters) {
    const KivAssembly* actions = Actions(R"(
        push 5, "holder", 2, "_root"
        getvariable
        push "createEmptyMovieClip"
        callmethod
        pop
        push 30, 100, 20, 10, 6, "t", 6, "_root"
        getvariable
        push "createTextField"
        callmethod
        pop
        push "inner", 1, "holder"
        getvariable
        push "createEmptyMovieClip"
        callmethod
        pop
    )");
    KivMovieBuilder movie(actions);
    movie.SetFrameDuration(kStageFrameMs);
    movie.SetMainFrames({{movie.ActionControl(0)}});
    Load("made", "_level0", movie);
    KivCIH* root = KivAsCIH(KivGetLevel(0));
    ASSERT_NE(root, nullptr);
    KivCIH* holder = root->GetDisplayList()->FindByName(VyStringC("holder"));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetDepth(), 5 + kKivScriptDepthOffset);
    EXPECT_TRUE(holder->IsSpriteInstBase());
    EXPECT_TRUE(holder->GetCharacterInst()->GetRenderItem()->GetCreatedDynamic());
    KivCIH* field = root->GetDisplayList()->FindByName(VyStringC("t"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsDynamicTextInst());
    EXPECT_EQ(Variable("t._x"), "10");
    EXPECT_EQ(Variable("t._y"), "20");
    // Exactly two arguments: the call with one makes nothing.
    EXPECT_EQ(holder->GetDisplayList()->GetFirstItem(), nullptr);
    KivUpdate(kStageFrameMs, ~0u, 8);  // the new clips take part in frames and walks
}

}  // namespace

namespace {

TEST_F(StageTest, WhileRecordingAnUpdateSimulatesOneFrameWhateverTheElapsedTime) {
    KivMovieBuilder movie = ThreeFrames();
    Load("onestep", "_level0", movie);
    KivSetSavedInputRecording(true);
    KivUpdate(3 * kStageFrameMs, ~0u, 8);
    EXPECT_EQ(KivGetLevelFrame(0), 1);
    EXPECT_EQ(KivGetRuntimeClock(), kStageFrameMs);
    KivSetSavedInputRecording(false);
}

}  // namespace

namespace {

// Host text objects handed out and given back, by address.
std::map<void*, int> gHostTexts;

TEST_F(StageTest, ShutdownGivesBackTheTextObjectsOfATargetItsOwnerNeverDestroyed) {
    expectNoReports = false;  // the forgotten target is reported
    gHostTexts.clear();
    // Like the shipped host: a new object on a change that needs one (the
    // previous one dropped), else the previous one with a reference more.
    gKivFuncs.pfnAllocateString = [](void* record) -> void* {
        auto* r = static_cast<KivTextFieldRecord*>(record);
        if ((r->stateFlags & static_cast<uint32_t>(KivTextField::kNewTextObject)) == 0 && r->previous != nullptr) {
            ++gHostTexts[r->previous];
            return r->previous;
        }
        if (r->previous != nullptr) --gHostTexts[r->previous];
        void* made = new char[1];
        gHostTexts[made] = 1;
        r->previous = made;
        return made;
    };
    gKivFuncs.pfnDeallocateString = [](void* text, int32_t) { --gHostTexts[text]; };
    const KivAssembly* actions = Actions(R"(
        push 30, 100, 20, 10, 6, "t", 6, "_root"
        getvariable
        push "createTextField"
        callmethod
        pop
        push "t.text", "hello"
        setvariable
    )");
    KivTarget* other = KivCreateTarget(KivAnimationTargetSizes{});
    ASSERT_NE(other, nullptr);
    KivTargetLoadAnimation(other, "side", "_level0");
    KivTargetUpdate(other, 0, ~0u, 2);
    KivMovieBuilder side = ThreeFrames(actions);
    {
        KivTargetScope scope(other, false);
        Deliver("side", side);
    }
    // Several ticks: the field's item gets revisions the render tree holds.
    for (int32_t i = 0; i < 4; ++i) KivTargetUpdate(other, kStageFrameMs, ~0u, 2);
    ASSERT_FALSE(gHostTexts.empty());
    KivShutdown();  // `other` is never destroyed
    for (auto& [text, references] : gHostTexts) {
        EXPECT_EQ(references, 0) << text;
        delete[] static_cast<char*>(text);
    }
}

}  // namespace

namespace {

// The init action of a loaded movie's first frame runs while the movie is
// placed into its clip, and may do anything to that clip: remove it (the
// last reference but the runtime's own), unload it, or load the movie into
// it again (which then happens once per update, not over and over within
// one). So may the init action of a later frame that a jump of the first
// frame's actions passes.
TEST_F(StageTest, AMoviesFirstInitActionMayRemoveUnloadOrReloadTheClipItIsPlacedInto) {
    // `placements`: how often the child is placed in four updates (a reload
    // places it once more at each update).
    const struct {
        const char* action;
        const char* method;
        const char* call;  // empty: the child's own file
        bool byJump;
        bool holderStays;
        int placements;
    } cases[] = {
        {"remove", "removeMovieClip", "push 0", false, false, 1},
        {"unload", "unloadMovie", "push 0", false, true, 1},
        {"reload", "loadMovie", "", false, true, 4},
        {"remove_by_jump", "removeMovieClip", "push 0", true, false, 1},
        {"unload_by_jump", "unloadMovie", "push 0", true, true, 1},
        {"reload_by_jump", "loadMovie", "", true, true, 4},
    };
    static int placed = 0;
    static std::string childName;
    gKivFuncs.pfnAnimationLoaded = [](const char* file, const char*) { placed += file == childName; };
    for (const auto& c : cases) {
        placed = 0;
        childName = std::string("child_") + c.action;
        const std::string menuName = std::string("menu_") + c.action;
        const KivAssembly* main = Actions(R"(
            push 5, "holder", 2, "_root"
            getvariable
            push "createEmptyMovieClip"
            callmethod
            pop
        )");
        KivMovieBuilder menu(main);
        menu.SetFrameDuration(kStageFrameMs);
        menu.SetMainFrames({{menu.ActionControl(0)}});
        Load(menuName, "_level0", menu);
        ASSERT_EQ(Variable("holder._name"), "holder") << c.action;

        const std::string call = *c.call != '\0' ? c.call : "push \"" + childName + ".swf\", 1";
        const KivAssembly* init = Actions(call + R"(
            push "_level0"
            getvariable
            push "holder"
            getmember
            push ")" + std::string(c.method) + R"("
            callmethod
            pop
            stream
            gotoframe 3
            stop
        )");
        KivMovieBuilder child(init);
        child.SetFrameDuration(kStageFrameMs);
        const int32_t sprite = child.AddSprite({{}});
        if (c.byJump) {
            child.SetMainFrames({{child.ActionControl(1)}, {}, {child.InitActionControl(sprite, 0)}, {}});
        } else {
            child.SetMainFrames({{child.InitActionControl(sprite, 0)}, {}});
        }
        KivLoadAnimation(childName.c_str(), "holder");
        KivUpdate(kStageFrameMs, ~0u, 8);  // asks for the file
        Deliver(childName, child);
        KivUpdate(kStageFrameMs, ~0u, 8);  // places it: its init action runs
        EXPECT_EQ(placed, 1) << c.action;
        for (int i = 0; i < 3; ++i) KivUpdate(kStageFrameMs, ~0u, 8);
        EXPECT_EQ(Variable("holder._name") == "holder", c.holderStays) << c.action;
        EXPECT_EQ(placed, c.placements) << c.action;
        KivLoadAnimation("", "_level0");
        KivUpdate(kStageFrameMs, ~0u, 8);
        KivRequestGarbageCollect();
        KivUpdate(kStageFrameMs, ~0u, 8);
    }
    gKivFuncs.pfnAnimationLoaded = nullptr;
}

}  // namespace
