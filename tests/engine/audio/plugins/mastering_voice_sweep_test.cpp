// Allocation-failure sweep of the audio start: the System, its registries and
// the basic mastering voice with its running output thread, each request of
// the System's allocator refused in turn. A start that fails leaves nothing
// behind that refers to what it freed (no queued command, no listed SubMix),
// so the release after it and a second start in the same run work.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/dsound/dsound.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"
#include "tests/support/allocation_sweep.h"

namespace {

using namespace zqaudio;
namespace ds = platform::dsound;

// One start and release: true when the mastering voice was made. Checks
// that the running output thread took it up and that the release left no
// block and no listed SubMix.
bool StartAndRelease(zqtest::FailingCoreAllocator& heap) {
    System* system = System::CreateInstance(&heap, 131072);
    if (system == nullptr) {
        EXPECT_EQ(heap.Live(), 0);
        return false;
    }
    InstallPlugInSets();
    system->Lock();
    system->SetAssertHandler(&CaptureReport);
    system->SetLoadBudgetPercent(100.0f);
    system->RegisterStandardRunTime();
    PlugIn* dac = Util::CreateBasicMasteringVoice();
    const uint32_t posted = system->GetFrameCount();
    system->Unlock();
    if (dac != nullptr) {
        // The output thread runs the commands the creation posted.
        for (int i = 0; i < 4000 && !system->IsCommandComplete(posted); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(system->IsCommandComplete(posted)) << "the output thread mixes";
        system->Lock();
        EXPECT_EQ(SubMix::FindByName("Master"), system->GetMasteringSubMix()) << "the new voice's SubMix is listed";
        system->Unlock();
    }
    system->Release();
    EXPECT_EQ(heap.Live(), 0) << "the release frees every block";
    EXPECT_EQ(SubMix::FindByName("Master"), nullptr) << "no SubMix stays listed";
    return dac != nullptr;
}

TEST(MasteringVoiceSweep, AFailedStartLeavesNothingBehindAndTheNextStartWorks) {
    ds::DeviceOptions none;
    none.sink = ds::Sink::kNone;
    ds::Configure(none);
    Dac::SetProcessingMode(Dac::PROCESSINGMODE_REALTIME);
    zqtest::FailurePlan plan;
    const auto counts = zqtest::SweepAllocationFailures("audio start and mastering voice", plan, [&](zqtest::FailurePlan& p) {
        zqtest::FailingCoreAllocator heap(&p);
        ClearReports();
        const bool first = StartAndRelease(heap);
        const bool refusedInFirst = p.Refused();
        // Later requests are never refused: a start after a failed one works.
        const bool second = StartAndRelease(heap);
        if (refusedInFirst) {
            EXPECT_TRUE(second) << "a start after a failed one";
        }
        return first && second;
    });
    EXPECT_GT(counts.failed, 0);
    ds::Configure(ds::DeviceOptions{});
}

}  // namespace
