// The legacy Layer III decoder against independent decoders (libavcodec's,
// and libmpg123 where short blocks decide) on streams from a real encoder
// (LAME through libavcodec): MPEG-1, MPEG-2 and MPEG-2.5 rates, mono and
// stereo, long and short blocks, on the float and the 16-bit path.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/audio/decoders/layer3_core.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/mpeg_l3_decoder.h"
#include "tests/engine/audio/core/audio_test_support.h"
#include "tests/engine/zod9/coda/mp3_peer.h"
#include "tests/engine/zod9/coda/mpg123_peer.h"

namespace {

using Zod9::CMpegL3DecF;

// Two tones and a little noise, interleaved.
std::vector<float> Music(int rate, int channels, int frames) {
    std::vector<float> out(size_t(frames) * size_t(channels));
    uint32_t x = 7;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            x = x * 1664525u + 1013904223u;
            const double t = double(i) / rate;
            out[size_t(i) * size_t(channels) + size_t(c)] =
                float(0.3 * std::sin(2 * M_PI * (440.0 + 110.0 * c) * t) + 0.15 * std::sin(2 * M_PI * 1230.0 * t) +
                      0.02 * (double(x >> 8) / double(1 << 24) - 0.5));
        }
    return out;
}

class LegacyMpegPeerTest : public zqaudio::AudioTest {
  protected:
    void SetUp() override {
        zqaudio::AudioTest::SetUp();
        Zod9::SNDI_setcodecalloc(&Zod9::SNDI_alloc);
        Zod9::SNDI_setcodecfree(&Zod9::SNDI_free);
    }
    void TearDown() override {
        qv::audio::core::layer3::OverrideMmx(true);
        zqaudio::AudioTest::TearDown();
    }
    std::vector<std::vector<float>> Decode(const std::vector<uint8_t>& stream, int channels, bool sixteenBit) {
        qv::audio::core::layer3::OverrideMmx(sixteenBit);
        std::vector<std::vector<float>> out(static_cast<size_t>(channels));
        CMpegL3DecF* decoder = CMpegL3DecF::Create();
        EXPECT_NE(decoder, nullptr);
        if (decoder == nullptr) return out;
        EXPECT_EQ(decoder->SetInput(stream.data(), int(stream.size()), -1), 0);
        std::vector<float> left(1024), right(1024);
        float* outputs[2] = {left.data(), channels == 2 ? right.data() : nullptr};
        for (int n; (n = decoder->Decode(outputs, 1024)) > 0;) {
            out[0].insert(out[0].end(), left.begin(), left.begin() + n);
            if (channels == 2) out[1].insert(out[1].end(), right.begin(), right.begin() + n);
        }
        CMpegL3DecF::Destroy(decoder);
        return out;
    }
};

TEST_F(LegacyMpegPeerTest, EveryRateDecodesAsThePeerDecodesIt) {
    struct Case {
        int rate, channels, kbps;
    };
    const Case cases[] = {{44100, 2, 128}, {32000, 1, 64}, {22050, 2, 64}, {16000, 1, 32},
                          {11025, 1, 32},  {12000, 2, 32}, {8000, 1, 16},  {8000, 2, 32}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> stream = zqmp3::Encode(Music(c.rate, c.channels, c.rate / 2), c.channels, c.rate,
                                                          c.kbps);
        ASSERT_GT(stream.size(), 100u) << c.rate << ": the encoder made frames";
        const std::vector<std::vector<float>> peer = zqmp3::PeerDecode(stream, c.channels);
        for (const bool sixteenBit : {false, true}) {
            const std::vector<std::vector<float>> ours = Decode(stream, c.channels, sixteenBit);
            for (int ch = 0; ch < c.channels; ++ch) {
                ASSERT_GT(ours[size_t(ch)].size(), size_t(c.rate / 4)) << c.rate;
                int lag = -1;
                const double snr = zqmp3::BestSnr(peer[size_t(ch)], ours[size_t(ch)], 1200, &lag, 1000);
                // The two decoders differ in float rounding only; the 16-bit
                // synthesis adds its own quantisation.
                EXPECT_GT(snr, sixteenBit ? 50.0 : 80.0)
                    << c.rate << " Hz, channel " << ch << (sixteenBit ? ", 16-bit path" : ", float path");
                EXPECT_EQ(lag, 1105) << c.rate << ": our decoder drops the start-up delay the peer keeps";
            }
        }
    }
}

// The packet unpacker's way: one frame per input, its count the frame's
// samples, the stream carried on from input to input. Every input yields its
// count from its own frame, so the whole decoding lines up with the peer's
// (which keeps the decoder's delay) from the first sample on: no frame is
// read ahead into the next input and decoded twice.
TEST_F(LegacyMpegPeerTest, FramePacketsDecodeAsThePeerFromTheFirstSample) {
    const int rate = 48000, channels = 2;
    const std::vector<uint8_t> stream = zqmp3::Encode(Music(rate, channels, rate / 2), channels, rate, 128);
    const std::vector<std::vector<float>> peer = zqmp3::PeerDecode(stream, channels);
    for (const bool sixteenBit : {false, true}) {
        qv::audio::core::layer3::OverrideMmx(sixteenBit);
        CMpegL3DecF* decoder = CMpegL3DecF::Create();
        ASSERT_NE(decoder, nullptr);
        std::vector<std::vector<float>> ours(2);
        std::vector<float> left(1152), right(1152);
        float* outputs[2] = {left.data(), right.data()};
        int frames = 0;
        for (size_t at = 0; at < stream.size(); ++frames) {
            const int length = zqmp3::FrameLength(stream.data() + at, stream.size() - at);
            ASSERT_GT(length, 0);
            ASSERT_EQ(decoder->SetInput(stream.data() + at, 0x7FFFFFFF, 1152), 0) << "frame " << frames;
            ASSERT_EQ(decoder->Decode(outputs, 1152), 1152) << "frame " << frames;
            ours[0].insert(ours[0].end(), left.begin(), left.end());
            ours[1].insert(ours[1].end(), right.begin(), right.end());
            at += size_t(length);
        }
        CMpegL3DecF::Destroy(decoder);
        for (int ch = 0; ch < channels; ++ch) {
            ASSERT_EQ(ours[size_t(ch)].size(), peer[size_t(ch)].size());
            int lag = -1;
            const double snr = zqmp3::BestSnr(peer[size_t(ch)], ours[size_t(ch)], 0, &lag, 0);
            EXPECT_GT(snr, sixteenBit ? 50.0 : 80.0) << "channel " << ch << (sixteenBit ? ", 16-bit path" : "");
            // The first two frames alone (where the peer's output starts).
            const std::vector<float> head(ours[size_t(ch)].begin(), ours[size_t(ch)].begin() + 2304);
            const std::vector<float> peerHead(peer[size_t(ch)].begin(), peer[size_t(ch)].begin() + 2304);
            EXPECT_GT(zqmp3::BestSnr(peerHead, head, 0), sixteenBit ? 40.0 : 70.0) << "channel " << ch;
        }
    }
}

// Clicks: sharp bursts of noise, each decaying within a few milliseconds,
// on a quiet tone. The encoder answers every attack with short blocks.
std::vector<float> Clicks(int rate, int frames) {
    std::vector<float> out(size_t(frames), 0.0f);
    uint32_t x = 99;
    for (int i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        const int since = i % (rate / 9);  // nine attacks a second
        const double burst = 0.7 * std::exp(-double(since) / (0.004 * rate));
        out[size_t(i)] = float(burst * (double(x >> 8) / double(1 << 24) - 0.5) * 2.0 +
                               0.05 * std::sin(2 * M_PI * 300.0 * i / rate));
    }
    return out;
}

// The granules of a mono half-rate stream that use short blocks (window
// switching with block type 2), read from each frame's side information.
int ShortBlockGranules(const std::vector<uint8_t>& stream) {
    int count = 0;
    for (size_t at = 0; at + 12 <= stream.size();) {
        const int length = zqmp3::FrameLength(stream.data() + at, stream.size() - at);
        if (length <= 0) break;
        const uint8_t* side = stream.data() + at + 4 + ((stream[at + 1] & 1) == 0 ? 2 : 0);
        // main_data_begin 8, private 1, part2_3_length 12, big_values 9,
        // global_gain 8, scalefac_compress 9: the window-switching flag is
        // bit 47, the block type bits 48 and 49.
        auto bit = [&](int n) { return (side[n / 8] >> (7 - n % 8)) & 1; };
        if (bit(47) != 0 && bit(48) == 1 && bit(49) == 0) ++count;
        at += size_t(length);
    }
    return count;
}

// Short blocks at the MPEG-2.5 rates (and at 22050 Hz beside them) decode as
// two independent decoders decode them: the short bands of 11025 and 12000 Hz end at lines 174 and 192
// of each window, those of 8000 Hz at 160 to 166 and 192, and a short block's
// first Huffman region holds its first three short bands (36 lines, 72 at
// 8000 Hz, whose bands are twice as wide).
TEST_F(LegacyMpegPeerTest, ShortBlocksAtTheLowRatesDecodeAsBothPeersDecodeThem) {
    struct Case {
        int rate, kbps;
    };
    for (const Case c : {Case{8000, 16}, Case{11025, 24}, Case{12000, 24}, Case{22050, 32}}) {
        const std::vector<uint8_t> stream = zqmp3::Encode(Clicks(c.rate, c.rate), 1, c.rate, c.kbps);
        ASSERT_GT(stream.size(), 100u) << c.rate;
        ASSERT_GT(ShortBlockGranules(stream), 10) << c.rate << ": the encoder made short blocks";
        const std::vector<float> mpg123 = zqmp3::Mpg123Decode(stream, 1, c.rate)[0];
        const std::vector<float> avcodec = zqmp3::PeerDecode(stream, 1)[0];
        ASSERT_GT(mpg123.size(), size_t(c.rate / 2)) << c.rate;
        for (const bool sixteenBit : {false, true}) {
            const std::vector<float> ours = Decode(stream, 1, sixteenBit)[0];
            ASSERT_GT(ours.size(), size_t(c.rate / 2)) << c.rate;
            for (const auto& [peer, name] : {std::pair{&mpg123, "libmpg123"}, std::pair{&avcodec, "libavcodec"}}) {
                int lag = -1;
                const double snr = zqmp3::BestSnr(*peer, ours, 1200, &lag, 1000);
                EXPECT_GT(snr, sixteenBit ? 50.0 : 80.0)
                    << c.rate << " Hz against " << name << (sixteenBit ? ", 16-bit path" : ", float path");
                EXPECT_EQ(lag, 1105) << c.rate << " Hz against " << name;
            }
        }
    }
}

}  // namespace
