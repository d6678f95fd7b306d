// The global effect buses: effect files built in the test, an impulse
// through the all-pass echo, the output and fan-out maps on more channels
// than the file describes, level ramps, the idle counter, refused and
// truncated files, and the processor's life.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/mix/effects.h"
#include "engine/zod9/mix/global_fx_processor.h"
#include "engine/zod9/mix/mixer.h"
#include "tests/engine/audio/core/audio_test_support.h"

namespace {

using namespace Zod9;
using zqaudio::Reported;

// An "FX" file: per configuration 1..6 its filter and connection records.
struct FxFile {
    // 11 is the version the loader takes; the refusal test tries its two neighbours.
    int version = 11;
    // Index c holds the configuration for c + 1 channels, so 0 is mono and 1 is stereo. The
    // connections use the same index.
    std::vector<std::vector<uint8_t>> filters[6];
    std::vector<std::vector<uint8_t>> connections[6];

    static void Be16(std::vector<uint8_t>& r, int v) {
        r.push_back(uint8_t(uint16_t(v) >> 8));
        r.push_back(uint8_t(v));
    }
    static void Be32(std::vector<uint8_t>& r, uint32_t v) {
        for (int b = 3; b >= 0; --b) r.push_back(uint8_t(v >> (8 * b)));
    }
    static std::vector<uint8_t> Source() { return {0, 0, 0, 0}; }
    // The gain is 8.8 fixed point: 256 is 1.0 and 512 is 2.0. Outputs count from 1, and 0 means
    // the filter only feeds other filters.
    static std::vector<uint8_t> Gain(int gain, int output) {
        std::vector<uint8_t> r{6, uint8_t(output)};
        Be16(r, gain);
        return r;
    }
    // Records differ in length by type: this one takes 8 bytes, a gain 4. The delay is in whole
    // milliseconds.
    static std::vector<uint8_t> Echo(int feedback, int ms, int output) {
        std::vector<uint8_t> r{7, uint8_t(output)};
        Be16(r, feedback);
        Be16(r, ms);
        Be16(r, 0);
        return r;
    }
    // One splitter can feed two outputs: the low nibble names one and the high nibble the other.
    static std::vector<uint8_t> Splitter(int low, int high) { return {9, uint8_t(high << 4 | low), 0, 0}; }
    // from and to are positions in the same configuration's filter list. Slots count from 1, and
    // input slot 2 is what a built filter holds as input2. The record is 12 bytes, big-endian like
    // the other numbers.
    static std::vector<uint8_t> Link(uint32_t from, uint32_t to, int outSlot = 1, int inSlot = 1) {
        std::vector<uint8_t> r;
        Be32(r, from);
        Be32(r, to);
        r.push_back(uint8_t(outSlot));
        r.push_back(uint8_t(inSlot));
        r.push_back(0);
        r.push_back(0);
        return r;
    }
    // The layout is an 8-byte header, six filter counts, six connection counts, then the records.
    // MonoGain comes to 8 + 48 + 4 + 4 + 12 = 76 bytes.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out{'F', 'X', uint8_t(version), 0, 0, 0, 0, 0};
        for (const auto& f : filters) Be32(out, uint32_t(f.size()));
        for (const auto& c : connections) Be32(out, uint32_t(c.size()));
        // The counts stand together up front, but the records alternate: a configuration's
        // filters, then its connections, before the next configuration begins.
        for (int c = 0; c < 6; ++c) {
            for (const auto& r : filters[c]) out.insert(out.end(), r.begin(), r.end());
            for (const auto& r : connections[c]) out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    }
};

// Source -> gain (1.0) -> output 1, as the mono configuration only.
FxFile MonoGain() {
    FxFile f;
    f.filters[0] = {FxFile::Source(), FxFile::Gain(256, 1)};
    f.connections[0] = {FxFile::Link(0, 1)};
    return f;
}

// Each test calls Start itself because the output channel count differs from test to test.
class EffectsTest : public zqaudio::AudioTest {
  protected:
    void Start(int channels) {
        system->SetSampleRate(48000.0f);
        MIXINIT init{48000, nullptr, 2, uint8_t(channels)};
        MIX_init(&init);
        ASSERT_TRUE(MIX_isinitialized());
        mChannels = channels;
        // 4096 frames per channel is the most a single Mix may ask for.
        for (auto& c : out) c.assign(4096, 0.0f);
    }
    void TearDown() override {
        // One test sets this flag by hand, so it is cleared here before the next test can see it.
        // The mixer is shut down only if Start got as far as bringing it up.
        gSnd.initialized = false;
        if (MIX_isinitialized()) MIX_shutdown();
        zqaudio::AudioTest::TearDown();
    }
    // A one-shot voice that sends only to bus 0.
    void PlayWet(const std::vector<int16_t>& samples) {
        // The voice is given a pointer into the samples, and several tests pass a temporary, so
        // the copy has to live in the fixture.
        mSamples = samples;
        MIX_playinit(0, 8, 1, mSamples.data(), nullptr, nullptr, 1, int(mSamples.size()), -1, -1, 1, 0);
        // No dry gain is set, so what reaches the output has gone through the effect on bus 0.
        SNDMIX_setwetgain(0, 0, 1.0f);
        MIX_play(0);
    }
    // Each call writes from the start of the buffers, so At counts frames from the beginning of
    // the latest Mix. The frame count must be a multiple of 16.
    void Mix(int frames) {
        float* o[6];
        for (int c = 0; c < 6; ++c) o[c] = out[c].data();
        MIX_audio(o, frames);
    }
    // Output of channel c at frame k on the 16-bit scale.
    float At(int c, int k) const { return out[c][size_t(k)] / kMixOutputScale; }

    std::vector<float> out[6];
    std::vector<int16_t> mSamples;
    int mChannels = 0;
};

TEST_F(EffectsTest, AnImpulseThroughTheEchoGivesTheAllPassResponse) {
    Start(1);
    FxFile f;
    f.filters[0] = {FxFile::Source(), FxFile::Echo(128, 16, 1)};  // g = 64 / 127, 16 ms
    f.connections[0] = {FxFile::Link(0, 1)};
    const std::vector<uint8_t> file = f.Bytes();
    SNDlock();
    EffectRecord* effect = MIX_initreverb(48000, 0, file.data(), int(file.size()));
    SNDunlock();
    ASSERT_NE(effect, nullptr);
    std::vector<int16_t> impulse(2048, 0);
    impulse[0] = 16384;
    PlayWet(impulse);
    Mix(2048);
    const float g = 64.0f / 127.0f;
    // 16 ms at 48 kHz is 768 frames, or 48 blocks of 16. The next prime is 53, which makes the
    // delay 848 frames.
    const int length = 16 * 53;  // 48 frames, rounded up to a prime, in blocks of 16
    // With g near 0.504 the three peaks are about -8257, 12223 and 6160. They fall at frames 0,
    // 848 and 1696, inside the 2048 mixed; a fourth would come at 2544.
    EXPECT_NEAR(At(0, 0), -g * 16384.0f, 0.5f);
    EXPECT_NEAR(At(0, length), (1.0f - g * g) * 16384.0f, 0.5f);
    EXPECT_NEAR(At(0, 2 * length), g * (1.0f - g * g) * 16384.0f, 0.5f);
    // The neighbours of each peak are checked too, so a delay that is off by one frame fails here.
    for (int k : {1, 100, length - 1, length + 1, 2 * length - 1}) EXPECT_NEAR(At(0, k), 0.0f, 0.01f) << k;
}

TEST_F(EffectsTest, AStereoFileOnSixChannelsLandsOnZeroAndThreeAndFansOut) {
    Start(6);
    // Only the stereo configuration: the six-channel output falls back to it.
    FxFile f;
    // Index 1 is the stereo configuration. Its splitter sends the same signal to effect outputs 1
    // and 2.
    f.filters[1] = {FxFile::Source(), FxFile::Splitter(1, 2)};
    f.connections[1] = {FxFile::Link(0, 1)};
    const std::vector<uint8_t> file = f.Bytes();
    SNDlock();
    EffectRecord* effect = MIX_initreverb(48000, 0, file.data(), int(file.size()));
    SNDunlock();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->configurationRun, 2);
    // Entries count from 1 and channels from 0: entries 1 and 4 are channels 0 and 3.
    EXPECT_NE(effect->outputs[1], nullptr);
    EXPECT_NE(effect->outputs[4], nullptr);
    PlayWet(std::vector<int16_t>(256, 1000));
    Mix(256);
    // Channel 0 is copied to two further channels and channel 3 to one, which with the two
    // themselves makes five. Channel 5 receives nothing.
    for (int c = 0; c < 5; ++c) EXPECT_NEAR(At(c, 100), 1000.0f, 0.05f) << c;
    EXPECT_EQ(At(5, 100), 0.0f);
}

TEST_F(EffectsTest, AMonoFileDrivesBothChannelsOfAStereoOutput) {
    Start(2);
    const std::vector<uint8_t> file = MonoGain().Bytes();
    SNDlock();
    ASSERT_NE(MIX_initreverb(48000, 0, file.data(), int(file.size())), nullptr);
    SNDunlock();
    PlayWet(std::vector<int16_t>(256, -700));
    Mix(256);
    // The file has no stereo configuration, so the mono one runs and its single output is copied
    // to the second channel.
    EXPECT_NEAR(At(0, 50), -700.0f, 0.05f);
    EXPECT_NEAR(At(1, 50), -700.0f, 0.05f);
}

TEST_F(EffectsTest, EffectsStopTwoThousandNineHundredNinetyEightSlicesAfterTheLastSend) {
    Start(1);
    const std::vector<uint8_t> file = MonoGain().Bytes();
    SNDlock();
    ASSERT_NE(MIX_initreverb(48000, 0, file.data(), int(file.size())), nullptr);
    SNDunlock();
    // Nobody has sent yet: the network is idle.
    EXPECT_EQ(MIX_geteffectidle(), kFxIdleSlices);
    float* send = MIX_getbussend(0);
    float* output = MIX_getoutputbuffer(0);
    MIX_seteffectidle(0);  // a voice sent in this slice
    int runs = 0;
    for (int slice = 0; slice < 3100; ++slice) {
        // The send is refilled before every slice, so a silent output can only mean that the
        // network did not run.
        for (int k = 0; k < 16; ++k) send[k] = 1.0f;
        // Clearing the output keeps a value from the slice before from being counted as a run.
        std::memset(output, 0, 16 * sizeof(float));
        SNDMIXI_modlapifxadd(16);
        runs += output[0] != 0.0f;
    }
    // The slice of the send itself runs, then 2998 more. The remaining 101 of the 3100 slices
    // leave the output at zero.
    EXPECT_EQ(runs, 1 + 2998);
}

TEST_F(EffectsTest, RefusedAndTruncatedFilesBuildNothing) {
    Start(2);
    for (int version : {10, 12}) {
        FxFile f = MonoGain();
        f.version = version;
        const std::vector<uint8_t> file = f.Bytes();
        EXPECT_EQ(MIX_initreverb(48000, 0, file.data(), int(file.size())), nullptr);
    }
    EXPECT_TRUE(Reported("MIX_initreverb - EFFECT FILE VERSION OF 10 NOT SUPPORTED."));
    EXPECT_TRUE(Reported("MIX_initreverb - EFFECT FILE VERSION OF 12 NOT SUPPORTED."));
    std::vector<uint8_t> wrong = MonoGain().Bytes();
    wrong[0] = 'X';
    EXPECT_EQ(MIX_initreverb(48000, 0, wrong.data(), int(wrong.size())), nullptr);
    EXPECT_TRUE(Reported("MIX_initreverb - EFFECT HEADER ID IS INCORRECT."));
    // Counts that promise more records than the file holds.
    std::vector<uint8_t> truncated = MonoGain().Bytes();
    // Six bytes less leaves 70 of 76, so the counts still promise one connection but only half of
    // its 12-byte record is there.
    truncated.resize(truncated.size() - 6);
    EXPECT_EQ(MIX_initreverb(48000, 0, truncated.data(), int(truncated.size())), nullptr);
    // A file with no configuration at all.
    const std::vector<uint8_t> empty = FxFile{}.Bytes();
    // The header is valid and all the counts are zero. On a stereo output the search for a
    // configuration falls back as far as mono, and the report names that last case.
    EXPECT_EQ(MIX_initreverb(48000, 0, empty.data(), int(empty.size())), nullptr);
    EXPECT_TRUE(Reported("HAS NO MONO CASE"));
    MIX_initreverb(4000, 0, wrong.data(), int(wrong.size()));
    EXPECT_TRUE(Reported("MIX_initreverb - outputrate OF 4000 INVALID."));
    // None of the refused files left an effect on the bus.
    EXPECT_EQ(MIX_getbusfx(0), nullptr);
}

TEST_F(EffectsTest, AProcessorLoadsRampsToItsLevelAndResets) {
    Start(1);
    // SetMaxBuses further down is refused only while this flag is set.
    gSnd.initialized = true;
    GlobalFxProcessor* processor = nullptr;
    // A bus out of range gives -4 and leaves the caller's pointer null.
    EXPECT_EQ(GlobalFxProcessor::CreateInstance(3, &processor), -4);
    EXPECT_TRUE(Reported("GlobalFxProcessor::CreateInstance - BUS ID OF 3 OUT OF RANGE."));
    EXPECT_EQ(processor, nullptr);
    ASSERT_EQ(GlobalFxProcessor::CreateInstance(0, &processor), 0);
    ASSERT_NE(processor, nullptr);
    EXPECT_TRUE(processor->IsReset());
    processor->SetOutputLevel(0.25f);  // nothing loaded: only stored

    const std::vector<uint8_t> file = MonoGain().Bytes();
    ASSERT_EQ(processor->SetCustom(file.data(), int(file.size())), 0);
    ASSERT_FALSE(processor->IsReset());
    // 1024 samples last for exactly the four mixes of 256 below, so the silence after Reset comes
    // from the missing effect and not from a voice that ran out.
    PlayWet(std::vector<int16_t>(1024, 1700));
    Mix(256);
    // The level of 0.25 stored before loading does not apply; it would have given 425.
    EXPECT_NEAR(At(0, 10), 1700.0f, 0.05f);  // a new effect starts at 1.0

    processor->SetOutputLevel(1.5f);
    EXPECT_TRUE(Reported("Zod9::GlobalFxProcessor::SetOutputLevel - LEVEL ABOVE MAX ALLOWED.  ROUNDING TO 1.0."));
    Mix(256);
    // 1.5 is cut to 1.0, which is the level already in force, so the output does not move.
    EXPECT_NEAR(At(0, 10), 1700.0f, 0.05f);
    processor->SetOutputLevel(0.5f);
    Mix(256);
    // 1700 makes the steps even: each frame drops by 50, from 1650 at frame 0 to 900 at frame 15,
    // and frame 16 is the first at the new level of 850.
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(At(0, k), 1700.0f * (1.0f - 0.5f * float(k + 1) / 17.0f), 0.1f) << k;
    EXPECT_NEAR(At(0, 16), 850.0f, 0.05f);
    EXPECT_NEAR(At(0, 255), 850.0f, 0.05f);

    // The call returns 0 although the change is refused, so the report is the sign of the refusal.
    EXPECT_EQ(GlobalFxProcessor::SetMaxBuses(4), 0);
    EXPECT_TRUE(Reported("CANNOT SET MAX FX BUSES AFTER SND IS INITIALIZED"));
    ASSERT_EQ(processor->Reset(), 0);
    EXPECT_TRUE(processor->IsReset());
    EXPECT_EQ(MIX_getbusfx(0), nullptr);
    Mix(256);
    EXPECT_EQ(At(0, 10), 0.0f);
    EXPECT_EQ(processor->Release(), 0);
}

TEST_F(EffectsTest, ConnectionsThatCloseALoopOrReachOutsideAreLeftOut) {
    Start(1);
    // source -> gain -> gain (output); the second gain also tries to feed
    // the first, a record links to itself, and one names no record.
    FxFile f;
    // Gains of 1.0 and 2.0 in series turn 100 into 200; only the second one has an output.
    f.filters[0] = {FxFile::Source(), FxFile::Gain(256, 0), FxFile::Gain(512, 1)};
    // The two links that close a loop use slot 2, which no proper link here fills, so accepting
    // either would show as a non-null input2. Bad links are dropped one by one and the rest of the
    // file still builds.
    f.connections[0] = {FxFile::Link(0, 1), FxFile::Link(1, 2), FxFile::Link(2, 1, 2, 2), FxFile::Link(2, 2, 2, 2),
                        FxFile::Link(0, 9)};
    const std::vector<uint8_t> file = f.Bytes();
    SNDlock();
    EffectRecord* effect = MIX_initreverb(48000, 0, file.data(), int(file.size()));
    SNDunlock();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->filters[1]->input2, nullptr);
    EXPECT_EQ(effect->filters[2]->input2, nullptr);
    PlayWet(std::vector<int16_t>(256, 100));
    Mix(256);
    EXPECT_NEAR(At(0, 20), 200.0f, 0.01f);
}

TEST(EffectMaps, OutputEntriesAndFanOutFollowTheChannelLayouts) {
    // The arguments are the effect's channels, the output's channels and the effect output,
    // counted from 1. The answer is also counted from 1, and 0 means that output has no place.
    EXPECT_EQ(FX_outputentry(2, 6, 1), 1);
    EXPECT_EQ(FX_outputentry(2, 6, 2), 4);
    EXPECT_EQ(FX_outputentry(3, 4, 2), 0);
    EXPECT_EQ(FX_outputentry(3, 5, 1), 2);
    EXPECT_EQ(FX_outputentry(4, 2, 1), 0);  // more effect channels than outputs
    // Five places are enough: a channel of a six-channel output can be copied to at most the other
    // five.
    int further[5];
    ASSERT_EQ(FX_fanout(1, 4, 0, further), 3);
    EXPECT_EQ(further[2], 3);
    ASSERT_EQ(FX_fanout(2, 6, 0, further), 2);
    ASSERT_EQ(FX_fanout(2, 6, 3, further), 1);
    // Fan-out channels count from 0: channel 3 is copied to channel 4.
    EXPECT_EQ(further[0], 4);
    // When the effect has as many channels as the output there is nothing to copy.
    EXPECT_EQ(FX_fanout(6, 6, 0, further), 0);
    EXPECT_EQ(FX_fanout(3, 6, 1, further), 1);
}

}  // namespace
