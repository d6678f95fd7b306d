// SubMix, Send, Gain and SinePlayer through the offline mastering voice.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/core/profiler.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"

namespace {

using namespace zqaudio;

constexpr float kTwoPi = 6.2831855f;

TEST_F(OfflineTest, StereoSineIsFoldedUpIntoTheSixChannelMaster) {
    SineToMaster(1000.0f);
    Frames(3);
    ASSERT_EQ(tap->channels.size(), 6u);
    // Frame 1 runs the commands that insert and connect both voices; the
    // source voice runs first, so the master carries it in that same frame.
    const std::vector<float>& left = tap->channels[0];
    const std::vector<float>& centre = tap->channels[1];
    const std::vector<float>& right = tap->channels[2];
    const float increment = kTwoPi / 48000.0f * 1000.0f;
    float phase = 0.0f;
    for (int i = 0; i < 256; ++i) {
        EXPECT_FLOAT_EQ(left[i], std::sin(phase)) << i;
        EXPECT_EQ(right[i], left[i]);
        EXPECT_EQ(centre[i], 0.0f);
        EXPECT_EQ(tap->channels[5][i], 0.0f);
        phase += increment;
        if (phase >= kTwoPi) phase -= kTwoPi;
    }
}

TEST_F(OfflineTest, SendDisconnectLeavesADeclickTail) {
    std::vector<PlugIn*> p = SineToMaster(375.0f);  // 128 samples per cycle at 48 kHz
    Frames(3);
    system->Lock();
    Send::ConnectByPointerParams none{nullptr};
    p[2]->Event(Send::EVENT_CONNECTBYPOINTER, &none);
    system->Unlock();
    const size_t before = tap->channels[0].size();
    const float last = tap->channels[0][before - 1];
    Frames(1);
    const std::vector<float>& left = tap->channels[0];
    EXPECT_FLOAT_EQ(left[before], last * 16.0f / 17.0f);
    EXPECT_FLOAT_EQ(left[before + 15], last * 1.0f / 17.0f);
    EXPECT_EQ(left[before + 16], 0.0f);
    EXPECT_FALSE(static_cast<Send*>(p[2])->IsConnected());
}

TEST_F(OfflineTest, ReleasedSubMixDisconnectsItsSends) {
    std::vector<PlugIn*> sub;
    system->Lock();
    const SubMix::ConstructorParams name{"Effects"};
    Voice* bus = Build(10, {{&name, Handle("Sub0"), 2}}, &sub);
    std::vector<PlugIn*> p;
    Build(0, {{nullptr, Handle("Sin0"), 2}, {nullptr, Handle("Sen0"), 2}}, &p);
    Send::ConnectByNameParams connect{"Effects"};
    p[1]->Event(Send::EVENT_CONNECTBYNAME, &connect);
    system->Unlock();
    Frames(2);
    EXPECT_TRUE(static_cast<Send*>(p[1])->IsConnected());
    system->Lock();
    bus->Release();
    system->Unlock();
    Frames(1);
    EXPECT_FALSE(static_cast<Send*>(p[1])->IsConnected());
    Frames(1);  // the Send keeps running unconnected
}

TEST_F(OfflineTest, ConnectByUnknownNameIsReported) {
    std::vector<PlugIn*> p;
    system->Lock();
    Build(0, {{nullptr, Handle("Sin0"), 1}, {nullptr, Handle("Sen0"), 1}}, &p);
    Send::ConnectByNameParams connect{"Nowhere"};
    p[1]->Event(Send::EVENT_CONNECTBYNAME, &connect);
    system->Unlock();
    Frames(1);
    EXPECT_TRUE(Reported("Named SubMix not found."));
    EXPECT_FALSE(static_cast<Send*>(p[1])->IsConnected());
}

TEST_F(OfflineTest, DuplicateSubMixNameIsReported) {
    Frames(1);  // the master is listed by its first frame's commands
    std::vector<PlugIn*> p;
    system->Lock();
    const SubMix::ConstructorParams name{"Master"};
    Build(10, {{&name, Handle("Sub0"), 2}}, &p);
    system->Unlock();
    EXPECT_TRUE(Reported("Another SubMix instance is already using this name."));
}

TEST_F(OfflineTest, SineStartingInsideAFrameIsSilentUntilItsStartSample) {
    std::vector<PlugIn*> p;
    system->Lock();
    Build(0, {{nullptr, Handle("Sin0"), 1}, {nullptr, Handle("Sen0"), 1}}, &p);
    p[0]->SetAttribute(SinePlayer::ATTRIBUTE_SETFREQUENCY, 1000.0f);
    Send::ConnectByNameParams connect{"Master"};
    p[1]->Event(Send::EVENT_CONNECTBYNAME, &connect);
    system->Unlock();
    Frames(2);  // the first offline call only starts the Dac; the second mixes at time 0
    // The next frame starts at 256 samples; start 100 samples into it.
    system->Lock();
    SinePlayer::PlayParams play{(256.0 + 100.0) / 48000.0};
    p[0]->Event(SinePlayer::EVENT_PLAY, &play);
    system->Unlock();
    Frames(1);
    const std::vector<float>& centre = tap->channels[1];  // mono folds up to the centre
    ASSERT_EQ(centre.size(), 512u);
    for (int i = 256; i < 356; ++i) ASSERT_EQ(centre[i], 0.0f) << i;
    EXPECT_EQ(centre[356], 0.0f) << "sin(phase 0)";
    EXPECT_GT(centre[357], 0.0f);
}

TEST_F(OfflineTest, GainRampsFromOneToZeroOverTheFirst64Samples) {
    std::vector<PlugIn*> p = SineToMaster(375.0f);
    Frames(3);
    system->Lock();
    p[1]->SetAttribute(Gain::ATTRIBUTE_SETGAIN, 0.0f);
    system->Unlock();
    const size_t at = tap->channels[0].size();
    Frames(1);
    const std::vector<float>& left = tap->channels[0];
    // The unscaled sine at the frame's samples continues its phase.
    const float increment = kTwoPi / 48000.0f * 375.0f;
    float phase = 0.0f;
    for (size_t i = 0; i < at; ++i) {  // samples since the voice joined
        phase += increment;
        if (phase >= kTwoPi) phase -= kTwoPi;
    }
    for (int i = 0; i < 64; ++i) {
        const float gain = 1.0f - float(i) / 64.0f;
        EXPECT_NEAR(left[at + i], std::sin(phase) * gain, 1e-5) << i;
        phase += increment;
        if (phase >= kTwoPi) phase -= kTwoPi;
    }
    for (int i = 64; i < 256; ++i) ASSERT_EQ(left[at + i], 0.0f) << i;
}

TEST_F(OfflineTest, BasicMasteringVoiceRegistersOnceAndReplacesTheMaster) {
    system->Lock();
    PlugInRegistry* registry = system->GetPlugInRegistry();
    const int registered = registry->GetNumRegistered();
    PlugIn* first = Util::CreateBasicMasteringVoice();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(registry->GetNumRegistered(), registered);
    PlugIn* mix = system->GetMasteringSubMix();
    EXPECT_STREQ(mix->GetName(), "Master");
    EXPECT_NE(mix, masterMix);
    system->Unlock();
}

}  // namespace
