// Pan2D1 on offline source voices: where its points land, the diffuse and
// directional shares, normalisation and the LFE channel.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/plugins/pan2d1.h"
#include "tests/engine/audio/core/test_plugins.h"
#include "tests/engine/audio/plugins/plugins_test_support.h"

namespace {

using namespace zqaudio;

// A source whose channel c carries c + 1.
class CountingSource : public TestSource {
  public:
    // Gives the size of the derived class, because Create constructs a CountingSource in place in
    // the block it is handed.
    static int Size(const PlugInConfig*) { return sizeof(CountingSource); }
    static bool Create(PlugIn* p, const void*) {
        auto* s = new (p) CountingSource();
        s->total = 1 << 30;
        return true;
    }
    static int Process(PlugIn* p, Mixer* m, bool primed) {
        // The base class does the normal processing first and its status is passed on; only the
        // sample values are then replaced, so the order matters.
        const int status = TestSource::Process(p, m, primed);
        for (int c = 0; c < p->GetOutputChannels(); ++c)
            for (int i = 0; i < m->GetSrcNumSamples(); ++i) m->GetInputBuffer()->GetChannel(c)[i] = float(c + 1);
        return status;
    }
};
// Reuses the pre-processing step of TestSource and swaps in this class's size, creation and
// processing functions.
PlugInDescRunTime gCountingSourceDesc = {
    "CountingSource", &CountingSource::Size, &CountingSource::Create, &TestSource::Pre, &CountingSource::Process,
    kSourceMap, nullptr, nullptr, nullptr, nullptr, MakeId('C', 'S', 'r', 'c'), PLUGINTYPE_INPUT_SOURCE, 0, 0, 0, 0, 0, 0};

class Pan2D1Test : public OfflineTest {
  protected:
    // Index 0 is the source, 1 the panner and 2 the tap; Panner and Last rely on this order.
    std::vector<PlugIn*> Chain(int in, int out, const Pan2D1::ConstructorParams* params = nullptr) {
        std::vector<PlugIn*> p;
        system->Lock();
        Build(0, {{nullptr, &gCountingSourceDesc, uint8_t(in)}, {params, Pan2D1::GetPlugInDescRunTime(), uint8_t(out)},
                  {nullptr, &gTapDesc, uint8_t(out)}}, &p);
        system->Unlock();
        Frames(2);
        return p;
    }
    void Set(PlugIn* p, int attribute, float value) {
        system->Lock();
        p->SetAttribute(attribute, value);
        system->Unlock();
        // Frames run after the unlock, so the gains and the tap's newest sample, which Last reads,
        // reflect the new value.
        Frames(2);
    }
    static const Pan2D1* Panner(const std::vector<PlugIn*>& p) { return static_cast<const Pan2D1*>(p[1]); }
    // Sums the squares of the five main gains in a row; the row has five entries whatever the
    // output channel count, and the LFE is not among them.
    static float Energy(const float* row) {
        float e = 0;
        for (int k = 0; k < 5; ++k) e += row[k] * row[k];
        return e;
    }
    float Last(const std::vector<PlugIn*>& p, int channel) { return static_cast<Tap*>(p[2])->channels[channel].back(); }
};

TEST_F(Pan2D1Test, DistanceBeyondTheCircleIsClampedToIt) {
    auto p = Chain(1, 4);
    float atOne[5];
    // Takes a copy, since the row is read again from the panner after the distance has changed.
    std::copy(Panner(p)->GetGainRow(0), Panner(p)->GetGainRow(0) + 5, atOne);
    Set(p[1], Pan2D1::ATTRIBUTE_SETPANDISTANCE, 5.0f);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(Panner(p)->GetGainRow(0)[k], atOne[k], 1e-6) << k;
    // Straight ahead on the circle: front left and right only, equally.
    EXPECT_NEAR(atOne[0], atOne[2], 1e-6);
    EXPECT_NEAR(atOne[3] + atOne[4], 0.0f, 1e-6);
}

TEST_F(Pan2D1Test, DistanceZeroIsFullyDiffuse) {
    auto p = Chain(1, 4);
    Set(p[1], Pan2D1::ATTRIBUTE_SETPANDISTANCE, 0.0f);
    const float* row = Panner(p)->GetGainRow(0);
    // Full diffusion puts as much power in the rear pair as in the front. Four gains of 0.5 would
    // satisfy both checks: 0.25 + 0.25 on each side, 1.0 in all.
    EXPECT_NEAR(row[0] * row[0] + row[2] * row[2], row[3] * row[3] + row[4] * row[4], 1e-5) << "front and rear balance";
    EXPECT_NEAR(Energy(row), 1.0f, 1e-5);
}

TEST_F(Pan2D1Test, StereoOutputFollowsThePanAngle) {
    auto p = Chain(1, 2);
    // The mono source carries 1, so the tap shows the gains themselves. Straight ahead each side
    // gets sqrt(0.5), about 0.707, which keeps the summed power at 1; at 90 degrees the right side
    // takes it all.
    EXPECT_NEAR(Last(p, 0), std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(Last(p, 1), std::sqrt(0.5f), 1e-5);
    Set(p[1], Pan2D1::ATTRIBUTE_SETPANANGLE, 90.0f);
    EXPECT_NEAR(Last(p, 0), 0.0f, 1e-5);
    EXPECT_NEAR(Last(p, 1), 1.0f, 1e-5);
}

TEST_F(Pan2D1Test, NormalisationScalesEachRow) {
    struct Case {
        float mode;
        // Energy goes with the square of the gain: with two inputs, 0.25 means each gain was
        // halved and 0.5 means it was scaled by 1/sqrt(2).
        float energy;
    } cases[] = {{0, 1.0f}, {1, 0.25f}, {2, 0.5f}};
    for (const Case& c : cases) {
        const Pan2D1::ConstructorParams params{45.0f, 135.0f, c.mode};
        auto p = Chain(2, 4, &params);
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(Energy(Panner(p)->GetGainRow(i)), c.energy, 1e-5) << c.mode << " " << i;
    }
}

TEST_F(Pan2D1Test, LfeInputGoesToTheLfeSpeakerOrIsDropped) {
    // Six channels to two: output = sum over the five main inputs only.
    auto p = Chain(6, 2);
    float expected = 0;
    // Input i carries i + 1, so a wrongly routed channel changes the sum. The sixth input, which
    // carries 6, is left out because a stereo output has no LFE speaker.
    for (int i = 0; i < 5; ++i) expected += Panner(p)->GetGainRow(i)[0] * float(i + 1);
    EXPECT_NEAR(Last(p, 0), expected, 1e-4);
    // Six to six with LFE level 0.5: the LFE output is the LFE input halved.
    auto six = Chain(6, 6);
    Set(six[1], Pan2D1::ATTRIBUTE_SETLFELEVEL, 0.5f);
    // Input channel 5 carries 6, and 6 * 0.5 = 3.
    EXPECT_NEAR(Last(six, 5), 3.0f, 1e-5);
    // A mono source into six: the LFE takes the source times its level.
    auto mono = Chain(1, 6);
    Set(mono[1], Pan2D1::ATTRIBUTE_SETLFELEVEL, 0.25f);
    EXPECT_NEAR(Last(mono, 5), 0.25f, 1e-5);
}

}  // namespace
