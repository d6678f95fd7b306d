// Start-up and shut-down of the runtime's halves and the allocator.
#include <thread>

#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_object.h"
#include "kiv/script/value/kiv_value_statics.h"
#include "tests/kiv/script/runtime/runtime_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Starts and stops the runtime whole, in halves, in either order, twice and from the wrong thread,
// and checks what is left after each step. The allocator comes up before the runtime and goes down
// after it, so its shut-down lines tell whether anything leaked. What the two halves share, such
// as the head target, lives until the second of them stops. Tests that provoke a report clear
// expectNoReports first, and those whose reports depend on assertions begin with
// ZQ_NEEDS_ASSERTIONS.
TEST_F(RuntimeTest, DefaultsStartAndStopCleanly) {
    StartAllocator();
    KivInitialize(nullptr, true);
    EXPECT_TRUE(KivRuntime::IsUpdateInitialized());
    EXPECT_TRUE(KivRuntime::IsRenderInitialized());
    // No parameters were given, so these are the runtime's own defaults.
    EXPECT_EQ(KivRuntime::Params().iStringPoolSize, 1024);
    EXPECT_EQ(KivRuntime::Params().iMaxNewMovieClips, 384);
    EXPECT_NE(KivRuntime::ZombieVector(), nullptr);
    EXPECT_NE(GetTargetSim(), nullptr);
    EXPECT_EQ(GetTargetSim(), GetTargetRender());
    EXPECT_EQ(GetTarget(), GetTargetSim());
    EXPECT_EQ(GetTargetSim()->GetSizes().iMaxQueuedInputs, 64);
    EXPECT_TRUE(KivValueStatics::Math()->isMath());
    EXPECT_TRUE(KivValueStatics::Key()->isKey());
    EXPECT_EQ(KivMath::StackCapacity(), 128);
    EXPECT_NE(gKivFuncs.pfnMemFreeSize, nullptr);
    KivShutdown();
    EXPECT_FALSE(KivRuntime::IsUpdateInitialized());
    EXPECT_EQ(GetTargetSim(), nullptr);
    KivShutdownAllocator();
    EXPECT_TRUE(Printed("--+-Kiv NonGC Items Pool Shutdown"));
    EXPECT_TRUE(Printed("--+-Kiv Garbage Collected Items Pool Shutdown"));
    EXPECT_FALSE(Printed("Still Allocated"));
    EXPECT_STREQ(KivGetVersionString(), "Kiv-2.04.00 built on Fri Jun 15 17:41:13 2007");
}

TEST_F(RuntimeTest, ParametersAreCheckedAndZeroZombiesMeansNone) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    StartAllocator();
    KivInitParmsT params;
    params.iRegArraySize = 4;
    params.iMaxZombies = 0;
    KivInitialize(&params, false);
    EXPECT_TRUE(zqtest::KivHost::Reported("Register Array Size must be at least 4"));
    EXPECT_EQ(KivRuntime::ZombieVector(), nullptr);
    KivReleaseZombies(true);  // no vector: nothing to do
    // The false passed to KivInitialize leaves out the default target that the other tests get
    // with true.
    EXPECT_EQ(GetTargetSim(), nullptr);
    KivShutdown();
    // Counted before the second start: a report adds to this number, so an equal count at the end
    // proves the second round was quiet.
    const size_t reports = zqtest::KivHost::ReportCount();
    KivShutdownAllocator();
    StartAllocator();
    params.iRegArraySize = 5;
    KivInitialize(&params, false);
    KivShutdown();
    EXPECT_EQ(zqtest::KivHost::ReportCount(), reports);
}

TEST_F(RuntimeTest, MissingRequiredCallbacksAreReportedByName) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    gKivFuncs.pfnDrawString = nullptr;
    // Unlike the missing draw callback this one is not reported, because KivInitialize fills in a
    // substitute.
    gKivFuncs.pfnMemFreeSize = nullptr;
    StartAllocator();
    KivInitialize(nullptr, false);
    EXPECT_TRUE(zqtest::KivHost::Reported("gKivFuncs.pfnDrawString"));
    EXPECT_FALSE(zqtest::KivHost::Reported("gKivFuncs.pfnMemFreeSize"));
    // The substitute sends sized frees to pfnMemFree.
    void* block = gKivFuncs.pfnMemAlloc(24);
    // Read after the allocation, so the sized free must bring the count down by exactly one.
    const int before = zqtest::KivHost::liveBlocks.load();
    gKivFuncs.pfnMemFreeSize(block, 24);
    EXPECT_EQ(zqtest::KivHost::liveBlocks.load(), before - 1);
}

TEST_F(RuntimeTest, RenderHalfFirstRunsTheSharedPartOnce) {
    StartAllocator();
    KivInitializeRender();
    EXPECT_TRUE(KivRuntime::IsRenderInitialized());
    KivInitializeUpdate(nullptr, true);
    EXPECT_TRUE(KivRuntime::IsUpdateInitialized());
    // Render stops first: the shared teardown waits for the update half.
    KivShutdownRender();
    // The head target belongs to the shared part, so it shows whether that teardown has run.
    EXPECT_NE(KivGetHeadTarget(), nullptr);
    KivShutdownUpdate();
    EXPECT_EQ(KivGetHeadTarget(), nullptr);
}

TEST_F(RuntimeTest, UpdateStoppingFirstLeavesTheSharedPartToTheRenderHalf) {
    StartAllocator();
    KivInitialize(nullptr, true);
    // The mirror image of the test above: here the render half is the last to stop and runs the
    // shared teardown.
    KivShutdownUpdate();
    EXPECT_NE(KivGetHeadTarget(), nullptr);
    KivShutdownRender();
    EXPECT_EQ(KivGetHeadTarget(), nullptr);
}

TEST_F(RuntimeTest, HalvesStartedTwiceOrStoppedTwiceAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    StartAllocator();
    KivInitialize(nullptr, false);
    // Both halves are already up from KivInitialize, so starting either one alone is a second
    // start.
    KivInitializeRender();
    EXPECT_TRUE(zqtest::KivHost::Reported("!gbRenderInitialized"));
    KivInitializeUpdate(nullptr, false);
    EXPECT_TRUE(zqtest::KivHost::Reported("!gbUpdateInitialized"));
    KivShutdown();
    KivShutdownUpdate();
    EXPECT_TRUE(zqtest::KivHost::Reported("gbUpdateInitialized"));
}

TEST_F(RuntimeTest, ATargetLeftAtShutdownIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    StartAllocator();
    KivInitialize(nullptr, true);
    KivTarget* kept = KivCreateTarget(KivAnimationTargetSizes());
    // Created and destroyed properly, so the report below can only be about the other one.
    KivTarget* gone = KivCreateTarget(KivAnimationTargetSizes());
    KivDestroyTarget(gone);
    (void)kept;
    KivShutdown();
    EXPECT_TRUE(zqtest::KivHost::Reported("Forgot to remove some KivTargetInstance's"));
    KivShutdownAllocator();
    EXPECT_TRUE(Printed("Shutting down with items allocated"));  // the forgotten target
}

TEST_F(RuntimeTest, CallsFromAnotherThreadAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    expectNoReports = false;
    StartAllocator();
    KivInitialize(nullptr, true);
    std::thread other([] { KivUpdate(16, 1, 1); });
    // Joined before the check, so the report has been made by then.
    other.join();
    EXPECT_TRUE(zqtest::KivHost::Reported("KivIsSimulationThread()"));
}

TEST_F(RuntimeTest, TexturesQueuedOffTheRenderThreadWaitForTheRenderHalf) {
    StartAllocator();
    KivInitializeUpdate(nullptr, true);
    // Whichever thread starts the render half becomes the render thread. This one only simulates,
    // so its texture frees are queued.
    std::thread render([] { KivInitializeRender(); });
    render.join();
    // Only the addresses matter; they stand for textures.
    int a = 0, b = 0;
    KivQueueTextureFree(&a);
    KivQueueTextureFree(&b);
    EXPECT_TRUE(freedTextures.empty());
    // Stops the render half as well, which is the last chance to free the two queued textures.
    KivShutdown();
    EXPECT_EQ(freedTextures.size(), 2u);
}

}  // namespace

namespace {

TEST_F(RuntimeTest, ResetRebuildsTheDefaultTargetAndTheSharedValues) {
    expectNoReports = false;  // no animation target without the movie layer: reported
    StartAllocator();
    KivInitialize(nullptr, true);
    KivTarget* before = KivGetHeadTarget();
    KivValue* math = KivValueStatics::Math();
    // A mark on the old global object: if it can still be found after the reset, the object was
    // kept and not rebuilt.
    KivValueStatics::Global()->SetMember(VyStringC("leftover"), KivValueStatics::Undefined());
    KivReset();
    EXPECT_EQ(zqtest::KivHost::Reported("GetTarget()->GetAnimationTarget()"), zqtest::kDebugChecksCompiled);
    EXPECT_NE(KivGetHeadTarget(), nullptr);
    EXPECT_EQ(GetTargetSim(), KivGetHeadTarget());
    EXPECT_EQ(GetTarget(), KivGetHeadTarget());
    (void)before;
    (void)math;
    EXPECT_TRUE(KivValueStatics::Math()->isMath());
    EXPECT_EQ(KivValueStatics::Global()->GetNativeHashVirtual()->Lookup(VyStringC("leftover")), nullptr);
    // The flag must be clear after a reset, since the runtime goes on running.
    EXPECT_FALSE(KivRuntime::IsShuttingDown());
    KivShutdown();
    KivShutdownAllocator();
    // Had the reset dropped the old target or shared values without freeing them, the allocator
    // would print this line.
    EXPECT_FALSE(Printed("Shutting down with items allocated"));
}

}  // namespace
