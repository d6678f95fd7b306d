// The options file's readers: defaults, cut texts, switches and start-up
// switches with their random forms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "engine/core/random/random_generator.h"
#include "host/framework/options.h"

namespace {

using Voro::Options;

// Checks how option texts become numbers, strings and switches, mostly on text given in memory
// through Use. Each reader gets a key and a default, and the default comes back when the key is
// absent or its value does not fit. TearDown withdraws the text so that it does not carry over to
// another test. The last case goes through a real voro.ini and Load instead.
class OptionsTest : public ::testing::Test {
 protected:
  void Use(const char* text) { Options::SetTextForTesting(text); }
  void TearDown() override { Options::SetTextForTesting(nullptr); }
};

TEST_F(OptionsTest, OnlyTheKeysPresentLeaveTheirDefaults) {
  Use("ServerPort=30001");
  EXPECT_EQ(Options::ReadNumber("ServerPort", 30440), 30001);
  EXPECT_EQ(Options::ReadNumber("KickStartNumPLayers", 2), 2);
  char version[16];
  Options::ReadText("LobbyVersion", version, sizeof version, "PC/ZARN09");
  EXPECT_STREQ(version, "PC/ZARN09");
}

// A value that does not read as its key's kind leaves the default, and a
// line says which key, what it read (cleaned) and what stands instead.
TEST_F(OptionsTest, AValueOfTheWrongKindKeepsTheDefaultAndIsSaid) {
  struct Case {
    const char* text;
    int32_t expected;
    const char* said;  // "" when nothing is
  } cases[] = {
      {"ServerPort=30441", 30441, ""},
      {"ServerPort=abc", 30440, "options: voro.ini: ServerPort=abc is not a whole number from 1 to 65535; the default 30440 stands"},
      {"ServerPort=3044x", 30440, "ServerPort=3044x is not a whole number"},
      {"ServerPort=70000", 30440, "ServerPort=70000 is not a whole number from 1 to 65535"},
      {"ServerPort=0", 30440, "ServerPort=0 is not"},
      {"ServerPort=99999999999999999999", 30440, "is not a whole number"},
      {"ServerPort=\x01\x7f", 30440, "ServerPort=?? is not"},
  };
  for (const Case& c : cases) {
    Use(c.text);
    // Both streams are captured because the test does not depend on which one carries the line.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Options::ReadNumber("ServerPort", 30440, 1, 65535), c.expected) << c.text;
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    if (c.said[0] == '\0')
      EXPECT_EQ(said, "") << c.text;
    else
      EXPECT_NE(said.find(c.said), std::string::npos) << c.text << "\n" << said;
  }
  for (const auto& [text, key, said] :
       {std::tuple{"Asserts=maybe", "Asserts", "options: voro.ini: Asserts=maybe is none of 1, true, yes, 0, false, no; "
                                               "the default (true) stands"},
        std::tuple{"Startup_Music=often", "Startup_Music", "Startup_Music=often is none of true, false, random"}}) {
    Use(text);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // ReadStartupSwitch takes the name without its "Startup_" prefix. The answer is checked after
    // the capture ends, so that gtest's own failure output would not land in the captured text.
    const bool value = std::string(key) == "Asserts" ? Options::ReadSwitch(key, true)
                                                      : Options::ReadStartupSwitch("Music", true);
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_TRUE(value) << text;
    EXPECT_NE(out.find(said), std::string::npos) << text << "\n" << out;
  }
}

TEST_F(OptionsTest, TextsAreCutToTheirBuffers) {
  const std::string text = "ServerAddress=" + std::string(70, 's');
  Use(text.c_str());
  char address[64];
  Options::ReadText("ServerAddress", address, sizeof address, "default");
  // Of the 70 characters 63 fit, as the last of the 64 bytes holds the terminator.
  EXPECT_EQ(std::string(address), std::string(63, 's'));
}

TEST_F(OptionsTest, SwitchesReadTheirWordsInAnyCase) {
  struct Case {
    const char* value;
    bool fallback;
    bool expected;
  } cases[] = {{"YES", false, true}, {"1", false, true}, {"True", false, true}, {"no", true, false},
               {"FALSE", true, false}, {"0", true, false}, {"maybe", true, true}, {"maybe", false, false}};
  for (const Case& c : cases) {
    const std::string text = std::string("Asserts=") + c.value;
    Use(text.c_str());
    EXPECT_EQ(Options::ReadSwitch("Asserts", c.fallback), c.expected) << c.value;
  }
  Use("");
  EXPECT_TRUE(Options::ReadSwitch("Asserts", true));
}

TEST_F(OptionsTest, StartUpSwitchesTakeWordsPercentagesAndChance) {
  Use("Startup_SoundTrack=FALSE Startup_A=100 Startup_B=0 Startup_C=weird Startup_D=\"\"");
  EXPECT_FALSE(Options::ReadStartupSwitch("SoundTrack", true));
  EXPECT_TRUE(Options::ReadStartupSwitch("C", true)) << "an unknown word keeps the default";
  EXPECT_FALSE(Options::ReadStartupSwitch("D", false)) << "an empty value keeps the default";
  EXPECT_TRUE(Options::ReadStartupSwitch("Missing", true));
  // A fixed seed makes the rolls the same on each run, so the limits below cannot fail by chance
  // now and then.
  qv::SeedGlobalRandom(1);
  int always = 0, never = 0;
  for (int i = 0; i < 200; ++i) {
    // A true answer adds one, so the sums count how often each switch came out on.
    always += Options::ReadStartupSwitch("A", false);
    never += Options::ReadStartupSwitch("B", false);
  }
  EXPECT_EQ(always, 200);
  EXPECT_LE(never, 1) << "0 percent answers true only when the roll is exactly 0";

  Use("Startup_Half=50 Startup_Coin=random");
  int half = 0, coin = 0;
  for (int i = 0; i < 1000; ++i) {
    half += Options::ReadStartupSwitch("Half", false);
    coin += Options::ReadStartupSwitch("Coin", false);
  }
  // About 500 of 1000 are expected with a standard deviation near 16, so 400 to 600 is a wide
  // margin that still tells an even chance from a fixed answer.
  EXPECT_GT(half, 400);
  EXPECT_LT(half, 600);
  EXPECT_GT(coin, 400);
  EXPECT_LT(coin, 600);
}

// The case writes and removes voro.ini beside this program: that must be a
// folder of its own, not the shipped programs' one with a developer's file.
TEST_F(OptionsTest, TheFileBesideTheExecutableIsReadUpTo4095Bytes) {
  // readlink writes no terminator; the zeroed array and the byte held back from its size provide
  // one.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string folder = std::filesystem::path(self).parent_path().string();
  // This has to stop the test before the first remove, which would otherwise delete a developer's
  // own file.
  ASSERT_NE(std::filesystem::path(folder), std::filesystem::path(ZQ_SHIPPED_PROGRAMS_DIR))
      << "the case would replace the shipped programs' voro.ini";
  const std::string path = folder + "/voro.ini";
  char buffer[Options::kTextSize];
  // A file left by an earlier run would spoil the check for a missing one.
  std::remove(path.c_str());
  Options::Load(buffer);
  EXPECT_STREQ(buffer, "") << "no file: every key keeps its default";

  // The temporary stream closes at the end of this statement, so the file is complete when Load
  // opens it. It holds 17 + 5000 = 5017 bytes, of which 4095 are kept.
  std::ofstream(path) << "ServerPort=30001 " << std::string(5000, 'x');
  Options::Load(buffer);
  EXPECT_EQ(std::string(buffer).size(), 4095u);
  EXPECT_EQ(std::string(buffer, 17), "ServerPort=30001 ");
  std::remove(path.c_str());
}

}  // namespace
