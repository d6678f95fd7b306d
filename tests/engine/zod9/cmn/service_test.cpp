// The service plug-in: where the 100 Hz ticks fall, and the whole path from
// Zod9::System::Init through the core voice into the mastering mix.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/audio/plugins/zod9_service.h"
#include "engine/zod9/cmn/snd_system.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"
#include "tests/engine/zod9/cmn/zod9_test_support.h"

namespace {

using qv::audio::core::Zod9TickSchedule;

// Checks tick lengths as plain arithmetic, then the service's lifetime against an offline mixer.
// The schedule tests call BeginTick on its own and add up the sample counts it returns. The
// service tests need frames mixed while Init blocks, so the fixture pumps them from a helper
// thread and joins it before the test renders any frames itself.
TEST(Zod9TickSchedule, TicksFallOnSixteenSampleStepsAndAverageOneHundredPerSecond) {
    struct Case {
        int rate;
        int first;
        int second;
    } cases[] = {{48000, 480, 480}, {44100, 432, 448}, {32000, 320, 320}, {22050, 208, 224}};
    for (const Case& c : cases) {
        Zod9TickSchedule s;
        EXPECT_EQ(s.BeginTick(c.rate), c.first) << c.rate;
        EXPECT_EQ(s.BeginTick(c.rate), c.second) << c.rate;
        int total = c.first + c.second;
        for (int i = 2; i < 100; ++i) {
            const int n = s.BeginTick(c.rate);
            ASSERT_EQ(n % 16, 0);
            total += n;
        }
        // 44100 is not a multiple of 16, so whole steps cannot hit the second exactly; up to one
        // step may still be owed.
        EXPECT_LE(c.rate - total, 16) << c.rate;
    }
}

TEST(Zod9TickSchedule, WrapsAfterThirtyThousandTicksWithoutAGapOrADoubledTick) {
    Zod9TickSchedule s;
    uint64_t total = 0;
    for (int i = 0; i < 30000; ++i) total += uint64_t(s.BeginTick(44100));
    const int32_t last = s.BeginTick(44100);  // tick 30001 starts a new count
    EXPECT_EQ(s.tickNumber, 0u);
    EXPECT_EQ(s.assignedSamples, 0u);
    EXPECT_GE(last, 432);
    EXPECT_LE(last, 448);
    // After the wrap the schedule gives 432 again, the same as the first tick of a fresh one at
    // this rate.
    const int32_t next = s.BeginTick(44100);
    EXPECT_EQ(next, 432);
    // 30000 ticks are 300 seconds, and 44100 * 300 = 13230000 divides evenly by 16, so here the
    // sum can and must be exact.
    EXPECT_EQ(total, 44100u * 300u);
}

// Runs the offline mixer on a helper thread while Init waits for a frame.
class ServiceTest : public zqaudio::OfflineTest {
  protected:
    void SetUp() override {
        zqaudio::OfflineTest::SetUp();
        zqzod9::ResetLegacySettings();
    }
    void TearDown() override {
        if (Zod9::System::IsInitialized()) {
            Zod9::System::Release();
            Frames(2);
        }
        zqaudio::OfflineTest::TearDown();
    }
    // Init blocks the calling thread, so another thread has to mix the frame it waits for. The
    // join comes before the return, so the helper never mixes at the same time as the test's own
    // Frames calls.
    int InitWhileMixing() {
        std::atomic<bool> stop{false};
        std::thread mixer([&] {
            while (!stop.load()) {
                qv::audio::plugins::Dac::OfflineModeMixFrame();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const int result = Zod9::System::Init(nullptr);
        stop = true;
        mixer.join();
        return result;
    }
};

TEST_F(ServiceTest, InitCreatesTheServiceVoiceOnceAndReleaseRestores) {
    EXPECT_EQ(InitWhileMixing(), 0);
    EXPECT_TRUE(Zod9::System::IsInitialized());
    ASSERT_NE(Zod9::System::GetServiceVoice(), nullptr);
    EXPECT_STREQ(Zod9::System::GetServiceVoice()->GetName(), "Zod9 Service");
    EXPECT_EQ(Zod9::System::Init(nullptr), 0);  // a second Init creates nothing
    Frames(3);
    // The cost is read under the system lock, and only after three frames have given the plug-in a
    // chance to run.
    system->Lock();
    EXPECT_GT(Zod9::System::GetServiceVoice()->GetPlugIn(0)->GetTimerCost(), 0) << "the service tick's cycles";
    system->Unlock();
    // The tap's sample count before the release; it must grow afterwards, which shows that the mix
    // itself keeps running.
    const size_t before = tap->channels[0].size();
    Zod9::System::Release();
    Frames(2);
    EXPECT_FALSE(Zod9::System::IsInitialized());
    EXPECT_GT(tap->channels[0].size(), before);
}

TEST_F(ServiceTest, InitWithoutARunningMixerGivesUpAfterOneSecond) {
    // Init is called directly here, with no helper thread, so no frame arrives while it waits.
    EXPECT_LT(Zod9::System::Init(nullptr), 0);
    EXPECT_TRUE(zqaudio::Reported("The qv::audio::core::Dac PlugIn must be started before calling Zod9::System::Init()."));
    EXPECT_FALSE(Zod9::System::IsInitialized());
}

}  // namespace
