// Web audio: MP3 recognition by the first bytes, and an MP3 stream played
// from the "URL:" device through the web media slots.
#include "host/media/web_audio.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/engine/audio/decoders/layer3_test_support.h"
#include "tests/host/media/media_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

TEST(WebAudioFactory, RecognisesMp3StreamsByTheirFirstBytes) {
  // `what` is printed when a case fails, since the bytes alone would not show which rule was
  // broken.
  struct Case {
    std::vector<uint8_t> bytes;
    bool accepted;
    const char* what;
  } cases[] = {
      {{'I', 'D', '3', 0x04, 0x00}, true, "an ID3v2 tag, whatever follows"},
      {{'I', 'D', '3', 0xFF}, true, "an ID3v2 tag"},
      {{0xFF, 0xFB, 0x90, 0x44}, true, "MPEG 1 Layer III, 128 kbit/s, 44.1 kHz"},
      {{0xFF, 0xF3, 0x90, 0x44}, true, "MPEG 2"},
      {{0xFF, 0xE3, 0x90, 0x44}, true, "MPEG 2.5"},
      {{0xFF, 0xFD, 0x90, 0x44}, true, "Layer II"},
      {{0xFF, 0xFB, 0xF0, 0x44}, false, "bitrate index 15"},
      {{0xFF, 0xFB, 0x00, 0x44}, false, "free format"},
      {{0xFF, 0xFB, 0x9C, 0x44}, false, "sampling-rate index 3"},
      {{0xFF, 0xEB, 0x90, 0x44}, false, "reserved version"},
      {{0xFF, 0xF9, 0x90, 0x44}, false, "reserved layer"},
      {{0xFF, 0xDB, 0x90, 0x44}, false, "no frame sync"},
      {{0xFF, 0xFB, 0x90}, false, "three bytes"},
      {{'I', 'D', '3'}, false, "three bytes of a tag"},
      {{'M', 'V', 'h', 'd'}, false, "a movie"},
  };
  Voro::WebAudioFactory factory;
  // The length matters as much as the content. Fewer than four bytes are refused even when they
  // are a complete "ID3" mark, so a caller needs at least four bytes before asking.
  for (const Case& c : cases)
    EXPECT_EQ(factory.CanPlay(c.bytes.data(), uint32_t(c.bytes.size())), c.accepted) << c.what;
}

// Gives the players a "URL:" device backed by the fixture's temporary folder, so a stream is
// simply a file written with the name the player will open. The device is registered after the
// base fixture is up and removed before it goes down.
class WebAudioTest : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    // The stream device: every name the players open is a file of this folder.
    urlDriver = new qv::core::filesys::PCFileDeviceDriver("URL:", rootText.c_str());
    urlDevice = qv::core::filesys::Manager::PeekInstance()->RegisterDevice(urlDriver);
  }
  void TearDown() override {
    // The device goes first, because it was registered with the driver and must not outlast it.
    // Only then is the driver deleted.
    qv::core::filesys::Manager::PeekInstance()->UnregisterDevice(urlDevice);
    delete urlDriver;
    MediaFixture::TearDown();
  }
  // The fixture owns the driver and deletes it itself. The device below comes from the manager and
  // is only unregistered, never deleted here.
  qv::core::filesys::PCFileDeviceDriver* urlDriver = nullptr;
  qv::core::filesys::Device* urlDevice = nullptr;
};

TEST_F(WebAudioTest, PlaysTheStreamToItsEndAndReportsHundredthsOfASecond) {
  const std::vector<uint8_t> mp3 = zqaudio::MakeMonoMp3Stream(12, 0);
  Voro::WebAudioFactory factory;
  ASSERT_TRUE(factory.CanPlay(mp3.data(), uint32_t(mp3.size())));

  // Runs a player through its whole life in the order it needs: Create, Startup, Play, updates
  // until the end, Stop, Shutdown, Destroy.
  WebMedia* first = factory.Create();
  ASSERT_TRUE(first->WebMediaStartup());
  char name[64];
  // The name carries a process-wide counter: the first few all exist.
  for (unsigned i = 0; i < 8; ++i) {
    // The files must exist before Play opens one. The number depends on how many plays this
    // process has already made, so names 0 to 7 are written in advance. This test plays twice, so
    // the first number may be 6 at most.
    snprintf(name, sizeof name, "webaudio_%08X.vp6", i);
    WriteFile(name, mp3);
  }
  // Set before Play and read back after it, which shows that starting the stream does not reset
  // the volume.
  first->WebMediaSetVolume(37);
  ASSERT_TRUE(first->WebMediaPlay());
  // Copied into a string because the name is compared after this player has been destroyed. The
  // cast relies on this factory creating WebAudio objects.
  const std::string firstName = static_cast<Voro::WebAudio*>(first)->GetFileName();
  EXPECT_EQ(first->WebMediaGetPlayerVolume(), 37u);
  EXPECT_EQ(first->WebMediaGetType(), WebMedia::kMediaAudio);
  EXPECT_TRUE(first->WebMediaIsBufferReady(nullptr));
  EXPECT_FALSE(first->WebMediaIsStarved(nullptr));

  // As the manager does: updates begin once the player reports playing.
  ASSERT_TRUE(WaitFor([&] { return first->WebMediaIsPlaying(); }));
  // The update call both drives the player and tells when it is finished, by returning false.
  // Calling it in the wait loop therefore replaces the manager's regular updates.
  ASSERT_TRUE(WaitFor([&] { return !first->WebMediaUpdate(); })) << "12 frames last a third of a second";
  WebMediaFrameInfo info;
  first->WebMediaGetFrameInfo(&info);
  // 12 x 1152 = 13824 samples, divided by 44100 is 0.3135 seconds, which gives 31 whole
  // hundredths. The "frames" reported here are units of time, not MP3 frames.
  EXPECT_EQ(info.m_uTotalFrames, 31u) << "12 x 1152 samples at 44.1 kHz";
  EXPECT_EQ(info.m_uCurrentFrame, info.m_uTotalFrames) << "an ended piece stands at its end";
  EXPECT_FALSE(first->WebMediaIsPlaying());
  first->WebMediaStop();
  first->WebMediaShutdown();
  factory.Destroy(first);

  WebMedia* second = factory.Create();
  ASSERT_TRUE(second->WebMediaStartup());
  ASSERT_TRUE(second->WebMediaPlay());
  const std::string secondName = static_cast<Voro::WebAudio*>(second)->GetFileName();
  unsigned a = 0, b = 0;
  // The number is parsed back from the name, as its absolute value depends on earlier plays. Only
  // the step of one between two plays is fixed.
  ASSERT_EQ(sscanf(firstName.c_str(), "URL:\\webaudio_%08X.vp6", &a), 1) << firstName;
  ASSERT_EQ(sscanf(secondName.c_str(), "URL:\\webaudio_%08X.vp6", &b), 1) << secondName;
  EXPECT_EQ(b, a + 1) << "each play opens a name of its own";
  // The number is padded to eight hexadecimal digits, so the name's length does not vary with it.
  EXPECT_EQ(firstName.size(), std::string("URL:\\webaudio_00000000.vp6").size());
  second->WebMediaStop();
  second->WebMediaShutdown();
  factory.Destroy(second);
}

TEST_F(WebAudioTest, MutingSilencesThePlayerAndKeepsTheVolume) {
  Voro::WebAudio audio;
  // Before Startup the getter answers 0 and does not fail.
  EXPECT_EQ(audio.WebMediaGetPlayerVolume(), 0u) << "no player yet";
  ASSERT_TRUE(audio.WebMediaStartup());
  audio.WebMediaSetVolume(80);
  EXPECT_EQ(audio.WebMediaGetPlayerVolume(), 80u);
  // Two volumes are involved. Muting sets the player's own to 0 while the object's stays at 80,
  // and unmuting gives that 80 back to the player.
  audio.WebMediaSetMute(true);
  EXPECT_EQ(audio.WebMediaGetPlayerVolume(), 0u);
  EXPECT_EQ(audio.WebMediaGetVolume(), 80u);
  audio.WebMediaSetMute(false);
  EXPECT_EQ(audio.WebMediaGetPlayerVolume(), 80u);
  audio.WebMediaShutdown();
}

TEST_F(WebAudioTest, OperationsWithoutAPlayerReportAndDoNothing) {
  ZQ_NEEDS_ASSERTIONS();
  Voro::WebAudio audio;
  zqtest::DispatchCapture capture;
  // None of these calls follows a Startup, so each must notice the missing player, report it under
  // its own message and return. IsPlaying and Play answer false in the same state.
  audio.WebMediaPause();
  audio.WebMediaResume();
  audio.WebMediaStop();
  EXPECT_TRUE(capture.ReportedMessage("WebAudio: Pause: Player is NULL"));
  EXPECT_TRUE(capture.ReportedMessage("WebAudio: Resume: Player is NULL"));
  EXPECT_TRUE(capture.ReportedMessage("WebAudio: WebMediaStop: Player is NULL."));
  EXPECT_FALSE(audio.WebMediaIsPlaying());
  EXPECT_FALSE(audio.WebMediaPlay());
  ASSERT_TRUE(audio.WebMediaStartup());
  // Starting again without a Shutdown in between is reported but succeeds, and the single Shutdown
  // at the end is enough for both.
  ASSERT_TRUE(audio.WebMediaStartup()) << "a second start replaces the player";
  EXPECT_TRUE(capture.ReportedMessage("WebAudio: Preparing to start, MP3 player is already initialized."));
  audio.WebMediaShutdown();
}

}  // namespace
