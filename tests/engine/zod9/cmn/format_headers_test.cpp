// Header parsing of WAVE, AIFF and MPEG audio, with hostile variants.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/zod9/cmn/format_headers.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace Zod9::Formats;
using zqaudio::Reported;

// Builds small sound file images in memory and hands them to the WAVE, AIFF and MPEG header
// parsers, checking the fields they fill in, their results and the errors they report. Put16 and
// Put32 append little-endian values and Text a four-character tag; the WAVE and RIFF images are
// put together from these, while the AIFF and MPEG bytes are written out as big-endian literals.
// Several hostile variants are good images cut short or with one byte changed, so that a refusal
// points at that change.
void Put16(std::vector<uint8_t>& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
// Byte by byte: GCC 12 at -O2 misreads a range insert from a literal here
// as an overflow (-Wstringop-overflow).
void Text(std::vector<uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

// dataSize is what the data chunk claims and bodyBytes is what really follows, so a caller can
// make the two disagree. The header takes 12 + 8 + 16 + 8 = 44 bytes. The RIFF size stays 0, so a
// parser that relied on it would fail even the well-formed image.
std::vector<uint8_t> Wave(int channels, int rate, int bytesPerSample, uint32_t dataSize, size_t bodyBytes) {
    std::vector<uint8_t> b;
    Text(b, "RIFF");
    Put32(b, 0);
    Text(b, "WAVE");
    Text(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, uint16_t(channels));
    Put32(b, uint32_t(rate));
    Put32(b, uint32_t(rate * channels * bytesPerSample));
    Put16(b, uint16_t(channels * bytesPerSample));
    Put16(b, uint16_t(8 * bytesPerSample));
    Text(b, "data");
    Put32(b, dataSize);
    b.resize(b.size() + bodyBytes, 0x11);
    return b;
}

class FormatTest : public zqaudio::AudioTest {};

TEST_F(FormatTest, WaveHeaderGivesChannelsRateFramesAndTheFirstSample) {
    // 4000 data bytes at 2 channels of 2 bytes make the 1000 frames expected below.
    const std::vector<uint8_t> file = Wave(2, 44100, 2, 4000, 4000);
    PcmHeader h;
    ASSERT_EQ(ParseWaveHeader(file.data(), file.size(), false, &h), 0);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.samplerate, 44100.0f);
    EXPECT_EQ(h.bytesPerSample, 2);
    EXPECT_EQ(h.frames, 1000u);
    EXPECT_EQ(h.dataOffset, 44u);
    EXPECT_EQ(h.dataBytes, 4000u);
}

// The cuts of the 44-byte image fall on chunk borders: 20 bytes end right after the fmt chunk's
// own header, and 36 bytes end after its body, before the data chunk. In the last case 0xFFFFFFF0
// plus the data offset of 44 would wrap to 28 in 32 bits and seem to fit the 54-byte file, so the
// size has to be cut by a test that cannot overflow.
TEST_F(FormatTest, HostileWaveHeadersAreRefusedOrCutToTheFile) {
    const std::vector<uint8_t> plain = Wave(1, 8000, 2, 0, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int result;
        const char* report;
    } cases[] = {
        {"no fmt", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, -1, "WAVE PLAYER ERROR. NO fmt CHUNK IN FILE."},
        {"zero channels", Wave(0, 8000, 2, 100, 100), -1, "WAVE PLAYER ERROR. INVALID SAMPLE SIZE."},
        {"fmt cut short", std::vector<uint8_t>(plain.begin(), plain.begin() + 20), -1, "NO fmt CHUNK"},
        {"no data", std::vector<uint8_t>(plain.begin(), plain.begin() + 36), -1,
         "WAVE PLAYER ERROR. NO data CHUNK IN FILE."},
        {"size past the end", Wave(1, 8000, 2, 0xFFFFFFF0u, 10), 0, nullptr},
    };
    for (Case& c : cases) {
        // Cleared for each case, so that an earlier case's report cannot satisfy a later one.
        zqaudio::ClearReports();
        PcmHeader h;
        EXPECT_EQ(ParseWaveHeader(c.file.data(), c.file.size(), false, &h), c.result) << c.name;
        if (c.report != nullptr) {
            EXPECT_TRUE(Reported(c.report)) << c.name;
        }
        if (c.result == 0) {
            EXPECT_LE(h.dataOffset + h.dataBytes, c.file.size()) << c.name;
        }
    }
}

TEST_F(FormatTest, AiffHeaderReadsTheExtendedRateAndSampleSize) {
    // The COMM body is 2 + 4 + 2 + 10 = 18 bytes and ends at offset 38; the SSND header and its
    // two offset words take 16 more. The rate is an 80-bit extended number: exponent 0x400E less
    // 16383 is 15, which makes the mantissa's top 16 bits, 0xAC44, the integer 44100.
    std::vector<uint8_t> b = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18,
                              0, 1,  // mono
                              0, 0, 0x08, 0x00,  // 2048 frames
                              0, 24,  // 24-bit
                              0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0,  // 44100
                              'S', 'S', 'N', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b.resize(b.size() + 2048 * 3, 0);
    PcmHeader h;
    ASSERT_EQ(ParseAiffHeader(b.data(), b.size(), false, &h), 0);
    EXPECT_EQ(h.samplerate, 44100.0f);
    EXPECT_EQ(h.bytesPerSample, 3);
    EXPECT_EQ(h.frames, 2048u);
    EXPECT_EQ(h.dataOffset, 38u + 16u);
    // Eight-bit samples only from memory.
    b[27] = 8;
    EXPECT_EQ(ParseAiffHeader(b.data(), b.size(), true, &h), -1);
    EXPECT_TRUE(Reported("AIFF PLAYER ERROR. 8-BIT SAMPLES NOT SUPPORTED."));
    // Offset 27 is the low byte of the big-endian sample size. 40 bits are refused even with the
    // flag that lets other sizes through from memory.
    b[27] = 40;
    EXPECT_EQ(ParseAiffHeader(b.data(), b.size(), false, &h), -1);
    EXPECT_TRUE(Reported("AIFF PLAYER ERROR. INVALID SAMPLE SIZE."));
}

// Bytes not listed are zero. An exponent of 0x7FFF with only the mantissa's top bit set is
// infinity, and 0xBB80 under exponent 15 is 48000.
TEST(AiffExtended, SpecialValues) {
    const uint8_t zero[10] = {};
    const uint8_t infinite[10] = {0x7F, 0xFF, 0x80};
    const uint8_t rate48k[10] = {0x40, 0x0E, 0xBB, 0x80};
    EXPECT_EQ(AiffExtendedToFloat(zero), 0.0f);
    EXPECT_TRUE(std::isinf(AiffExtendedToFloat(infinite)));
    EXPECT_EQ(AiffExtendedToFloat(rate48k), 48000.0f);
}

// Layer III lengths round down: 144 * 128000 / 44100 gives 417, one more with the padding bit, and
// MPEG-2 halves the factor, so 72 * 80000 / 22050 gives 261.
TEST(MpegHeader, FrameLengthsFollowBitrateRateAndPadding) {
    struct Case {
        uint8_t b[4];
        int kind;
        int rate;
        int bytes;
        int channels;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, MPEG_FRAME, 44100, 417, 2},  // MPEG-1 128 kbit/s
        {{0xFF, 0xFB, 0x92, 0xC0}, MPEG_FRAME, 44100, 418, 1},  // padded, mono
        {{0xFF, 0xF3, 0x90, 0x00}, MPEG_FRAME, 22050, 261, 2},  // MPEG-2 80 kbit/s
        {{0xFF, 0xFB, 0xF0, 0x00}, MPEG_NONE, 0, 0, 0},         // bitrate index 15
        {{0xFF, 0xFB, 0x9C, 0x00}, MPEG_NONE, 0, 0, 0},         // sampling index 3
        {{0xFF, 0xEB, 0x90, 0x00}, MPEG_NONE, 0, 0, 0},         // version 1
        {{'T', 'A', 'G', 0}, MPEG_ID3V1, 0, 0, 0},
        {{'I', 'D', '3', 4}, MPEG_ID3V2, 0, 0, 0},
        {{'R', 'I', 'F', 'F'}, MPEG_RIFF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MpegFrameHeader h{};
        EXPECT_EQ(ClassifyMpeg(c.b, 4, &h), c.kind) << int(c.b[1]);
        // For other kinds the zeros in the table only fill the row and are not compared.
        if (c.kind != MPEG_FRAME) continue;
        EXPECT_EQ(h.samplerate, c.rate);
        EXPECT_EQ(h.frameBytes, c.bytes);
        EXPECT_EQ(h.channels, c.channels);
    }
    // The same bytes are a frame when all four are there; three are too few to classify.
    EXPECT_EQ(ClassifyMpeg(cases[0].b, 3, nullptr), MPEG_NONE);
}

TEST(MpegHeader, Id3LengthResyncAndRiffWrapping) {
    // The ID3 size holds seven bits per byte: 2 * 128 + 1 = 257, to which the tag's own 10-byte
    // header is added.
    const uint8_t id3[10] = {'I', 'D', '3', 4, 0, 0, 0, 0, 0x02, 0x01};
    EXPECT_EQ(Id3v2Length(id3, 10), 257 + 10);
    EXPECT_EQ(Id3v2Length(id3, 9), -1);
    const uint8_t junk[] = {0, 1, 2, 0xFF, 0xFB, 0x90, 0x00, 0};
    // The four header bytes at offset 3 are enough for a match, although the frame's 417 bytes do
    // not fit in this buffer.
    EXPECT_EQ(MpegResync(junk, sizeof junk), 3);
    EXPECT_EQ(MpegResync(junk, 3), -1);
    std::vector<uint8_t> riff;
    Text(riff, "RIFF");
    Put32(riff, 0);
    Text(riff, "WAVE");
    Text(riff, "fmt ");
    Put32(riff, 16);
    // Format tag 85 marks MPEG layer 3. It sits at offset 20, which the lines below overwrite.
    Put16(riff, 85);
    riff.resize(riff.size() + 14, 0);
    Text(riff, "data");
    Put32(riff, 4);
    EXPECT_EQ(RiffMpegStart(riff.data(), riff.size()), int64_t(riff.size()));
    riff[20] = 1;  // plain PCM is not an MP3
    EXPECT_EQ(RiffMpegStart(riff.data(), riff.size()), -1);
    // The good tag is put back first, so that only the chunk length can cause the next refusal: 20
    // + 255 lies far past the 44 bytes present.
    riff[20] = 85;
    riff[16] = 0xFF;  // a chunk length past the end
    EXPECT_EQ(RiffMpegStart(riff.data(), riff.size()), -1);
}

TEST_F(FormatTest, FoldDownAzimuthsOfSixAndThreeChannels) {
    const int six[6] = {224, 0, 32, 160, 96, 0};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(AzimuthFoldDown(6, c), six[c]);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(AzimuthFoldDown(3, c), 1);
    // Exactly three reports: one for each three-channel lookup and none for the six valid ones.
    EXPECT_EQ(zqaudio::ReportCount(), 3u);
}

}  // namespace
