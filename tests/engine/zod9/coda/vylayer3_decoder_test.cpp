// The legacy VyLayer3 decoder on streams of granules made in the test: the
// start-up skip and the samples against the textbook decoding on the 16-bit
// scale, sample limits and refused inputs, patches after their granule in
// one and two channels, and a reset.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/decoders/layer3_core.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/vylayer3_decoder.h"
#include "tests/engine/audio/core/audio_test_support.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"

namespace {

using Zod9::CVyLayer3DecF;

std::vector<int> Lines(int g, int channel = 0) {
    std::vector<int> l(576, 0);
    for (int i = 0; i < 9; ++i) l[size_t((i * 41 + g * 7 + channel * 13) % 250)] = ((i + 2 * g) % 3) - 1;
    l[size_t(3 + g % 5)] = -1;
    return l;
}

constexpr int kGlobalGain = 194;  // lines of 1/16
constexpr double kLineScale = 1.0 / 16.0;

void AppendGranule(std::vector<uint8_t>& data, int g, int channels) {
    zqaudio::GranuleLayout layout;
    layout.globalGain = kGlobalGain;
    layout.channels = channels;
    layout.mode = channels == 2 ? 0 : 3;
    for (int c = 0; c < channels; ++c) layout.lines.push_back(Lines(g, c));
    data.push_back(0x00);
    const std::vector<uint8_t> granule = zqaudio::MakeGranule(layout);
    data.insert(data.end(), granule.begin(), granule.end());
}

void PutWord(std::vector<uint8_t>& data, int16_t v) {
    data.push_back(uint8_t(uint16_t(v) >> 8));
    data.push_back(uint8_t(v));
}

// A patch of `count` samples per channel; channel c of sample j is f(j, c).
template <typename F>
void AppendPatch(std::vector<uint8_t>& data, int16_t offset, int16_t count, int channels, F f) {
    data.push_back(0xEE);
    PutWord(data, offset);
    PutWord(data, count);
    for (int j = 0; j < count; ++j)
        for (int c = 0; c < channels; ++c) PutWord(data, f(j, c));
}

class LegacyVyLayer3Test : public zqaudio::AudioTest {
  protected:
    void SetUp() override {
        zqaudio::AudioTest::SetUp();
        qv::audio::core::layer3::OverrideMmx(false);
        Zod9::SNDI_setcodecalloc(&Zod9::SNDI_alloc);
        Zod9::SNDI_setcodecfree(&Zod9::SNDI_free);
        decoder = CVyLayer3DecF::Create();
        ASSERT_NE(decoder, nullptr);
    }
    void TearDown() override {
        CVyLayer3DecF::Destroy(decoder);
        qv::audio::core::layer3::OverrideMmx(true);
        zqaudio::AudioTest::TearDown();
    }
    // Everything the input holds, in calls of `chunk`.
    std::vector<std::vector<float>> DecodeAll(int channels, int chunk = 4096) {
        std::vector<std::vector<float>> out(static_cast<size_t>(channels));
        std::vector<std::vector<float>> buffer(static_cast<size_t>(channels),
                                               std::vector<float>(static_cast<size_t>(chunk)));
        std::vector<float*> pointers;
        for (auto& b : buffer) pointers.push_back(b.data());
        for (;;) {
            const int n = decoder->Decode(pointers.data(), chunk);
            if (n <= 0) break;
            for (size_t c = 0; c < out.size(); ++c) out[c].insert(out[c].end(), buffer[c].begin(), buffer[c].begin() + n);
        }
        return out;
    }
    CVyLayer3DecF* decoder = nullptr;
};

TEST_F(LegacyVyLayer3Test, ThreeGranulesDeliverAllButTheFirst1105SamplesOnTheSixteenBitScale) {
    std::vector<uint8_t> data;
    for (int g = 0; g < 3; ++g) AppendGranule(data, g, 1);
    ASSERT_EQ(decoder->SetInput(data.data(), int(data.size()), -1), 0);
    const auto out = DecodeAll(1, 40);
    ASSERT_EQ(out[0].size(), size_t(3 * 576 - 1105));
    EXPECT_EQ(decoder->GetNumChannels(), 1);
    zqaudio::ReferenceChannel reference;
    std::vector<double> expected;
    for (int g = 0; g < 3; ++g) {
        const std::vector<double> v = reference.Granule(Lines(g), kLineScale);
        expected.insert(expected.end(), v.begin(), v.end());
    }
    for (size_t i = 0; i < out[0].size(); ++i) ASSERT_NEAR(out[0][i], expected[1105 + i] * 32768.0, 0.7) << i;

    // A reset starts the stream and its skip again.
    decoder->Reset();
    ASSERT_EQ(decoder->SetInput(data.data(), int(data.size()), -1), 0);
    EXPECT_EQ(DecodeAll(1)[0].size(), size_t(3 * 576 - 1105));
}

// Granules requantise every magnitude by the legacy table, those from 32 up
// to 8206 (table 23, 13 linbits) too: the samples follow a double-precision
// decoding of |x|^(4/3) lines far closer than a cubic fit of n^(4/3) (3e-4)
// would let them.
TEST_F(LegacyVyLayer3Test, LargeMagnitudesRequantiseByTheTable) {
    std::vector<int> lines(576, 0);
    const int magnitudes[] = {8206, -8191, 4095, -1000, 33, 6000, -2047, 3000};
    for (size_t i = 0; i < std::size(magnitudes); ++i) lines[1 + 6 * i] = magnitudes[i];
    std::vector<uint8_t> data;
    for (int g = 0; g < 4; ++g) {
        zqaudio::GranuleLayout layout;
        layout.globalGain = 170;  // lines of 2^-10
        layout.table = zqaudio::kTable23;
        layout.lines.push_back(lines);
        data.push_back(0x00);
        const std::vector<uint8_t> granule = zqaudio::MakeGranule(layout);
        data.insert(data.end(), granule.begin(), granule.end());
    }
    ASSERT_EQ(decoder->SetInput(data.data(), int(data.size()), -1), 0);
    const auto out = DecodeAll(1);
    ASSERT_EQ(out[0].size(), size_t(4 * 576 - 1105));
    const std::vector<double> requantised = zqaudio::RequantisedLines(lines, -10);
    zqaudio::ReferenceChannel reference;
    std::vector<double> expected;
    for (int g = 0; g < 4; ++g) {
        const std::vector<double> v = reference.Granule(requantised);
        expected.insert(expected.end(), v.begin(), v.end());
    }
    double signal = 0, noise = 0;
    for (size_t i = 0; i < out[0].size(); ++i) {
        const double r = expected[1105 + i] * 32768.0, d = r - out[0][i];
        signal += r * r;
        noise += d * d;
    }
    ASSERT_GT(signal, 0.0);
    EXPECT_GT(10.0 * std::log10(signal / noise), 100.0);
}

TEST_F(LegacyVyLayer3Test, ASampleLimitEndsTheInputAndUnfinishedOrTinyInputsAreRefused) {
    std::vector<uint8_t> data;
    for (int g = 0; g < 4; ++g) AppendGranule(data, g, 1);
    EXPECT_EQ(decoder->SetInput(data.data(), 9, -1), -2);
    ASSERT_EQ(decoder->SetInput(data.data(), int(data.size()), 100), 0);
    EXPECT_EQ(decoder->SetInput(data.data(), int(data.size()), 100), -1);
    std::vector<float> out(1000);
    float* channel[1] = {out.data()};
    EXPECT_EQ(decoder->Decode(channel, 60), 60);
    EXPECT_EQ(decoder->Decode(channel, 1000), 40);
    EXPECT_EQ(decoder->Decode(channel, 1000), 0);
    // The limit is used up: a new input is taken.
    EXPECT_EQ(decoder->SetInput(data.data(), int(data.size()), 5), 0);
    // Without a limit the input is unfinished while bytes are left.
    ASSERT_EQ(decoder->Decode(channel, 5), 5);
    ASSERT_EQ(decoder->SetInput(data.data(), int(data.size()), -1), 0);
    EXPECT_EQ(decoder->SetInput(data.data(), int(data.size()), -1), -1);
}

TEST_F(LegacyVyLayer3Test, PatchesReplaceSamplesCountedFromTheGranulesEndInEveryChannel) {
    std::vector<uint8_t> data;
    AppendGranule(data, 0, 2);
    AppendGranule(data, 1, 2);
    // Samples 566 and 567 of the second granule: its output 37 and 38.
    AppendPatch(data, 10, 2, 2, [](int j, int c) { return int16_t(c == 0 ? 1000 + j : -1000 - j); });
    AppendGranule(data, 2, 2);
    // Offset 576, count 576: the whole third granule.
    AppendPatch(data, 576, 576, 2, [](int j, int c) { return int16_t(c == 0 ? j * 10 : -j * 10); });
    ASSERT_EQ(decoder->SetInput(data.data(), int(data.size()), -1), 0);
    const auto out = DecodeAll(2);
    EXPECT_EQ(decoder->GetNumChannels(), 2);
    ASSERT_EQ(out[0].size(), size_t(47 + 576));
    EXPECT_EQ(out[0][37], 1000.0f);
    EXPECT_EQ(out[0][38], 1001.0f);
    EXPECT_EQ(out[1][37], -1000.0f);
    EXPECT_EQ(out[1][38], -1001.0f);
    EXPECT_NE(out[0][36], 1000.0f);
    for (int j = 0; j < 576; ++j) {
        ASSERT_EQ(out[0][size_t(47 + j)], float(j * 10)) << j;
        ASSERT_EQ(out[1][size_t(47 + j)], float(-j * 10)) << j;
    }
}

TEST_F(LegacyVyLayer3Test, PatchesOutsideTheFrameOrPastTheInputWriteNothingOutside) {
    std::vector<uint8_t> data;
    AppendGranule(data, 0, 1);
    AppendGranule(data, 1, 1);
    // Offset 3, count 8: only three of the eight places lie in the frame.
    AppendPatch(data, 3, 8, 1, [](int j, int) { return int16_t(500 + j); });
    AppendGranule(data, 2, 1);
    // A patch that promises more samples than the input holds.
    data.push_back(0xEE);
    PutWord(data, 576);
    PutWord(data, 300);
    PutWord(data, 7);
    ASSERT_EQ(decoder->SetInput(data.data(), int(data.size()), -1), 0);
    const auto out = DecodeAll(1);
    ASSERT_EQ(out[0].size(), size_t(47 + 576));
    EXPECT_EQ(out[0][44], 500.0f);
    EXPECT_EQ(out[0][46], 502.0f);
    EXPECT_EQ(out[0][47], 7.0f);
}

}  // namespace
