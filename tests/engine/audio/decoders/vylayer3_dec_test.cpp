// The VyLayer3 version 0 decoder on frames made in the test: the start-up
// skip, both filter-bank paths against the textbook decoding, uncompressed
// sample blocks and resets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/decoders/layer3_core.h"
#include "tests/engine/audio/decoders/decoder_test_support.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::DecoderTest;

// Builds version 0 frames from a repeatable pattern of spectral lines, decodes them and compares
// the samples with a double-precision reference. Lines feeds both sides, GranuleRecord and Stream
// for the encoded bytes and Reference for the expected output, so a granule number must mean the
// same in each. Values stay within -1 to 1 because the default Huffman table codes nothing larger.
// The last write puts in a -1, so no granule is empty.
std::vector<int> Lines(int g) {
    std::vector<int> l(576, 0);
    for (int i = 0; i < 9; ++i) l[size_t((i * 41 + g * 7) % 250)] = ((i + 2 * g) % 3) - 1;
    l[size_t(3 + g % 5)] = -1;
    return l;
}

// Quiet enough for the 16-bit filter bank: lines of 1/16.
constexpr int kGlobalGain = 194;
// Follows from the gain: 2^((194 - 210) / 4) = 2^-4 = 1/16. Change both together.
constexpr double kLineScale = 1.0 / 16.0;

// The marker byte precedes the granule; the tests that pass 0xEE append a stored sample block
// after the record.
std::vector<uint8_t> GranuleRecord(int g, uint8_t marker = 0x00) {
    zqaudio::GranuleLayout layout;
    layout.globalGain = kGlobalGain;
    layout.lines.push_back(Lines(g));
    std::vector<uint8_t> r{marker};
    std::vector<uint8_t> granule = zqaudio::MakeGranule(layout);
    r.insert(r.end(), granule.begin(), granule.end());
    return r;
}

// Mono frames of `perFrame` granules each.
std::vector<uint8_t> Stream(int frames, int perFrame) {
    std::vector<uint8_t> data;
    int g = 0;
    for (int f = 0; f < frames; ++f) {
        // Each frame opens with its granule count, while g runs on across frames so that the
        // stream matches Reference(frames * perFrame).
        data.push_back(uint8_t(perFrame));
        for (int k = 0; k < perFrame; ++k) {
            std::vector<uint8_t> r = GranuleRecord(g++);
            data.insert(data.end(), r.begin(), r.end());
        }
    }
    return data;
}

std::vector<double> Reference(int granules) {
    // One channel object serves all granules, since the overlap and the filter bank's history
    // carry over from each to the next.
    zqaudio::ReferenceChannel ref;
    std::vector<double> out;
    for (int g = 0; g < granules; ++g) {
        auto v = ref.Granule(Lines(g), kLineScale);
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

class VyLayer3DecTest : public DecoderTest {
  protected:
    void TearDown() override {
        // Restored here rather than in the tests, because a failed ASSERT leaves the test body
        // early and the switch would stay set for later tests.
        layer3::OverrideMmx(true);
        DecoderTest::TearDown();
    }
};

TEST_F(VyLayer3DecTest, FirstSamplesAreSkippedAndTheRestMatchesTheTextbook) {
    // Float path exactly; the 16-bit path within its rounding.
    for (bool mmx : {false, true}) {
        layer3::OverrideMmx(mmx);
        if (mmx && !layer3::HasMmx()) continue;
        if (adapter != nullptr) {
            system->Lock();
            adapter->Release();
            system->Unlock();
        }
        const std::vector<uint8_t> data = Stream(4, 2);
        const auto expected = Reference(8);
        Open(MakeId('V', 'L', '3', '0'), 1);
        Queue(data.data(), 8 * 576 - 1105);
        // Two granules make 1152 samples, and dropping the first 1105 leaves 47.
        auto first = Pull(47);
        ASSERT_EQ(first[0].size(), 47u);
        auto rest = Pull(8 * 576);
        ASSERT_EQ(rest[0].size(), size_t(8 * 576 - 1105 - 47));
        std::vector<float> all(first[0]);
        all.insert(all.end(), rest[0].begin(), rest[0].end());
        // The 16-bit path is allowed about 65 steps of 1/32768; the float path must be a hundred
        // times closer.
        const double tolerance = mmx ? 2e-3 : 2e-5;
        for (size_t i = 0; i < all.size(); ++i) ASSERT_NEAR(all[i], expected[1105 + i], tolerance) << mmx << " " << i;
        if (mmx) {
            // Output of the 16-bit path has to be whole multiples of 1/32768, which shows that
            // this path really ran.
            for (float v : all) ASSERT_EQ(v * 32768.0f, std::round(v * 32768.0f));
        }
    }
}

TEST_F(VyLayer3DecTest, OneGranuleFramesYieldNothingUntilTheSkipIsPassed) {
    layer3::OverrideMmx(false);
    const std::vector<uint8_t> data = Stream(6, 1);
    const auto expected = Reference(6);
    Open(MakeId('V', 'L', '3', '0'), 1);
    // One frame holds only 576 samples, fewer than the 1105 to skip, so the first call has to go
    // on to the second frame to deliver anything.
    Queue(data.data(), 6 * 576 - 1105);
    // Two frames are decoded in the first call; it delivers 47 samples.
    auto first = Pull(47);
    ASSERT_EQ(first[0].size(), 47u);
    for (size_t i = 0; i < 47; ++i) ASSERT_NEAR(first[0][i], expected[1105 + i], 2e-5) << i;
}

TEST_F(VyLayer3DecTest, UncompressedBlockReplacesTheGranuleOutput) {
    // Frame 0: granules 0 and 1 (47 samples after the skip); frame 1:
    // granule 2 with 576 stored samples at D = 0.
    layer3::OverrideMmx(false);
    std::vector<uint8_t> data = Stream(1, 2);
    data.push_back(1);
    std::vector<uint8_t> r = GranuleRecord(2, 0xEE);
    data.insert(data.end(), r.begin(), r.end());
    // Two big-endian 32-bit fields follow the granule, the sample count and then D: 576 is written
    // as 00 00 02 40.
    for (uint32_t v : {576u, 0u})
        for (int b = 3; b >= 0; --b) data.push_back(uint8_t(v >> (8 * b)));
    for (int j = 0; j < 576; ++j) {
        // Runs from -14000 to 14750, which fits 16 bits without wrapping.
        const int16_t s = int16_t(j * 50 - 14000);
        data.push_back(uint8_t(uint16_t(s) >> 8));
        data.push_back(uint8_t(s));
    }
    Open(MakeId('V', 'L', '3', '0'), 1);
    Queue(data.data(), 47 + 576);
    auto out = Pull(47 + 576);
    ASSERT_EQ(out[0].size(), size_t(47 + 576));
    // Exact equality holds only if the stored samples reach the output without passing through the
    // filter bank.
    for (int j = 0; j < 576; ++j) ASSERT_EQ(out[0][size_t(47 + j)], float(j * 50 - 14000) / 32768.0f) << j;
}

TEST_F(VyLayer3DecTest, AStoredBlockCutShortOfItsCountsAllocatesNothingLarge) {
    std::vector<uint8_t> data = Stream(1, 2);
    data.push_back(1);
    std::vector<uint8_t> r = GranuleRecord(2, 0xEE);
    data.insert(data.end(), r.begin(), r.end());
    data.insert(data.end(), {0x00, 0x10, 0x00});  // N = 2^20, cut inside its own field
    Open(MakeId('V', 'L', '3', '0'), 1);
    // The byte size is passed explicitly so that the decoder knows the data ends inside the count.
    Queue(data.data(), 47 + 576, false, 0, nullptr, uint32_t(data.size()));
    int got = 0;
    Pull(47 + 576, &got);
    // 2^20 samples of 16 bits would need 2 MiB, so a buffer sized from the count would exceed this
    // 1 MiB limit.
    EXPECT_LT(allocator.largest, size_t(1) << 20) << "no block sized from a count the data cannot hold";
}

TEST_F(VyLayer3DecTest, ANewStreamRestartsTheSkip) {
    layer3::OverrideMmx(false);
    const std::vector<uint8_t> data = Stream(2, 2);
    const auto expected = Reference(4);
    Open(MakeId('V', 'L', '3', '0'), 1);
    Queue(data.data(), 4 * 576 - 1105);
    Queue(data.data(), 4 * 576 - 1105, false);
    int got = 0;
    auto out = Pull(2 * (4 * 576 - 1105), &got);
    // Each stream delivers 2304 - 1105 = 1199 samples, so the second one begins at output index
    // 1199.
    ASSERT_EQ(got, 2 * (4 * 576 - 1105));
    // The second stream's polyphase history starts afresh but the overlap
    // carries the first stream's tail: its first granule differs, the
    // following ones settle back onto the textbook.
    for (size_t i = 0; i < 47; ++i) ASSERT_NEAR(out[0][i], expected[1105 + i], 2e-5);
    const size_t second = 4 * 576 - 1105;
    double diff = 0;
    // The second stream is compared from reference sample 1105 again, which lines up only if its
    // own first 1105 samples were dropped.
    for (size_t i = 0; i < 47; ++i) diff = std::max(diff, std::fabs(out[0][second + i] - expected[1105 + i]));
    EXPECT_LT(diff, 1e-3);
}

}  // namespace
