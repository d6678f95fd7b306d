// The sound-effect table: samples loaded once each, effects played by the
// game under the name the script gave.
#include "host/media/sound_effects.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/host/media/media_fixture.h"
#include "tests/support/game_entry.h"
#include "tests/support/quiet_zarn.h"

namespace {

using Voro::SoundEffects;

class SoundEffectsTest : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    zqtest::RegisterGame(&zarn);
  }
  void TearDown() override {
    // The effects object is a singleton that outlives the test. Its samples must go back before
    // the count below and before the base takes the allocator away.
    SoundEffects::GetInstance().Shutdown();
    EXPECT_EQ(engineMemory.Live(), 0) << "the samples are given back";
    zqtest::RegisterGame(nullptr);
    MediaFixture::TearDown();
  }
  zqtest::QuietZarn zarn;
};

TEST_F(SoundEffectsTest, EntriesShareTheSampleOfTheSameNameAndAMissingFileLeavesItEmpty) {
  // Every sample but INVALID exists, each with its own length.
  const char* samples[] = {"BACKOUT_SELECT", "BUDDY_OFF", "BUDDY_ON", "INC_CHALLENGE", "INC_MESSAGE",
                           "MENU_FOCUS", "KEYBOARD_SELECT", "MENU_BUTTON_SELECT", "MENU_OPEN",
                           "MENU_POPUP", "MESSENGER_DOWN", "MESSENGER_UP", "SLIDER_RANGE"};
  // The length marks the file: the sample at position i is 100 + i bytes long, so a size read back
  // tells which file was loaded.
  for (size_t i = 0; i < sizeof samples / sizeof samples[0]; ++i)
    WriteFile(std::string("audio/sfx/") + samples[i] + ".wav", std::vector<uint8_t>(100 + i, uint8_t(i)));

  SoundEffects& effects = SoundEffects::GetInstance();
  // Set before Initialize to show that Initialize puts the volume back to 0.5.
  effects.SetVolume(0.9f);
  effects.Initialize();
  EXPECT_EQ(effects.GetVolume(), 0.5f);
  ASSERT_EQ(effects.GetNumEffectItems(), 15u);
  // Fifteen effects share fourteen samples. Effect 9 has the same file as effect 6 and reuses its
  // sample, so the numbers after it lag by one and effect 14 has sample 13. INVALID keeps its slot
  // 5 even though it stays empty.
  const int32_t expected[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 6, 9, 10, 11, 12, 13};
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(effects.GetSampleIndex(i), expected[i]) << effects.GetEffectName(i);
  EXPECT_EQ(effects.GetSample(6).uSize, 105u) << "KEYBOARD_FOCUS loaded MENU_FOCUS.wav";
  EXPECT_EQ(effects.GetSample(0).uSize, 100u);
  EXPECT_EQ(effects.GetSample(13).uSize, 112u) << "SLIDER_RANGE";
  EXPECT_EQ(effects.GetSample(5).pData, nullptr) << "INVALID.wav is missing";
  EXPECT_EQ(effects.GetSample(5).uSize, 0u);

  effects.PlaySoundEffect("INVALID");
  EXPECT_STREQ(zarn.lastSoundEffect, "INVALID") << "the game still plays it";
}

TEST_F(SoundEffectsTest, ThePlayedNameReachesTheGameAsGivenAndUnknownNamesNothing) {
  SoundEffects& effects = SoundEffects::GetInstance();
  struct Case {
    const char* name;
    // Names match regardless of case but in full, so MENU_FOCUSED is not taken for MENU_FOCUS.
    int32_t index;
  } cases[] = {{"menu_focus", 9}, {"Keyboard_Focus", 6}, {"SLIDER_RANGE", 14}, {"MENU_FOCUSED", -1}, {"", -1}};
  for (const Case& c : cases) {
    // The last name is cleared and the call count noted for each case, so a result left from the
    // previous one cannot pass. The game must receive the caller's spelling, not the table's.
    zarn.lastSoundEffect[0] = '\0';
    const int calls = zarn.soundEffectCalls;
    EXPECT_EQ(effects.FindEffect(c.name), c.index) << c.name;
    effects.PlaySoundEffect(c.name);
    if (c.index >= 0) {
      EXPECT_STREQ(zarn.lastSoundEffect, c.name);
      EXPECT_EQ(zarn.soundEffectCalls, calls + 1);
    } else {
      EXPECT_EQ(zarn.soundEffectCalls, calls) << c.name;
    }
  }
  EXPECT_EQ(effects.FindEffect(nullptr), -1);
}

}  // namespace
