// Filter nodes on their own: FIR design, echo lengths, the splitter's rounds
// and the resampler.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/zod9/mix/filter_nodes.h"
#include "engine/zod9/mix/mixer.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace Zod9;

// A source node that counts up from `next`.
struct Ramp {
    // The header has to stay the first member, because RampProcess casts the node pointer back to
    // a Ramp.
    SNDFILTERSTATE h;
    float next;
};
// The source never ends and carries on from next at every pull, so the values show how often and
// how far it was read.
int RampProcess(SNDFILTERSTATE* node, int frames, float*, float* output, int) {
    auto* r = reinterpret_cast<Ramp*>(node);
    for (int i = 0; i < frames; ++i) output[i] = r->next++;
    return frames;
}

TEST(FilterNodes, FirDesignsNormaliseToUnitGainInTheirPassBand) {
    FirNode fir{};
    SFILTER_firinit(&fir, FIR_LOWPASS, 24000 * 256, 48000 * 256, 0);
    // The nine taps are symmetric: c[0] to c[3] appear on both sides of the centre c[4]. Their sum
    // is the gain at zero frequency.
    const float dc = 2.0f * (fir.c[0] + fir.c[1] + fir.c[2] + fir.c[3]) + fir.c[4];
    EXPECT_NEAR(dc, 1.0f, 1e-5f);
    FirNode high{};
    SFILTER_firinit(&high, FIR_HIGHPASS, 1000 * 256, 48000 * 256, 0);
    // At half the sample rate the taps alternate in sign around the centre, so this sum is the
    // gain there.
    const float nyquist = 2.0f * (high.c[0] - high.c[1] + high.c[2] - high.c[3]) + high.c[4];
    EXPECT_NEAR(nyquist, 1.0f, 1e-5f);
}

class EchoTest : public zqaudio::AudioTest {};

TEST_F(EchoTest, DelayLengthsAreSixteenTimesAPrime) {
    // Rate and delay go in as fixed point with 8 fraction bits. The lengths are 16 * 149, 16 * 3
    // and 16 * 53, so a delay of zero still gets three blocks.
    const struct {
        int ms;
        int frames;
    } cases[] = {{50, 2384}, {0, 48}, {16, 16 * 53}};
    for (const auto& c : cases) {
        EchoNode echo{};
        ASSERT_TRUE(SFILTER_echoinit(&echo, 127, 48000 * 256, c.ms * 256));
        EXPECT_EQ(echo.length, c.frames) << c.ms;
        // The node lives on the stack and every case builds its own delay line, so it is destroyed
        // by hand.
        echo.h.destroy(&echo.h);
    }
}

TEST(FilterNodes, SplitterServesOneRoundToTwoCallers) {
    Ramp ramp{};
    ramp.h.process = &RampProcess;
    BufferNode split{};
    SFILTER_splitterinit(&split);
    split.h.input1 = &ramp.h;
    alignas(16) float scratch[64], a[16], b[16], c[16];
    std::memset(scratch, 0, sizeof scratch);
    // The splitter's own buffer comes from the audio core.
    zqaudio::TestAllocator allocator;
    qv::audio::core::System* system = qv::audio::core::System::CreateInstance(&allocator, 65536);
    // The first pull reads 0 to 15 from the ramp and keeps them; the second is served from that
    // buffer. If the splitter had read its input again, b would start at 16.
    ASSERT_EQ(SFILTER_splitter(&split.h, 16, scratch, a, 0), 16);
    ASSERT_EQ(SFILTER_splitter(&split.h, 16, scratch, b, 0), 16);
    ASSERT_EQ(SFILTER_splitter(&split.h, 16, scratch, c, 0), 16);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_EQ(c[0], 16.0f);  // the third pull opened a new round
    // The splitter's buffer belongs to the audio core, so it goes back before the system is
    // released.
    split.h.destroy(&split.h);
    system->Release();
}

TEST(FilterNodes, ResamplerPassesThroughAtUnityAndStepsAtOtherPitches) {
    Ramp ramp{};
    ramp.h.process = &RampProcess;
    ResampleNode node{};
    SFILTER_resampleinit(&node, false);
    node.h.input1 = &ramp.h;
    float scratch[1100], out[1100];
    // Pitch is 16.16 fixed point, so 65536 is 1.0.
    SFILTER_resamplepitch(&node, 65536);
    ASSERT_EQ(node.h.process(&node.h, 16, scratch, out, 0), 16);
    ASSERT_EQ(node.h.process(&node.h, 16, scratch, out, 0), 16);
    EXPECT_EQ(out[0], 16.0f);  // continuous across calls
    EXPECT_EQ(out[15], 31.0f);
    ResampleNode twice{};
    SFILTER_resampleinit(&twice, true);
    Ramp ramp2{};
    ramp2.h.process = &RampProcess;
    twice.h.input1 = &ramp2.h;
    SFILTER_resamplepitch(&twice, 131072);
    ASSERT_EQ(twice.h.process(&twice.h, 16, scratch, out, 0), 16);
    // Only the spacing is checked: at pitch 2.0 neighbouring outputs lie two input samples apart.
    for (int i = 1; i < 16; ++i) EXPECT_FLOAT_EQ(out[i] - out[i - 1], 2.0f) << i;
    ResampleNode still{};
    SFILTER_resampleinit(&still, false);
    Ramp ramp3{};
    ramp3.h.process = &RampProcess;
    still.h.input1 = &ramp3.h;
    SFILTER_resamplepitch(&still, 0);
    ASSERT_EQ(still.h.process(&still.h, 16, scratch, out, 0), 16);
    // Pitch 0 never moves the read position, so the first sample is held.
    for (int i = 1; i < 16; ++i) EXPECT_EQ(out[i], out[0]);
}

}  // namespace
