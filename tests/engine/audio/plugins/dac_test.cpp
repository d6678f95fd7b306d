// The output plug-in on its own thread: silent operation without a device,
// mode and rate selection against a probed device, and the samples that
// reach a WAV-file sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/audio/core/profiler.h"
#include "engine/audio/core/timer.h"
#include "engine/audio/decoders/pcm16_decoders.h"
#include "engine/audio/plugins/delay.h"
#include "engine/audio/plugins/packet_player.h"
#include "platform/dsound/dsound.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"
#include "tests/support/temp_path.h"

namespace {

using namespace zqaudio;
namespace ds = platform::dsound;

class DacTest : public ::testing::Test {
  protected:
    void Start(const ds::DeviceOptions& options) {
        ds::Configure(options);
        ClearReports();
        system = System::CreateInstance(&allocator, 131072);
        ASSERT_NE(system, nullptr);
        InstallPlugInSets();
        system->Lock();
        system->SetAssertHandler(&CaptureReport);
        // These tests are about the output path: a loaded test machine must
        // not have the load monitor expel their voices.
        system->SetLoadBudgetPercent(100.0f);
        system->RegisterStandardRunTime();
        dac = Util::CreateBasicMasteringVoice();
        system->Unlock();
        ASSERT_NE(dac, nullptr);
    }
    void TearDown() override {
        if (system != nullptr) system->Release();
        EXPECT_EQ(allocator.live, 0);
        ds::Configure(ds::DeviceOptions{});
    }
    // Waits, releasing the lock between looks, until the System's time passes t.
    bool WaitForTime(double t) {
        // The output thread mixes at wall-clock pace; a starved one gets time.
        for (int i = 0; i < 4000; ++i) {
            system->Lock();
            const double now = system->GetTime();
            system->Unlock();
            if (now > t) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Waits, as WaitForTime, until the device has played past t: the mixed
    // time less what is written ahead of its play cursor.
    bool WaitForPlayed(double t) {
        for (int i = 0; i < 4000; ++i) {
            system->Lock();
            const double now = system->GetTime();
            float latency = 1.0f;
            dac->GetAttribute(Dac::ATTRIBUTE_GETLATENCY, &latency);
            system->Unlock();
            if (now - double(latency) > t) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Posts through `post` (inside the lock) and waits until the commands ran.
    template <typename F>
    void PostAndWait(F post) {
        system->Lock();
        const uint32_t id = system->GetFrameCount();
        post();
        system->Unlock();
        for (int i = 0; i < 400 && !system->IsCommandComplete(id); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(system->IsCommandComplete(id));
    }
    float Attribute(int a) {
        float v = -1;
        system->Lock();
        dac->GetAttribute(a, &v);
        system->Unlock();
        return v;
    }
    TestAllocator allocator;
    System* system = nullptr;
    PlugIn* dac = nullptr;
};

TEST_F(DacTest, WithoutADeviceTheDacMixesSilentlyAtWallClockPace) {
    ds::DeviceOptions none;
    none.sink = ds::Sink::kNone;
    Start(none);
    EXPECT_TRUE(WaitForTime(0.05));
    EXPECT_TRUE(Dac::IsSilent());
    EXPECT_TRUE(Dac::IsStarted());
    system->Lock();
    const double t = system->GetTime();
    system->Unlock();
    const double frames = t / (256.0 / 48000.0);
    EXPECT_NEAR(frames, std::round(frames), 1e-3) << "time moves in whole frames";
    Dac::SetModeParams mode{3.0f};
    PostAndWait([&] { dac->Event(Dac::EVENT_SETMODE, &mode); });
    EXPECT_EQ(Attribute(Dac::ATTRIBUTE_GETMODE), 1.0f) << "no supported mode: stereo";
}

TEST_F(DacTest, ModeAndRateFollowWhatTheDeviceSupports) {
    ds::DeviceOptions stereoOnly;
    stereoOnly.sink = ds::Sink::kNull;
    stereoOnly.channelCounts = 1u << 2;
    Start(stereoOnly);
    EXPECT_TRUE(WaitForTime(0.02));
    EXPECT_FALSE(Dac::IsSilent());
    EXPECT_EQ(Attribute(Dac::ATTRIBUTE_GETMODE), 1.0f) << "5.1 asked, stereo chosen";
    EXPECT_EQ(Dac::GetOutputChannels(), 2);

    system->Lock();
    Dac::EnumerateModeParams e{4.0f, -1.0f, nullptr};
    dac->Event(Dac::EVENT_ENUMERATEMODE, &e);
    EXPECT_EQ(e.isSupported, 0.0f);
    EXPECT_STREQ(e.pModeName, "7.1");
    e.mode = 1.0f;
    dac->Event(Dac::EVENT_ENUMERATEMODE, &e);
    EXPECT_EQ(e.isSupported, 1.0f);
    system->Unlock();

    Dac::SetSampleRateParams rate{44000.0f};
    PostAndWait([&] { dac->Event(Dac::EVENT_SETSAMPLERATE, &rate); });
    EXPECT_EQ(Attribute(Dac::ATTRIBUTE_GETSAMPLERATE), 44100.0f);
    EXPECT_FLOAT_EQ(system->GetSampleRate(), 44100.0f);
    rate.sampleRate = 96000.0f;
    PostAndWait([&] { dac->Event(Dac::EVENT_SETSAMPLERATE, &rate); });
    EXPECT_EQ(Attribute(Dac::ATTRIBUTE_GETSAMPLERATE), 48000.0f);

    PostAndWait([&] { dac->Event(Dac::EVENT_STOP, nullptr); });
    EXPECT_FALSE(Dac::IsStarted());
}

TEST_F(DacTest, PlayedSamplesReachTheWavSink) {
    const std::string path = zq_test::ProcessTempPath("dac_output.wav");
    ds::DeviceOptions wav;
    wav.sink = ds::Sink::kWavFile;
    wav.wavPath = path.c_str();
    wav.channelCounts = 1u << 2;
    Start(wav);
    ASSERT_TRUE(WaitForTime(0.0));
    system->Lock();
    PlugInRegistry* registry = system->GetPlugInRegistry();
    registry->RegisterPlugInRunTime(SinePlayer::GetPlugInDescRunTime());
    PlugInConfig configs[2] = {{nullptr, registry->GetPlugInHandle(MakeId('S', 'i', 'n', '0')), 2},
                               {nullptr, registry->GetPlugInHandle(MakeId('S', 'e', 'n', '0')), 2}};
    PlugIn* p[2];
    Voice::CreateInstance(0, 2, configs, p, system);
    p[0]->SetAttribute(SinePlayer::ATTRIBUTE_SETFREQUENCY, 1000.0f);
    SinePlayer::PlayParams play{0.0};
    p[0]->Event(SinePlayer::EVENT_PLAY, &play);
    Send::ConnectByPointerParams connect{system->GetMasteringSubMix()};
    p[1]->Event(Send::EVENT_CONNECTBYPOINTER, &connect);
    const double start = system->GetTime();
    system->Unlock();
    ASSERT_TRUE(WaitForPlayed(start + 0.3)) << "0.1 s of tone is measured below";
    system->Release();
    system = nullptr;

    uint16_t channels = 0;
    uint32_t sampleRate = 0, frames = 0;
    int16_t* samples = nullptr;
    ASSERT_TRUE(ds::ReadWavFile(path.c_str(), &channels, &sampleRate, &samples, &frames));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(sampleRate, 48000u);
    // Find the tone and count its zero crossings over 0.1 s: 1 kHz gives 200.
    uint32_t first = 0;
    while (first < frames && std::abs(samples[2 * first]) < 1000) ++first;
    ASSERT_LT(first + 4800, frames) << "the tone was played";
    int crossings = 0, peak = 0;
    for (uint32_t i = first + 1; i < first + 4800; ++i) {
        if ((samples[2 * i] >= 0) != (samples[2 * (i - 1)] >= 0)) ++crossings;
        peak = std::max(peak, std::abs(int(samples[2 * i])));
        ASSERT_EQ(samples[2 * i], samples[2 * i + 1]) << "left and right carry the same tone";
    }
    EXPECT_NEAR(crossings, 200, 3);
    // Folded down from 5.1: L <- L, so the full-scale sine comes through.
    EXPECT_GT(peak, 32000);
    ds::FreeWavSamples(samples);
    std::remove(path.c_str());
}

// A second mastering voice while the first Dac's thread runs: the old thread
// leaves at its next frame (it was waiting for the lock the caller holds), and
// releasing the old voice, before or after, leaves the new output running.
TEST_F(DacTest, ASecondMasteringVoiceTakesOverTheOutput) {
    ds::DeviceOptions device;
    device.sink = ds::Sink::kNull;
    Start(device);
    ASSERT_TRUE(WaitForTime(0.02));
    system->Lock();
    PlugIn* second = Util::CreateBasicMasteringVoice();
    dac->GetVoice()->Release();
    PlugIn* third = Util::CreateBasicMasteringVoice();  // replaces a Dac whose release is still queued
    const double t = system->GetTime();
    system->Unlock();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(WaitForTime(t + 0.05)) << "the newest Dac's thread mixes";
    EXPECT_TRUE(Dac::IsStarted());
    EXPECT_FALSE(Dac::IsSilent());
    system->Lock();
    second->GetVoice()->Release();
    const double u = system->GetTime();
    system->Unlock();
    ASSERT_TRUE(WaitForTime(u + 0.05)) << "releasing a replaced Dac leaves the output running";
    EXPECT_TRUE(Dac::IsStarted());
    EXPECT_EQ(system->GetMasteringSubMix(), third->GetVoice()->GetPlugIn(0));
    dac = third;
}

// A mastering voice made while the released Dac's thread still has to finish
// its frame, and waits for the lock the caller holds to do so: the new Dac
// does not wait for that thread (it would wait for ever), the old thread
// leaves on its own once the lock is free, and the new one mixes.
TEST_F(DacTest, ANewDacNeverWaitsUnderTheLockForTheReleasedOnesThread) {
    ds::DeviceOptions device;
    device.sink = ds::Sink::kNull;
    Start(device);
    ASSERT_TRUE(WaitForTime(0.02));
    // In the frame that ran the release, after its commands, the old thread
    // hands the lock to the game and then needs it back.
    static std::atomic<int> step{0};
    step = 0;
    TimerHandle gate;
    system->Lock();
    ASSERT_EQ(system->AddTimer(
                  &gate,
                  [](void*, float) {
                      if (step != 1 || Dac::IsStarted()) return;
                      System* s = System::GetInstance();
                      s->Unlock();
                      step = 2;
                      while (step != 3) std::this_thread::yield();
                      s->Lock();
                  },
                  nullptr, "gate", 1, 0),
              0);
    dac->GetVoice()->Release();
    step = 1;
    system->Unlock();
    for (int i = 0; i < 4000 && step != 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(step, 2) << "the release ran";

    system->Lock();
    step = 3;
    std::atomic<bool> made{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 10000 && !made; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!made) {
            std::fprintf(stderr, "CreateBasicMasteringVoice waited for the released Dac's thread\n");
            std::abort();
        }
    });
    PlugIn* next = Util::CreateBasicMasteringVoice();
    made = true;
    const double t = system->GetTime();
    system->Unlock();
    watchdog.join();
    ASSERT_NE(next, nullptr);
    dac = next;
    ASSERT_TRUE(WaitForTime(t + 0.05)) << "the new Dac's thread mixes";
    EXPECT_TRUE(Dac::IsStarted());
    system->Lock();
    system->RemoveTimer(&gate);
    system->Unlock();
}

// Nine output threads alive at once, none of them the live Dac's: the first
// Dac's thread held in the middle of a frame, seven replaced ones and a
// released one waiting behind it. A new mastering voice then finds every
// place for a thread on its way out taken and no Dac to replace. When the
// list cannot grow the new voice is refused and no thread is given up; once
// it can, the voice starts, and every thread is collected when the System
// goes (a dropped one would outlive it, and its record would leak).
TEST_F(DacTest, ANewDacWhileNineOutputThreadsLiveKeepsEveryThread) {
    ds::DeviceOptions device;
    device.sink = ds::Sink::kNull;
    Start(device);
    ASSERT_TRUE(WaitForTime(0.02));
    // The first thread stops before the commands of a frame and after them,
    // each time handing the lock to the game until it may go on.
    static std::atomic<int> step{0};
    step = 0;
    const auto hold = [](int at) {
        if (step != at) return;
        System* s = System::GetInstance();
        s->Unlock();
        step = at + 1;
        while (step != at + 2) std::this_thread::yield();
        s->Lock();
    };
    static void (*sHold)(int) = nullptr;
    sHold = hold;
    TimerHandle before, after;
    system->Lock();
    ASSERT_EQ(system->AddTimer(&before, [](void*, float) { sHold(1); }, nullptr, "before", TIMERSTAGE_BEFORECOMMANDS, 0), 0);
    ASSERT_EQ(system->AddTimer(&after, [](void*, float) { sHold(3); }, nullptr, "after", TIMERSTAGE_AFTERCOMMANDS, 0), 0);
    step = 1;
    system->Unlock();
    const auto waitFor = [](int value) {
        for (int i = 0; i < 10000 && step != value; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return step == value;
    };
    ASSERT_TRUE(waitFor(2)) << "the first thread holds before the commands";

    // Eight voices replace one another; the last is released. Their threads
    // wait behind the first one, which runs the commands once let go.
    system->Lock();
    ClearReports();
    for (int i = 0; i < 8; ++i) {
        PlugIn* next = Util::CreateBasicMasteringVoice();
        ASSERT_NE(next, nullptr);
        dac = next;
    }
    dac->GetVoice()->Release();
    step = 3;
    system->Unlock();
    ASSERT_TRUE(waitFor(4)) << "the first thread ran the release and holds after the commands";

    system->Lock();
    EXPECT_FALSE(Dac::IsStarted()) << "the last Dac was released";
    allocator.failNamed = "qv::audio::core::Dac retired threads";
    EXPECT_EQ(Util::CreateBasicMasteringVoice(), nullptr) << "no place for the running thread: the Dac is refused";
    allocator.failNamed = nullptr;
    PlugIn* next = Util::CreateBasicMasteringVoice();
    step = 5;
    const double t = system->GetTime();
    system->Unlock();
    ASSERT_NE(next, nullptr);
    dac = next;
    ASSERT_TRUE(WaitForTime(t + 0.05)) << "the new Dac's thread mixes";
    EXPECT_TRUE(Dac::IsStarted());
    EXPECT_FALSE(Reported("output thread")) << "no thread was given up";
    system->Lock();
    system->RemoveTimer(&before);
    system->RemoveTimer(&after);
    system->Unlock();
}

// While the output thread mixes, the game thread asks whether packets are
// done and reads the voice's latency and decay, which the mixing thread
// changes (the thread checker proves these reads safe).
TEST_F(DacTest, GameThreadReadBacksWhileTheOutputThreadMixes) {
    ds::DeviceOptions device;
    device.sink = ds::Sink::kNull;
    Start(device);
    ASSERT_TRUE(WaitForTime(0.0));
    std::vector<int16_t> samples(2 * 4800, 1000);
    PacketPlayer::Packet packets[4];
    for (PacketPlayer::Packet& packet : packets) packet = {1200, 0, samples.data(), nullptr};
    system->Lock();
    PlugInRegistry* registry = system->GetPlugInRegistry();
    registry->RegisterPlugInRunTime(PacketPlayer::GetPlugInDescRunTime());
    registry->RegisterPlugInRunTime(Delay::GetPlugInDescRunTime());
    system->GetDecoderRegistry()->RegisterDecoder(Pcm16LittleDec::GetDecoderDesc());
    const Delay::ConstructorParams delayParams{0.1f};
    PlugInConfig configs[3] = {{nullptr, PacketPlayer::GetPlugInDescRunTime(), 2},
                               {&delayParams, Delay::GetPlugInDescRunTime(), 2},
                               {nullptr, registry->GetPlugInHandle(MakeId('S', 'e', 'n', '0')), 2}};
    PlugIn* p[3];
    Voice* voice = Voice::CreateInstance(0, 3, configs, p, system);
    ASSERT_NE(voice, nullptr);
    p[1]->SetAttribute(Delay::ATTRIBUTE_SETDELAYTIME, 0.01f);
    Send::ConnectByPointerParams connect{system->GetMasteringSubMix()};
    p[2]->Event(Send::EVENT_CONNECTBYPOINTER, &connect);
    PacketPlayer::PlayParams play{0.0f, 48000.0f, 2.0f};
    p[0]->Event(PacketPlayer::EVENT_PLAY, &play);
    for (PacketPlayer::Packet& packet : packets) {
        PacketPlayer::SubmitParams submit{&packet};
        p[0]->Event(PacketPlayer::EVENT_SUBMIT, &submit);
    }
    system->Unlock();
    bool allDone = false;
    float latency = 0.0f;
    for (int i = 0; i < 2000 && !allDone; ++i) {
        system->Lock();
        allDone = true;
        for (PacketPlayer::Packet& packet : packets) {
            PacketPlayer::IsPacketDoneParams done{&packet, 0.0f};
            p[0]->Event(PacketPlayer::EVENT_ISPACKETDONE, &done);
            allDone = allDone && done.isPacketDone != 0.0f;
        }
        latency = std::max(latency, voice->GetLatency());
        EXPECT_GE(voice->GetDecayTime(), 0.0f);
        system->Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(allDone);
    EXPECT_GE(latency, 0.0f);
    system->Release();  // the packets' samples outlive the mixing
    system = nullptr;
}

}  // namespace
