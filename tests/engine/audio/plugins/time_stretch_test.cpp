// TimeStretch: window sizes, the splice-point search, bypass at ratio 1,
// stretching a tone without changing its pitch, and the way back to 1.
#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "engine/audio/plugins/time_stretch.h"
#include "tests/engine/audio/core/test_plugins.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"

namespace {

using namespace zqaudio;

// A source of sine tones, one frequency per channel, that counts what it
// delivered.
class ToneSource : public PlugIn {
  public:
    float hz[2] = {440.0f, 440.0f};
    long played = 0;
    int wanted = 256;
    static int Size(const PlugInConfig*) { return sizeof(ToneSource); }
    static bool Create(PlugIn* p, const void*) {
        new (p) ToneSource();
        return true;
    }
    static int Pre(PlugIn* p, Mixer*, bool, int samplesWanted) {
        static_cast<ToneSource*>(p)->wanted = samplesWanted;
        return 0;
    }
    static int Process(PlugIn* p, Mixer* m, bool) {
        auto* self = static_cast<ToneSource*>(p);
        const int n = self->wanted;
        for (int c = 0; c < self->GetOutputChannels(); ++c) {
            float* out = m->GetInputBuffer()->GetChannel(c);
            for (int i = 0; i < n; ++i)
                out[i] = 0.5f * std::sin(6.2831853f * self->hz[c % 2] * float(self->played + i) / 48000.0f);
        }
        self->played += n;
        m->SetSrcNumSamples(n);
        m->SetSrcNumChannels(self->GetOutputChannels());
        m->SetSrcSampleRate(m->GetOutputSampleRate());
        return BUFFERSTATUS_AVAILABLE;
    }
};
const uint8_t kToneMap[] = {0, CHANNELMAP_ANY, CHANNELMAP_END};
PlugInDescRunTime gToneDesc = {"Tone", &ToneSource::Size, &ToneSource::Create, &ToneSource::Pre,
                               &ToneSource::Process, kToneMap, nullptr, nullptr, nullptr, nullptr,
                               MakeId('T', 'o', 'n', 'e'), PLUGINTYPE_INPUT_SOURCE, 0, 0, 0, 0, 0, 0};

class TimeStretchTest : public OfflineTest {
  protected:
    void Make(int channels, int mode = TimeStretch::MULTICHANNELMODE_INDEPENDENT_CHANNELS) {
        const TimeStretch::ConstructorParams params{9.0f, float(mode), 16.0f};
        system->Lock();
        Build(0, {{nullptr, &gToneDesc, uint8_t(channels)}, {&params, TimeStretch::GetPlugInDescRunTime(), uint8_t(channels)},
                  {nullptr, &gTapDesc, uint8_t(channels)}},
              &p);
        system->Unlock();
        tone = static_cast<ToneSource*>(p[0]);
        stretch = static_cast<TimeStretch*>(p[1]);
        tap = static_cast<Tap*>(p[2]);
    }
    void SetRatio(float ratio) {
        system->Lock();
        stretch->SetAttribute(TimeStretch::ATTRIBUTE_STRETCHRATIO, ratio);
        system->Unlock();
    }
    float Ratio() {
        float value = 0.0f;
        system->Lock();
        stretch->GetAttribute(TimeStretch::ATTRIBUTE_STRETCHRATIO, &value);
        system->Unlock();
        return value;
    }
    // Upward zero crossings per second over [from, to) of a channel.
    double Frequency(int channel, size_t from, size_t to) {
        const std::vector<float>& s = tap->channels[size_t(channel)];
        int crossings = 0;
        for (size_t i = from + 1; i < to; ++i) crossings += s[i - 1] < 0.0f && s[i] >= 0.0f;
        return double(crossings) * 48000.0 / double(to - from);
    }
    float LargestStep(int channel, size_t from) {
        const std::vector<float>& s = tap->channels[size_t(channel)];
        float largest = 0.0f;
        for (size_t i = from + 1; i < s.size(); ++i) largest = std::max(largest, std::fabs(s[i] - s[i - 1]));
        return largest;
    }

    std::vector<PlugIn*> p;
    ToneSource* tone = nullptr;
    TimeStretch* stretch = nullptr;
    Tap* tap = nullptr;
};

TEST(TimeStretchWindow, SamplesRoundToMultiplesOfEight) {
    struct Case {
        float rate, ms;
        int samples;
    };
    const Case cases[] = {
        {48000, 9, 432},     // exact
        {44100, 9, 392},     // 396: remainder 4 rounds down
        {48000, 9.12f, 440}, // 437: remainder 5 rounds up
        {32000, 5, 160},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeStretch::WindowSamples(c.rate, c.ms), c.samples) << c.rate << " " << c.ms;
}

// The score divides the correlation by the candidate's energy alone, so its
// peak sits at the period or a few samples beside it.
TEST(TimeStretchSearch, FindsThePeriodOfAPeriodicSignal) {
    const int W = 432;
    for (int period : {230, 300, 401}) {
        std::vector<float> signal(size_t(2 * W));
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = std::sin(6.2831853f * float(i % size_t(period)) / float(period)) +
                        0.3f * std::sin(12.566371f * float(i % size_t(period)) / float(period));
        for (int e : {1, 4, 16, 32})
            EXPECT_NEAR(TimeStretch::BestOffset(signal.data(), signal.data() + W, W, e), period, 4) << period << " " << e;
    }
}

TEST_F(TimeStretchTest, RatioOneIsABypassWithoutLatency) {
    Make(1);
    EXPECT_EQ(stretch->GetWindowSizeSamples(), 432);
    EXPECT_EQ(stretch->GetOutputBufferSizeSamples(), 1296);
    Frames(8);
    EXPECT_EQ(stretch->GetState(), TimeStretch::STATE_BYPASS);
    EXPECT_EQ(stretch->GetLatencyInSamples(), 0.0f);
    const std::vector<float>& out = tap->channels[0];
    ASSERT_GT(tone->played, 0);
    const size_t start = out.size() - size_t(tone->played);  // frames before the voice ran
    for (size_t i = 0; i < size_t(tone->played); ++i)
        ASSERT_FLOAT_EQ(out[start + i], 0.5f * std::sin(6.2831853f * 440.0f * float(i) / 48000.0f)) << i;
}

TEST_F(TimeStretchTest, StretchesWithoutChangingThePitch) {
    for (float ratio : {1.25f, 0.8f}) {
        SCOPED_TRACE(ratio);
        Make(1);
        SetRatio(ratio);
        Frames(4);
        const long before = tone->played;
        const size_t from = tap->channels[0].size();
        Frames(200);
        const double consumed = double(tone->played - before);
        const double produced = double(tap->channels[0].size() - from);
        EXPECT_NEAR(produced / consumed, ratio, 0.03);
        EXPECT_NEAR(Frequency(0, from, tap->channels[0].size()), 440.0, 8.0);
        EXPECT_LT(LargestStep(0, from), 0.1f) << "splices are cross-faded";
        EXPECT_EQ(stretch->GetState(), TimeStretch::STATE_STRETCHING);
        system->Lock();
        master->Release();  // rebuild from scratch for the next ratio
        system->Unlock();
        TearDown();
        SetUp();
    }
}

TEST_F(TimeStretchTest, IndependentChannelsClampTheRatio) {
    Make(2);
    SetRatio(2.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(Ratio(), 1.5f);
    EXPECT_FLOAT_EQ(stretch->GetRatioInUse(), 1.5f);
    SetRatio(0.5f);
    Frames(2);
    EXPECT_FLOAT_EQ(Ratio(), 0.75f);
}

TEST_F(TimeStretchTest, CombinedChannelsSpliceTogether) {
    Make(2, TimeStretch::MULTICHANNELMODE_COMBINED_CHANNELS);
    tone->hz[1] = 440.0f;
    SetRatio(1.75f);
    Frames(60);
    EXPECT_FLOAT_EQ(Ratio(), 1.75f) << "combined mode keeps the ratio";
    const std::vector<float>& left = tap->channels[0];
    const std::vector<float>& right = tap->channels[1];
    for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], right[i]) << "identical channels stay identical";
}

TEST_F(TimeStretchTest, ReturningToOneDrainsBackToBypass) {
    Make(1);
    SetRatio(1.3f);
    Frames(20);
    SetRatio(1.0f);
    Frames(1);
    EXPECT_NE(stretch->GetState(), TimeStretch::STATE_STRETCHING);
    Frames(10);
    EXPECT_EQ(stretch->GetState(), TimeStretch::STATE_BYPASS);
    EXPECT_EQ(stretch->GetLatencyInSamples(), 0.0f);
    const size_t from = tap->channels[0].size();
    Frames(30);
    EXPECT_NEAR(Frequency(0, from, tap->channels[0].size()), 440.0, 8.0);
    EXPECT_LT(LargestStep(0, from - 2000), 0.1f) << "no click on the way back";
    EXPECT_EQ(ReportCount(), 0u);
}

}  // namespace
