// The encoders: the bytes they write, their block buffering, and round
// trips through the matching decoders within the format's error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/audio/core/encoder.h"
#include "engine/audio/decoders/xas_decoders.h"
#include "engine/audio/decoders/xas_format.h"
#include "engine/audio/encoders/encoder_registration.h"
#include "engine/audio/encoders/pcm16_encoder.h"
#include "engine/audio/encoders/xas_encoders.h"
#include "tests/engine/audio/decoders/decoder_test_support.h"

namespace {

using namespace qv::audio::core;
using zqaudio::DecoderTest;

// Owns at most one encoder per test. TearDown releases it before the base class tears down, so the
// encoder never outlives the system it was made from.
class EncoderTest : public DecoderTest {
  protected:
    void TearDown() override {
        if (encoder != nullptr) encoder->Release();
        DecoderTest::TearDown();
    }
    // Goes straight to the factory with a description, so the format need not be registered first.
    // Call it once per test, as a second call would overwrite the pointer without releasing the
    // first encoder. A failed assertion returns from this helper only and the test body runs on.
    void Create(EncoderDesc* desc, int channels, int rate = 48000) {
        system->Lock();
        encoder = system->GetEncoderRegistry()->EncoderFactory(desc, channels, rate, system);
        system->Unlock();
        ASSERT_NE(encoder, nullptr);
    }
    Encoder* encoder = nullptr;
};

// A test signal: a sum of two sines with a slow envelope, per channel.
std::vector<float> Signal(int frames, int channels, float amplitude) {
    // Frames are interleaved. The weights 0.7 and 0.3 add up to 1, so no sample exceeds the
    // amplitude. Each channel gets its own frequency and phase, so swapped channels would show up
    // as a large error.
    std::vector<float> v(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i * channels + c)] = amplitude * float(0.7 * std::sin(0.031 * i * (c + 1)) + 0.3 * std::sin(0.27 * i + c));
    return v;
}

TEST_F(EncoderTest, RegistrationAddsXas1AndPcm16Only) {
    system->Lock();
    qv::audio::encoders::RegisterEncoders(system);
    EncoderRegistry* registry = system->GetEncoderRegistry();
    // Handles are compared as pointers: the registry must hand back the very description object
    // that was registered.
    EXPECT_EQ(registry->GetEncoderHandle(MakeId('X', 'a', 's', '1')), Xas1Enc::GetEncoderDesc());
    EXPECT_EQ(registry->GetEncoderHandle(MakeId('P', '6', 'B', '0')), Pcm16BigEnc::GetEncoderDesc());
    // An Xas0 encoder exists as XasEnc but is not registered, so a lookup by identifier finds
    // nothing. Tests that need it pass its description to Create.
    EXPECT_EQ(registry->GetEncoderHandle(MakeId('X', 'a', 's', '0')), nullptr);
    system->Unlock();
}

TEST_F(EncoderTest, Pcm16WritesBigEndianTruncatedValues) {
    Create(Pcm16BigEnc::GetEncoderDesc(), 2, 22050);
    EXPECT_EQ(encoder->GetBytesPerSecond(), 2.0f * 22050.0f * 2.0f);
    const float in[] = {1.0f, -1.0f, 0.5f, -0.00002f};
    uint8_t out[8];
    int bytes = -1, second = -1;
    EXPECT_EQ(encoder->Encode(in, out, 2, &bytes, nullptr, &second), 2);
    EXPECT_EQ(bytes, 8);
    EXPECT_EQ(second, 0);
    // The scale is 32767, not 32768: 1.0 gives 0x7FFF and -1.0 gives 0x8001. Fractions are cut
    // towards zero, so 0.5 (16383.5) becomes 0x3FFF and -0.00002 (about -0.66) becomes 0.
    const uint8_t expected[8] = {0x7F, 0xFF, 0x80, 0x01, 0x3F, 0xFF, 0x00, 0x00};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    // Encode has already written both frames, so there is no partial block to flush.
    EXPECT_EQ(encoder->Flush(out, &bytes, nullptr, nullptr), 0);
    EXPECT_EQ(bytes, 0);
}

TEST_F(EncoderTest, SilentRunTakesFilterZeroAndTheFinestShift) {
    const float silence[32] = {};
    xas::EncodedRun run;
    xas::EncodeRun(silence, 1, xas::Prediction::kErrorFeedback, &run);
    // The low four bits of byte 0 hold the filter and those of byte 2 the shift. Bytes 4 to 18 are
    // the 15 data bytes, two nibbles each.
    EXPECT_EQ(run.bytes[0] & 15, 0);
    EXPECT_EQ(run.bytes[2] & 15, 12);
    for (int i = 4; i < 19; ++i) EXPECT_EQ(run.bytes[i], 0) << i;

    // Full scale throughout: headers limited to 0x7FF0.
    float full[32];
    for (float& f : full) f = 1.0f;
    xas::EncodeRun(full, 1, xas::Prediction::kReconstructed, &run);
    // A header sample keeps only the top 12 bits, because the low four carry the filter or shift.
    // Rounding full scale to a multiple of 16 would give 0x8000, which reads back as -32768, so
    // the limit is the largest multiple below it.
    EXPECT_EQ(xas::HeaderSample(run.bytes), 0x7FF0);
    EXPECT_EQ(xas::HeaderSample(run.bytes + 2), 0x7FF0);
}

TEST(XasShift, PeaksMapToShiftBands) {
    // The bands begin at 7 * 2^k, which is the first peak to get shift 11 - k: 7 gives 11, 14
    // gives 10, 224 (7 * 32) gives 6 and 14336 (7 * 2048) gives 0. Below 7 the shift stays at 12,
    // and louder peaks stay at 0 however large they are.
    struct Case {
        float peak;
        int shift;
    } cases[] = {{0, 12},     {6, 12},    {7, 11},    {13, 11},   {14, 10},   {112, 7},   {223, 7},
                 {224, 6},    {896, 4},   {3584, 2},  {7167, 2},  {7168, 1},  {14335, 1}, {14336, 0},
                 {30719, 0},  {30720, 0}, {32767, 0}, {1e6f, 0}};
    for (const Case& c : cases) EXPECT_EQ(xas::ShiftForPeak(c.peak), c.shift) << c.peak;
}

TEST_F(EncoderTest, XasBuffersPartialBlocksAndFlushPadsWithTheLastFrame) {
    Create(XasEnc::GetEncoderDesc(), 2);
    // 0.59375 is 19 / 32: each channel spends 19 bytes on 32 samples.
    EXPECT_EQ(encoder->GetBytesPerSecond(), 2.0f * 48000.0f * 0.59375f);
    std::vector<float> in = Signal(100, 2, 0.5f);
    std::vector<uint8_t> out(4 * 38, 0xAA);
    int bytes = -1;
    // One frame short of a block, so nothing is written. The return value counts frames that went
    // into finished blocks, not frames accepted.
    EXPECT_EQ(encoder->Encode(in.data(), out.data(), 31, &bytes, nullptr, nullptr), 0);
    EXPECT_EQ(bytes, 0);
    // Flush writes a whole block of 2 * 19 bytes but returns the 31 real frames, leaving the
    // padding frame out of the count.
    EXPECT_EQ(encoder->Flush(out.data(), &bytes, nullptr, nullptr), 31);
    EXPECT_EQ(bytes, 38);
    // The padded block equals one whose 32nd frame repeats the 31st.
    std::vector<float> padded(in.begin(), in.begin() + 64);
    // Frame 31 sits at indices 62 and 63, and frame 30 at 60 and 61.
    padded[62] = padded[60];
    padded[63] = padded[61];
    std::vector<uint8_t> direct(38);
    static_cast<XasEnc*>(encoder)->EncodeBlock(padded.data(), direct.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 38), direct);
    // The first flush emptied the buffer, so the counts below start from zero.
    EXPECT_EQ(encoder->Flush(out.data(), &bytes, nullptr, nullptr), 0);
    EXPECT_EQ(bytes, 0);

    // 10 buffered, then 60: two blocks and 6 frames left over.
    EXPECT_EQ(encoder->Encode(in.data(), out.data(), 10, &bytes, nullptr, nullptr), 0);
    // The offset of 20 floats skips the 10 stereo frames already buffered. The result, 64, is more
    // than the 60 frames passed in because the buffered ones are counted once their block is
    // written.
    EXPECT_EQ(encoder->Encode(in.data() + 20, out.data(), 60, &bytes, nullptr, nullptr), 64);
    EXPECT_EQ(bytes, 2 * 38);
    EXPECT_EQ(encoder->Flush(out.data(), &bytes, nullptr, nullptr), 6);
}

TEST_F(EncoderTest, BadArgumentsAreReportedAndNothingIsWritten) {
    Create(Xas1Enc::GetEncoderDesc(), 1);
    float in[4] = {};
    // Starts at a value that is not zero, so the check below proves that a refused call still sets
    // the byte count.
    int bytes = 7;
    EXPECT_EQ(encoder->Encode(in, nullptr, 4, &bytes, nullptr, nullptr), 0);
    EXPECT_EQ(bytes, 0);
    // The input array stands in as a destination that is not null, so the negative count is the
    // only bad argument.
    EXPECT_EQ(encoder->Encode(in, in, -1, &bytes, nullptr, nullptr), 0);
    EXPECT_EQ(encoder->Flush(nullptr, &bytes, nullptr, nullptr), 0);
    EXPECT_TRUE(zqaudio::Reported("pDst"));
    EXPECT_TRUE(zqaudio::Reported("(samples >= 0)"));

    // More channels than the sample store holds: no encoder.
    system->Lock();
    // Calls the factory directly because Create asserts that it gets an encoder.
    EXPECT_EQ(system->GetEncoderRegistry()->EncoderFactory(XasEnc::GetEncoderDesc(), 7, 48000, system), nullptr);
    system->Unlock();
}

// Encodes `frames` frames with the encoder and decodes them back through
// the registered decoder of the same identifier.
class RoundTrip : public EncoderTest {
  protected:
    // Returns the largest absolute error of a single sample and leaves the signal-to-noise ratio
    // in snrDb. Call it once per test, since it goes through Create.
    double MaxError(EncoderDesc* desc, int channels, int frames, float amplitude) {
        Create(desc, channels);
        const std::vector<float> in = Signal(frames, channels, amplitude);
        // Four bytes a sample is twice what PCM needs and more than XAS needs. The extra 4096
        // bytes leave room for the padded last block.
        std::vector<uint8_t> coded(size_t(frames) * size_t(channels) * 4 + 4096);
        int bytes = 0, total = 0, flushed = 0;
        // Uneven calls exercise the buffering.
        int at = 0;
        // Steps 1, 45 and 33 run at most once, while 200 repeats as long as it fits. With 1000
        // frames the position goes 1, 46, 846 and 879, and the call after the loop takes the last
        // 121.
        for (int step : {1, 45, 200, 33}) {
            while (at + step <= frames) {
                encoder->Encode(in.data() + size_t(at) * size_t(channels), coded.data() + total, step, &bytes, nullptr, nullptr);
                total += bytes;
                at += step;
                if (step < 200) break;
            }
        }
        encoder->Encode(in.data() + size_t(at) * size_t(channels), coded.data() + total, frames - at, &bytes, nullptr, nullptr);
        total += bytes;
        flushed = encoder->Flush(coded.data() + total, &bytes, nullptr, nullptr);
        total += bytes;
        (void)flushed;
        Open(desc->id, channels);
        // Asks for the real frame count, so padding added by Flush is neither delivered nor
        // compared.
        Queue(coded.data(), frames);
        int got = 0;
        auto out = Pull(frames, &got);
        EXPECT_EQ(got, frames);
        double worst = 0, signal = 0, noise = 0;
        for (int i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c) {
                const double x = in[size_t(i * channels + c)], d = out[size_t(c)][size_t(i)] - x;
                worst = std::max(worst, std::fabs(d));
                signal += x * x;
                noise += d * d;
            }
        // An exact round trip has no noise to divide by, so it counts as 200 dB.
        snrDb = noise > 0 ? 10.0 * std::log10(signal / noise) : 200.0;
        return worst;
    }
    double snrDb = 0;  // of the last round trip
};

TEST_F(RoundTrip, Pcm16WithinOneStep) {
    // Cutting off the fraction alone can cost almost a whole step, so the bound is two.
    EXPECT_LE(MaxError(Pcm16BigEnc::GetEncoderDesc(), 2, 1000, 0.9f), 2.0 / 32768.0);
}

// A 4-bit residual with an adaptive shift stays within half a step of the
// run's shift. A residual that overflows the largest nibble must be tracked
// as the value the decoder adds, or the error grows several times larger.
TEST_F(RoundTrip, Xas0WithinQuantisationError) {
    // The 7 extra frames force a padded block: 1287 frames fill 41 blocks of 32, with 25 frames of
    // padding.
    EXPECT_LE(MaxError(XasEnc::GetEncoderDesc(), 3, 32 * 40 + 7, 0.8f), 0.01);
    std::printf("Xas0 round trip: %.1f dB\n", snrDb);
    EXPECT_GE(snrDb, 45.0) << "measured: 49.9 dB";
}

TEST_F(RoundTrip, Xas1WithinQuantisationError) {
    EXPECT_LE(MaxError(Xas1Enc::GetEncoderDesc(), 2, 128 * 12 + 50, 0.8f), 0.01);
    std::printf("Xas1 round trip: %.1f dB\n", snrDb);
    EXPECT_GE(snrDb, 45.0) << "measured: 51.4 dB";
}

TEST_F(RoundTrip, LoudXas1SignalWithinQuantisationError) {
    // Ten whole blocks, so Flush has no frames left to write. The amplitude stays just under the
    // header limit of 0x7FF0 / 32768, about 0.9995.
    EXPECT_LE(MaxError(Xas1Enc::GetEncoderDesc(), 3, 128 * 10, 0.99f), 0.01);
}

// The peak is only about 65 units of 1/32768. Rounding a header sample to a multiple of 16 can be
// off by 8 units, which takes up most of the 9.5 allowed.
TEST_F(RoundTrip, QuietXas1SignalKeepsFineResolution) {
    // Header samples round to 16 units; coded samples to one unit.
    EXPECT_LE(MaxError(Xas1Enc::GetEncoderDesc(), 1, 128 * 8, 0.002f), 9.5 / 32768.0);
}

}  // namespace
