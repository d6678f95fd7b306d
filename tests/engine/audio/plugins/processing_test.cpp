// Filters, dynamics, delay, fader, route and pause on source voices mixed
// offline: source -> plug-in -> tap.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/plugins/delay.h"
#include "engine/audio/plugins/dynamics_plugins.h"
#include "engine/audio/plugins/filters.h"
#include "engine/audio/plugins/gain_fader.h"
#include "tests/engine/audio/core/test_plugins.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"

namespace {

using namespace zqaudio;

constexpr float kPi = 3.14159265f;

// Voices built here end in their own tap and are not sent to the master, so what a test reads is
// the output of the plug-in at index 1 alone. Changes go in under the lock, then Frames() runs
// with it released, and only then is the result checked.
class ProcessingTest : public OfflineTest {
  protected:
    // A source voice: `source` -> `plugIn` -> tap; returns the plug-ins.
    std::vector<PlugIn*> Chain(PlugInDescRunTime* source, PlugInDescRunTime* plugIn, int channels,
                               const void* params = nullptr) {
        std::vector<PlugIn*> p;
        system->Lock();
        // Only the plug-in under test receives `params`; the source and the tap are built without
        // any.
        Build(0, {{nullptr, source, uint8_t(channels)}, {params, plugIn, uint8_t(channels)}, {nullptr, &gTapDesc, uint8_t(channels)}}, &p);
        system->Unlock();
        Frames(1);  // the first offline call starts the Dac and runs the commands
        return p;
    }
    std::vector<PlugIn*> SineChain(PlugInDescRunTime* plugIn, float hz, int channels = 1, const void* params = nullptr) {
        system->Lock();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(SinePlayer::GetPlugInDescRunTime());
        system->Unlock();
        // Chain has already mixed one frame when it returns, so the sine gets its frequency and
        // play event after that frame and is first heard in the caller's next Frames().
        std::vector<PlugIn*> p = Chain(SinePlayer::GetPlugInDescRunTime(), plugIn, channels, params);
        Set(p[0], SinePlayer::ATTRIBUTE_SETFREQUENCY, hz);
        system->Lock();
        SinePlayer::PlayParams play{0.0};
        p[0]->Event(SinePlayer::EVENT_PLAY, &play);
        system->Unlock();
        return p;
    }
    // Takes the lock itself, so call it outside a locked section. Tests mix at least one frame
    // before they look at the effect.
    void Set(PlugIn* p, int attribute, float value) {
        system->Lock();
        p->SetAttribute(attribute, value);
        system->Unlock();
    }
    // Relies on the tap being the third plug-in, as Chain builds it; a voice built by hand must
    // keep that order.
    static Tap* TapOf(const std::vector<PlugIn*>& p) { return static_cast<Tap*>(p[2]); }
    // Peak of channel 0 over the last `frames` frames the tap recorded.
    static float Peak(const std::vector<PlugIn*>& p, int frames) {
        const std::vector<float>& s = TapOf(p)->channels[0];
        float peak = 0;
        // At least `frames` * 256 samples must have been recorded. With 1280 samples and `frames`
        // 2 the scan covers 768 to 1279. With too few, the unsigned subtraction wraps, the loop
        // body does not run and the peak is 0, which would satisfy an upper-bound check.
        for (size_t i = s.size() - size_t(frames) * 256; i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
        return peak;
    }
};

TEST_F(ProcessingTest, LowPassIir2BypassesNearNyquistAndClampsLowFrequencies) {
    std::vector<PlugIn*> p = SineChain(FilterPlugIn::GetPlugInDescRunTime(FILTER_LOWPASS_IIR2), 12000.0f);
    auto* filter = static_cast<FilterPlugIn*>(p[1]);
    // Just under half the sample rate, 24000 Hz, where the filter is expected to step aside.
    Set(filter, ATTRIBUTE_SETFREQUENCY, 23977.0f);
    Frames(4);
    EXPECT_TRUE(filter->IsBypassed());
    // At 12 kHz there are four samples per period, 0, 1, 0, -1, so the recorded peak really
    // reaches 1. Only the last two of the four frames count, which leaves out the change of
    // setting.
    EXPECT_NEAR(Peak(p, 2), 1.0f, 1e-3);
    Set(filter, ATTRIBUTE_SETFREQUENCY, 10.0f);
    Frames(1);
    EXPECT_FALSE(filter->IsBypassed());
    // 10 Hz would give 2 * pi * 10 / 48000 = 0.00131. The expected value equals 2 * pi * 24 /
    // 48000, so the cutoff is held at 24 Hz.
    EXPECT_FLOAT_EQ(filter->GetLastOmega(), 0.003141593f);
    Set(filter, ATTRIBUTE_SETFREQUENCY, 1000.0f);
    Frames(20);
    // 12000 / 1000 is about 3.6 octaves, or some 43 dB down, a gain near 0.007. The limit of 0.02
    // leaves room, and the first 15 frames are skipped so the filter can settle.
    EXPECT_LT(Peak(p, 5), 0.02f) << "12 kHz is over three octaves above a 12 dB-per-octave cutoff";
}

TEST_F(ProcessingTest, HighPassIir2AtZeroPassesAudioUnchanged) {
    // No cutoff is set, so this runs on the value the filter has from creation.
    std::vector<PlugIn*> p = SineChain(FilterPlugIn::GetPlugInDescRunTime(FILTER_HIGHPASS_IIR2), 440.0f);
    Frames(2);
    EXPECT_TRUE(static_cast<FilterPlugIn*>(p[1])->IsBypassed());
    const std::vector<float>& s = TapOf(p)->channels[0];
    // The second sample of a 440 Hz sine from phase zero is sin(0.0576), about 0.0576. Index 1
    // fits only if the tap's first recorded sample is also the sine's first, so mixing audible
    // frames before this point would break the check.
    EXPECT_FLOAT_EQ(s[1], std::sin(2 * kPi * 440.0f / 48000.0f));
}

TEST_F(ProcessingTest, BandPassIir2QFollowsTheBandwidth) {
    std::vector<PlugIn*> p = SineChain(FilterPlugIn::GetPlugInDescRunTime(FILTER_BANDPASS_IIR2), 1000.0f);
    auto* filter = static_cast<FilterPlugIn*>(p[1]);
    struct Case {
        float bandwidth;
        float q;
    } cases[] = {{100.0f, 10.0f}, {10.0f, 20.0f}};
    for (const Case& c : cases) {
        Set(filter, ATTRIBUTE_SETFREQUENCY, 1000.0f);
        // Attribute 1 is the bandwidth for this filter but the gain in the peaking test below, so
        // its meaning depends on the filter type.
        Set(filter, 1, c.bandwidth);
        Frames(1);
        // Recomputes b0 from the expected Q: w is 0.1309 and sin(w) 0.1305, so Q 10 gives about
        // 0.00648 and Q 20 about 0.00325. The 1e-6 tolerance tells them apart easily.
        const float w = 6.2831855f * 1000.0f / 48000.0f;
        const float alpha = std::sin(w) / (2 * c.q);
        EXPECT_NEAR(filter->GetIir2Coefficients().b0, alpha / (1 + alpha), 1e-6) << c.bandwidth;
    }
}

TEST_F(ProcessingTest, PeakingIir2WithUnityGainIsBypassed) {
    std::vector<PlugIn*> p = SineChain(FilterPlugIn::GetPlugInDescRunTime(FILTER_PEAKING_IIR2), 1000.0f);
    auto* filter = static_cast<FilterPlugIn*>(p[1]);
    Set(filter, ATTRIBUTE_SETFREQUENCY, 1000.0f);
    Set(filter, 2, 10.0f);
    Frames(2);
    EXPECT_TRUE(filter->IsBypassed());
    // The gain is linear: 2.0 is 20 * log10(2), about 6 dB. The sine sits on the centre frequency,
    // so its peak of 1 should become 2.
    Set(filter, 1, 2.0f);
    Frames(20);
    EXPECT_FALSE(filter->IsBypassed());
    EXPECT_NEAR(Peak(p, 5), 2.0f, 0.05f) << "+6 dB at the centre";
}

TEST_F(ProcessingTest, LowPassFir64LagsBy32SamplesAndStopsHighFrequencies) {
    std::vector<PlugIn*> p = SineChain(FilterPlugIn::GetPlugInDescRunTime(FILTER_LOWPASS_FIR64), 15000.0f);
    Set(p[1], ATTRIBUTE_SETFREQUENCY, 2000.0f);
    Frames(10);
    // 50 dB down is 10^(-50 / 20) = 0.00316.
    EXPECT_LT(Peak(p, 5), 0.00316f) << "at least 50 dB down";
    system->Lock();
    Voice* v = p[1]->GetVoice();
    // The voice reports latency in seconds, so it is scaled by the sample rate: 32 samples are
    // about 0.67 ms.
    EXPECT_FLOAT_EQ(v->GetLatency() * 48000.0f, 32.0f);
    system->Unlock();
}

TEST_F(ProcessingTest, HighPassButterworthBypassesLowAndRewritesHighFrequencies) {
    std::vector<PlugIn*> p = SineChain(FilterPlugIn::GetPlugInDescRunTime(FILTER_HIGHPASS_BUTTERWORTH), 440.0f);
    auto* filter = static_cast<FilterPlugIn*>(p[1]);
    Set(filter, ATTRIBUTE_SETFREQUENCY, 100.0f);
    Frames(1);
    EXPECT_TRUE(filter->IsBypassed());
    Set(filter, ATTRIBUTE_SETFREQUENCY, 23900.0f);
    Frames(1);
    float f = 0;
    system->Lock();
    filter->GetAttribute(ATTRIBUTE_SETFREQUENCY, &f);
    system->Unlock();
    // 23760 is 0.99 * 24000. The filter writes the limited value back, so reading the attribute
    // after a frame returns it and not the 23900 that was set.
    EXPECT_FLOAT_EQ(f, 23760.0f);
}

TEST_F(ProcessingTest, CompressorConfigurationFromSettings) {
    std::vector<PlugIn*> p = SineChain(Compressor1::GetPlugInDescRunTime(), 440.0f, 2);
    auto* c = static_cast<Compressor1*>(p[1]);
    Set(c, Compressor1::ATTRIBUTE_SETTHRESHOLD, -20.0f);
    Frames(2);
    EXPECT_FALSE(c->IsActive()) << "ratio 1 passes audio untouched";
    EXPECT_NEAR(Peak(p, 1), 1.0f, 1e-3);
    Set(c, Compressor1::ATTRIBUTE_SETRATIO, 4.0f);
    Set(c, Compressor1::ATTRIBUTE_SETATTACKTIME, 0.0f);
    Frames(1);
    EXPECT_TRUE(c->IsActive());
    // -20 dB is 10^(-20 / 20) = 0.1 linear, and the release threshold is 0.95 of that.
    EXPECT_FLOAT_EQ(c->GetDynamics().GetThreshold(), 0.1f);
    EXPECT_FLOAT_EQ(c->GetDynamics().GetReleaseThreshold(), 0.095f);
    // The exponent is 1 / ratio - 1, here 1 / 4 - 1 = -0.75. A ratio of 1 gives 0, which is no
    // gain change and explains the inactive state above.
    EXPECT_FLOAT_EQ(c->GetDynamics().GetTargetExponent(), -0.75f);
    // A zero attack time still counts as one sample. The release time was not set, so 24000
    // samples is the default of half a second.
    EXPECT_EQ(c->GetDynamics().GetAttackSamples(), 1);
    EXPECT_EQ(c->GetDynamics().GetReleaseSamples(), 24000);
    EXPECT_TRUE(c->GetDynamics().IsLinked());
    Set(c, Compressor1::ATTRIBUTE_SETCHANNELMODE, 0.0f);
    Frames(1);
    EXPECT_FALSE(c->GetDynamics().IsLinked());
    // 40 frames are 10240 samples, over 0.2 s, enough for the gain reduction to show in the last
    // two.
    Frames(40);
    EXPECT_LT(Peak(p, 2), 0.9f);
    // The ratio is still 4 here, so the high threshold alone is what turns the compressor off.
    Set(c, Compressor1::ATTRIBUTE_SETTHRESHOLD, 20.0f);
    Frames(1);
    EXPECT_FALSE(c->IsActive());
    EXPECT_EQ(c->GetDynamics().GetExponent(0), 0.0f) << "turning off clears the state";
}

TEST_F(ProcessingTest, LimiterAttacksOverFiftyMilliseconds) {
    std::vector<PlugIn*> p = SineChain(Limiter1::GetPlugInDescRunTime(), 440.0f);
    auto* l = static_cast<Limiter1*>(p[1]);
    Set(l, Limiter1::ATTRIBUTE_SETTHRESHOLD, -6.0f);
    Frames(1);
    EXPECT_TRUE(l->IsActive());
    // 2400 / 48000 is 0.05 s, without an attack time being set.
    EXPECT_EQ(l->GetDynamics().GetAttackSamples(), 2400);
    // By the compressor's formula, 1 / ratio - 1, this is a ratio of 10: 0.1 - 1 = -0.9.
    EXPECT_FLOAT_EQ(l->GetDynamics().GetTargetExponent(), -0.9f);
}

TEST_F(ProcessingTest, DelayReportsLatencyAndDecayAndEchoes) {
    system->Lock();
    system->GetPlugInRegistry()->RegisterPlugInRunTime(&gSourceDesc);
    system->Unlock();
    std::vector<PlugIn*> p = Chain(&gSourceDesc, Delay::GetPlugInDescRunTime(), 1);
    auto* source = static_cast<TestSource*>(p[0]);
    // A total this large keeps the source from running out during the test; it is cut short
    // further down.
    source->total = 1 << 30;
    source->value = 0.0f;
    auto* delay = static_cast<Delay*>(p[1]);
    Frames(2);
    // With no delay time set the plug-in stays off and adds no latency.
    EXPECT_EQ(delay->GetState(), Delay::STATE_OFF);
    EXPECT_EQ(delay->GetLatencyInSamples(), 0.0f);
    // Created without a maximum: the resize timer enlarges the buffer in the
    // very frame the attribute arrives.
    Set(delay, Delay::ATTRIBUTE_SETDELAYTIME, 0.1f);
    Set(delay, Delay::ATTRIBUTE_SETFEEDBACK, 0.5f);
    source->value = 1.0f;
    // `total` counts from the start of the source, so what has already played must be added to
    // leave exactly one more frame.
    source->total = source->played + 256;  // one frame of ones, then the source ends
    Frames(1);
    EXPECT_EQ(delay->GetState(), Delay::STATE_RUNNING);
    EXPECT_EQ(delay->GetLatencyInSamples(), 4800.0f);
    // One pass of 4800 samples plus the echoes. Feedback 0.5 loses log10(2) = 0.30103 decades per
    // repeat, so falling five decades (100 dB) takes 5 / 0.30103, about 16.6 repeats, and the sum
    // is about 84526 samples.
    EXPECT_NEAR(delay->GetDecaySamples(), 4800.0f + 5.0f * 4800.0f / 0.30103f, 1.0f);
    Frames(40);
    const std::vector<float>& s = TapOf(p)->channels[0];
    // The frame of ones and the 40 after it make 41 frames, so `start` is the first sample of the
    // pulse. They span 10496 samples, enough to contain the second echo at 9600.
    const size_t start = s.size() - 41 * 256;
    EXPECT_EQ(s[start + 4799], 0.0f);
    // The echo must begin exactly at 0.1 * 48000 = 4800; the repeat 4800 later is scaled by the
    // feedback of 0.5.
    EXPECT_EQ(s[start + 4800], 1.0f);
    EXPECT_EQ(s[start + 9600], 0.5f);
}

TEST_F(ProcessingTest, GainFaderSetsAtOnceOrFadesLinearly) {
    system->Lock();
    system->GetPlugInRegistry()->RegisterPlugInRunTime(&gSourceDesc);
    system->Unlock();
    std::vector<PlugIn*> p = Chain(&gSourceDesc, GainFader::GetPlugInDescRunTime(), 1);
    auto* source = static_cast<TestSource*>(p[0]);
    source->total = 1 << 30;
    source->value = 1.0f;
    auto* fader = static_cast<GainFader*>(p[1]);
    system->Lock();
    // The second value is the fade length in seconds and the third the target gain. A length of
    // zero makes the gain jump to 0.5.
    GainFader::StartFadeParams now{0.0, 0.0f, 0.5f, 0.0f};
    fader->Event(GainFader::EVENT_STARTFADE, &now);
    system->Unlock();
    Frames(1);
    EXPECT_EQ(TapOf(p)->channels[0].back(), 0.5f);
    system->Lock();
    // 256 / 48000 s is exactly one frame, so the whole ramp from the current 0.5 up to 1 lies in
    // the next Frames(1).
    GainFader::StartFadeParams fade{0.0, 256.0f / 48000.0f, 1.0f, 0.0f};
    fader->Event(GainFader::EVENT_STARTFADE, &fade);
    system->Unlock();
    Frames(1);
    const std::vector<float>& s = TapOf(p)->channels[0];
    const size_t at = s.size() - 256;
    // Each sample adds 0.5 / 256: the first is 0.50195 and the 256th lands on 1.0 exactly.
    EXPECT_FLOAT_EQ(s[at], 0.5f + 0.5f / 256.0f) << "the first sample already moves";
    EXPECT_EQ(s[at + 255], 1.0f);
    Frames(1);
    // Checked one frame after the ramp ends, once the fader has returned to idle.
    EXPECT_EQ(fader->GetFadeState(), 0);
    float current = 0;
    system->Lock();
    fader->GetAttribute(GainFader::ATTRIBUTE_GETCURRENTGAIN, &current);
    system->Unlock();
    EXPECT_EQ(current, 1.0f);
}

TEST_F(ProcessingTest, PauseFadesOutThenStopsPullingTheSource) {
    system->Lock();
    system->GetPlugInRegistry()->RegisterPlugInRunTime(&gSourceDesc);
    std::vector<PlugIn*> p;
    // Built by hand instead of through Chain, so no frame has been mixed yet. The tap is still
    // third, as TapOf expects.
    Build(0, {{nullptr, &gSourceDesc, 1}, {nullptr, Pause::GetPlugInDescRunTime(), 1}, {nullptr, &gTapDesc, 1}}, &p);
    system->Unlock();
    auto* source = static_cast<TestSource*>(p[0]);
    source->total = 1 << 30;
    source->value = 1.0f;
    auto* pause = static_cast<Pause*>(p[1]);
    Frames(3);
    Set(pause, Pause::ATTRIBUTE_SETPAUSECONTROL, 1.0f);
    Frames(1);
    // This reference is used again after more frames; `back` below is therefore computed from the
    // new size.
    const std::vector<float>& s = TapOf(p)->channels[0];
    const size_t at = s.size() - 256;
    // The fade is linear over 64 samples: sample 32 has gain 1 - 32 / 64 = 0.5 and from sample 64
    // on the frame is silent.
    EXPECT_EQ(s[at], 1.0f);
    EXPECT_FLOAT_EQ(s[at + 32], 0.5f);
    EXPECT_EQ(s[at + 64], 0.0f);
    EXPECT_EQ(s[at + 255], 0.0f);
    // Taken after the fading frame, which still needed source samples; from here on the count must
    // stand still.
    const int played = source->played;
    Frames(2);
    EXPECT_EQ(source->played, played) << "a paused source is not pulled";
    Set(pause, Pause::ATTRIBUTE_SETPAUSECONTROL, 0.0f);
    Frames(1);
    const size_t back = s.size() - 256;
    // Resuming runs the same 64-sample ramp upwards, from 0 through 0.5 to 1.
    EXPECT_EQ(s[back], 0.0f);
    EXPECT_FLOAT_EQ(s[back + 32], 0.5f);
    EXPECT_EQ(s[back + 64], 1.0f);
    EXPECT_EQ(pause->GetPauseState(), Pause::STATE_PLAYING);
}

TEST_F(ProcessingTest, RouteAddsARunOfChannelsIntoTheSubMix) {
    std::vector<PlugIn*> p;
    system->Lock();
    system->GetPlugInRegistry()->RegisterPlugInRunTime(&gSourceDesc);
    Build(0, {{nullptr, &gSourceDesc, 2}, {nullptr, Route::GetPlugInDescRunTime(), 2}}, &p);
    // The last two values are the target channel and the number of channels: 4 + 1 = 5 fits into
    // the six of the submix.
    Route::ConnectByPointerParams connect{masterMix, 1.0f, 4.0f, 1.0f};
    p[1]->Event(Route::EVENT_CONNECTBYPOINTER, &connect);
    system->Unlock();
    auto* source = static_cast<TestSource*>(p[0]);
    source->total = 1 << 30;
    source->value = 0.25f;
    Frames(3);
    EXPECT_TRUE(static_cast<Route*>(p[1])->IsConnected());
    // `tap` is the fixture's tap on the master voice, since this voice has none; it shows what
    // arrived in the submix.
    EXPECT_EQ(tap->channels[4].back(), 0.25f);
    EXPECT_EQ(tap->channels[0].back(), 0.0f);
    system->Lock();
    // 5 + 2 = 7 exceeds the six channels. The refusal also drops the connection made before, as
    // the last check shows.
    Route::ConnectByPointerParams wide{masterMix, 0.0f, 5.0f, 2.0f};
    p[1]->Event(Route::EVENT_CONNECTBYPOINTER, &wide);
    system->Unlock();
    Frames(1);
    EXPECT_TRUE(Reported("NumChannels in SubMix should be equal or greater than targetChannel + numChannels."));
    EXPECT_FALSE(static_cast<Route*>(p[1])->IsConnected()) << "a run that does not fit is refused";
}

}  // namespace
