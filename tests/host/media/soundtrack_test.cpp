// The soundtrack: its provider queue, the one-second gap between pieces, the
// local provider's archive and random order, and listeners.
#include "host/media/soundtrack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "host/framework/process_manager.h"
#include "host/media/media_host.h"
#include "host/media/net_radio_host.h"
#include "host/media/soundtrack_local_provider.h"
#include "host/media/soundtrack_web_media_strategy.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"
#include "tests/host/media/media_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using mediatest::gNow;
using Voro::SoundTrack;
using Voro::SoundTrackMediaProviderLocal;

// A provider whose piece plays until the test ends it.
class FakeProvider final : public Voro::SoundTrackMediaProvider {
 public:
  explicit FakeProvider(const char* name) : mName(name) {}
  Voro::SoundTrackMediaInfo GetMediaInfo() override { return {mName, "artist", "album"}; }
  void Play() override {
    playing = true;
    ++plays;
  }
  void Stop() override {
    playing = false;
    ++stops;
  }
  bool IsPlaying() override { return playing; }
  void SetVolume(float v) override { volume = v; }
  // Stands in for skipping a piece. It clears `playing` as well as counting, so the provider reads
  // as idle afterwards. A test ends a piece by clearing `playing` itself and then reads `nexts` to
  // see that the soundtrack moved the provider on exactly once.
  void Next() override {
    playing = false;
    ++nexts;
  }
  bool playing = false;
  int plays = 0, stops = 0, nexts = 0;
  // Starts below zero so that a volume handed over by the soundtrack cannot be confused with the
  // initial state.
  float volume = -1.0f;

 private:
  const char* mName;
};

// Counts the start notices and, inside the callback, asks the soundtrack singleton for the title.
// The title is right only if the new piece is already current when listeners are called, so a
// change that notified them earlier would show up in `lastTitle`.
class CountingListener final : public Voro::SoundTrackListener {
 public:
  void SoundTrackPieceStarted() override {
    ++calls;
    lastTitle = SoundTrack::GetInstance().GetMediaInfo().pSongTitle;
  }
  int calls = 0;
  std::string lastTitle;
};

// Drives the soundtrack by hand. The fixture installs its own process manager as the application's
// handlers, so the soundtrack is updated only when a test calls Step. The soundtrack itself is a
// process-wide singleton, so whatever one test leaves in it would reach the next one unless
// TearDown shuts it down.
class SoundTrackTest : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    Voro::SetMediaApplicationHandlers(&handlers);
  }
  void TearDown() override {
    // Shutdown comes first because the two checks below measure its effect: handler slot 0 must be
    // empty again and the engine memory count back at zero. Only then are the media host and the
    // base fixture taken down.
    track.Shutdown();
    EXPECT_EQ(handlers.GetHandler(0), nullptr) << "the soundtrack left the application's handlers";
    EXPECT_EQ(engineMemory.Live(), 0) << "the tracks and the archive device are given back";
    Voro::ResetMediaHost();
    MediaFixture::TearDown();
  }
  // The 22 tracks in the soundtrack archive, each `frames` MP3 frames long.
  void WriteTracks(int frames) {
    // Kept as a member because a test later compares each archived track's size with `mp3.size()`.
    // Every entry holds the same bytes, so the tests can't tell tracks apart by their sound, only
    // by index and title.
    mp3 = zqaudio::MakeMonoMp3Stream(frames, 0);
    std::vector<tools::BigEntrySource> entries;
    for (uint32_t i = 0; i < SoundTrackMediaProviderLocal::kNumTracks; ++i)
      entries.push_back({std::string(SoundTrackMediaProviderLocal::GetTrack(i).pFileName) + ".mp3", mp3});
    // The tests write the archive before they call Initialize. Where it is left out, the local
    // provider still exists but its tracks have size 0.
    WriteArchive("audio/trax/os22.big", entries);
  }
  // Sets the fake clock, in milliseconds, and runs the handlers once. Nothing is updated between
  // two steps, so a gap is counted from the step that first finds the soundtrack idle, not from
  // the moment a piece really ended.
  void Step(uint64_t now) {
    gNow = now;
    handlers.Process();
  }

  SoundTrack& track = SoundTrack::GetInstance();
  Voro::ProcessManager handlers;
  std::vector<uint8_t> mp3;
};

TEST_F(SoundTrackTest, LocalTracksComeFromTheArchiveAndStartOneSecondApart) {
  WriteTracks(12);
  track.Initialize();
  EXPECT_EQ(handlers.GetHandler(0), &track);
  SoundTrackMediaProviderLocal* local = track.GetLocalProvider();
  ASSERT_NE(local, nullptr);
  for (uint32_t i = 0; i < SoundTrackMediaProviderLocal::kNumTracks; ++i)
    EXPECT_EQ(local->GetTrackSize(i), mp3.size()) << "track " << i;
  CountingListener listener;
  track.AddListener(&listener);

  // The first update at 0 opens the gap. At 999 it is one millisecond short, and at 1000 the piece
  // starts and the listener is called.
  Step(0);
  Step(999);
  EXPECT_FALSE(local->IsPlaying());
  EXPECT_EQ(listener.calls, 0);
  Step(1000);
  EXPECT_TRUE(local->IsPlaying());
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.lastTitle, SoundTrackMediaProviderLocal::GetTrack(local->GetCurrentTrack()).pSongTitle);
  EXPECT_STREQ(track.GetMediaInfo().pArtist, SoundTrackMediaProviderLocal::GetTrack(local->GetCurrentTrack()).pArtist);

  // The decoder plays in real time and ignores the fake clock, so the end has to be waited for: 12
  // frames of 1152 samples at 44.1 kHz are about 0.31 seconds.
  ASSERT_TRUE(WaitFor([&] { return !local->IsPlaying(); })) << "12 frames last a third of a second";
  // This update is the first to see the ended piece, so the new gap runs from 1500 to 2500
  // whatever the real playing time was.
  Step(1500);
  EXPECT_EQ(track.GetCurrentProvider(), nullptr) << "the ended piece is let go";
  Step(2499);
  EXPECT_FALSE(local->IsPlaying());
  EXPECT_EQ(listener.calls, 1) << "not called when a piece ends";
  Step(2500);
  EXPECT_TRUE(local->IsPlaying());
  EXPECT_EQ(listener.calls, 2);

  // Web media rest the soundtrack: the piece stops; afterwards the next
  // starts after a new gap.
  Voro::SoundTrackWebMediaStrategy webMedia;
  // The pause takes effect inside the call. No Step lies between it and the two checks.
  webMedia.PauseSoundtrack();
  EXPECT_TRUE(track.IsStopped());
  EXPECT_FALSE(local->IsPlaying());
  Step(2600);
  webMedia.ResumeSoundtrack();
  // The gap after a rest is counted from the first update that follows the resume: 2700 plus 1000
  // gives the start at 3700. The update at 2600, made during the rest, does not count towards it.
  Step(2700);
  Step(3699);
  EXPECT_FALSE(local->IsPlaying());
  Step(3700);
  EXPECT_TRUE(local->IsPlaying());
  EXPECT_EQ(listener.calls, 3);
  // The listener lives on this test's stack while the soundtrack outlives the test, so it must be
  // taken off before the body returns. TearDown, which shuts the soundtrack down, runs only after
  // that.
  track.RemoveListener(&listener);
}

TEST_F(SoundTrackTest, APieceQueuedNowInterruptsTheLocalTrackWhichResumesAfterIt) {
  WriteTracks(400);  // ten seconds: the local track does not end by itself
  track.Initialize();
  SoundTrackMediaProviderLocal* local = track.GetLocalProvider();
  FakeProvider radio("radio");
  // Set before anything plays and before the radio is queued, yet the radio must have it once it
  // starts. The exact float comparison below holds because the value is passed through without
  // arithmetic.
  track.SetVolume(0.7f);
  Step(0);
  Step(1000);
  ASSERT_TRUE(local->IsPlaying());

  track.QueueMedia(&radio, true);
  EXPECT_FALSE(local->IsPlaying()) << "stopped at once";
  EXPECT_EQ(track.GetCurrentProvider(), local) << "current until the next update finds it idle";
  // Queueing stopped the local track but opened no gap. This update finds it idle and does, so the
  // radio starts at 6000 and not at 5999.
  Step(5000);
  Step(5999);
  EXPECT_EQ(radio.plays, 0);
  Step(6000);
  EXPECT_EQ(radio.plays, 1);
  EXPECT_EQ(radio.volume, 0.7f);
  EXPECT_STREQ(track.GetMediaInfo().pSongTitle, "radio");

  // Clearing the flag is all the fake needs to end its piece. The update at 7000 notices it, calls
  // Next once and opens the gap that ends at 8000 with the local provider.
  radio.playing = false;  // the radio piece ends
  Step(7000);
  EXPECT_EQ(radio.nexts, 1);
  Step(8000);
  EXPECT_TRUE(local->IsPlaying()) << "the local provider is back";
  EXPECT_EQ(radio.plays, 1);
}

TEST_F(SoundTrackTest, TheQueueHoldsThreeProvidersOnceEach) {
  startSound = false;
  track.Initialize();  // no archive: the local provider is queued without tracks
  SoundTrackMediaProviderLocal* local = track.GetLocalProvider();
  FakeProvider a("a"), b("b"), c("c"), d("d");
  // Queueing the same provider twice leaves one entry, so the slots read local, a, b and the queue
  // is full.
  track.QueueMedia(&a, false);
  track.QueueMedia(&a, false);
  track.QueueMedia(&b, false);
  EXPECT_EQ(track.GetQueuedProvider(0), local);
  EXPECT_EQ(track.GetQueuedProvider(1), &a);
  EXPECT_EQ(track.GetQueuedProvider(2), &b);
  {
    // The report is expected only in builds with debug checks compiled in, hence the comparison
    // with the constant. The refusal itself, checked after this block, holds in every build.
    zqtest::DispatchCapture capture;
    track.QueueMedia(&c, false);
    EXPECT_EQ(capture.ReportedMessage("Media Queue is full"), zqtest::kDebugChecksCompiled);
  }
  EXPECT_EQ(track.GetQueuedProvider(2), &b) << "the fourth is not queued";

  // Removing an entry closes the hole: b moves from slot 2 to slot 1, and slot 2 becomes null.
  track.RemoveMedia(&a);
  EXPECT_EQ(track.GetQueuedProvider(1), &b);
  EXPECT_EQ(track.GetQueuedProvider(2), nullptr);
  // Queueing with true inserts at the front even when the queue is full. From local, b it becomes
  // c, local, b and then d, c, local, so b is lost. Queueing with false, as above, refuses the
  // newcomer instead.
  track.QueueMedia(&c, true);
  track.QueueMedia(&d, true);
  EXPECT_EQ(track.GetQueuedProvider(0), &d);
  EXPECT_EQ(track.GetQueuedProvider(1), &c);
  EXPECT_EQ(track.GetQueuedProvider(2), local) << "the last entry dropped out";

  // No update has run, so nothing is current. The media info then holds empty strings and not null
  // pointers, so callers can read them without a check.
  EXPECT_EQ(track.GetCurrentProvider(), nullptr);
  EXPECT_STREQ(track.GetMediaInfo().pSongTitle, "");
  EXPECT_STREQ(track.GetMediaInfo().pArtist, "");
  EXPECT_STREQ(track.GetMediaInfo().pAlbum, "");
}

TEST_F(SoundTrackTest, AMissingTrackPlaysNothingAndTheNextFollows) {
  startSound = false;
  track.Initialize();
  SoundTrackMediaProviderLocal* local = track.GetLocalProvider();
  EXPECT_EQ(local->GetTrackSize(0), 0u);
  CountingListener listener;
  track.AddListener(&listener);
  // The start at 1000 still notifies the listener although the track has no data and nothing
  // plays. The update at 1001 finds the provider idle, so the next gap ends at 2001, and 2000 is
  // one millisecond too early.
  Step(0);
  Step(1000);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_FALSE(local->IsPlaying());
  Step(1001);
  Step(2000);
  Step(2001);
  EXPECT_EQ(listener.calls, 2);
  track.RemoveListener(&listener);
}

TEST_F(SoundTrackTest, ATrackIsNeverOneOfTheLastFourChosen) {
  startSound = false;
  track.Initialize();
  SoundTrackMediaProviderLocal* local = track.GetLocalProvider();
  // The track chosen during Initialize is the first draw, so the rule is also checked against it.
  std::vector<uint16_t> chosen{local->GetCurrentTrack()};
  std::set<uint16_t> seen;
  // Stop draws the next track even when nothing is playing, which lets the test make 300 draws
  // without any sound or clock.
  for (int i = 0; i < 300; ++i) {
    local->Stop();
    chosen.push_back(local->GetCurrentTrack());
    seen.insert(local->GetCurrentTrack());
  }
  for (size_t i = 1; i < chosen.size(); ++i) {
    ASSERT_LT(chosen[i], SoundTrackMediaProviderLocal::kNumTracks);
    // The second bound keeps the look-back inside the list for the early draws: draw 2 is compared
    // with draws 1 and 0 only.
    for (size_t back = 1; back <= 4 && back <= i; ++back)
      EXPECT_NE(chosen[i], chosen[i - back]) << "draw " << i << " repeats the one " << back << " before";
  }
  EXPECT_EQ(seen.size(), SoundTrackMediaProviderLocal::kNumTracks) << "every track comes up";
  // Index 3 of the four-entry history is the newest draw.
  EXPECT_EQ(local->GetHistory(3), chosen.back());
}

}  // namespace

namespace {

TEST_F(SoundTrackTest, NetRadioDownloadsInterruptTheMusicAndTheLocalTracksComeBack) {
  WriteTracks(400);
  track.Initialize();
  SoundTrackMediaProviderLocal* local = track.GetLocalProvider();
  Voro::NetRadioStrategyConcrete strategy;
  Step(0);
  Step(1000);
  ASSERT_TRUE(local->IsPlaying());

  // Music from the local provider does not block a download. Only the radio's own playing does, as
  // the checks further down show.
  EXPECT_TRUE(strategy.IsReadyForDownload());
  EXPECT_NE(strategy.GetDownloadMemory(), nullptr);
  const std::vector<uint8_t> item = zqaudio::MakeMonoMp3Stream(12, 0);
  Quib::NetRadioMediaInfo info;
  info.pTitle = "News";
  info.pArtist = "Radio";
  info.pAlbum = "Today";
  // The last argument decides how the item enters. With 1 it stops the running piece at once; with
  // 0, as used at the end of this test, it is queued and the running piece goes on.
  strategy.PlayDownloadedData(item.data(), uint32_t(item.size()), info, 1);
  EXPECT_FALSE(local->IsPlaying()) << "the first item interrupts the music";
  // The usual two updates: 2000 finds the local track stopped, and 3000 starts the radio after the
  // gap.
  Step(2000);
  Step(3000);
  EXPECT_TRUE(strategy.GetProvider().IsPlaying());
  EXPECT_STREQ(track.GetMediaInfo().pSongTitle, "News");
  EXPECT_STREQ(track.GetMediaInfo().pAlbum, "Today");
  EXPECT_FALSE(strategy.IsReadyForDownload());
  EXPECT_EQ(strategy.GetDownloadMemory(), nullptr) << "no download while the radio plays";

  ASSERT_TRUE(WaitFor([&] { return !strategy.GetProvider().IsPlaying(); }));
  Step(4000);
  Step(5000);
  EXPECT_TRUE(local->IsPlaying()) << "the local tracks follow the radio";

  // A later item waits for the piece playing; stopping the radio takes it out.
  strategy.PlayDownloadedData(item.data(), uint32_t(item.size()), info, 0);
  EXPECT_TRUE(local->IsPlaying());
  // The playing local provider holds no queue slot, so the radio item gets slot 0, and stopping
  // the strategy leaves that slot empty.
  EXPECT_EQ(track.GetQueuedProvider(0), &strategy.GetProvider());
  strategy.Stop();
  EXPECT_EQ(track.GetQueuedProvider(0), nullptr);
}

}  // namespace
