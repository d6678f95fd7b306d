// Filters, delay lines, FFT, FIR and dynamics against known values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/core/butterworth.h"
#include "engine/audio/core/delay_line.h"
#include "engine/audio/core/dynamics.h"
#include "engine/audio/core/fft.h"
#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::AudioTest;
using zqaudio::Reported;

constexpr float kPi = 3.14159265f;

// Fixture with a prepared Mixer. The processing functions read the mixer's input buffer, write the
// output buffer and swap the two, so afterwards the result is found on the input side. A test
// running several frames swaps again before it goes on.
class DspTest : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        mixer = std::make_unique<Mixer>(system);
        mixer->PrepareBuffers();
    }
    void TearDown() override {
        // The SSE switch is static and outlives the mixer, so it is turned on again in case a test
        // turned it off.
        CpuFeatures::OverrideSse(true);
        // The mixer was built on the system and must be gone before the base TearDown releases
        // that system and counts the live blocks.
        mixer.reset();
        AudioTest::TearDown();
    }
    // Fetch the pointer anew after every processing call, because a swap changes which memory is
    // the input.
    float* In(int c) { return mixer->GetInputBuffer()->GetChannel(c); }
    float* Out(int c) { return mixer->GetInputBuffer()->GetChannel(c); }  // after the swap
    void FillSine(int c, float cyclesPerSample, int frame) {
        // The phase runs on from frame to frame: frame 1 starts at sample 256. Restarting at 0
        // would put a jump at every frame border and spoil the measured peaks.
        for (int i = 0; i < 256; ++i) In(c)[i] = std::sin(2 * kPi * cyclesPerSample * float(frame * 256 + i));
    }
    float Peak(int c) {
        float p = 0;
        for (int i = 0; i < 256; ++i) p = std::max(p, std::fabs(Out(c)[i]));
        return p;
    }
    std::unique_ptr<Mixer> mixer;
};

TEST_F(DspTest, ButterworthSecondOrderLowPassAtQuarterRate) {
    ButterworthCoefficients c;
    // At a quarter of the sample rate the prewarped cutoff tan(pi/4) is 1, so the coefficients are
    // easy to derive: b0 = 1 / (2 + sqrt 2) = 0.2929, b1 is twice that, a1 is 0 and a2 = (2 - sqrt
    // 2) / (2 + sqrt 2) = 0.1716.
    ButterworthDesign(&c, 12000.0f, 2, 48000.0f, BUTTERWORTH_LOWPASS, system);
    EXPECT_NEAR(c.b[0], 0.2929f, 1e-4);
    EXPECT_NEAR(c.b[1], 0.5858f, 1e-4);
    EXPECT_NEAR(c.b[2], 0.2929f, 1e-4);
    EXPECT_NEAR(c.a[0], 1.0f, 1e-6);
    EXPECT_NEAR(c.a[1], 0.0f, 1e-6);
    EXPECT_NEAR(c.a[2], 0.1716f, 1e-4);
}

TEST_F(DspTest, ButterworthHighPassHasUnitGainAtNyquist) {
    for (unsigned order = 1; order <= 4; ++order) {
        ButterworthCoefficients c;
        ButterworthDesign(&c, 1000.0f, order, 48000.0f, BUTTERWORTH_HIGHPASS, system);
        float sa = 0, sb = 0;
        for (unsigned q = 0; q <= order; ++q) {
            // At Nyquist z is -1, so odd powers change sign. The gain there is sb / sa, which is 1
            // when both sums agree.
            const float sign = (q & 1) ? -1.0f : 1.0f;
            sa += c.a[q] * sign;
            sb += c.b[q] * sign;
        }
        EXPECT_NEAR(sa, sb, 1e-5) << order;
    }
}

TEST_F(DspTest, ButterworthFilterPassesLowAndCutsHighSines) {
    // The size depends on the channel count, as the filter keeps history for both channels; the
    // vector supplies the raw memory.
    std::vector<uint8_t> memory(ButterworthFilter::GetSize(2));
    auto* filter = reinterpret_cast<ButterworthFilter*>(memory.data());
    filter->numChannels = 2;
    ButterworthDesign(&filter->coefficients, 1000.0f, 4, 48000.0f, BUTTERWORTH_LOWPASS, system);
    ButterworthReset(filter);
    float passPeak = 0, stopPeak = 0;
    for (int frame = 0; frame < 20; ++frame) {
        FillSine(0, 100.0f / 48000, frame);
        FillSine(1, 8000.0f / 48000, frame);
        ButterworthProcess(filter, mixer.get());
        // The first ten frames are left out, so the transient of the empty history does not count
        // toward the peaks.
        if (frame >= 10) {
            passPeak = std::max(passPeak, Peak(0));
            stopPeak = std::max(stopPeak, Peak(1));
        }
        mixer->SwapBuffers();  // back to the input side for the next frame
    }
    EXPECT_NEAR(passPeak, 1.0f, 0.02f);
    EXPECT_LT(stopPeak, 1e-3f);  // three octaves above a fourth-order cutoff: below -60 dB
}

TEST_F(DspTest, DeclickFadesTheJumpOverSixteenSamples) {
    for (int i = 0; i < 20; ++i) In(0)[i] = 0.0f;
    // The offset to fade out; the buffer itself is silent, so the output shows the fade alone.
    float values[1] = {1.0f};
    Declick(mixer->GetInputBuffer(), values, 1, 256, system);
    // The weight at sample i is (16 - i) / 17: 16/17 at the start and 1/17 at sample 15, so
    // neither end has a full step.
    EXPECT_FLOAT_EQ(In(0)[0], 0.9411765f);
    EXPECT_FLOAT_EQ(In(0)[15], 0.05882353f);
    EXPECT_EQ(In(0)[16], 0.0f);
    // The offset is cleared once used; left in place, it would be added again by the next call.
    EXPECT_EQ(values[0], 0.0f);
}

class DelayLineTest : public DspTest {
  protected:
    void SetUp() override {
        DspTest::SetUp();
        DelayFilter::Init(&filter);
        ASSERT_TRUE(line.Initialize(1, 2000, 1));
        line.SetFilter(&filter.base);
        // aligned_alloc wants a size that is a multiple of the alignment: 704 floats are 2816
        // bytes, 22 * 128.
        local = static_cast<float*>(std::aligned_alloc(128, sizeof(float) * 704));
        line.SetLocalBuffer(local, 704);
    }
    void TearDown() override {
        // The line is released first, since it still refers to the local buffer that is freed
        // next.
        line.Release();
        std::free(local);
        DspTest::TearDown();
    }
    // Feeds an impulse at sample 0 of frame 0 and returns the output stream.
    std::vector<float> RunImpulse(int frames) {
        std::vector<float> out;
        for (int f = 0; f < frames; ++f) {
            for (int i = 0; i < 256; ++i) In(0)[i] = (f == 0 && i == 0) ? 1.0f : 0.0f;
            // Input and output are passed explicitly and nothing is swapped, so the result is read
            // from the output buffer and not through Out.
            line.Process(256, mixer->GetInputBuffer(), mixer->GetOutputBuffer(), IFilter::OVERWRITE);
            const float* o = mixer->GetOutputBuffer()->GetChannel(0);
            // Frames are joined end to end, so an index in the result is the time in samples since
            // the impulse.
            out.insert(out.end(), o, o + 256);
        }
        return out;
    }
    DelayFilter filter;
    DelayLine line;
    // Owned by the fixture. It starts as null, so freeing it does nothing when SetUp stops early.
    float* local = nullptr;
};

TEST_F(DelayLineTest, ShortDelayReadsWhatTheFilterWroteInTheSameCall) {
    // A delay of 40 is shorter than the frame of 256, so echoes must be read back in the call that
    // wrote them.
    line.Reset(40);
    DelayFilter::SetFeedback(&filter, 0.5f);
    std::vector<float> out = RunImpulse(2);
    for (int i = 0; i < 512; ++i) {
        // Echo k arrives at sample 40 * k with gain 0.5 to the power k - 1: 1 at 40, 0.5 at 80,
        // 0.25 at 120, 0.125 at 160. Sample 0 is silent as only the delayed signal is output.
        const float expected = (i == 40) ? 1.0f : (i == 80) ? 0.5f : (i == 120) ? 0.25f : (i > 0 && i % 40 == 0) ? std::pow(0.5f, float(i / 40 - 1)) : 0.0f;
        ASSERT_FLOAT_EQ(out[i], expected) << i;
    }
}

TEST_F(DelayLineTest, LongDelayOutputsSilenceForMissingHistory) {
    line.Reset(1000);
    std::vector<float> out = RunImpulse(5);
    // Sample 1000 falls in the fourth frame, at offset 232. Before it the line reads from before
    // its first input, which has to count as zeros.
    for (int i = 0; i < 1280; ++i) ASSERT_EQ(out[i], i == 1000 ? 1.0f : 0.0f) << i;
}

TEST_F(DelayLineTest, DelayChangeCrossfadesOverExactly128Samples) {
    line.Reset(64);
    // Four frames give 1024 samples of ones, more than either delay reaches back.
    for (int f = 0; f < 4; ++f) {
        for (int i = 0; i < 256; ++i) In(0)[i] = 1.0f;
        line.Process(256, mixer->GetInputBuffer(), mixer->GetOutputBuffer(), IFilter::OVERWRITE);
    }
    // A constant signal under both delays: the fade is invisible except for
    // its weights; use a ramp to see them.
    line.SetDelay(96);
    EXPECT_TRUE(line.IsCrossFading());
    // Silence from here on, so a one in the output can only come from the history.
    for (int i = 0; i < 256; ++i) In(0)[i] = 0.0f;
    line.Process(256, mixer->GetInputBuffer(), mixer->GetOutputBuffer(), IFilter::OVERWRITE);
    // A fade of 128 samples fits in one call of 256, so it is finished on return.
    EXPECT_FALSE(line.IsCrossFading());
    const float* o = mixer->GetOutputBuffer()->GetChannel(0);
    // Old delay 64 reads the ones up to sample 63; the new delay 96 up to 95.
    EXPECT_FLOAT_EQ(o[0], 1.0f);
    // The new delay has weight 1 - 47/128 = 81/128 here, about 0.633, while the old one already
    // reads silence.
    EXPECT_FLOAT_EQ(o[80], (1.0f - float(127 - 80) / 128.0f) * 1.0f);  // only the new delay still sees history
    // The fade is still running, but 100 is past both delays, so both sides read silence.
    EXPECT_EQ(o[100], 0.0f);
    EXPECT_EQ(o[200], 0.0f);
}

TEST_F(DelayLineTest, FeedbackIsLimited) {
    DelayFilter::SetFeedback(&filter, 1.5f);
    EXPECT_FLOAT_EQ(filter.feedback, 0.99f);
    DelayFilter::SetFeedback(&filter, -3.0f);
    EXPECT_FLOAT_EQ(filter.feedback, -0.99f);
    // Holds the value before the latest change: the limited 0.99 of the first call, not the 1.5
    // that was passed.
    EXPECT_FLOAT_EQ(filter.lastFeedback, 0.99f);
}

TEST_F(DspTest, RealFftOfACosineHasOneBin) {
    FftDesc desc;
    ASSERT_EQ(FftCreate(6, false, &desc), 0);  // 64 real points, N = 32
    FftInit(desc.pData, system);
    // The transform works in place and needs two floats more than the input: 64 points give 33
    // bins of real and imaginary parts, 66 floats.
    std::vector<float> data(66, 0.0f);
    // The constant 0.5 sums to 0.5 * 64 = 32 in bin 0, and the unit cosine puts 64 / 2 = 32 in bin
    // 5, so both expected bins are equal.
    for (int i = 0; i < 64; ++i) data[i] = std::cos(2 * kPi * 5 * i / 64.0f) + 0.5f;
    FftForwardReal(desc.pData, data.data());
    for (int k = 0; k <= 32; ++k) {
        const float mag = std::hypot(data[2 * k], data[2 * k + 1]);
        const float expected = (k == 5 || k == 0) ? 32.0f : 0.0f;  // the plain DFT: no scaling
        EXPECT_NEAR(mag, expected, 1e-3) << k;
    }
    FftRelease(&desc);
    EXPECT_EQ(desc.pData, nullptr);
}

TEST_F(DspTest, RealFftRoundTripDoublesTheInput) {
    FftDesc desc;
    ASSERT_EQ(FftCreate(8, false, &desc), 0);
    FftInit(desc.pData, system);
    std::vector<float> data(258, 0.0f), original(256);
    for (int i = 0; i < 256; ++i) original[i] = data[i] = std::sin(float(i) * 0.37f) * 0.8f + float(i % 7) * 0.01f;
    FftForwardReal(desc.pData, data.data());
    FftInverseReal(desc.pData, data.data());
    // Forward and inverse together have a gain of 2, so a caller who wants the input back must
    // halve the result.
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(data[i], 2.0f * original[i], 1e-4) << i;
    FftRelease(&desc);
}

TEST_F(DspTest, Fir64CentreTapDelaysBy32Samples) {
    std::vector<uint8_t> memory(Fir64::GetSize(1, 64));
    auto* state = reinterpret_cast<Fir64State*>(memory.data());
    Fir64::Initialize(state, 1, 64);
    // The filter is symmetric, so 33 values describe the 64 taps: one half and the centre at index
    // 32.
    float h[33] = {};
    h[32] = 1.0f;
    std::vector<float> out;
    for (int f = 0; f < 2; ++f) {
        // A ramp that runs on across frames, so every output value names the input sample it came
        // from.
        for (int i = 0; i < 256; ++i) In(0)[i] = float(f * 256 + i + 1);
        Fir64::Process(state, mixer.get(), h);
        out.insert(out.end(), Out(0), Out(0) + 256);
        mixer->SwapBuffers();
    }
    // Output 256 must be 225, which comes from the first frame; this shows that history is carried
    // between calls. The first 32 samples read the cleared history.
    for (int i = 0; i < 512; ++i) ASSERT_EQ(out[i], i < 32 ? 0.0f : float(i - 32 + 1)) << i;
}

TEST_F(DspTest, HammingWindowShapesHalfTheTaps) {
    float h[33];
    // With ones as coefficients the result is the window itself: 0.54 - 0.46 = 0.08 at the edge
    // and 1 at the centre.
    for (float& v : h) v = 1.0f;
    Fir64::ApplyHammingWindow(h, 64);
    EXPECT_NEAR(h[0], 0.08f, 1e-6);
    EXPECT_NEAR(h[32], 1.0f, 1e-6);
}

class DynamicsTest : public DspTest {};

TEST_F(DynamicsTest, ExponentStepsToTheTargetAndReleasesToZero) {
    Dynamics d;
    d.Configure(0.5f, 0.4f, -0.75f, 4, 4, false);
    float x = 0.0f;
    // Levels above 0.5 move the exponent by -0.75 / 4 = -0.1875 a sample. The fifth value shows
    // that it stops at the target.
    const float steps[] = {-0.1875f, -0.375f, -0.5625f, -0.75f, -0.75f};
    for (float expected : steps) {
        x = d.GainExponent(x, 0.9f);
        EXPECT_FLOAT_EQ(x, expected);
    }
    // A level below 0.4 releases in four equal steps and stays at 0 after them.
    for (float expected : {-0.5625f, -0.375f, -0.1875f, 0.0f, 0.0f}) {
        x = d.GainExponent(x, 0.1f);
        EXPECT_NEAR(x, expected, 1e-6);
    }
    // Exactly 0, not a rounding rest, because the release is stopped at zero.
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(d.GainExponent(-0.3f, 0.45f), -0.3f) << "between the thresholds the exponent holds";
}

TEST_F(DynamicsTest, LinkedChannelsShareTheLoudChannelsReduction) {
    // Runs the SSE and the plain path, which must behave alike.
    for (bool sse : {true, false}) {
        CpuFeatures::OverrideSse(sse);
        Dynamics d;
        d.Configure(0.1f, 0.05f, -0.5f, 64, 64, true);
        d.Reset();
        for (int f = 0; f < 40; ++f) {
            // The input is refilled for every frame, as the swap leaves the buffers with other
            // contents.
            for (int i = 0; i < 256; ++i) {
                In(0)[i] = 1.0f;
                In(1)[i] = 0.5f;  // quiet side
            }
            d.Process(mixer.get(), 2, system);
            // After the last frame the swap is left out, so Out still reads the processed signal.
            if (f < 39) mixer->SwapBuffers();
        }
        const float left = Out(0)[255], right = Out(1)[255];
        EXPECT_LT(left, 0.5f) << sse;
        // The inputs have the ratio 0.5, and it survives only if the quiet channel is reduced by
        // the gain of the loud one.
        EXPECT_NEAR(right / left, 0.5f, 1e-4) << "both channels get the same gain";
    }
}

TEST_F(DynamicsTest, PowApproximationAgreesWithPow) {
    alignas(16) float base[8] = {0.0f, -2.0f, 0.5f, 1.0f, 3.0f, 10.0f, 0.01f, 7.5f};
    alignas(16) float exponent[8] = {-0.5f, 2.0f, -0.75f, -0.3f, -0.25f, -0.1f, -0.9f, 0.0f};
    alignas(16) float out[8];
    PowApprox8(base, 1.0f, exponent, out, 8);
    // A zero base gives 0 even with a negative exponent, where std::pow returns infinity. Signal
    // samples can be zero, so the result has to stay finite.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], -4.0f, 1e-3) << "the sign of a negative base is kept";
    // Starts at 2 because the zero and the negative base differ from std::pow by design. The
    // tolerance is relative, since the results range from about 0.7 to 63.
    for (int i = 2; i < 8; ++i) EXPECT_NEAR(out[i], std::pow(base[i], exponent[i]), 1e-4 * std::pow(base[i], exponent[i])) << i;
}

}  // namespace
