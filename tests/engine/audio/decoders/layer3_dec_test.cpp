// The MPEG Layer III decoder: frame headers, and small MPEG-1 streams made
// in the test (with and without the bit reservoir) against the textbook
// decoding.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/decoders/layer3_dec.h"
#include "tests/engine/audio/decoders/decoder_test_support.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::BitWriter;
using zqaudio::DecoderTest;
using zqaudio::MakeMonoMp3Stream;


std::vector<double> Reference(int granules) {
    zqaudio::ReferenceChannel ref;
    std::vector<double> out;
    for (int g = 0; g < granules; ++g) {
        auto v = ref.Granule(zqaudio::Mp3TestLines(g));
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

class Layer3DecTest : public DecoderTest {};

TEST_F(Layer3DecTest, HeadersAreCheckedAndSizedAsTheirFieldsSay) {
    struct Case {
        uint32_t header;
        int samples;
        int frameBytes;
    } cases[] = {
        {0xFFFB90C0, 1152, 413},  // MPEG-1 III 128 kbit/s 44100 Hz
        {0xFFFB92C0, 1152, 414},  // with padding
        {0xFFF380C0, 576, 204},   // MPEG-2 III 64 kbit/s 22050 Hz
        {0xFFFF90C0, 384, 308},   // Layer I, 288 kbit/s
        {0xFFFF92C0, 384, 312},   // Layer I: padding counts four bytes
        {0xFFDB90C0, -1, 0},      // sync bits incomplete
        {0xFFF990C0, -1, 0},      // layer bits 00
        {0xFFFBF0C0, -1, 0},      // bit-rate index 15
        {0xFFFB00C0, -1, 0},      // free format
        {0xFFFB9CC0, -1, 0},      // reserved rate code
        {0xFFE390C0, -1, 0},      // MPEG-2.5
    };
    alignas(16) static uint8_t memory[sizeof(Layer3Dec) + 16];
    Open(MakeId('M', 'P', '3', '0'), 1);
    auto* dec = new (memory) Layer3Dec(adapter->GetDecoder(), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(dec->ParseHeader(c.header), c.samples) << std::hex << c.header;
        if (c.samples > 0) {
            EXPECT_EQ(dec->bytesConsumed, c.frameBytes) << std::hex << c.header;
        }
    }
    dec->~Layer3Dec();
}

TEST_F(Layer3DecTest, FramesDecodeToTheTextbookOutput) {
    for (bool crc : {false, true}) {
        const std::vector<uint8_t> stream = MakeMonoMp3Stream(3, 0, crc);
        const auto expected = Reference(6);
        if (adapter != nullptr) {
            system->Lock();
            adapter->Release();
            system->Unlock();
        }
        Open(MakeId('M', 'P', '3', '0'), 1);
        Queue(stream.data(), 3 * 1152);
        int got = 0;
        auto out = Pull(3 * 1152, &got);
        ASSERT_EQ(got, 3 * 1152);
        for (size_t i = 0; i < out[0].size(); ++i) ASSERT_NEAR(out[0][i], expected[i], 2e-5) << crc << " " << i;
    }
}

TEST_F(Layer3DecTest, MainDataComesThroughTheReservoir) {
    const std::vector<uint8_t> stream = MakeMonoMp3Stream(4, 25);
    const auto expected = Reference(8);
    Open(MakeId('M', 'P', '3', '0'), 2);
    Queue(stream.data(), 4 * 1152);
    int got = 0;
    auto out = Pull(4 * 1152, &got);
    ASSERT_EQ(got, 4 * 1152);
    // A mono stream plays on both channels.
    for (size_t i = 0; i < out[0].size(); ++i) {
        ASSERT_NEAR(out[0][i], expected[i], 2e-5) << i;
        ASSERT_EQ(out[1][i], out[0][i]) << i;
    }
}

TEST_F(Layer3DecTest, ACutStreamYieldsSilenceAndEnds) {
    // The stream starts at frame 1, whose main data began in frame 0: that
    // frame is silent; a damaged header ends the request in silence.
    std::vector<uint8_t> stream = MakeMonoMp3Stream(4, 25);
    std::vector<uint8_t> cut(stream.begin() + 417, stream.end());
    cut[2 * 417] = 0x00;  // frame 3's sync
    const auto expected = Reference(8);
    Open(MakeId('M', 'P', '3', '0'), 1);
    ASSERT_NE(adapter->GetDecoder()->QueueRequest(cut.data(), 5 * 1152, false, 0, nullptr, 0, uint32_t(cut.size())), 255);
    int got = 0;
    auto out = Pull(5 * 1152, &got);
    ASSERT_EQ(got, 5 * 1152);
    for (size_t i = 0; i < 1152; ++i) ASSERT_EQ(out[0][i], 0.0f) << i;
    double energy = 0;
    for (size_t i = 1152; i < 2304; ++i) energy += double(out[0][i]) * out[0][i];
    EXPECT_GT(energy, 1e-6);
    for (size_t i = 2304 + 1152; i < out[0].size(); ++i) ASSERT_EQ(out[0][i], 0.0f) << i;
}

}  // namespace
