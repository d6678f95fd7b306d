// The XAS decoders: the predictor filters and shifts on hand-made runs, the
// two block layouts, request offsets and the four-lane form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/core/kernels.h"
#include "engine/audio/decoders/xas_decoders.h"
#include "engine/audio/decoders/xas_format.h"
#include "tests/engine/audio/decoders/decoder_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::DecoderTest;

// A run of 19 bytes: two header words and 15 data bytes.
struct XasRunBytes {
    uint8_t h0[2], h1[2], data[15];
};
XasRunBytes MakeRun(int filter, int sample0, int shift, int sample1, uint8_t fill) {
    XasRunBytes r;
    r.h0[0] = uint8_t((sample0 & 0xF0) | filter);
    r.h0[1] = uint8_t(sample0 >> 8);
    r.h1[0] = uint8_t((sample1 & 0xF0) | shift);
    r.h1[1] = uint8_t(sample1 >> 8);
    std::memset(r.data, fill, sizeof r.data);
    return r;
}
std::vector<float> DecodeRun(const XasRunBytes& r) {
    std::vector<float> out(32);
    xas::DecodeRun(r.h0, r.h1, r.data, 1, out.data(), nullptr, false);
    return out;
}

TEST(XasRun, FiltersAndShiftsShapeTheSamples) {
    // Filter 0 with zero nibbles: only the two header samples.
    auto out = DecodeRun(MakeRun(0, 0x1230, 5, -0x4560, 0x00));
    EXPECT_EQ(out[0], 0x1230 / 32768.0f);
    EXPECT_EQ(out[1], -0x4560 / 32768.0f);
    for (int i = 2; i < 32; ++i) EXPECT_EQ(out[size_t(i)], 0.0f) << i;

    // Filter 1 decays by 0.9375 per sample from sample 1.
    out = DecodeRun(MakeRun(1, 0, 0, 0x4000, 0x00));
    float expected = 0.5f;
    for (int i = 2; i < 32; ++i) {
        expected = float(0.9375 * expected);
        EXPECT_NEAR(out[size_t(i)], expected, 1e-7f) << i;
    }

    // Nibble 1 adds 2^(12 - shift) in 16-bit units; nibble 0xF subtracts it.
    struct Case {
        int shift;
        uint8_t byte;
        float step;
    } cases[] = {{12, 0x11, 1.0f}, {0, 0x11, 4096.0f}, {4, 0xFF, -256.0f}, {12, 0x77, 7.0f}, {12, 0x88, -8.0f}};
    for (const Case& c : cases) {
        out = DecodeRun(MakeRun(0, 0, c.shift, 0, c.byte));
        for (int i = 2; i < 32; ++i) EXPECT_EQ(out[size_t(i)] * 32768.0f, c.step) << c.shift << " " << i;
    }

    // Header bytes 0x03 0x80: filter 3 and the sample -32768.
    const uint8_t h[2] = {0x03, 0x80};
    EXPECT_EQ(xas::HeaderParameter(h), 3);
    EXPECT_EQ(xas::HeaderSample(h), -32768);
}

TEST(XasRun, SecondOrderFilterFollowsThePredictionFormula) {
    // Filter 2 with a nibble ramp: each sample is K0 * s[n-1] + K1 * s[n-2] + code.
    XasRunBytes r = MakeRun(2, 0x0100, 8, 0x0200, 0);
    for (int i = 0; i < 15; ++i) r.data[i] = uint8_t((i & 15) << 4 | ((15 - i) & 15));
    auto out = DecodeRun(r);
    for (int n = 2; n < 32; ++n) {
        const int byte = r.data[(n - 2) / 2];
        const int nibble = n % 2 == 0 ? byte >> 4 : byte & 15;
        const double code = double(nibble >= 8 ? nibble - 16 : nibble) * std::ldexp(1.0, 12 - 8) / 32768.0;
        const double predicted = 1.796875 * out[size_t(n - 1)] - 0.8125 * out[size_t(n - 2)] + code;
        EXPECT_NEAR(out[size_t(n)], predicted, 1e-6) << n;
    }
}

TEST(XasRun, FourLaneFormMatchesTheScalarForm) {
    uint8_t block[76];
    for (int k = 0; k < 4; ++k) {
        block[4 * k] = uint8_t(0x30 + 16 * k + k);           // filters 0..3
        block[4 * k + 1] = uint8_t(0x10 * k);
        block[4 * k + 2] = uint8_t(0x40 + 3 * k);             // shifts 0, 3, 6, 9
        block[4 * k + 3] = uint8_t(0xF0 - k);
    }
    for (int i = 16; i < 76; ++i) block[i] = uint8_t(i * 37);
    float sse[128], scalar[128];
    CpuFeatures::OverrideSse(true);
    xas::DecodeXas1Channel(block, sse, nullptr);
    CpuFeatures::OverrideSse(false);
    xas::DecodeXas1Channel(block, scalar, nullptr);
    CpuFeatures::OverrideSse(true);
    for (int i = 0; i < 128; ++i) EXPECT_NEAR(sse[i], scalar[i], 1e-5f * (1.0f + std::fabs(scalar[i]))) << i;
}

class XasDecoderTest : public DecoderTest {};

TEST_F(XasDecoderTest, Xas0InterleavesChannelsByteByByte) {
    // Two channels, shift 12 and nibble 1 (channel 0) or 2 (channel 1).
    const XasRunBytes a = MakeRun(0, 0x0010, 12, 0x0020, 0x11);
    const XasRunBytes b = MakeRun(0, 0x0030, 12, 0x0040, 0x22);
    uint8_t block[38];
    std::memcpy(block, a.h0, 2);
    std::memcpy(block + 2, b.h0, 2);
    std::memcpy(block + 4, a.h1, 2);
    std::memcpy(block + 6, b.h1, 2);
    for (int r = 0; r < 15; ++r) {
        block[8 + 2 * r] = a.data[r];
        block[9 + 2 * r] = b.data[r];
    }
    Open(MakeId('X', 'a', 's', '0'), 2);
    Queue(block, 32);
    auto out = Pull(32);
    ASSERT_EQ(out[0].size(), 32u);
    EXPECT_EQ(out[0][0] * 32768.0f, 16.0f);
    EXPECT_EQ(out[1][1] * 32768.0f, 64.0f);
    EXPECT_EQ(out[0][31] * 32768.0f, 1.0f);
    EXPECT_EQ(out[1][31] * 32768.0f, 2.0f);
}

TEST_F(XasDecoderTest, Xas1StartSamplePassesWholeBlocksAndDropsTheRest) {
    // Stereo, three blocks of 128; every sub-block's first header sample
    // names its block, channel and sub-block.
    std::vector<uint8_t> data(3 * 2 * 76, 0);
    for (int blk = 0; blk < 3; ++blk)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 4; ++k) {
                uint8_t* h = &data[size_t((blk * 2 + c) * 76 + 4 * k)];
                const int s = (blk * 100 + c * 10 + k) * 16;
                h[0] = uint8_t(s & 0xF0);
                h[1] = uint8_t(s >> 8);
                h[2] = 12;
            }
    Open(MakeId('X', 'a', 's', '1'), 2);
    Queue(data.data(), 384, false, 300);
    int got = 0;
    // The first call decodes block 2 (offset 304 bytes) and drops 44.
    auto out = Pull(84, &got);
    ASSERT_EQ(got, 84);
    // Sub-block 2 of block 2 starts at its sample 64, output 64 - 44 = 20.
    EXPECT_EQ(out[0][20] * 32768.0f, float((200 + 2) * 16));
    EXPECT_EQ(out[1][52] * 32768.0f, float((200 + 10 + 3) * 16));
    // The request delivered its 384 - 300 samples and is used up.
    Pull(10, &got);
    EXPECT_EQ(got, 0);
}

TEST_F(XasDecoderTest, BadParametersAreReportedAndDecodingGoesOn) {
    uint8_t block[76] = {};
    block[0] = 0x05;   // filter 5
    block[2] = 0x0E;   // shift 14
    Open(MakeId('X', 'a', 's', '1'), 1);
    Queue(block, 128);
    int got = 0;
    Pull(128, &got);
    EXPECT_EQ(got, 128);
    EXPECT_TRUE(zqaudio::Reported("filt < 4"));
    EXPECT_TRUE(zqaudio::Reported("shift < 13"));
}

// A request that claims more samples than its bytes hold plays what the bytes
// hold and then silence, reading nothing past them (the data sits in a block
// of exactly its size, for the address checker).
TEST_F(XasDecoderTest, ShortRequestsOfTheSmallCodecsEndInSilence) {
    struct Case {
        uint32_t id;
        int channels;
        size_t bytes;  // what the request holds
        int heard;     // samples decoded from them
        int claimed;
    } cases[] = {
        {MakeId('X', 'a', 's', '0'), 2, 38, 32, 128},
        {MakeId('X', 'a', 's', '1'), 1, 76, 128, 512},
        {MakeId('X', 'a', 's', '1'), 2, 100, 0, 256},  // one block per channel does not fit
        {MakeId('P', '6', 'B', '0'), 2, 40, 10, 100},
        {MakeId('P', '6', 'L', '0'), 1, 21, 10, 100},  // the odd byte is no sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " " << c.channels << "ch");
        std::vector<uint8_t>* data = new std::vector<uint8_t>(c.bytes, 0x37);
        Open(c.id, c.channels);
        Queue(data->data(), c.claimed, false, 0, nullptr, uint32_t(c.bytes));
        int got = 0;
        auto out = Pull(c.claimed, &got);
        EXPECT_EQ(got, c.claimed) << "the request still ends";
        bool loud = false;
        for (int i = 0; i < c.heard; ++i) loud = loud || out[0][size_t(i)] != 0.0f;
        EXPECT_EQ(loud, c.heard > 0);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = c.heard; i < got; ++i) ASSERT_EQ(out[size_t(ch)][size_t(i)], 0.0f) << ch << " " << i;
        system->Lock();
        adapter->Release();
        system->Unlock();
        adapter = nullptr;
        delete data;
    }
}

}  // namespace
