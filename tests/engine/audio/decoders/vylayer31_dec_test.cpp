// The VyLayer3 version 1 and 2 decoders on streams made in the test: sample
// values against the textbook decoding, the start-up delay, block offsets,
// PCM overrides, seeking and damaged data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/decoders/vylayer32_block.h"
#include "tests/engine/audio/decoders/decoder_test_support.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::DecoderTest;

// Lines of granule g of channel c: a few scattered unit lines.
std::vector<int> Lines(int g, int c) {
    std::vector<int> l(576, 0);
    for (int i = 0; i < 12; ++i) l[size_t((i * 37 + g * 11 + c * 5) % 300)] = ((i + g + c) % 3) - 1;
    l[size_t(2 + g)] = 1;
    return l;
}

class VyLayer3StreamTest : public DecoderTest {
  protected:
    // Expected output of `granules` granules per channel.
    std::vector<std::vector<double>> Reference(int granules, int channels) {
        std::vector<std::vector<double>> out(static_cast<size_t>(channels));
        std::vector<zqaudio::ReferenceChannel> refs(static_cast<size_t>(channels));
        for (int g = 0; g < granules; ++g)
            for (int c = 0; c < channels; ++c) {
                auto v = refs[size_t(c)].Granule(Lines(g, c));
                out[size_t(c)].insert(out[size_t(c)].end(), v.begin(), v.end());
            }
        return out;
    }
    std::vector<uint8_t> Granule(int g, int channels) {
        zqaudio::GranuleLayout layout;
        layout.channels = channels;
        layout.mode = channels == 1 ? 3 : 0;
        for (int c = 0; c < channels; ++c) layout.lines.push_back(Lines(g, c));
        return zqaudio::MakeGranule(layout);
    }
    // Version 2 data: one plain block per granule step.
    std::vector<uint8_t> Version2(int granules, int channels) {
        std::vector<uint8_t> data;
        for (int g = 0; g < granules; ++g) {
            std::vector<uint8_t> granule = Granule(g, channels);
            const int size = int(granule.size()) + 2;
            data.push_back(uint8_t((channels == 2 ? 0x40 : 0) | size >> 8));
            data.push_back(uint8_t(size));
            data.insert(data.end(), granule.begin(), granule.end());
        }
        return data;
    }
    // Version 1 data: a marker byte and the granule per step.
    std::vector<uint8_t> Version1(int granules, int channels) {
        std::vector<uint8_t> data;
        for (int g = 0; g < granules; ++g) {
            std::vector<uint8_t> granule = Granule(g, channels);
            data.push_back(0x00);
            data.insert(data.end(), granule.begin(), granule.end());
        }
        return data;
    }
    void ExpectSamples(const std::vector<float>& got, const std::vector<double>& expected, size_t from, const char* what) {
        ASSERT_LE(from + got.size(), expected.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[from + i], 2e-5) << what << " " << i;
    }
};

TEST_F(VyLayer3StreamTest, Version2BlocksDecodeToTheTextbookOutput) {
    const std::vector<uint8_t> data = Version2(4, 2);
    const auto expected = Reference(4, 2);
    Open(MakeId('L', '3', '2', 'P'), 2);
    Queue(data.data(), 4 * 576, false, 0, nullptr);
    int got = 0;
    auto out = Pull(4 * 576, &got);
    ASSERT_EQ(got, 4 * 576);
    ExpectSamples(out[0], expected[0], 0, "left");
    ExpectSamples(out[1], expected[1], 0, "right");
    // The signal is not silence: the comparison means something.
    double energy = 0;
    for (float v : out[0]) energy += double(v) * v;
    EXPECT_GT(energy, 1e-6);
}

TEST_F(VyLayer3StreamTest, Version1DropsTheStartUpDelay) {
    const std::vector<uint8_t> data = Version1(5, 1);
    const auto expected = Reference(5, 1);
    Open(MakeId('V', 'L', '3', '1'), 1);
    Queue(data.data(), 5 * 576 - 1105, false);
    // The first call yields the 47 samples left of the second step.
    auto first = Pull(47);
    ASSERT_EQ(first[0].size(), 47u);
    ExpectSamples(first[0], expected[0], 1105, "first");
    auto rest = Pull(5 * 576);
    ASSERT_EQ(rest[0].size(), size_t(5 * 576 - 1105 - 47));
    ExpectSamples(rest[0], expected[0], 1105 + 47, "rest");
}

TEST_F(VyLayer3StreamTest, ThreeChannelsUseAStereoAndAMonoCore) {
    // Per step: a stereo unit, then a mono unit.
    std::vector<uint8_t> data;
    for (int g = 0; g < 3; ++g) {
        for (int channels : {2, 1}) {
            zqaudio::GranuleLayout layout;
            layout.channels = channels;
            layout.mode = channels == 1 ? 3 : 0;
            for (int c = 0; c < channels; ++c) layout.lines.push_back(Lines(g, channels == 2 ? c : 2));
            std::vector<uint8_t> granule = zqaudio::MakeGranule(layout);
            const int size = int(granule.size()) + 2;
            data.push_back(uint8_t((channels == 2 ? 0x40 : 0) | size >> 8));
            data.push_back(uint8_t(size));
            data.insert(data.end(), granule.begin(), granule.end());
        }
    }
    const auto expected = Reference(3, 3);
    Open(MakeId('L', '3', '2', 'P'), 3);
    Queue(data.data(), 3 * 576, false, 0, nullptr);
    int got = 0;
    auto out = Pull(3 * 576, &got);
    ASSERT_EQ(got, 3 * 576);
    for (int c = 0; c < 3; ++c) ExpectSamples(out[size_t(c)], expected[size_t(c)], 0, "channel");
    EXPECT_FALSE(zqaudio::Reported("lastSamplesDecoded"));
}

TEST_F(VyLayer3StreamTest, BlockOffsetModesShapeTheDeliveredSamples) {
    // One extended block per case: the granule of step 0 plus two PCM frames.
    const std::vector<uint8_t> granule = Granule(0, 1);
    const auto expected = Reference(1, 1);
    struct Case {
        int mode, offset, delivered;
    } cases[] = {{BLOCKOFFSETMODE_IGNORE, 100, 476}, {BLOCKOFFSETMODE_REPLACE, 100, 576}, {BLOCKOFFSETMODE_SILENCE, 200, 576}};
    for (const Case& c : cases) {
        std::vector<uint8_t> block(4096);
        const float pcm[2] = {1000.0f, -2000.0f};
        const int size = VyLayer32Block::WriteBlock(block.data(), granule.data(), int(granule.size()), pcm, nullptr, 2, 1,
                                                    c.mode, c.offset, system);
        block.resize(size_t(size));
        if (adapter != nullptr) {
            system->Lock();
            adapter->Release();
            system->Unlock();
        }
        Open(MakeId('L', '3', '2', 'P'), 1);
        Queue(block.data(), c.delivered, false, 0, nullptr);
        int got = 0;
        auto out = Pull(576, &got);
        ASSERT_EQ(got, c.delivered) << c.mode;
        const int pcmAt = c.mode == BLOCKOFFSETMODE_IGNORE ? 0 : c.offset;
        EXPECT_FLOAT_EQ(out[0][size_t(pcmAt)], 1000.0f / 32768.0f) << c.mode;
        EXPECT_FLOAT_EQ(out[0][size_t(pcmAt + 1)], -2000.0f / 32768.0f) << c.mode;
        if (c.mode == BLOCKOFFSETMODE_SILENCE) {
            for (int i = 0; i < c.offset; ++i) ASSERT_EQ(out[0][size_t(i)], 0.0f) << i;
        }
        if (c.mode == BLOCKOFFSETMODE_IGNORE) ExpectSamples({out[0].begin() + 2, out[0].end()}, expected[0], 102, "ignore");
        if (c.mode == BLOCKOFFSETMODE_REPLACE) ExpectSamples({out[0].begin(), out[0].begin() + 100}, expected[0], 0, "replace");
    }
}

TEST_F(VyLayer3StreamTest, PcmOverrideReplacesSamplesOfItsStepOnly) {
    // Version 1, continuous after a stream that is past its delay: unit 2
    // carries c = 3 samples at o = 100.
    std::vector<uint8_t> data = Version1(2, 1);
    std::vector<uint8_t> second = Granule(2, 1);
    const size_t unitStart = data.size();
    data.push_back(0xEE);
    data.insert(data.end(), second.begin(), second.end());
    for (uint32_t v : {3u, 100u})
        for (int b = 3; b >= 0; --b) data.push_back(uint8_t(v >> (8 * b)));
    for (int16_t s : {int16_t(111), int16_t(-222), int16_t(333)}) {
        data.push_back(uint8_t(uint16_t(s) >> 8));
        data.push_back(uint8_t(s));
    }
    (void)unitStart;
    const auto expected = Reference(3, 1);
    Open(MakeId('V', 'L', '3', '1'), 1);
    Queue(data.data(), 3 * 576 - 1105, false);
    auto out = Pull(3 * 576 - 1105);
    ASSERT_EQ(out[0].size(), size_t(3 * 576 - 1105));
    // Step 2 starts at delivered sample 47.
    EXPECT_FLOAT_EQ(out[0][47 + 100], 111.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[0][47 + 101], -222.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[0][47 + 102], 333.0f / 32768.0f);
    ExpectSamples({out[0].begin() + 47, out[0].begin() + 147}, expected[0], 1152, "before");
    ExpectSamples({out[0].begin() + 150, out[0].end()}, expected[0], 1152 + 103, "after");
}

TEST_F(VyLayer3StreamTest, SeeksSkipWholeStepsAndDropTheRest) {
    // Version 2, 8 steps, startSample 1000: L32P skips one step and drops
    // 424; L32S counts the delay: three steps, 377 dropped, sample 2105.
    const std::vector<uint8_t> data = Version2(8, 1);
    const auto expected = Reference(8, 1);
    struct Case {
        uint32_t id;
        int firstDecoded;
    } cases[] = {{MakeId('L', '3', '2', 'P'), 1000}, {MakeId('L', '3', '2', 'S'), 2105}};
    for (const Case& c : cases) {
        if (adapter != nullptr) {
            system->Lock();
            adapter->Release();
            system->Unlock();
        }
        Open(c.id, 1);
        Queue(data.data(), 8 * 576 - (c.firstDecoded - 1000), false, 1000, nullptr);
        int got = 0;
        auto out = Pull(8 * 576, &got);
        ASSERT_EQ(got, 8 * 576 - c.firstDecoded);
        // The skipped steps were never decoded: once two whole steps have
        // filled the overlap and the filter bank's history, the samples
        // match the full decode.
        const int settled = 576 - c.firstDecoded % 576 + 576;
        ExpectSamples({out[0].begin() + settled, out[0].end()}, expected[0], size_t(c.firstDecoded + settled), "seek");
    }
}

TEST_F(VyLayer3StreamTest, DamagedDataEndsInSilenceWithoutReadingPastIt) {
    // A stated size cuts the third block in half, and garbage follows.
    std::vector<uint8_t> data = Version2(3, 2);
    const size_t cut = data.size() - 10;
    std::vector<uint8_t> bytes(data.begin(), data.begin() + long(cut));
    Open(MakeId('L', '3', '2', 'P'), 2);
    ASSERT_NE(adapter->GetDecoder()->QueueRequest(bytes.data(), 10 * 576, false, 0, nullptr, 0, uint32_t(bytes.size())), 255);
    int got = 0;
    auto out = Pull(10 * 576, &got);
    EXPECT_EQ(got, 10 * 576);
    for (size_t i = 4 * 576; i < out[0].size(); ++i) ASSERT_EQ(out[0][i], 0.0f) << i;
}

}  // namespace
