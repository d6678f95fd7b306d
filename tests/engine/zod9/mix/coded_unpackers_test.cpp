// The MT and VyLayer3 unpackers as the mixer makes them: each plays what its
// decoder decodes from the same data, a stereo VyLayer3 sample decodes once
// for both of its voices and both end together, a looped sample repeats its
// loop after the intro, and VyLayer3 plays only once it is linked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/decoders/layer3_core.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/mt_block_decoder.h"
#include "engine/zod9/coda/vylayer3_decoder.h"
#include "engine/zod9/mix/mixer.h"
#include "engine/zod9/mix/unpackers.h"
#include "tests/engine/audio/core/audio_test_support.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"

namespace {

using namespace Zod9;
using zqaudio::Reported;

constexpr int kMt = 4, kMtSecondRate = 22, kVyLayer3 = 23;

// Granules of VyLayer3 data (lead byte, then the granule), `channels` each,
// at the given global gain (194: lines of 1/16).
std::vector<uint8_t> VyLayer3Data(int granules, int channels, int globalGain = 194) {
    std::vector<uint8_t> data;
    for (int g = 0; g < granules; ++g) {
        zqaudio::GranuleLayout layout;
        layout.globalGain = globalGain;
        layout.channels = channels;
        layout.mode = channels == 2 ? 0 : 3;
        for (int c = 0; c < channels; ++c) {
            std::vector<int> l(576, 0);
            for (int i = 0; i < 9; ++i) l[size_t((i * 37 + g * 11 + c * 5) % 200)] = ((i + g + c) % 3) - 1;
            l[size_t(2 + c)] = 1;
            layout.lines.push_back(l);
        }
        data.push_back(0x00);
        const std::vector<uint8_t> granule = zqaudio::MakeGranule(layout);
        data.insert(data.end(), granule.begin(), granule.end());
    }
    return data;
}

// MT bits need no structure to decode: any bytes are a stream.
std::vector<uint8_t> MtData(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    uint32_t x = 12345;
    for (uint8_t& b : data) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return data;
}

class CodedUnpackerTest : public zqaudio::AudioTest {
  protected:
    void SetUp() override {
        zqaudio::AudioTest::SetUp();
        system->SetSampleRate(48000.0f);
        qv::audio::core::layer3::OverrideMmx(false);
        MIXINIT init{48000, [](int) {}, 4, 6};
        MIX_init(&init);
        ASSERT_TRUE(MIX_isinitialized());
    }
    void TearDown() override {
        for (int v = 0; v < 4; ++v)
            if (MIX_getvoice(v)->state != 0) MIX_stop(v);
        MIX_shutdown();
        qv::audio::core::layer3::OverrideMmx(true);
        zqaudio::AudioTest::TearDown();
    }
    // Pulls `frames` from the voice's decoder node; the node's answer.
    int Pull(int voice, int frames, std::vector<float>* heard) {
        SNDFILTERSTATE* node = MIX_getvoice(voice)->decoder;
        if (node == nullptr) return -99;
        std::vector<float> out(static_cast<size_t>(frames), 0.0f);
        const int r = node->process(node, frames, scratch, out.data(), 0);
        if (r > 0) heard->insert(heard->end(), out.begin(), out.end());
        return r;
    }
    // The decoder's own output for the whole data, per channel.
    static std::vector<std::vector<float>> VyLayer3Reference(const std::vector<uint8_t>& data, int channels,
                                                             int samples) {
        CVyLayer3DecF* decoder = CVyLayer3DecF::Create();
        std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(size_t(samples), 0.0f));
        float* outputs[2] = {out[0].data(), channels == 2 ? out[1].data() : nullptr};
        decoder->SetInput(data.data(), int(data.size()), samples);
        EXPECT_EQ(decoder->Decode(outputs, samples), samples);
        CVyLayer3DecF::Destroy(decoder);
        return out;
    }
    float scratch[1024];
};

TEST_F(CodedUnpackerTest, AStereoVyLayer3SampleDecodesOnceForBothVoicesWhichEndTogether) {
    // The codec table is process-wide and a link is never undone: an earlier
    // case may have linked the codec, so its row is emptied for this check.
    for (int column = 0; column < 3; ++column) *const_cast<CodecEntry*>(SNDI_codecentry(5 * 3 + column)) = {};
    MIX_playinit(0, kVyLayer3, 1, nullptr, nullptr, nullptr, 1, 10, -1, -1, 1, 0);
    EXPECT_TRUE(Reported("VYLAYER3 CODEC NOT INITED, CALL SNDSYS_linkvylayer3() FIRST."));
    EXPECT_EQ(MIX_getvoice(0)->decoder, nullptr);
    MIX_stop(0);
    SNDSYS_linkvylayer3();

    const std::vector<uint8_t> data = VyLayer3Data(6, 2);
    const int samples = 6 * 576 - 1105;
    const std::vector<std::vector<float>> reference = VyLayer3Reference(data, 2, samples);
    for (int port = 0; port < 2; ++port)
        MIX_playinit(port, kVyLayer3, 1, data.data(), nullptr, nullptr, 2, samples, -1, -1, 1, port,
                     int(data.size()));
    std::vector<float> left, right;
    int slices = 0;
    for (; slices < 100; ++slices) {
        const int a = Pull(0, 256, &left);
        const int b = Pull(1, 256, &right);
        ASSERT_EQ(a < 0, b < 0) << "slice " << slices;
        if (a < 0) break;
    }
    EXPECT_EQ(slices, (samples + 255) / 256);
    ASSERT_GE(left.size(), size_t(samples));
    ASSERT_GE(right.size(), size_t(samples));
    for (int i = 0; i < samples; ++i) {
        ASSERT_EQ(left[size_t(i)], reference[0][size_t(i)]) << i;
        ASSERT_EQ(right[size_t(i)], reference[1][size_t(i)]) << i;
    }
    for (size_t i = size_t(samples); i < left.size(); ++i) EXPECT_EQ(left[i], 0.0f);
    // The shared decoder is freed once, when the second voice lets go.
    MIX_stop(1);
    MIX_stop(0);
}

TEST_F(CodedUnpackerTest, ALoopedVyLayer3SamplePlaysItsIntroThenItsLoopAgain) {
    SNDSYS_linkvylayer3();
    const std::vector<uint8_t> intro = VyLayer3Data(3, 1);
    const std::vector<uint8_t> loop = VyLayer3Data(4, 1);
    const int introSamples = 3 * 576 - 1105, loopSamples = 4 * 576 - 1105;
    const std::vector<float> introRef = VyLayer3Reference(intro, 1, introSamples)[0];
    const std::vector<float> loopRef = VyLayer3Reference(loop, 1, loopSamples)[0];
    MIX_playinit(0, kVyLayer3, 1, intro.data(), loop.data(), nullptr, 1, introSamples + loopSamples, introSamples,
                 introSamples + loopSamples - 1, 1, 0);
    std::vector<float> heard;
    while (heard.size() < size_t(introSamples + 3 * loopSamples)) ASSERT_GT(Pull(0, 256, &heard), 0);
    for (int i = 0; i < introSamples; ++i) ASSERT_EQ(heard[size_t(i)], introRef[size_t(i)]) << i;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < loopSamples; ++i)
            ASSERT_EQ(heard[size_t(introSamples + pass * loopSamples + i)], loopRef[size_t(i)]) << pass << " " << i;
}

// A looped sample whose loop claims more samples than its loop data holds
// before the bank ends: every pass decodes the loop data only as far as the
// bank's bytes, never the bytes after the bank (loud granules here).
TEST_F(CodedUnpackerTest, ALoopedVyLayer3SampleDecodesItsLoopOnlyWithinTheBank) {
    SNDSYS_linkvylayer3();
    const std::vector<uint8_t> intro = VyLayer3Data(3, 1);
    const std::vector<uint8_t> loop = VyLayer3Data(3, 1);
    const std::vector<uint8_t> beyond = VyLayer3Data(6, 1, 250);
    std::vector<uint8_t> memory = intro;
    memory.insert(memory.end(), loop.begin(), loop.end());
    const int bankBytes = int(memory.size());
    memory.insert(memory.end(), beyond.begin(), beyond.end());
    const int introSamples = 3 * 576 - 1105;
    const int loopEnd = introSamples + 8 * 576 - 1;  // eight granules' worth, three of them there
    MIX_playinit(0, kVyLayer3, 1, memory.data(), memory.data() + intro.size(), nullptr, 1, loopEnd + 1, introSamples,
                 loopEnd, 1, 0, bankBytes);
    std::vector<float> heard;
    for (int i = 0; i < 40; ++i) ASSERT_GT(Pull(0, 256, &heard), 0);
    float quiet = 0.0f;
    const std::vector<float> bank = VyLayer3Reference(memory, 1, 6 * 576 - 1105)[0];
    for (float v : bank) quiet = std::max(quiet, std::fabs(v));
    ASSERT_GT(quiet, 0.0f);
    float loudest = 0.0f;
    for (float v : heard) loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.0f);
    // The granules after the bank are 2^14 times louder than those in it.
    EXPECT_LT(loudest, 16.0f * quiet) << "the granules after the bank were played";
}

TEST_F(CodedUnpackerTest, MtSamplesOfBothRatesPlayWhatTheDecoderDecodesAndEnd) {
    const std::vector<uint8_t> data = MtData(4000);
    const int samples = 1000;
    for (const int code : {kMt, kMtSecondRate}) {
        CMTBLKDecf* decoder = CMTBLKDecf::Create();
        ASSERT_NE(decoder, nullptr);
        decoder->SetHeaderMode(0);
        CMTBLKDecf::State state = decoder->GetState();
        state.readHeader = 1;
        decoder->SetState(state);
        decoder->SetInput(data.data(), int(data.size()), samples);
        std::vector<float> reference(samples);
        float* p = reference.data();
        ASSERT_EQ(decoder->Decode(&p, samples), samples);
        CMTBLKDecf::Destroy(decoder);

        MIX_playinit(0, code, 1, data.data(), nullptr, nullptr, 1, samples, -1, -1, 1, 0, int(data.size()));
        ASSERT_NE(MIX_getvoice(0)->decoder, nullptr) << code << ": the mixer links the MT codec itself";
        std::vector<float> heard;
        int r = 0;
        for (int i = 0; i < 10 && (r = Pull(0, 256, &heard)) > 0; ++i) {
        }
        EXPECT_LT(r, 0) << "the sample ends";
        ASSERT_EQ(heard.size(), size_t(4 * 256));
        for (int i = 0; i < samples; ++i) ASSERT_EQ(heard[size_t(i)], reference[size_t(i)]) << code << " " << i;
        for (size_t i = samples; i < heard.size(); ++i) EXPECT_EQ(heard[i], 0.0f);
        MIX_stop(0);
    }
}

}  // namespace
