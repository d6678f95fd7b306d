// The MT block decoder on streams written bit by bit in the test: the stream
// header's gain table, both excitation codes, pitch prediction across the
// history, the lattice synthesis, half-rate subframes, header mode with its
// raw-sample patches, and inputs that are refused or split.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/mt_block_decoder.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using Zod9::CMTBLKDecf;

// Writes bits least significant first, as the decoder reads them.
class BitWriter {
  public:
    void Put(uint32_t value, int n) {
        for (int i = 0; i < n; ++i) Bit((value >> i) & 1u);
    }
    // Codes in reading order; spaces are ignored.
    void Bits(const std::string& text) {
        for (char c : text)
            if (c == '0' || c == '1') Bit(c == '1' ? 1u : 0u);
    }
    void Align() { mBit = 0; }
    void Byte(uint8_t b) {
        Align();
        mBytes.push_back(b);
    }
    void Word(int16_t w) {
        Byte(uint8_t(uint16_t(w) >> 8));
        Byte(uint8_t(w));
    }
    std::vector<uint8_t> Take(size_t slack = 8) {
        std::vector<uint8_t> out = mBytes;
        out.resize(out.size() + slack, 0);
        return out;
    }

  private:
    void Bit(uint32_t b) {
        if (mBit == 0) mBytes.push_back(0);
        mBytes.back() |= uint8_t(b << mBit);
        mBit = (mBit + 1) & 7;
    }
    std::vector<uint8_t> mBytes;
    int mBit = 0;
};

std::string SixBits(int v) {
    std::string s;
    for (int i = 0; i < 6; ++i) s += ((v >> i) & 1) != 0 ? '1' : '0';
    return s;
}

// n zero values in the frame's excitation code.
std::string Zeros(bool entropy, int n) {
    std::string s;
    if (!entropy) return std::string(size_t(n), '0');
    while (n >= 7) {
        int run = n < 70 ? n : 70;
        if (n - run > 0 && n - run < 7) run = n - 7;
        s += "11111111" + SixBits(run - 7);
        n -= run;
    }
    for (; n > 0; --n) s += "00";
    return s;
}

struct Sub {
    int lag = 0, pitch = 0, gain = 0, coded = 0, otherZero = 1;
    std::string bits;  // empty: silence
};

struct Frame {
    int c0 = 32;  // 32: a zero coefficient, and the ternary code with T = 32
    int k13 = 0;
    int k411 = 16;
    Sub subs[4];
};

struct Header {
    int halfRate = 0, threshold = 0, gain = 0, growth = 0;
};

void PutHeader(BitWriter& w, const Header& h) {
    w.Put(uint32_t(h.halfRate), 1);
    w.Put(uint32_t(h.threshold), 4);
    w.Put(uint32_t(h.gain), 4);
    w.Put(uint32_t(h.growth), 6);
}

void PutFrame(BitWriter& w, const Frame& f, const Header& h) {
    const bool entropy = f.c0 < 32 - h.threshold;
    w.Put(uint32_t(f.c0), 6);
    for (int i = 0; i < 3; ++i) w.Put(uint32_t(f.k13), 6);
    for (int i = 0; i < 8; ++i) w.Put(uint32_t(f.k411), 5);
    for (const Sub& s : f.subs) {
        w.Put(uint32_t(s.lag), 8);
        w.Put(uint32_t(s.pitch), 4);
        w.Put(uint32_t(s.gain), 6);
        if (h.halfRate != 0) {
            w.Put(uint32_t(s.coded), 1);
            w.Put(uint32_t(s.otherZero), 1);
        }
        w.Bits(s.bits.empty() ? Zeros(entropy, h.halfRate != 0 ? 54 : 108) : s.bits);
    }
}

// A stream without markers: the header, then the frames in one bit run.
std::vector<uint8_t> PlainStream(const Header& h, const std::vector<Frame>& frames) {
    BitWriter w;
    PutHeader(w, h);
    for (const Frame& f : frames) PutFrame(w, f, h);
    return w.Take();
}

class MtTest : public zqaudio::AudioTest {
  protected:
    void SetUp() override {
        zqaudio::AudioTest::SetUp();
        Zod9::SNDI_setcodecalloc(&Zod9::SNDI_alloc);
        Zod9::SNDI_setcodecfree(&Zod9::SNDI_free);
        decoder = CMTBLKDecf::Create();
        ASSERT_NE(decoder, nullptr);
    }
    void TearDown() override {
        CMTBLKDecf::Destroy(decoder);
        zqaudio::AudioTest::TearDown();
    }
    std::vector<float> Decode(const std::vector<uint8_t>& data, int samples, bool headerMode = false) {
        decoder->SetHeaderMode(headerMode ? 1 : 0);
        CMTBLKDecf::State state = decoder->GetState();
        state.readHeader = 1;
        decoder->SetState(state);
        EXPECT_EQ(decoder->SetInput(data.data(), int(data.size()), samples), 0);
        std::vector<float> out(size_t(samples), -999.0f);
        float* p = out.data();
        EXPECT_EQ(decoder->Decode(&p, samples), samples);
        return out;
    }
    CMTBLKDecf* decoder = nullptr;
};

TEST_F(MtTest, HeaderOfZeroBitsGivesTheBaseGainTableAndTernaryCodesScaleByIt) {
    Frame f;
    f.subs[0].gain = 63;
    f.subs[0].bits = "11 10" + std::string(106, '0');  // +2, -2
    std::vector<float> out = Decode(PlainStream({}, {f}), 432);
    float expected = 8.0f;
    const float growth = float(1.04);
    for (int i = 1; i < 64; ++i) expected *= growth;
    EXPECT_EQ(decoder->Gain(0), 8.0f);
    EXPECT_EQ(decoder->Gain(63), expected);
    EXPECT_FLOAT_EQ(out[0], 2.0f * expected);
    EXPECT_FLOAT_EQ(out[1], -2.0f * expected);
    for (int n = 2; n < 432; ++n) ASSERT_EQ(out[n], 0.0f) << n;
}

TEST_F(MtTest, HeaderFieldsSetThresholdFirstGainAndGrowth) {
    Header h;
    h.threshold = 2;  // T = 30: code 30 and above use the ternary code
    h.gain = 3;       // 32.0
    h.growth = 10;    // 1.05
    Frame f;
    f.c0 = 30;
    f.subs[0].gain = 1;
    f.subs[0].bits = "11" + std::string(107, '0');
    std::vector<float> out = Decode(PlainStream(h, {f}), 432);
    EXPECT_EQ(decoder->Gain(0), 32.0f);
    EXPECT_EQ(decoder->Gain(1), 32.0f * float(10 * 0.001 + 1.04));
    // Code 30 is a coefficient of its own, so check the first sample only.
    EXPECT_FLOAT_EQ(out[0], 2.0f * decoder->Gain(1));
}

TEST_F(MtTest, EntropyCodeFollowsItsTwoStates) {
    Frame f;
    f.c0 = 0;
    // state 0: 0, -1, +1, +2 (to state 1); state 1: -1 (to 0); state 0: -5;
    // state 1: +2, +1; state 0: escape with two more ones = +9; state 1: 0.
    f.subs[0].bits = "00 01 10 11 0 1  010  11 111 0 0  1 0 1  011  11 11111 0 110 1  00" + Zeros(true, 98);
    std::vector<float> out = Decode(PlainStream({}, {f}), 108);
    const std::vector<float> values = {0, -1, 1, 2, -1, -5, 2, 1, 9, 0};
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(out[i], 8.0f * values[i]) << i;
    for (int n = 10; n < 108; ++n) ASSERT_EQ(out[n], 0.0f) << n;
}

TEST_F(MtTest, PitchPredictionRepeatsEarlierExcitationAcrossTheHistory) {
    Frame first;
    first.subs[0].lag = 255;  // reaches before the history: predicts silence
    first.subs[0].pitch = 15;
    first.subs[0].bits = "00000 11" + std::string(102, '0');  // +2 at 5
    first.subs[1].pitch = 15;                                 // lag 108
    first.subs[3].bits = "10" + std::string(107, '0');        // -2 at 324
    Frame second;
    second.subs[0].pitch = 15;  // lag 108 reaches the previous frame's sample 324
    std::vector<float> out = Decode(PlainStream({}, {first, second}), 864);
    const float gp = 15 * 0.06666667f;
    EXPECT_FLOAT_EQ(out[5], 16.0f);
    EXPECT_FLOAT_EQ(out[113], gp * 16.0f);
    EXPECT_FLOAT_EQ(out[324], -16.0f);
    EXPECT_FLOAT_EQ(out[432], gp * -16.0f);
    EXPECT_EQ(out[433], 0.0f);
}

TEST_F(MtTest, LatticeRampsToItsCoefficientsThenHoldsThem) {
    const float k = Zod9::MtReflectionCoefficient(20);
    EXPECT_FLOAT_EQ(k, -0.619048f);
    EXPECT_FLOAT_EQ(Zod9::MtReflectionCoefficient(44), 0.619048f);
    EXPECT_EQ(Zod9::MtReflectionCoefficient(32), 0.0f);
    Frame ramp;
    ramp.c0 = 20;
    ramp.subs[0].bits = "10" + Zeros(true, 107);  // +1 at 0
    Frame held = ramp;
    std::vector<float> out = Decode(PlainStream({}, {ramp, held}), 864);
    // The first block filters with a quarter of the step to the target.
    EXPECT_FLOAT_EQ(out[0], 8.0f);
    EXPECT_FLOAT_EQ(out[1], -0.25f * k * 8.0f);
    // In the second frame the one-pole response of the held coefficient,
    // riding on the tail of the first frame's impulse.
    const float tail = out[431];
    for (int n = 1; n < 24; ++n) {
        const float expected = -k * out[432 + n - 1];
        EXPECT_NEAR(out[432 + n], expected, 1e-3f) << n;
    }
    EXPECT_NEAR(out[432], 8.0f - k * tail, 1e-3f);
}

TEST_F(MtTest, HalfRateSubframesCutZeroRunsAndInterpolateTheOtherParity) {
    Header h;
    h.halfRate = 1;
    Frame f;
    f.c0 = 0;
    // Even positions: 50 zeros reach position 100; a run of 70 there is cut
    // to 4 values, which ends the subframe.
    f.subs[0].bits = Zeros(true, 50) + "11111111" + SixBits(63);
    f.subs[1].bits = "10" + Zeros(true, 53);  // +1 at 0 of the next subframe
    f.subs[2].coded = 1;
    f.subs[2].otherZero = 0;
    f.subs[2].bits = "10" + Zeros(true, 53);  // +1 at 1; evens interpolated, gain halved
    std::vector<float> out = Decode(PlainStream(h, {f}), 432);
    for (int n = 0; n < 108; ++n) ASSERT_EQ(out[n], 0.0f) << n;
    EXPECT_EQ(out[108], 8.0f);
    EXPECT_EQ(out[109], 0.0f);
    EXPECT_FLOAT_EQ(out[216], 4.0f * 0.59738594f);
    EXPECT_FLOAT_EQ(out[217], 4.0f);
    EXPECT_FLOAT_EQ(out[218], 4.0f * 0.59738594f);
    EXPECT_FLOAT_EQ(out[220], 4.0f * -0.11459156f);
    EXPECT_FLOAT_EQ(out[222], 4.0f * 0.01803268f);
    EXPECT_EQ(out[224], 0.0f);
}

TEST_F(MtTest, HeaderModePatchesTheFirstFrameAndReadsOnAfterThePatch) {
    BitWriter w;
    const Header h;
    w.Byte(0xEE);
    PutHeader(w, h);
    PutFrame(w, Frame{}, h);
    w.Word(10);
    w.Word(2);
    w.Word(1000);
    w.Word(-2000);
    w.Byte(0x00);  // next marker: no patch
    Frame second;
    second.subs[0].bits = "11" + std::string(107, '0');
    PutFrame(w, second, h);
    std::vector<float> out = Decode(w.Take(), 864, true);
    for (int n = 0; n < 432; ++n) {
        const float expected = n == 10 ? 1000.0f : n == 11 ? -2000.0f : 0.0f;
        ASSERT_EQ(out[n], expected) << n;
    }
    EXPECT_EQ(out[432], 16.0f);
}

TEST_F(MtTest, InputsAreRefusedWhileUnfinishedAndDecodeAcrossCalls) {
    Frame f;
    f.subs[2].bits = "11" + std::string(107, '0');
    const std::vector<uint8_t> data = PlainStream({}, {f, f});
    const std::vector<float> whole = Decode(data, 864);

    decoder->SetHeaderMode(0);
    CMTBLKDecf::State state = decoder->GetState();
    state.readHeader = 1;
    decoder->SetState(state);
    EXPECT_EQ(decoder->SetInput(nullptr, 10, 10), -1);
    ASSERT_EQ(decoder->SetInput(data.data(), int(data.size()), 864), 0);
    EXPECT_EQ(decoder->SetInput(data.data(), int(data.size()), 864), -1);
    std::vector<float> parts(1000, -1.0f);
    float* p = parts.data();
    EXPECT_EQ(decoder->Decode(&p, 500), 500);
    EXPECT_EQ(p, parts.data());
    float* q = parts.data() + 500;
    EXPECT_EQ(decoder->Decode(&q, 500), 364);
    EXPECT_EQ(decoder->Decode(&q, 500), 0);
    parts.resize(864);
    EXPECT_EQ(parts, whole);
}

TEST_F(MtTest, ShortInputsNeverReadPastTheirBudget) {
    // A budget of a few bytes in both modes, with a marker that promises a
    // patch: the decoder runs on zero bits past the end.
    for (int headerMode = 0; headerMode < 2; ++headerMode) {
        std::vector<uint8_t> data = {0xEE, 0xFF, 0xFF};
        std::vector<float> out = Decode(data, 2000, headerMode != 0);
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
    }
}

}  // namespace
