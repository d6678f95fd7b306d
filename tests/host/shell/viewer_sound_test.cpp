// The viewer sound: eight short-sound players and one MP3 player over the
// legacy sound library, started inside its own audio core.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/filesys/manager.h"
#include "engine/filesys/pc_driver.h"
#include "host/viewersound/viewer_sound.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"
#include "tests/support/counting_core_allocator.h"

namespace {

using voro::ViewerQV45Sound;

// A WAVE image of one second of mono 16-bit PCM (the data size's low byte
// is not 0, so its "data" tag is found).
std::vector<uint8_t> OneSecondWave() {
    const uint32_t frames = 48010, data = frames * 2;
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    tag("RIFF");
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(48000, 4);
    put(96000, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    out.resize(out.size() + data, 0x10);
    return out;
}

class ViewerSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("zq_viewer_sound_" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        rootText = root.string();
        qv::core::filesys::Options options(&files);
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(options), nullptr);
        driver = new qv::core::filesys::PCFileDeviceDriver("T:", rootText.c_str());
        qv::core::filesys::Manager::PeekInstance()->RegisterDevice(driver);
        sound.Initialize(&memory);
        ASSERT_TRUE(sound.IsInitialized());
    }
    void TearDown() override {
        sound.Release();
        qv::core::filesys::Manager::DestroyInstance();
        delete driver;
        std::filesystem::remove_all(root);
        EXPECT_EQ(memory.Live(), 0) << "the audio core's memory is all back";
    }

    ViewerQV45Sound& sound = ViewerQV45Sound::GetInstance();
    zqtest::CountingCoreAllocator memory, files;
    std::filesystem::path root;
    std::string rootText;
    qv::core::filesys::PCFileDeviceDriver* driver = nullptr;
    // A player reads its sound from the caller's memory while it plays, on
    // the output thread: the memory must outlive the players, which go with
    // Release in TearDown.
    const std::vector<uint8_t> wave = OneSecondWave();
};

TEST_F(ViewerSoundTest, NineSoundsInOneFrameFindEightPlayers) {
    for (int i = 0; i < 9; ++i) sound.PlaySound(wave.data(), int(wave.size()));
    EXPECT_FALSE(sound.IsSoundPlayerFree());
    EXPECT_EQ(sound.FindFreeSoundPlayer(), -1);
}

TEST_F(ViewerSoundTest, AnMp3FileCountsAsPlayingFromItsStartUntilItHasPlayed) {
    float position = -1.0f, length = -1.0f;
    sound.GetMP3Times(&position, &length);
    EXPECT_EQ(position, 0.0f);
    EXPECT_EQ(length, 0.0f);
    const std::vector<uint8_t> mp3 = zqaudio::MakeMonoMp3Stream(12, 0);
    std::ofstream(root / "short.mp3", std::ios::binary)
        .write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
    sound.PlayMP3File("T:/short.mp3");
    EXPECT_TRUE(sound.IsMP3Playing()) << "before its stream has begun";
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ended = !sound.IsMP3Playing();
    }
    EXPECT_TRUE(ended) << "12 frames last a third of a second";
    sound.StopMP3();
}

TEST(ViewerSoundWithoutStart, CallsAreIgnored) {
    ViewerQV45Sound& sound = ViewerQV45Sound::GetInstance();
    ASSERT_FALSE(sound.IsInitialized());
    sound.PlayMP3File("T:/none.mp3");
    EXPECT_FALSE(sound.IsMP3Playing());
    EXPECT_EQ(sound.FindFreeSoundPlayer(), -1);
    EXPECT_EQ(sound.LoadFile("T:/none"), nullptr);
}

}  // namespace
