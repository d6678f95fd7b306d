// Sample conversion, gain, fold-down and fade kernels against known values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/sample_buffer.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::AudioTest;
using zqaudio::Reported;

class KernelsTest : public AudioTest {
  protected:
    // The SSE override is static and outlives the test. Setting it here rather than at the end of
    // a test body also covers a body that an ASSERT leaves early.
    void TearDown() override {
        CpuFeatures::OverrideSse(true);
        AudioTest::TearDown();
    }
};

TEST_F(KernelsTest, FloatsTo16RoundsOnTheBlockPathAndTruncatesOnTheScalarPath) {
    alignas(16) float src[9] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    alignas(16) int16_t dst[9] = {};
    // The sample count picks the path for the whole call: 8 samples go through the block path,
    // while 9 send even the first sample through the scalar one. That is why the same 0.5, scaled
    // to 16383.5, gives 16384 here and 16383 below.
    FloatsTo16(dst, src, 8);
    EXPECT_EQ(dst[0], 16384);  // 16383.5 to even
    FloatsTo16(dst, src, 9);
    EXPECT_EQ(dst[0], 16383);
    src[1] = -1.0f;
    FloatsTo16(dst, src, 9);
    // Scaling by 32767 is symmetric, so -1.0 does not reach -32768.
    EXPECT_EQ(dst[1], -32767);
}

TEST_F(KernelsTest, FloatsTo32ScalesToTheLargestFloatBelowTwoToThe31) {
    alignas(16) float src[8] = {1.0f, -1.0f, 0.0f, 0.5f, 1.0f, -1.0f, 0.0f, 0.25f};
    alignas(16) int32_t dst[8] = {};
    FloatsTo32(dst, src, 8, system);
    // 2147483520 is 2^31 - 128. A float cannot hold 2^31 - 1, and rounding up to 2^31 would
    // overflow int32_t at full scale.
    EXPECT_EQ(dst[0], 2147483520);
    EXPECT_EQ(dst[1], -2147483520);
    EXPECT_EQ(dst[3], 1073741760);
    EXPECT_EQ(zqaudio::ReportCount(), 0u);
    // A sample outside -1..1 must raise the report; the zero report count just above shows that
    // exactly 1.0 and -1.0 do not.
    src[2] = 1.5f;
    FloatsTo32(dst, src, 8, system);
    EXPECT_TRUE(Reported("Invalid floats found in audio signal."));
}

TEST_F(KernelsTest, ClipFloatsGivesTheSameResultOnBothPaths) {
    for (bool sse : {true, false}) {
        CpuFeatures::OverrideSse(sse);
        alignas(16) float p[16];
        // Repeats 3.0, 0.25, -7.0, 0.25, so every group of four has a sample above the range, one
        // below it and two that must pass unchanged.
        for (int i = 0; i < 16; ++i) p[i] = (i % 2) ? 0.25f : (i % 4 == 0 ? 3.0f : -7.0f);
        ClipFloats(p, -1.0f, 1.0f, 16);
        EXPECT_EQ(p[0], 1.0f);
        EXPECT_EQ(p[1], 0.25f);
        EXPECT_EQ(p[2], -1.0f);
    }
}

TEST_F(KernelsTest, GainFormsAgree) {
    // The extra element in `c` leaves room for 256 samples starting at c + 1, which is 4 bytes off
    // the 16-byte alignment.
    alignas(16) float src[256], a[256], b[256], c[257];
    for (int i = 0; i < 256; ++i) src[i] = std::sin(float(i) * 0.1f);
    CpuFeatures::OverrideSse(true);
    CopyWithGain(a, src, 0.3f, 256, system);
    MixWithGain(a, src, 0.2f, 256, system);
    CpuFeatures::OverrideSse(false);
    CopyWithGain(b, src, 0.3f, 256, system);
    MixWithGain(b, src, 0.2f, 256, system);
    CopyWithGain(c + 1, src, 0.3f, 256, system);  // unaligned: scalar form
    MixWithGain(c + 1, src, 0.2f, 256, system);
    // The comparison is exact, not approximate: the scalar and SSE forms must do the same float
    // operations in the same order, and fusing or regrouping them in one form can break this.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(a[i], b[i]);
        EXPECT_EQ(a[i], c[i + 1]);
    }
    EXPECT_EQ(zqaudio::ReportCount(), 0u);
}

TEST_F(KernelsTest, CopyAndMixRefuseOverlappingBuffers) {
    alignas(16) float buf[64] = {};
    CopyWithGain(buf, buf, 1.0f, 64, system);
    EXPECT_TRUE(Reported("Restriction on pointers is violated."));
    // Ranges are half-open. [100, 200) and [200, 300) only touch, while a length of 101 makes the
    // first range cover address 200 as well.
    const uintptr_t starts[2] = {100, 200};
    const uint32_t lengths[2] = {100, 100};
    EXPECT_TRUE(CheckNoOverlap(2, starts, lengths)) << "adjacent ranges do not overlap";
    const uint32_t longer[2] = {101, 100};
    EXPECT_FALSE(CheckNoOverlap(2, starts, longer));
}

TEST_F(KernelsTest, GainRampEndsOnTheTargetAfter64Samples) {
    alignas(16) float src[256], dst[256];
    for (float& s : src) s = 1.0f;
    // The arguments are the starting gain and the step per sample. Sample i gets i / 64 up to 63 /
    // 64, and from sample 64 on the gain is held at 1.0.
    CopyWithGainRamp(dst, src, 0.0f, 1.0f / 64, 256, system);
    EXPECT_EQ(dst[0], 0.0f);
    EXPECT_FLOAT_EQ(dst[63], 63.0f / 64);
    for (int i = 64; i < 256; ++i) ASSERT_EQ(dst[i], 1.0f) << i;

    // A nonzero destination shows that the mix adds: 0.5 + 1.0 at the start, and an unchanged 0.5
    // once the gain has fallen to 0.
    for (float& d : dst) d = 0.5f;
    MixWithGainRamp(dst, src, 1.0f, -1.0f / 64, 256, system);
    EXPECT_EQ(dst[0], 1.5f);
    EXPECT_EQ(dst[255], 0.5f);
}

TEST_F(KernelsTest, FoldDownMixRampStopsAt64Of65) {
    alignas(16) float src[256], dst[256] = {};
    for (float& s : src) s = 1.0f;
    float* d[1] = {dst};
    float* s[1] = {src};
    // The gain moves from 0.0, the fourth argument, towards 1.0, the third, in steps of 1/65. It
    // takes 64 steps and then holds, so the rest of the frame stays at 64/65 and not at the
    // target.
    FoldDownMixRamp(d, s, 1.0f, 0.0f, 1, 1, 256, system);
    for (int i = 64; i < 256; ++i) ASSERT_FLOAT_EQ(dst[i], 64.0f / 65.0f) << i;
}

TEST_F(KernelsTest, FoldDownMapsChannelsByTheTable) {
    alignas(16) static float in[6][64];
    alignas(16) static float out[6][64];
    for (auto& ch : in)
        for (float& v : ch) v = 0.0f;
    for (float& v : in[1]) v = 1.0f;  // centre
    for (float& v : in[5]) v = 1.0f;  // low frequency
    float* src[6] = {in[0], in[1], in[2], in[3], in[4], in[5]};
    float* dst[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};

    // Expected level per destination channel when centre and low frequency are both 1.0. Mono
    // takes the centre at full gain, stereo and four channels split it at 0.707 over the first
    // two. The low-frequency channel adds nothing, or the sums would be higher.
    struct Case {
        unsigned numDst;
        float expected[4];
    } cases[] = {{1, {1.0f}}, {2, {0.707f, 0.707f}}, {4, {0.707f, 0.707f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        // FoldDownMix adds to its destination, so the outputs must be zeroed before each case.
        for (auto& ch : out)
            for (float& v : ch) v = 0.0f;
        FoldDownMix(dst, src, 1.0f, c.numDst, 6, 64, system);
        for (unsigned ch = 0; ch < c.numDst; ++ch) EXPECT_FLOAT_EQ(out[ch][10], c.expected[ch]) << c.numDst << "/" << ch;
    }

    // Fold-up copies zero what no entry reaches.
    for (auto& ch : out)
        for (float& v : ch) v = 9.0f;
    for (float& v : in[0]) v = 0.5f;
    // One source channel onto six: the mono input lands on the centre alone, at 0.5 x 2.0 = 1.0.
    // The 9.0 written beforehand proves that the copy clears the other five channels instead of
    // skipping them.
    FoldDownCopy(dst, src, 2.0f, 6, 1, 64, system);
    EXPECT_EQ(out[1][0], 1.0f);
    for (int ch : {0, 2, 3, 4, 5}) EXPECT_EQ(out[ch][0], 0.0f) << ch;

    // Two sources onto three destinations has no entry in the mapping table, which is reported.
    FoldDownMix(dst, src, 1.0f, 3, 2, 64, system);
    EXPECT_TRUE(Reported("pFoldDownGroup->mappingStartIndex != 255"));
}

TEST_F(KernelsTest, GainVectorsFollowTheirCurves) {
    float out[8];
    // The vector starts 2 samples before a fade of 4. A sample at fade position p gets (p + 1) /
    // 4, limited to 0..1, so position -1 gives 0, position 0 gives 0.25 and position 3 already
    // gives the full 1.
    GainVectorLinearAmplitude(out, 8, 0.0f, 1.0f, -2, 4, system);
    const float expected[8] = {0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;

    GainVectorLinearAmplitude(out, 4, 1.0f, 0.0f, 0, 4, system);
    EXPECT_EQ(out[3], 0.0f) << "a falling fade lands exactly on its end";
    GainVectorSine(out, 4, 0.0f, 1.0f, 0, 4, system);
    // Position 1 is halfway, (1 + 1) / 4, and half of the quarter sine is sin(pi / 4).
    EXPECT_NEAR(out[1], std::sin(3.1415927f / 4), 1e-6);
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    GainVectorLinearPower(out, 4, 0.0f, 1.0f, 0, 4, system);
    // The linear power curve is the square root of the linear one: sqrt(1 / 4) = 0.5 at position
    // 0.
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);

    // Positions -5 and -4 both lie before the fade, so no sample of this vector belongs to it.
    GainVectorLinearAmplitude(out, 2, 0.0f, 1.0f, -5, 4, system);
    EXPECT_TRUE(Reported("Called before fade start"));
}

TEST_F(KernelsTest, DecibelsAndCents) {
    // Zero has no finite logarithm, so silence maps to a fixed floor of -1000 dB; the cents
    // conversion below uses -100000 in the same way.
    EXPECT_EQ(Util::GainLinearToDb(0.0f), -1000.0f);
    EXPECT_EQ(Util::GainLinearToDb(1.0f), 0.0f);
    EXPECT_NEAR(Util::GainLinearToDb(0.5f), -6.0206f, 1e-4);
    EXPECT_NEAR(Util::PitchLinearToCents(2.0f), 1200.0f, 1e-3);
    EXPECT_EQ(Util::PitchLinearToCents(0.0f), -100000.0f);
    Util::GainLinearToDb(-1.0f);
    EXPECT_TRUE(Reported("Only positive gain values can be converted into dB."));
}

TEST_F(KernelsTest, ReorderWaveInterleavesInDeviceOrder) {
    alignas(16) float data[6 * 4];
    // Each value encodes its origin as channel * 10 + sample, so 51 in the output means channel 5,
    // sample 1.
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < 4; ++i) data[c * 4 + i] = float(c * 10 + i);
    alignas(16) uint8_t header[sizeof(SampleBuffer)];
    SampleBuffer* buffer = SampleBuffer::Construct(header, 6, 4, data, system);
    float out[24] = {};
    ReorderWave(out, buffer, 6, 4, system);
    // The second interleaved frame, which shows the source channel order 0, 2, 1, 5, 3, 4: centre
    // moves behind the right channel and low frequency moves ahead of the surrounds.
    const float frame1[6] = {1, 21, 11, 51, 31, 41};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(out[6 + s], frame1[s]);

    float untouched[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    // A channel count of 3 is refused with a single report, and the output must be left as it was.
    ReorderWave(untouched, buffer, 3, 2, system);
    EXPECT_EQ(untouched[0], 7.0f);
    EXPECT_EQ(zqaudio::ReportCount(), 1u);
}

TEST_F(KernelsTest, BiquadLowPassPassesDcAndStopsNyquist) {
    // Unit DC gain low-pass: b = (1,2,1)/4 with no feedback.
    const Iir2Coefficients c{0.0f, 0.0f, 0.25f, 0.5f, 0.25f};
    Iir2State state;
    Iir2Reset(&state);
    alignas(16) float in[256], out[256];
    // Alternating +1 and -1 is the Nyquist frequency, where the taps cancel: (1 - 2 + 1) / 4 = 0.
    // A constant 1 gives (1 + 2 + 1) / 4 = 1.
    for (int i = 0; i < 256; ++i) in[i] = (i % 2) ? -1.0f : 1.0f;
    Iir2Process(&state, out, in, &c, system);
    EXPECT_NEAR(out[100], 0.0f, 1e-6);
    for (float& v : in) v = 1.0f;
    // The state still holds the end of the alternating signal. Without feedback that reaches only
    // the first two outputs, so sample 200 is well clear of it.
    Iir2Process(&state, out, in, &c, system);
    EXPECT_NEAR(out[200], 1.0f, 1e-6);
}

TEST_F(KernelsTest, VectorProductsMultiplyElementwise) {
    alignas(16) float a[16], b[16], c[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = float(i);
        b[i] = 0.5f;
    }
    VectorProduct(c, a, b, 16, system);
    // Overwrites its first operand, so it has to come after the call above, which still needs the
    // original `a`.
    VectorProductInPlace(a, b, 16, system);
    EXPECT_EQ(c[15], 7.5f);
    EXPECT_EQ(a[15], 7.5f);
    // The sample count must be a multiple of 16; 8 is reported.
    VectorProduct(c, a, b, 8, system);
    EXPECT_TRUE(Reported("(numSamples % 16) == 0"));
}

}  // namespace
