// The sound output layer: format checks, locking across the ring's end,
// and the WAV sink playing exactly what was written (also on the wall clock
// with a writer that falls behind, when it is lossless).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/dsound/dsound.h"
#include "platform/file/faults/native_file_faults.h"
#include "tests/support/temp_path.h"

namespace {

using namespace platform::dsound;

// The last two fields follow from the others: a frame is two bytes per channel, so stereo at 48000
// gives a blockAlign of 4 and 192000 bytes per second.
WaveFormat Pcm16(uint16_t channels, uint32_t rate) {
    WaveFormat f{};
    f.formatTag = WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = 16;
    f.blockAlign = uint16_t(channels * 2);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

class DsoundTest : public ::testing::Test {
  protected:
    // The options outlive the device made under them, so the defaults are put back after each
    // test. SdlSinkOpensWithTheDummyDriver configures nothing itself and relies on this.
    void TearDown() override { Configure(DeviceOptions{}); }
    // A device on the WAV sink of `path`, on the hand-driven clock, and a
    // looping stereo buffer of 64 frames on it.
    void StartWavCapture(const std::string& path, DirectSound** ds, SoundBuffer** buffer) {
        DeviceOptions o;
        o.sink = Sink::kWavFile;
        o.wavPath = path.c_str();
        o.manualClock = true;
        // The write cursor then stands 16 frames ahead of the play cursor, which is where the 56
        // in WavSinkRecordsWhatThePlayCursorPassed comes from (40 + 16).
        o.writeAheadFrames = 16;
        Configure(o);
        ASSERT_EQ(DirectSoundCreate(ds), DS_OK);
        const WaveFormat f = Pcm16(2, 48000);
        BufferDesc desc{36, DSBCAPS_GETCURRENTPOSITION2, 64 * 4, 0, &f};
        ASSERT_EQ((*ds)->CreateSoundBuffer(&desc, buffer), DS_OK);
    }
};

TEST_F(DsoundTest, NoSinkMeansNoDevice) {
    DeviceOptions o;
    o.sink = Sink::kNone;
    Configure(o);
    DirectSound* ds = nullptr;
    // Failure codes are negative, so the tests check for less than zero and do not depend on one
    // particular code.
    EXPECT_LT(DirectSoundCreate(&ds), 0);
    EXPECT_EQ(ds, nullptr);
}

TEST_F(DsoundTest, PrimaryBufferAcceptsOnlyConfiguredFormats) {
    DeviceOptions o;
    o.sink = Sink::kNull;
    // A bit mask indexed by channel count: bit 2 allows stereo, while six channels would need bit
    // 6.
    o.channelCounts = 1u << 2;
    o.maxSampleRate = 44100;
    Configure(o);
    DirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
    // The primary buffer is described without a size or a format; its format is set afterwards
    // through SetFormat.
    BufferDesc primary{36, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    SoundBuffer* p = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&primary, &p), DS_OK);
    // Each refused format breaks just one limit: `six` has a channel count outside the mask, and
    // `fast` exceeds the 44100 rate with an allowed channel count.
    const WaveFormat stereo = Pcm16(2, 44100), six = Pcm16(6, 44100), fast = Pcm16(2, 48000);
    EXPECT_EQ(p->SetFormat(&stereo), DS_OK);
    EXPECT_LT(p->SetFormat(&six), 0);
    EXPECT_LT(p->SetFormat(&fast), 0);
    Caps caps{96, 0, 0, 0};
    ds->GetCaps(&caps);
    EXPECT_EQ(caps.flags & DSCAPS_CERTIFIED, DSCAPS_CERTIFIED);
    EXPECT_EQ(caps.maxSecondarySampleRate, 44100u);
    p->Release();
    ds->Release();
}

TEST_F(DsoundTest, LockAcrossTheEndReturnsTwoRegions) {
    DeviceOptions o;
    o.sink = Sink::kNull;
    o.manualClock = true;
    Configure(o);
    DirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
    const WaveFormat f = Pcm16(1, 8000);
    BufferDesc desc{36, DSBCAPS_GETCURRENTPOSITION2, 200, 0, &f};
    SoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b), DS_OK);
    void *p1, *p2;
    uint32_t n1, n2;
    // The ring is 200 bytes long, so 100 bytes from offset 150 split into 50 up to the end and 50
    // from the start.
    ASSERT_EQ(b->Lock(150, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 50u);
    EXPECT_EQ(n2, 50u);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    int local;
    EXPECT_LT(b->Unlock(&local, 4, nullptr, 0), 0) << "foreign memory is refused";
    b->Release();
    ds->Release();
}

TEST_F(DsoundTest, WavSinkRecordsWhatThePlayCursorPassed) {
    const std::string path = zq_test::ProcessTempPath("dsound_wav_sink.wav");
    DirectSound* ds = nullptr;
    SoundBuffer* b = nullptr;
    StartWavCapture(path, &ds, &b);
    // A failed ASSERT inside StartWavCapture returns only from that helper, so the test has to
    // stop here itself before it uses null pointers.
    if (HasFatalFailure()) return;
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(b->Lock(0, 64 * 4, &p1, &n1, &p2, &n2, 0), DS_OK);
    auto* s = static_cast<int16_t*>(p1);
    // The lock covers the whole ring from offset 0, so p1 alone reaches all 64 * 2 samples. Frame
    // n holds 2n on the left and 2n + 1 on the right, which lets a recorded sample be traced back
    // to its frame.
    for (int i = 0; i < 128; ++i) s[i] = int16_t(i);
    b->Unlock(p1, n1, p2, n2);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    AdvanceClock(40);
    uint32_t play, write;
    b->GetCurrentPosition(&play, &write);
    // The clock advances in frames but the cursors are reported in bytes, hence the factor of 4
    // for a 16-bit stereo frame.
    EXPECT_EQ(play, 40u * 4);
    EXPECT_EQ(write, 56u * 4);
    AdvanceClock(30);  // wraps: 64 frames, then 6 again from the start
    // The buffer and the device are released before the file is read, because the capture gets its
    // name only once it is complete.
    b->Release();
    ds->Release();

    uint16_t channels = 0;
    uint32_t rate = 0, frames = 0;
    int16_t* samples = nullptr;
    ASSERT_TRUE(ReadWavFile(path.c_str(), &channels, &rate, &samples, &frames));
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000u);
    ASSERT_EQ(frames, 70u);
    // The right sample of frame 39 is 2 * 39 + 1 = 79. Frame 64 is the first after the wrap, so
    // its left sample is that of frame 0.
    EXPECT_EQ(samples[2 * 39 + 1], 79);
    EXPECT_EQ(samples[2 * 64], 0) << "the ring plays again from its start";
    FreeWavSamples(samples);
    std::remove(path.c_str());
}

// A capture takes the file's name only once it is whole: one the disk
// refuses leaves the earlier capture as it was.
TEST_F(DsoundTest, AWavCaptureTheDiskRefusesLeavesTheEarlierOne) {
    const std::string path = zq_test::ProcessTempPath("dsound_wav_refused.wav");
    auto capture = [&](uint32_t frames) {
        DirectSound* ds = nullptr;
        SoundBuffer* b = nullptr;
        StartWavCapture(path, &ds, &b);
        // This leaves only the lambda. The frame counts checked after each capture then show
        // whether a file was produced.
        if (HasFatalFailure()) return;
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        AdvanceClock(frames);
        b->Release();
        ds->Release();
    };
    auto frames = [&] {
        uint16_t channels = 0;
        uint32_t rate = 0, count = 0;
        int16_t* samples = nullptr;
        // No real frame count is -1, so a missing or unreadable file fails the comparisons below.
        if (!ReadWavFile(path.c_str(), &channels, &rate, &samples, &count)) return -1;
        FreeWavSamples(samples);
        return int(count);
    };
    // The first capture is 40 frames and the later ones 50, so the length alone tells which of
    // them is under the name.
    capture(40);
    ASSERT_EQ(frames(), 40);
    for (platform::NativeFileFault fault : {platform::NativeFileFault::kNoSpace, platform::NativeFileFault::kFlushError,
                                            platform::NativeFileFault::kRenameError}) {
        SCOPED_TRACE(static_cast<int>(fault));
        // The fault is scoped to one pass of the loop and covers both the capture and its release.
        // The capture after the loop runs without it and does replace the file.
        platform::ScopedNativeFileFault planted(fault);
        capture(50);
        EXPECT_EQ(frames(), 40);
    }
    capture(50);
    EXPECT_EQ(frames(), 50);
    std::remove(path.c_str());
}

// The wall clock runs far past what was written; the lossless sink's play
// cursor waits at the writer's end, across the ring's end too, and the
// capture holds each written frame once.
TEST_F(DsoundTest, LosslessWavSinkWaitsForALateWriter) {
    const std::string path = zq_test::ProcessTempPath("dsound_lossless.wav");
    DeviceOptions o;
    o.sink = Sink::kWavFile;
    o.wavPath = path.c_str();
    o.lossless = true;
    Configure(o);
    DirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
    const WaveFormat f = Pcm16(1, 48000);
    BufferDesc desc{36, DSBCAPS_GETCURRENTPOSITION2, 64 * 2, 0, &f};
    SoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b), DS_OK);
    // Samples count up from 1 through all writes, so a lost, repeated or silent (zero) frame
    // breaks the sequence checked at the end.
    int16_t next = 1;
    uint32_t writeAt = 0;
    // Takes a count of frames and keeps writeAt in frames too; only Lock wants bytes, two for each
    // mono frame. The second call starts at frame 40, so 24 frames go to p1 and 26 to p2, and
    // writeAt becomes 90 % 64 = 26.
    auto write = [&](uint32_t frames) {
        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_EQ(b->Lock(writeAt * 2, frames * 2, &p1, &n1, &p2, &n2, 0), DS_OK);
        for (uint32_t i = 0; i < n1 / 2; ++i) static_cast<int16_t*>(p1)[i] = next++;
        for (uint32_t i = 0; i < n2 / 2; ++i) static_cast<int16_t*>(p2)[i] = next++;
        ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
        writeAt = (writeAt + frames) % 64;
    };
    auto playCursor = [&] {
        // Ten milliseconds of the wall clock are 480 frames, far beyond.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uint32_t play = 0, unused = 0;
        b->GetCurrentPosition(&play, &unused);
        return play / 2;
    };
    write(40);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // A cursor that followed the clock for exactly 480 frames would stand at 480 % 64 = 32, not at
    // the writer's 40.
    EXPECT_EQ(playCursor(), 40u);
    EXPECT_EQ(playCursor(), 40u) << "nothing more was written";
    // All 40 earlier frames have been played by now, so 50 new ones fit in the ring of 64 without
    // overwriting any that are still waiting.
    write(50);  // across the ring's end
    EXPECT_EQ(playCursor(), 26u);
    b->Release();
    ds->Release();

    uint16_t channels = 0;
    uint32_t rate = 0, frames = 0;
    int16_t* samples = nullptr;
    ASSERT_TRUE(ReadWavFile(path.c_str(), &channels, &rate, &samples, &frames));
    // 40 + 50 written frames, with nothing added for the time the cursor spent waiting.
    ASSERT_EQ(frames, 90u);
    for (uint32_t i = 0; i < frames; ++i) ASSERT_EQ(samples[i], int16_t(i + 1)) << i;
    FreeWavSamples(samples);
    std::remove(path.c_str());
}

TEST_F(DsoundTest, SdlSinkOpensWithTheDummyDriver) {
    // SDL reads this variable when it chooses its audio driver, so it is set before the device is
    // created. The dummy driver needs no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(&ds), DS_OK);
    const WaveFormat f = Pcm16(2, 48000);
    BufferDesc desc{36, DSBCAPS_GETCURRENTPOSITION2, 4800 * 4, 0, &f};
    SoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b), DS_OK);
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    uint32_t play = 0, write = 0;
    // Only the result is checked, since the positions depend on how much real time has passed.
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    b->Release();
    ds->Release();
}

}  // namespace
