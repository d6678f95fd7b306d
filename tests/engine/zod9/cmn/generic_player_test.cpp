// The generic file player over the AIFF and WAVE format players: format
// detection, playing memory images to their end, the controls and their
// checks, the automatic volume ramp, and a file streamed from a drive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <thread>

#include "engine/zod9/cmn/generic_player.h"
#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "tests/support/counting_core_allocator.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"
#include "tests/engine/zod9/cmn/pcm_image.h"
#include "tests/engine/zod9/cmn/zod9_test_support.h"

namespace {

using namespace zqzod9;
using Zod9::GenericPlayer;
using zqaudio::Reported;

// Plays generated sound images through one player, from memory or from a file, by stepping the
// mixer with Render and then reading back status, position, length and energy. Calls that start,
// steer or query the player hold the system lock, while Render runs with it free; Status and
// Position take the lock themselves. The base fixture links the format players and creates the
// player, and StreamedPlayerTest adds a temporary directory mounted as a drive and a stream
// buffer. Nothing is mixed unless a test renders, so tests of playback loop with a bound instead
// of waiting on a clock.
class GenericPlayerTest : public LegacyTest {
  protected:
    void SetUp() override {
        LegacyTest::SetUp();
        Start();
        GenericPlayer::LinkAiffPlayer();
        GenericPlayer::LinkWavePlayer();
        GenericPlayer::LinkMp3Player();
        ASSERT_EQ(GenericPlayer::CreateInstance(&player), Zod9::RESULT_OK);
    }
    void TearDown() override {
        // Null when creation failed, since TearDown still runs after a fatal failure in SetUp, or
        // when the derived fixture has already released the player.
        if (player != nullptr) player->Release();
        LegacyTest::TearDown();
    }
    int Status() {
        int status = -1;
        system->Lock();
        player->GetPlayStatus(&status);
        system->Unlock();
        return status;
    }
    float Position() {
        // Starts at -1, a value no real position has, so that a query which leaves it untouched
        // can be told from one that answers 0.
        float seconds = -1.0f;
        system->Lock();
        player->GetCurPosInTime(&seconds);
        system->Unlock();
        return seconds;
    }
    // The player goes on reading the image after this returns, so the caller must keep the vector
    // alive and unchanged while it plays.
    int PlayMem(const std::vector<uint8_t>& image) {
        system->Lock();
        const int result = player->PlayMem(image.data(), int(image.size()));
        system->Unlock();
        return result;
    }
    // Renders until the player finishes (at most `ticks`); the ticks used.
    int RenderUntilFinished(int ticks) {
        for (int t = 0; t < ticks; ++t) {
            // Tested before rendering, so a player that has already finished uses 0 ticks.
            if (Status() == GenericPlayer::kFinished) return t;
            Render(1);
        }
        // Also the result when the end comes during the last allowed tick, so callers ask for a
        // result below their limit.
        return ticks;
    }

    GenericPlayer* player = nullptr;
};

TEST_F(GenericPlayerTest, AWaveImagePlaysToItsEndAndReportsItsLengthAndPosition) {
    // (Frame counts keep the low byte of the data size non-zero: a "data" tag
    // followed by a zero byte is not taken for the chunk.)
    const auto image = WaveImage(2, 48000, 2, 9660, {4000, -4000});
    // 9660 frames of 4 bytes are 38640, or 0x96F0, data bytes; a round 9600 frames would give
    // 0x9600, whose low byte is zero.
    ASSERT_EQ(PlayMem(image), Zod9::RESULT_OK);
    EXPECT_EQ(Status(), GenericPlayer::kPlaying);
    int format = -1;
    float length = 0.0f;
    system->Lock();
    player->GetFileFormat(&format);
    player->GetLengthInTime(&length);
    system->Unlock();
    EXPECT_EQ(format, Zod9::kFormatWave);
    EXPECT_FLOAT_EQ(length, 9660 / 48000.0f);
    EXPECT_EQ(PlayMem(image), Zod9::RESULT_BUSY) << "the first image still plays";

    const auto first = Render(2);
    // Absolute values are summed, since samples of opposite sign would cancel out.
    float energy = 0.0f;
    for (const auto& channel : first)
        for (float v : channel) energy += v < 0 ? -v : v;
    EXPECT_GT(energy, 0.0f);
    EXPECT_LT(RenderUntilFinished(100), 100);
    EXPECT_FLOAT_EQ(Position(), 9660 / 48000.0f);
    // A finished image gives way to the next one.
    EXPECT_EQ(PlayMem(image), Zod9::RESULT_OK);
}

TEST_F(GenericPlayerTest, EmptyAndUnknownImagesFinishAtOnce) {
    std::vector<uint8_t> none;
    system->Lock();
    // Called directly rather than through the helper, to pass a null pointer for certain.
    EXPECT_EQ(player->PlayMem(nullptr, 0), Zod9::RESULT_OK);
    system->Unlock();
    EXPECT_EQ(Status(), GenericPlayer::kFinished);
    std::vector<uint8_t> noise(16, 0x5A);
    // An image that no format player recognises comes back with this code, and the player still
    // counts as finished.
    EXPECT_EQ(PlayMem(noise), Zod9::RESULT_OUTOFMEMORY);
    EXPECT_EQ(Status(), GenericPlayer::kFinished);
    EXPECT_EQ(Position(), -1.0f) << "no format player: the query answers -4 and leaves the value";
}

// The position counts frames handed on to the mixer, not frames heard, so it is already above zero
// before the first Render. A packet of 4096 bytes holds 1024 stereo 16-bit frames. With three
// channels a frame is 6 bytes, so a packet takes 682 frames, or 4092 bytes, and 6826 frames leave
// a last piece of only 6.
TEST_F(GenericPlayerTest, PacketsHoldWholeFramesOfEveryLayout) {
    struct Case {
        std::vector<uint8_t> image;
        float firstPackets;  // seconds handed on by the four pre-filled packets
        float total;
    } cases[] = {
        {AiffImage(2, 16, 44100, 1000), 4 * 1024 / 44100.0f, 1.0f},
        {AiffImage(1, 24, 44100, 1000), 4 * 2048 / 44100.0f, 1.0f},
        // Three channels: a piece of 4096 bytes would split a frame.
        {WaveImage(3, 48000, 2, 6826, {1000, 2000, 3000}), 4 * 682 / 48000.0f, 6826 / 48000.0f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PlayMem(c.image), Zod9::RESULT_OK);
        EXPECT_NEAR(Position(), c.firstPackets, 1e-6);
        RenderUntilFinished(400);
        EXPECT_EQ(Status(), GenericPlayer::kFinished);
        EXPECT_NEAR(Position(), c.total, 1e-6) << "every frame was handed on";
        system->Lock();
        // Each case then starts on a stopped player.
        player->Stop();
        system->Unlock();
    }
}

// Nothing is playing here: the setters have to work and report on an idle player too.
TEST_F(GenericPlayerTest, LevelsAboveOneAreReportedAndVolumeAloneIsStored) {
    zqaudio::ClearReports();
    float volume = 0.0f;
    system->Lock();
    player->SetVolume(1.5f);
    player->GetVolume(&volume);
    player->SetDry(1.5f);
    player->SetLowPass(70000.0f);
    system->Unlock();
    // The report is only a warning: the value is stored as given, not clamped to 1.
    EXPECT_FLOAT_EQ(volume, 1.5f);
    EXPECT_TRUE(Reported("GenericPlayer::SetVolume - Volume cannot be more than 1.0"));
    EXPECT_TRUE(Reported("GenericPlayer::SetDry - Volume cannot be more than 1.0"));
    EXPECT_TRUE(Reported("GenericPlayer::SetLowPass - Frequency cannot be more than 65535"));
}

TEST_F(GenericPlayerTest, TheAutomaticVolumeEndsExactlyOnItsTarget) {
    // The player reads the caller's memory while it plays: the image outlives it.
    const auto image = WaveImage(1, 48000, 2, 96000, {1000});
    ASSERT_EQ(PlayMem(image), Zod9::RESULT_OK);
    system->Lock();
    // One second down to zero. At 480 frames a tick that is 100 ticks, and the image lasts 200, so
    // the sound cannot end before the ramp does.
    player->SetAutoVolume(1.0f, 0.0f);
    system->Unlock();
    Render(50);
    float volume = 0.0f;
    system->Lock();
    player->GetVolume(&volume);
    system->Unlock();
    // Each tick takes off 1/101, which leaves about 0.505 after 50 ticks.
    EXPECT_NEAR(volume, 1.0f - 50.0f / 101.0f, 1e-4);
    Render(60);
    system->Lock();
    player->GetVolume(&volume);
    system->Unlock();
    // 110 ticks have passed by now. A ramp that did not stop at its target would stand near
    // -0.089.
    EXPECT_NEAR(volume, 0.0f, 1e-4);
    EXPECT_EQ(Zod9::SNDI_clientcount(), 0) << "the ramp removed itself";
}

// The same player over a file drive: the stream's reading thread cuts the
// file into chunks while the mixer plays them.
TEST_F(GenericPlayerTest, AnMp3ImagePlaysItsFramesThroughTheMixersDecoder) {
    // 40 frames of 1152 samples at 44100 Hz last about 1.045 seconds, or some 105 ticks, well
    // inside the loop's limit of 200.
    const auto image = zqaudio::MakeMonoMp3Stream(40, 0);
    ASSERT_EQ(PlayMem(image), Zod9::RESULT_OK);
    int format = -1;
    float length = 0.0f;
    system->Lock();
    player->GetFileFormat(&format);
    player->GetLengthInTime(&length);
    system->Unlock();
    EXPECT_EQ(format, Zod9::kFormatMp3);
    EXPECT_NEAR(length, 40 * 1152 / 44100.0f, 1e-4);
    float energy = 0.0f;
    for (int t = 0; t < 200 && Status() != GenericPlayer::kFinished; ++t)
        for (const auto& channel : Render(1))
            for (float v : channel) energy += v < 0 ? -v : v;
    EXPECT_EQ(Status(), GenericPlayer::kFinished);
    EXPECT_GT(energy, 0.0f) << "decoded frames reach the mix";
    EXPECT_NEAR(Position(), 40 * 1152 / 44100.0f, 1e-4);
}

TEST_F(GenericPlayerTest, AnId3TagAloneIsTakenForMp3AndPlaysNothing) {
    // The size bytes give 20, so the tag takes 30 bytes with its header. The 16 zero bytes after
    // it hold no frame, which is why the player is finished without a single Render.
    std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    tag.resize(30 + 16, 0);
    ASSERT_EQ(PlayMem(tag), Zod9::RESULT_OK);
    int format = -1;
    system->Lock();
    player->GetFileFormat(&format);
    system->Unlock();
    EXPECT_EQ(format, Zod9::kFormatMp3);
    EXPECT_EQ(Status(), GenericPlayer::kFinished);
}

// Here a second thread reads the file while the test renders far faster than real time, so the
// loops sleep a little on each turn to let the reader keep up.
class StreamedPlayerTest : public GenericPlayerTest {
  protected:
    void SetUp() override {
        GenericPlayerTest::SetUp();
        // The process id keeps test runs going on at the same time out of each other's files.
        root = std::filesystem::temp_directory_path() / ("zq_zod9_stream_" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        qv::core::filesys::Options options(&allocator);
        options.mMaxSearchLocations = 4;
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(options), nullptr);
        rootText = root.string();  // the driver keeps the pointer
        driver = new qv::core::filesys::PCFileDeviceDriver("T:", rootText.c_str());
        ASSERT_NE(qv::core::filesys::Manager::PeekInstance()->RegisterDevice(driver), nullptr);
        // The player works in this memory while it streams, so the buffer must not be resized or
        // freed before the player is released.
        buffer.resize(GenericPlayer::kMinimumStreamBuffer + 16);
    }
    // The order matters: the player goes first, since its stream may still be reading through the
    // file manager, then the manager, which knows the driver, then the driver, which this fixture
    // owns, and the files last.
    void TearDown() override {
        if (player != nullptr) player->Release();
        // Keeps the base TearDown from releasing the player a second time.
        player = nullptr;
        qv::core::filesys::Manager::DestroyInstance();
        delete driver;
        std::filesystem::remove_all(root);
        GenericPlayerTest::TearDown();
    }
    void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the player opens it.
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
    }
    // Renders and waits for the reading thread until the player finishes.
    bool PlayToTheEnd() {
        // 3000 turns are 30 seconds of sound, far more than the files played here. Turns on which
        // the reader has nothing ready use up the count but do no other harm.
        for (int i = 0; i < 3000; ++i) {
            if (Status() == GenericPlayer::kFinished) return true;
            Render(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::filesystem::path root;
    // Must outlive the driver and keep its text, because the driver holds a pointer into it.
    std::string rootText;
    zqtest::CountingCoreAllocator allocator;
    qv::core::filesys::PCFileDeviceDriver* driver = nullptr;
    std::vector<uint8_t> buffer;
};

TEST_F(StreamedPlayerTest, AStreamedWaveFilePlaysEveryFrameAndGivesItsChunksBack) {
    // The 10 frames over a full second keep the data size's low byte non-zero: 192040 is 0x2EE28,
    // while 48000 frames would give 0x2EE00.
    WriteFile("tone.wav", WaveImage(2, 48000, 2, 48010, {3000, -3000}));
    system->Lock();
    ASSERT_EQ(player->SetStreamBuffer(buffer.data(), int(buffer.size()), 0), Zod9::RESULT_OK);
    ASSERT_EQ(player->PlayFile("T:/tone.wav"), Zod9::RESULT_OK);
    system->Unlock();
    ASSERT_TRUE(PlayToTheEnd());
    EXPECT_NEAR(Position(), 48010 / 48000.0f, 1e-6);
    // Starts at 0, so the -1 expected below must have been written by the call.
    float length = 0.0f;
    system->Lock();
    player->GetLengthInTime(&length);
    system->Unlock();
    EXPECT_EQ(length, -1.0f) << "a finished stream no longer knows its length";
}

TEST_F(StreamedPlayerTest, AFileNoFormatPlayerKnowsEndsItsRequestAndPlaysNothing) {
    WriteFile("noise.bin", std::vector<uint8_t>(40000, 0x5A));
    system->Lock();
    player->SetStreamBuffer(buffer.data(), int(buffer.size()), 0);
    player->PlayFile("T:/noise.bin");
    system->Unlock();
    ASSERT_TRUE(PlayToTheEnd());
    // The helper's starting value: without a format player the query writes nothing.
    EXPECT_EQ(Position(), -1.0f);
    WriteFile("tone.wav", WaveImage(1, 48000, 2, 4810, {3000}));
    system->Lock();
    EXPECT_EQ(player->PlayFile("T:/tone.wav"), Zod9::RESULT_OK);
    system->Unlock();
    // A file shorter than the detection window still plays, and the stream
    // was not left stalled by the refused one.
    for (int i = 0; i < 3000 && Position() < 4810 / 48000.0f; ++i) {
        // The wait goes by position, which stays at -1 until a format player answers, so a
        // finished status left by the refused file could not end it early.
        Render(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NEAR(Position(), 4810 / 48000.0f, 1e-6);
}

TEST_F(StreamedPlayerTest, AStreamedMp3SkipsItsTagAndPlaysEveryFrame) {
    std::vector<uint8_t> file = {'I', 'D', '3', 4, 0, 0, 0, 0, 1, 0};  // a tag of 128 + 10 bytes
    file.resize(138, 0);
    const auto frames = zqaudio::MakeMonoMp3Stream(60, 0);
    file.insert(file.end(), frames.begin(), frames.end());
    WriteFile("music.mp3", file);
    system->Lock();
    player->SetStreamBuffer(buffer.data(), int(buffer.size()), 0);
    player->PlayFile("T:/music.mp3");
    system->Unlock();
    ASSERT_TRUE(PlayToTheEnd());
    // Only the 60 decoded frames count; the 138 tag bytes add nothing to the position.
    EXPECT_NEAR(Position(), 60 * 1152 / 44100.0f, 1e-4);
}

TEST_F(StreamedPlayerTest, StoppingInTheMiddleGivesEveryHeldChunkBack) {
    // Ten seconds of sound, while the loop below mixes at most 200 ticks, or two seconds, so Stop
    // comes well before the end.
    WriteFile("long.wav", WaveImage(2, 48000, 2, 480010, {3000, -3000}));
    system->Lock();
    player->SetStreamBuffer(buffer.data(), int(buffer.size()), 0);
    player->PlayFile("T:/long.wav");
    system->Unlock();
    for (int i = 0; i < 200 && Position() < 0.3f; ++i) {
        Render(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Rules out both 0 and the -1 of a player without a format, so there is a running stream to
    // stop.
    ASSERT_GT(Position(), 0.0f);
    system->Lock();
    EXPECT_EQ(player->Stop(), Zod9::RESULT_OK);
    // No tick runs between Stop and this call, so Stop alone must leave the player ready. The
    // second file is still playing when TearDown releases the player, which tries that path as
    // well.
    EXPECT_EQ(player->PlayFile("T:/long.wav"), Zod9::RESULT_OK) << "a stopped player takes the next file";
    system->Unlock();
}

}  // namespace
