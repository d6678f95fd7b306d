// The PCM16 decoders: byte order, full-scale factors, request offsets and
// the equality of the vector and scalar conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/audio/core/kernels.h"
#include "engine/audio/decoders/pcm16_decoders.h"
#include "tests/engine/audio/decoders/decoder_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::DecoderTest;

// Feeds hand-written 16-bit samples to the decoders and compares the floats that come out with
// exact expected values. The fixture tests share one path: Open picks a decoder by id and channel
// count, Queue hands it bytes and a frame count, and Pull returns one vector per channel. A
// decoder is released under the system lock before another is opened in the same test. The last
// test needs no decoder and calls the conversion routine directly.
class Pcm16Test : public DecoderTest {};

// Big-endian samples divide by 32768 and little-endian ones by 32767, so the bytes of -32768 give
// exactly -1.0 in one order and slightly below -1.0 in the other.
TEST_F(Pcm16Test, FullScaleDiffersBetweenByteOrders) {
    struct Case {
        uint32_t id;
        uint8_t bytes[2];
        float expected;
    } cases[] = {
        {MakeId('P', '6', 'B', '0'), {0x80, 0x00}, -1.0f},
        {MakeId('P', '6', 'B', '0'), {0x7F, 0xFF}, 32767.0f / 32768.0f},
        {MakeId('P', '6', 'B', '0'), {0x00, 0x01}, 1.0f / 32768.0f},
        {MakeId('P', '6', 'L', '0'), {0x00, 0x80}, float(-32768.0 / 32767.0)},
        {MakeId('P', '6', 'L', '0'), {0xFF, 0x7F}, 1.0f},
        {MakeId('P', '6', 'L', '0'), {0xFF, 0xFF}, float(-1.0 / 32767.0)},
    };
    for (const Case& c : cases) {
        Open(c.id, 1);
        Queue(c.bytes, 1);
        auto out = Pull(1);
        ASSERT_EQ(out[0].size(), 1u);
        EXPECT_EQ(out[0][0], c.expected) << std::hex << c.id << " " << int(c.bytes[0]) << " " << int(c.bytes[1]);
        system->Lock();
        adapter->Release();
        system->Unlock();
        // Cleared so that nothing uses the released adapter before the next Open.
        adapter = nullptr;
    }
}

TEST_F(Pcm16Test, StereoFramesAreDeinterleavedAcrossRequests) {
    // Frame i holds (i, -i) big-endian; two requests follow each other.
    std::vector<uint8_t> data;
    for (int i = 0; i < 20; ++i)
        for (int v : {i, -i}) {
            // The cast to unsigned comes before the shift so that negative values split into two's
            // complement bytes: -1 becomes 0xFFFF and is stored as FF FF.
            data.push_back(uint8_t(uint16_t(v) >> 8));
            data.push_back(uint8_t(v));
        }
    Open(MakeId('P', '6', 'B', '0'), 2);
    Queue(data.data(), 12);
    // A stereo frame takes 4 bytes, so the second request starts at byte 48, which is frame 12.
    Queue(data.data() + 12 * 4, 8, true);
    int got = 0;
    auto out = Pull(20, &got);
    ASSERT_EQ(got, 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(out[0][size_t(i)], float(i) / 32768.0f);
        EXPECT_EQ(out[1][size_t(i)], float(-i) / 32768.0f);
    }
}

TEST_F(Pcm16Test, StartSampleSkipsWholeFramesInBothByteOrders) {
    // Stereo, startSample 10: the first frame delivered is frame 10.
    std::vector<uint8_t> big, little;
    for (int i = 0; i < 30; ++i)
        for (int c = 0; c < 2; ++c) {
            // The value names its frame and channel: 2901 can only be frame 29, channel 1.
            const uint16_t v = uint16_t(100 * i + c);
            big.insert(big.end(), {uint8_t(v >> 8), uint8_t(v)});
            little.insert(little.end(), {uint8_t(v), uint8_t(v >> 8)});
        }
    Open(MakeId('P', '6', 'B', '0'), 2);
    Queue(big.data(), 30, false, 10);
    int got = 0;
    auto out = Pull(40, &got);
    // 30 frames less the 10 skipped leave 20, although 40 were asked for.
    ASSERT_EQ(got, 20);
    EXPECT_EQ(out[0][0], 1000.0f / 32768.0f);
    EXPECT_EQ(out[1][19], 2901.0f / 32768.0f);
    system->Lock();
    adapter->Release();
    system->Unlock();

    // The little-endian decoder stays in step with the framework's count.
    Open(MakeId('P', '6', 'L', '0'), 2);
    Queue(little.data(), 30, false, 10);
    // This request has no start offset, so output 20 must be its frame 0 and output 24 its frame
    // 4, whose right sample is 401.
    Queue(little.data(), 5, false);
    out = Pull(40, &got);
    ASSERT_EQ(got, 25);
    EXPECT_EQ(out[0][0], float(1000.0 / 32767.0));
    EXPECT_EQ(out[1][19], float(2901.0 / 32767.0));
    EXPECT_EQ(out[0][20], 0.0f);
    EXPECT_EQ(out[1][24], float(401.0 / 32767.0));
}

TEST_F(Pcm16Test, SeekDataWithAnOffsetIsReported) {
    uint8_t data[8] = {};
    int seek = 0;
    Open(MakeId('P', '6', 'B', '0'), 1);
    Queue(data, 4, false, 1, &seek);
    Pull(3);
    EXPECT_TRUE(zqaudio::Reported("pRequestDesc->pSeekData == 0"));
}

TEST(Pcm16Conversion, VectorAndScalarFormsAgree) {
    std::vector<uint8_t> src;
    for (int i = 0; i < 3 * 13; ++i) {
        // Wraps modulo 65536 to reach both signs: i = 0 gives 25536, and i = 9 gives -15331 when
        // read as signed.
        const uint16_t v = uint16_t(i * 2741 - 40000);
        src.insert(src.end(), {uint8_t(v >> 8), uint8_t(v)});
    }
    for (int n : {1, 7, 8, 13, 16, 17}) {
        float sse[17], scalar[17];
        CpuFeatures::OverrideSse(true);
        // A step of 6 bytes from byte 2 reads the middle channel of three interleaved ones.
        BigEndian16ToFloat(sse, src.data() + 2, 6, n);
        CpuFeatures::OverrideSse(false);
        BigEndian16ToFloat(scalar, src.data() + 2, 6, n);
        CpuFeatures::OverrideSse(true);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(sse[i], scalar[i]) << n << " " << i;
            const auto* p = src.data() + 2 + 6 * i;
            EXPECT_EQ(scalar[i], float(int16_t(uint16_t(p[0] << 8 | p[1]))) / 32768.0f);
        }
    }
}

}  // namespace
