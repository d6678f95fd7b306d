// The XA block decoder: filters, shifts, escape blocks, partial blocks and
// inputs that end early.
#include <gtest/gtest.h>

#include <vector>

#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/xa_block_decoder.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using Zod9::CVyXABLKDecf;

// Blocks are built by hand as bytes, handed to one mono decoder through SetInput, and read back
// through Decode as floats on the 16-bit scale. The decoder keeps its position, history and unread
// samples between calls, so an input has to be used up before the next one is accepted. The codec
// allocator has to be set before Create, and the decoder is destroyed before the base fixture is
// torn down.
class XaTest : public zqaudio::AudioTest {
  protected:
    void SetUp() override {
        zqaudio::AudioTest::SetUp();
        Zod9::SNDI_setcodecalloc(&Zod9::SNDI_alloc);
        Zod9::SNDI_setcodecfree(&Zod9::SNDI_free);
        decoder = CVyXABLKDecf::Create();
        ASSERT_NE(decoder, nullptr);
    }
    void TearDown() override {
        CVyXABLKDecf::Destroy(decoder);
        zqaudio::AudioTest::TearDown();
    }
    // The output starts at -999 so a sample the decoder left untouched cannot pass for silence,
    // and it is then cut to the count Decode returned. A request smaller than samples leaves the
    // input unfinished, so a later SetInput would be refused.
    std::vector<float> Decode(const std::vector<uint8_t>& data, int samples, int request) {
        EXPECT_EQ(decoder->SetInput(data.data(), int(data.size()), samples), 0);
        std::vector<float> out(size_t(request), -999.0f);
        float* p = out.data();
        out.resize(size_t(decoder->Decode(&p, request)));
        return out;
    }
    CVyXABLKDecf* decoder = nullptr;
};

// One 15-byte block is a header with the filter in the high nibble and the shift in the low one,
// then 28 residuals, the earlier of each pair in the high nibble. At most 28 nibbles may be
// passed; those not given stay zero.
std::vector<uint8_t> Block(int filter, int shift, std::vector<int> nibbles) {
    std::vector<uint8_t> b(15, 0);
    b[0] = uint8_t(filter << 4 | shift);
    for (size_t i = 0; i < nibbles.size(); ++i) b[1 + i / 2] |= uint8_t((nibbles[i] & 15) << ((i & 1) != 0 ? 0 : 4));
    return b;
}

TEST_F(XaTest, ResidualsScaleByShiftAndPredictFromHistory) {
    decoder->SetHistory(1234.0f, -77.0f);
    // Shift 12 leaves each nibble at its signed value, so 8 reads as -8 and 15 as -1. Filter 0
    // predicts nothing, which the non-zero history would reveal.
    std::vector<float> s = Decode(Block(0, 12, {7, 8, 15}), 28, 3);
    EXPECT_EQ(s, (std::vector<float>{7.0f, -8.0f, -1.0f}));
    EXPECT_EQ(decoder->Remaining(), 25);
}

TEST_F(XaTest, FilterOneFirstSampleAndSilentShifts) {
    CVyXABLKDecf* fresh = CVyXABLKDecf::Create();
    fresh->SetHistory(1000.0f, 0.0f);
    const std::vector<uint8_t> block = Block(1, 0, {0});
    fresh->SetInput(block.data(), 15, 28);
    float out[28];
    float* p = out;
    EXPECT_EQ(fresh->Decode(&p, 28), 28);
    // All residuals are zero, so the sample is pure prediction: 1000 * 0.9375.
    EXPECT_EQ(out[0], 937.5f);
    CVyXABLKDecf::Destroy(fresh);
    for (int shift : {13, 14, 15}) {
        decoder->SetHistory(100.0f, 0.0f);
        const std::vector<float> s = Decode(Block(1, shift, {7, 7, 7}), 28, 28);
        // The residuals are 7, yet the result is exactly 100 * 0.9375: shifts above 12 contribute
        // no residual.
        EXPECT_EQ(s[0], 93.75f) << shift;
    }
}

TEST_F(XaTest, EscapeBlocksCarryStoredSamplesAndSetTheNextHistory) {
    std::vector<uint8_t> data = {0xEE, 0x01, 0x00, 0x00, 0x00};  // h1 = 256, h2 = 0
    // Stored samples are big-endian 16-bit words: 0xFFFF is -1 for the first and 0xFFE4 is -28 for
    // the last.
    for (int i = 0; i < 28; ++i) data.insert(data.end(), {uint8_t(0xFF), uint8_t(0xFF - i)});
    const std::vector<uint8_t> next = Block(1, 12, {0});
    data.insert(data.end(), next.begin(), next.end());
    const std::vector<float> s = Decode(data, 56, 56);
    ASSERT_EQ(s.size(), 56u);
    EXPECT_EQ(s[0], -1.0f);
    EXPECT_EQ(s[27], -28.0f);
    // 256 * 0.9375 is 240; the last stored sample would have given -26.25.
    EXPECT_EQ(s[28], 256.0f * 0.9375f);  // predicted from the header, not from -28
}

TEST_F(XaTest, PartialBlocksWaitAndWholeRequestsDecodeInPlace) {
    std::vector<uint8_t> data;
    for (int b = 0; b < 3; ++b) {
        // The first residual numbers the block, so the sample that opens a block tells which one
        // was decoded.
        const std::vector<uint8_t> block = Block(0, 12, {b + 1});
        data.insert(data.end(), block.begin(), block.end());
    }
    ASSERT_EQ(decoder->SetInput(data.data(), int(data.size()), 84), 0);
    EXPECT_EQ(decoder->SetInput(data.data(), int(data.size()), 84), -1);  // the first input is unfinished
    float out[64];
    for (int i = 0; i < 28; ++i) {
        float* p = out;
        ASSERT_EQ(decoder->Decode(&p, 1), 1);
        ASSERT_EQ(out[0], i == 0 ? 1.0f : 0.0f) << i;
    }
    float* p = out;
    ASSERT_EQ(decoder->Decode(&p, 1), 1);
    EXPECT_EQ(out[0], 2.0f);  // the 29th sample opens the second block
    EXPECT_EQ(decoder->SetInput(nullptr, 0, 1), -1);
}

TEST_F(XaTest, AnInputThatEndsEarlyDecodesSilenceWithinItsBound) {
    const std::vector<uint8_t> data = Block(0, 12, {3});
    const std::vector<float> s = Decode(data, 56, 56);  // one block of bytes for two blocks of samples
    ASSERT_EQ(s.size(), 56u);
    EXPECT_EQ(s[0], 3.0f);
    EXPECT_EQ(s[28], 0.0f);
    // The missing samples count as delivered, so nothing stays pending.
    EXPECT_EQ(decoder->Remaining(), 0);
}

}  // namespace
