// Channel plug-ins and RawPuller2 on offline source voices.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/plugins/channels.h"
#include "engine/audio/plugins/raw_puller.h"
#include "engine/audio/plugins/resample.h"
#include "tests/engine/audio/core/test_plugins.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"

namespace {

using namespace zqaudio;

// Runs a plug-in between a source with a different constant on each channel and a tap that records
// what arrives. A sample's value therefore tells which input channel it came from and what gain it
// met.
class ChannelsTest : public OfflineTest {
  protected:
    // source (n channels of `value`, channel c scaled by c + 1) -> plug-in -> tap
    std::vector<PlugIn*> Chain(PlugInDescRunTime* plugIn, int in, int out, const void* params = nullptr) {
        std::vector<PlugIn*> p;
        system->Lock();
        // The order fixes the indices the tests use: 0 is the source, 1 the plug-in under test and
        // 2 the tap. Null parameters leave the plug-in at its defaults.
        Build(0, {{nullptr, &gDistinctSourceDesc, uint8_t(in)}, {params, plugIn, uint8_t(out)}, {nullptr, &gTapDesc, uint8_t(out)}}, &p);
        system->Unlock();
        Frames(2);
        return p;
    }
    // Fits only voices made by Chain, since it takes plug-in 2 to be the tap. The tap must already
    // hold samples, because back() on an empty vector is undefined.
    float Last(const std::vector<PlugIn*>& p, int channel) { return static_cast<Tap*>(p[2])->channels[channel].back(); }

    // A source whose channel c carries c + 1.
    class DistinctSource : public TestSource {
      public:
        static int Size(const PlugInConfig*) { return sizeof(DistinctSource); }
        static bool Create(PlugIn* p, const void*) {
            // Builds the object in storage the caller provides, which is why Size must report the
            // size of this class.
            auto* s = new (p) DistinctSource();
            s->total = 1 << 30;
            return true;
        }
        static int Process(PlugIn* p, Mixer* m, bool primed) {
            // The base class runs first, so the loop below works with the sample count and buffer
            // it leaves in the mixer and has the last word on the contents.
            const int status = TestSource::Process(p, m, primed);
            for (int c = 0; c < p->GetOutputChannels(); ++c)
                for (int i = 0; i < m->GetSrcNumSamples(); ++i) m->GetInputBuffer()->GetChannel(c)[i] = float(c + 1);
            return status;
        }
    };
    static inline PlugInDescRunTime gDistinctSourceDesc = {
        "DistinctSource", &DistinctSource::Size, &DistinctSource::Create, &TestSource::Pre, &DistinctSource::Process,
        kSourceMap, nullptr, nullptr, nullptr, nullptr, MakeId('D', 'S', 'r', 'c'), PLUGINTYPE_INPUT_SOURCE, 0, 0, 0, 0, 0, 0};
};

TEST_F(ChannelsTest, MapChannelsDefaultsToIdentityAndSilencesMissingChannels) {
    // No table is passed, so output c takes input c. Outputs 2 to 5 have no input behind them and
    // must be silent.
    std::vector<PlugIn*> p = Chain(MapChannels::GetPlugInDescRunTime(), 2, 6);
    EXPECT_EQ(Last(p, 0), 1.0f);
    EXPECT_EQ(Last(p, 1), 2.0f);
    for (int c = 2; c < 6; ++c) EXPECT_EQ(Last(p, c), 0.0f) << c;
}

TEST_F(ChannelsTest, MapChannelsFollowsItsTable) {
    // Indexed by output channel, each entry naming the input to read. All 64 entries are set
    // before the overrides, so none is left uninitialised.
    float map[64];
    for (int c = 0; c < 64; ++c) map[c] = float(c);
    // Output 0 reads input 1 and so carries 2.0. Entry -1 names no input and gives silence, and
    // output 3 reads input 0, which carries 1.0.
    map[0] = 1.0f;
    map[1] = -1.0f;
    map[2] = 5.0f;  // the source has no channel 5
    map[3] = 0.0f;
    std::vector<PlugIn*> p = Chain(MapChannels::GetPlugInDescRunTime(), 2, 4, map);
    EXPECT_EQ(Last(p, 0), 2.0f);
    EXPECT_EQ(Last(p, 1), 0.0f);
    EXPECT_EQ(Last(p, 2), 0.0f);
    EXPECT_EQ(Last(p, 3), 1.0f);
}

TEST_F(ChannelsTest, RechannelFoldsUpThroughTheStandardMaps) {
    // Mono goes to both sides at 0.707, about 3 dB down, which keeps the total power close to that
    // of the single channel.
    std::vector<PlugIn*> p = Chain(Rechannel::GetPlugInDescRunTime(), 1, 2);
    EXPECT_FLOAT_EQ(Last(p, 0), 0.707f);
    EXPECT_FLOAT_EQ(Last(p, 1), 0.707f);
    // With equal channel counts the signal passes unscaled: channel 1 keeps its 2.0.
    std::vector<PlugIn*> same = Chain(Rechannel::GetPlugInDescRunTime(), 2, 2);
    EXPECT_EQ(Last(same, 1), 2.0f);
}

TEST_F(ChannelsTest, MatrixPannerGivesEachSpeakerItsGain) {
    // No gain is set at first, and the checks below show that each speaker then starts at 1. Only
    // the rear right, channel 3 of 4, is changed.
    std::vector<PlugIn*> p = Chain(MatrixPanner::GetPlugInDescRunTime(), 1, 4);
    system->Lock();
    p[1]->SetAttribute(MatrixPanner::ATTRIBUTE_SETGAIN_REARRIGHT, -0.5f);
    system->Unlock();
    Frames(1);
    const std::vector<float>& rr = static_cast<Tap*>(p[2])->channels[3];
    // The index picks sample 32 of the newest 256-sample frame, halfway through the ramp from 1 to
    // -0.5: 1 - 1.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(rr[rr.size() - 256 + 32], 1.0f - 1.5f * 32.0f / 64.0f) << "a 64-sample ramp";
    EXPECT_EQ(rr.back(), -0.5f);
    EXPECT_EQ(Last(p, 0), 1.0f);
}

TEST_F(ChannelsTest, Pan2DStereoFollowsTheAzimuth) {
    // Azimuth is in degrees, clockwise from straight ahead. In front, both sides get the square
    // root of 0.5, so their squares add up to 1.
    struct Case {
        float azimuth;
        float left;
        float right;
    } cases[] = {{0.0f, std::sqrt(0.5f), std::sqrt(0.5f)}, {90.0f, 0.0f, 1.0f}, {270.0f, 1.0f, 0.0f}};
    std::vector<PlugIn*> p = Chain(Pan2D::GetPlugInDescRunTime(), 1, 2);
    for (const Case& c : cases) {
        system->Lock();
        p[1]->SetAttribute(Pan2D::ATTRIBUTE_SETAZIMUTH, c.azimuth);
        system->Unlock();
        // One voice serves all the cases, so each starts from the gains of the one before. Only
        // the newest sample is checked, after the change has had two frames to finish.
        Frames(2);
        EXPECT_NEAR(Last(p, 0), c.left, 1e-5) << c.azimuth;
        EXPECT_NEAR(Last(p, 1), c.right, 1e-5) << c.azimuth;
    }
}

TEST_F(ChannelsTest, Pan2DSurroundGeometry) {
    std::vector<PlugIn*> quad = Chain(Pan2D::GetPlugInDescRunTime(), 1, 4);
    system->Lock();
    quad[1]->SetAttribute(Pan2D::ATTRIBUTE_SETAZIMUTH, 45.0f);
    system->Unlock();
    Frames(2);
    // The pointer is fetched once and read again after the azimuth changes, so the later check
    // relies on it still pointing at the plug-in's current gains.
    const float* g = static_cast<Pan2D*>(quad[1])->GetGains();
    EXPECT_NEAR(g[1], 1.0f, 1e-5) << "all of it in front right";
    EXPECT_NEAR(g[0] + g[2] + g[3], 0.0f, 1e-5);
    system->Lock();
    quad[1]->SetAttribute(Pan2D::ATTRIBUTE_SETAZIMUTH, 180.0f);
    system->Unlock();
    Frames(1);
    // Straight behind lies midway between the rear speakers, so the two share the signal equally.
    EXPECT_NEAR(g[2], g[3], 1e-5);

    std::vector<PlugIn*> six = Chain(Pan2D::GetPlugInDescRunTime(), 1, 6);
    // No azimuth is set here, so these are the default gains after the two frames that Chain runs.
    const float* s = static_cast<Pan2D*>(six[1])->GetGains();
    EXPECT_NEAR(s[0], 0.0f, 1e-5);
    EXPECT_NEAR(s[1], 0.0f, 1e-5);
    EXPECT_NEAR(s[4], 1.0f, 1e-5) << "azimuth 0 with centre level 1: all in the centre";
    // The centre has gain index 4 but comes out on output channel 1. Gains and output channels are
    // ordered differently with six speakers, so an index for one must not be used for the other.
    EXPECT_NEAR(Last(six, 1), 1.0f, 1e-5);
}

struct PullContext {
    int calls = 0;
    bool answer = true;
};
// Writes the channels one after the other, not interleaved, so dest needs room for 2 * n floats
// and the callback suits only a two-channel puller. It fills the buffer even when it answers
// false.
bool Pull(int n, float* dest, float, void* context) {
    auto* c = static_cast<PullContext*>(context);
    ++c->calls;
    for (int i = 0; i < n; ++i) {
        dest[i] = 0.5f;       // channel 0
        dest[n + i] = -0.5f;  // channel 1
    }
    return c->answer;
}

TEST_F(ChannelsTest, RawPullerAnnouncesItsFormatThenPlaysTheCallbacksSamples) {
    std::vector<PlugIn*> p;
    system->Lock();
    // There is no plug-in in between, so the tap is at index 1 and Last cannot be used here.
    Build(0, {{nullptr, RawPuller2::GetPlugInDescRunTime(), 2}, {nullptr, &gTapDesc, 2}}, &p);
    PullContext context;
    RawPuller2::PlayParams play{2.0f, 48000.0f, &context, &Pull};
    p[0]->Event(RawPuller2::EVENT_PLAY, &play);
    system->Unlock();
    Frames(2);
    auto* tap = static_cast<Tap*>(p[1]);
    ASSERT_EQ(tap->channels.size(), 2u);
    EXPECT_EQ(tap->channels[0].back(), 0.5f);
    EXPECT_EQ(tap->channels[1].back(), -0.5f);
    EXPECT_EQ(context.calls, 1) << "the first pass only announces the format";
    context.answer = false;
    // The check compares lengths, not values: on a false answer the tap must get no samples at
    // all, not even zeros.
    const size_t before = tap->channels[0].size();
    Frames(1);
    EXPECT_EQ(tap->channels[0].size(), before) << "nothing this frame: the voice stays silent";
    context.answer = true;
    // No second play event is sent. A false answer skips one frame and does not end the play.
    Frames(1);
    EXPECT_EQ(tap->channels[0].back(), 0.5f) << "the play goes on";
}

// A ramp source: sample k of the stream is k / 1000.
struct RampContext {
    int next = 0;
    float pitch = 0.0f;
};
// Mono only. The position carries over between calls, so the ramp has no seams, and a sample lost
// or repeated by the resampler would show as a wrong slope.
bool Ramp(int n, float* dest, float pitch, void* context) {
    auto* c = static_cast<RampContext*>(context);
    c->pitch = pitch;
    for (int i = 0; i < n; ++i) dest[i] = float(c->next + i) / 1000.0f;
    c->next += n;
    return true;
}

TEST_F(ChannelsTest, ResampleConvertsTheSourceRateByLinearInterpolation) {
    std::vector<PlugIn*> p;
    system->Lock();
    Build(0, {{nullptr, RawPuller2::GetPlugInDescRunTime(), 1}, {nullptr, Resample::GetPlugInDescRunTime(), 1},
              {nullptr, &gTapDesc, 1}},
          &p);
    RampContext context;
    // The source runs at 24000 against an output rate of 48000, hence the ratio of 0.5 expected
    // below.
    RawPuller2::PlayParams play{1.0f, 24000.0f, &context, &Ramp};
    p[0]->Event(RawPuller2::EVENT_PLAY, &play);
    system->Unlock();
    Frames(6);
    EXPECT_FLOAT_EQ(static_cast<Resample*>(p[1])->GetEffectiveRatio(), 0.5f);
    EXPECT_FLOAT_EQ(context.pitch, 0.5f) << "the source reads the pitch product";
    const std::vector<float>& s = static_cast<Tap*>(p[2])->channels[0];
    // Also guards the loop below: with fewer than 512 samples the unsigned start index would wrap
    // around.
    ASSERT_GE(s.size(), 1024u);
    // At half the rate each output step advances half an input sample.
    for (size_t i = s.size() - 512; i < s.size(); ++i) ASSERT_NEAR(s[i] - s[i - 1], 0.0005f, 1e-6) << i;
    // For example, 1280 output samples may use at most 648 input samples: half of them plus 8 for
    // reading ahead.
    EXPECT_LE(context.next, int(s.size() / 2) + 8) << "the source is pulled in proportion";
}

// A source that claims more samples than Resample can take in one pull.
class OverfullSource : public TestSource {
  public:
    // Adds no data members, so the description can reuse TestSource::Size. A new field would need
    // a Size of its own.
    static bool Create(PlugIn* p, const void*) {
        new (p) OverfullSource();
        return true;
    }
    static int Process(PlugIn*, Mixer* m, bool) {
        // Only the count is set and no samples are written, so Resample has to refuse the pull on
        // the count alone.
        m->SetSrcNumSamples(Resample::MAX_INPUTSIZE + 100);
        return BUFFERSTATUS_AVAILABLE;
    }
};
PlugInDescRunTime gOverfullDesc = {"Overfull", &TestSource::Size, &OverfullSource::Create, &TestSource::Pre,
                                   &OverfullSource::Process, kSourceMap, nullptr, nullptr, nullptr, nullptr,
                                   MakeId('O', 'v', 'f', 'S'), PLUGINTYPE_INPUT_SOURCE, 0, 0, 0, 0, 0, 0};

TEST_F(ChannelsTest, ResampleRefusingAnOverfullPullGivesItsScratchBack) {
    std::vector<PlugIn*> p;
    system->Lock();
    Build(0, {{nullptr, &gOverfullDesc, 1}, {nullptr, Resample::GetPlugInDescRunTime(), 1}}, &p);
    // Measured after the voice is built and before any frame runs, so whatever building it took is
    // not mistaken for lost scratch.
    const uintptr_t freeBefore = system->GetStackAllocator()->GetFreeBytes();
    system->Unlock();
    // Several frames are run so that scratch kept by any one of them would still be missing at the
    // end.
    Frames(3);
    system->Lock();
    EXPECT_EQ(system->GetStackAllocator()->GetFreeBytes(), freeBefore) << "every frame's scratch is back";
    EXPECT_FALSE(Reported("stack full")) << "no scratch is asked for";
    system->Unlock();
}

}  // namespace
