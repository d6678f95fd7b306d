// The legacy MPEG Layer III decoder on frames made in the test: MPEG-2.5
// frames (8000, 11025 and 12000 Hz) decode as their MPEG-2 twins at twice
// the rate do, short blocks reach the last lines of the MPEG-2.5 band rows,
// and the 16-bit synthesis path matches the float path on the 16-bit scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/audio/decoders/layer3_core.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/mpeg_l3_decoder.h"
#include "tests/engine/audio/core/audio_test_support.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"

namespace {

using Zod9::CMpegL3DecF;
using zqaudio::BitWriter;

constexpr int kStreamFrames = 12;

// Spectral lines of frame f: a few +-1 values, up to the granule's top
// when `high` asks for it.
std::vector<int> FrameLines(int f, bool high) {
    std::vector<int> l(576, 0);
    for (int i = 0; i < 8; ++i) l[size_t((i * 23 + f * 5) % 90)] = ((i + f) % 3) - 1;
    l[size_t(2 + f % 3)] = 1;
    if (high) l[575 - size_t(f % 4)] = 1;
    return l;
}

// One mono half-rate frame: header bytes 1 and 2 given, the side
// information of the LSF syntax, then the granule's Huffman data (`table`
// everywhere, no scale-factor bits) at `globalGain` (194: lines of 1/16).
// `shortBlocks` switches to short windows.
std::vector<uint8_t> LsfFrame(uint8_t byte1, uint8_t byte2, int frameBytes, const std::vector<int>& lines,
                              bool shortBlocks, const zqaudio::PairTable& table = zqaudio::kTable1,
                              int globalGain = 194) {
    int extent = 0;
    for (int i = 0; i < 576; ++i)
        if (lines[size_t(i)] != 0) extent = i + 1;
    const int pairs = (extent + 1) / 2;
    BitWriter main;
    for (int p = 0; p < pairs; ++p) zqaudio::PutPair(main, table, lines[size_t(2 * p)], lines[size_t(2 * p + 1)]);
    BitWriter side;
    side.Put(0, 8);  // main_data_begin
    side.Put(0, 1);  // private bit
    side.Put(uint32_t(main.BitCount()), 12);
    side.Put(uint32_t(pairs), 9);
    side.Put(uint32_t(globalGain), 8);
    side.Put(0, 9);  // scalefac_compress
    if (shortBlocks) {
        side.Put(1, 1);  // window switching
        side.Put(2, 2);  // short
        side.Put(0, 1);  // not mixed
        side.Put(uint32_t(table.select), 5);
        side.Put(uint32_t(table.select), 5);
        side.Put(0, 9);  // subblock gains
    } else {
        side.Put(0, 1);
        for (int r = 0; r < 3; ++r) side.Put(uint32_t(table.select), 5);
        side.Put(15, 4);
        side.Put(7, 3);
    }
    side.Put(0, 2);  // scalefac_scale, count1table_select
    const size_t used = 4 + side.bytes.size() + main.bytes.size();
    EXPECT_LE(used, size_t(frameBytes));
    std::vector<uint8_t> frame(std::max(used, size_t(frameBytes)), 0);
    frame[0] = 0xFF;
    frame[1] = byte1;
    frame[2] = byte2;
    frame[3] = 0xC0;
    std::copy(side.bytes.begin(), side.bytes.end(), frame.begin() + 4);
    std::copy(main.bytes.begin(), main.bytes.end(), frame.begin() + 4 + std::ptrdiff_t(side.bytes.size()));
    frame.resize(size_t(frameBytes));
    return frame;
}

std::vector<uint8_t> Stream(uint8_t byte1, uint8_t byte2, int frameBytes, bool high, bool shortBlocks) {
    std::vector<uint8_t> stream;
    for (int f = 0; f < kStreamFrames; ++f) {
        const std::vector<uint8_t> frame = LsfFrame(byte1, byte2, frameBytes, FrameLines(f, high), shortBlocks);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

class LegacyMpegTest : public zqaudio::AudioTest {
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
    // Every sample of `stream` from a fresh decoder on the chosen path; empty
    // when the input is refused. A limit of 0 or more hands out that many
    // samples from the first decoded one on.
    std::vector<float> DecodeAll(const std::vector<uint8_t>& stream, bool sixteenBit, int limit = -1) {
        qv::audio::core::layer3::OverrideMmx(sixteenBit);
        CMpegL3DecF* decoder = CMpegL3DecF::Create();
        EXPECT_NE(decoder, nullptr);
        std::vector<float> out;
        if (decoder == nullptr) return out;
        if (decoder->SetInput(stream.data(), int(stream.size()), limit) == 0) {
            std::vector<float> buffer(1000);
            float* outputs[2] = {buffer.data(), nullptr};
            for (int n; (n = decoder->Decode(outputs, 1000)) > 0;) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
        }
        CMpegL3DecF::Destroy(decoder);
        return out;
    }
};

double Energy(const std::vector<float>& v) {
    double e = 0;
    for (float x : v) e += double(x) * x;
    return e;
}

TEST_F(LegacyMpegTest, MpegTwoAndAHalfFramesDecodeAsTheirMpegTwoTwins) {
    // Byte 1: 0xE3 is MPEG-2.5 Layer III without CRC, 0xF3 MPEG-2. Byte 2:
    // bit-rate index and rate code; the twins have equal frame lengths.
    struct Case {
        uint8_t rate25;   // 8000 Hz at 8 kbit/s, 11025 and 12000 at 16
        uint8_t rateTwo;  // 16000, 22050 and 24000 Hz at twice the bit rate
        int frameBytes;
        const char* name;
    };
    const Case cases[] = {{0x18, 0x28, 72, "8000 Hz"}, {0x20, 0x40, 104, "11025 Hz"}, {0x24, 0x44, 96, "12000 Hz"}};
    for (const Case& c : cases) {
        const std::vector<float> twin = DecodeAll(Stream(0xF3, c.rateTwo, c.frameBytes, false, false), false);
        const std::vector<float> quarter = DecodeAll(Stream(0xE3, c.rate25, c.frameBytes, false, false), false);
        ASSERT_EQ(twin.size(), size_t(kStreamFrames * 576 - 1105)) << c.name;
        ASSERT_EQ(quarter.size(), twin.size()) << c.name << ": the frames are taken";
        EXPECT_GT(Energy(quarter), 1000.0) << c.name << ": and heard";
        for (size_t i = 0; i < twin.size(); ++i) ASSERT_EQ(quarter[i], twin[i]) << c.name << " sample " << i;
    }
}

TEST_F(LegacyMpegTest, ShortBlocksReachTheTopLinesOfEveryMpegTwoAndAHalfRow) {
    // Lines up to 575 in short windows: the bands of 11025 and 12000 Hz end
    // at the granule's edge, 8000 Hz has narrow top bands of its own.
    const std::pair<uint8_t, int> rates[] = {{0x20, 104}, {0x24, 96}, {0x18, 72}};
    for (const auto& [rate, bytes] : rates) {
        const std::vector<float> out = DecodeAll(Stream(0xE3, rate, bytes, true, true), false);
        ASSERT_EQ(out.size(), size_t(kStreamFrames * 576 - 1105)) << int(rate);
        EXPECT_GT(Energy(out), 1000.0) << int(rate);
        for (float v : out) ASSERT_TRUE(std::isfinite(v)) << int(rate);
    }
}

TEST_F(LegacyMpegTest, TheSixteenBitPathKeepsTheFloatPathsScale) {
    const std::vector<uint8_t> stream = Stream(0xE3, 0x18, 72, true, false);
    const std::vector<float> floats = DecodeAll(stream, false);
    const std::vector<float> words = DecodeAll(stream, true);
    ASSERT_EQ(words.size(), floats.size());
    double peak = 0, noise = 0;
    bool integral = true;
    for (size_t i = 0; i < words.size(); ++i) {
        peak = std::max(peak, double(std::fabs(floats[i])));
        noise += double(words[i] - floats[i]) * double(words[i] - floats[i]);
        integral = integral && words[i] == std::round(words[i]);
    }
    EXPECT_GT(peak, 1000.0);
    EXPECT_TRUE(integral) << "the 16-bit path hands out whole 16-bit values";
    // A scale or sign slip in the integer synthesis would sink this far below.
    const double snr = 10.0 * std::log10(Energy(floats) / noise);
    EXPECT_GT(snr, 60.0) << "peak " << peak;
}

// Magnitudes from 32 up to 8206 (table 23, 13 linbits) requantise by the
// table of n^(4/3): the decoding follows a double-precision one of the same
// lines to within the float synthesis' own error, far below the 3e-4 that a
// cubic fit of n^(4/3) would leave.
TEST_F(LegacyMpegTest, LargeMagnitudesRequantiseByTheTable) {
    std::vector<int> lines(576, 0);
    const int magnitudes[] = {8206, -8191, 4095, -4094, 1000, -2047, 33, 6000, -63, 3000};
    for (size_t i = 0; i < std::size(magnitudes); ++i) lines[2 + 5 * i] = magnitudes[i];
    constexpr int kGain = 170;  // lines of 2^-10
    std::vector<uint8_t> stream;
    for (int f = 0; f < kStreamFrames; ++f) {
        const std::vector<uint8_t> frame = LsfFrame(0xF3, 0x40, 104, lines, false, zqaudio::kTable23, kGain);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const std::vector<float> ours = DecodeAll(stream, false, kStreamFrames * 576);
    ASSERT_EQ(ours.size(), size_t(kStreamFrames * 576));
    const std::vector<double> requantised = zqaudio::RequantisedLines(lines, -10);
    zqaudio::ReferenceChannel reference;
    double signal = 0, noise = 0;
    for (int f = 0; f < kStreamFrames; ++f) {
        const std::vector<double> expected = reference.Granule(requantised);
        for (int i = 0; i < 576; ++i) {
            const double r = expected[size_t(i)] * 32768.0, d = r - ours[size_t(f * 576 + i)];
            signal += r * r;
            noise += d * d;
        }
    }
    ASSERT_GT(signal, 0.0);
    EXPECT_GT(10.0 * std::log10(signal / noise), 100.0);
}

// Frames with layer code 4 or bit-rate index 15 cannot be decoded and say
// nothing of their length: each plays as a frame of silence and the walk goes
// on at the next frame of the stream, as if the frames around it were
// neighbours.
TEST_F(LegacyMpegTest, FramesWithLayerCodeFourOrBitRateIndexFifteenAreSteppedOver) {
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 4; ++f) frames.push_back(LsfFrame(0xF3, 0x40, 104, FrameLines(f, false), false));
    // Headers of MPEG-2 at 22050 Hz, the one with layer code 4, then the one
    // with bit-rate index 15, each followed by 60 bytes of no header.
    std::vector<uint8_t> layerFour = {0xFF, 0xF1, 0x40, 0xC0}, rateFifteen = {0xFF, 0xF3, 0xF0, 0xC0};
    layerFour.resize(64, 0);
    rateFifteen.resize(64, 0);
    std::vector<uint8_t> plain, walked;
    for (int f = 0; f < 4; ++f) {
        plain.insert(plain.end(), frames[size_t(f)].begin(), frames[size_t(f)].end());
        walked.insert(walked.end(), frames[size_t(f)].begin(), frames[size_t(f)].end());
        if (f == 0) walked.insert(walked.end(), layerFour.begin(), layerFour.end());
        if (f == 2) walked.insert(walked.end(), rateFifteen.begin(), rateFifteen.end());
    }
    const std::vector<float> neighbours = DecodeAll(plain, false, 4 * 576);
    ASSERT_EQ(neighbours.size(), size_t(4 * 576));
    const std::vector<float> ours = DecodeAll(walked, false, 6 * 576);
    ASSERT_EQ(ours.size(), size_t(6 * 576)) << "every frame of the stream is decoded";
    // Frame by frame: 0, silence, 1, 2, silence, 3.
    const int from[6] = {0, -1, 1, 2, -1, 3};
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 576; ++i)
            ASSERT_EQ(ours[size_t(f * 576 + i)], from[f] < 0 ? 0.0f : neighbours[size_t(from[f] * 576 + i)])
                << "frame " << f << " sample " << i;
    // A run of stepped-over frames plays a frame of silence for each.
    std::vector<uint8_t> run = frames[0];
    for (const std::vector<uint8_t>* stepped : {&layerFour, &rateFifteen, &layerFour})
        run.insert(run.end(), stepped->begin(), stepped->end());
    for (int f = 1; f < 4; ++f) run.insert(run.end(), frames[size_t(f)].begin(), frames[size_t(f)].end());
    const std::vector<float> gap = DecodeAll(run, false, 7 * 576);
    ASSERT_EQ(gap.size(), size_t(7 * 576));
    const int fromRun[7] = {0, -1, -1, -1, 1, 2, 3};
    for (int f = 0; f < 7; ++f)
        for (int i = 0; i < 576; ++i)
            ASSERT_EQ(gap[size_t(f * 576 + i)], fromRun[f] < 0 ? 0.0f : neighbours[size_t(fromRun[f] * 576 + i)])
                << "run: frame " << f << " sample " << i;
    // A stream that starts with a bit-rate index 15 frame starts with its silence.
    std::vector<uint8_t> late = rateFifteen;
    late.insert(late.end(), plain.begin(), plain.end());
    const std::vector<float> delayed = DecodeAll(late, false, 5 * 576);
    ASSERT_EQ(delayed.size(), size_t(5 * 576));
    for (int i = 0; i < 4 * 576; ++i) ASSERT_EQ(delayed[size_t(576 + i)], neighbours[size_t(i)]) << i;
    // One of layer code 4 is not Layer III: such an input is refused.
    std::vector<uint8_t> refused = layerFour;
    refused.insert(refused.end(), plain.begin(), plain.end());
    EXPECT_TRUE(DecodeAll(refused, false, 576).empty());
}

}  // namespace
