// The playlist state machine of the web media manager, driven frame by frame
// through the SDK facade with fake streams and players, and one track
// streamed for real from the test HTTP server.
#include <string>
#include <vector>

#include "pellnet/testing/http_fixture.h"
#include "tests/quibinterface/common/webmedia/media_fixture.h"

namespace QuibTest {
namespace {



using M = ::WebMediaManager;

class ManagerTest : public MediaTest {
  protected:
    void SetUp() override {
        MediaTest::SetUp();
        manager = std::make_unique<FakeStreamManager>(&game.webOfferHeap);
        manager->AddFactory(&audio);
        manager->AddFactory(&movie);
    }
    void TearDown() override {
        // The manager goes first, while the facade that drives its frames still exists and before
        // the base class checks the web-offer heap.
        manager.reset();
        MediaTest::TearDown();
    }
    // Frames until the state is reached (at most n); the state reached.
    int32_t RunTo(int32_t state, int n = 20) {
        // The state is tested before each frame, so no frame runs if it is already reached.
        // Returning the state actually reached lets the caller's assertion show where the manager
        // got stuck.
        for (int i = 0; i < n && manager->GetState() != state; ++i) Frame();
        return manager->GetState();
    }
    // Starts a playlist and runs it until its first track plays.
    void StartPlaying(const char* playlist, const char* data = "AUDIxxxx") {
        manager->PlaybackStart(playlist);
        // The stream pointer is set when the manager opens the URL, so the data can only be
        // supplied once BUFFERING is reached.
        ASSERT_EQ(RunTo(M::kBuffering), M::kBuffering);
        manager->stream->data = data;
        ASSERT_EQ(RunTo(M::kPlaying), M::kPlaying);
    }

    // The factories keep references to these scripts, and the manager is given pointers to the
    // factories. Declaring them in this order means each is destroyed before what it refers to.
    PlayerScript audioScript;
    PlayerScript movieScript;
    FakeFactory audio{"AUDI", audioScript, ::WebMedia::kMediaAudio};
    FakeFactory movie{"MOVI", movieScript, ::WebMedia::kMediaMovie};
    std::unique_ptr<FakeStreamManager> manager;
};

TEST_F(ManagerTest, OneTrackPlaysToShutdownAndGivesTheSoundtrackBack) {
    manager->PlaybackStart("http://media/one.mp3");
    PlaybackInfo info;
    manager->PlaybackGetInfo(&info);
    EXPECT_EQ(info.m_uTotalBytes + info.m_uBytesRead + info.m_uCurrentFrame + info.m_uTotalFrames, 0u);

    std::vector<int32_t> states;
    auto step = [&] {
        // Recording after each single frame proves that no state is passed through unseen, which
        // RunTo could not show.
        Frame();
        states.push_back(manager->GetState());
    };
    step();  // STARTING
    step();  // BUFFERING, the stream opened
    ASSERT_EQ(manager->opened, std::vector<std::string>{"http://media/one.mp3"});
    step();  // no data yet
    // An empty buffer matches no factory, yet the manager keeps waiting instead of reporting an
    // unrecognized type.
    EXPECT_EQ(audio.created, 0);
    manager->stream->data = "MOVI-header";
    step();  // the movie factory recognises the bytes
    // The audio factory was added first, so this shows that the choice follows the bytes and not
    // the order of registration.
    EXPECT_EQ(movie.created, 1);
    EXPECT_EQ(manager->GetMediaType(), ::WebMedia::kMediaMovie);
    step();  // startup, play
    step();  // buffer ready
    EXPECT_EQ(game.soundtrack.calls, std::vector<std::string>{"pause"});
    step();  // playing
    // Seven frames give seven entries. BUFFERING appears three times: the stream opens, a frame
    // passes without data, then the player is created.
    EXPECT_EQ(states, (std::vector<int32_t>{M::kStarting, M::kBuffering, M::kBuffering, M::kBuffering, M::kBufferFull,
                                            M::kPlayStart, M::kPlaying}));
    EXPECT_EQ(movieScript.calls, (std::vector<std::string>{"startup", "play"}));

    // The player claims frame 120 of 100, and the info must report 100 of 100.
    movieScript.frames = {120, 100};
    manager->stream->info = {5000, 4000, 3000, Quib::StreamConcrete::kReceiving};
    manager->PlaybackGetInfo(&info);
    EXPECT_EQ(info.m_uCurrentFrame, 100u);  // capped at the total
    EXPECT_EQ(info.m_uTotalBytes, 5000u);
    EXPECT_EQ(info.m_uBytesRead, 4000u);
    EXPECT_EQ(info.m_uBytesConsumed, 3000u);
    EXPECT_FALSE(info.m_bSkipEnabled);

    movieScript.ended = true;
    ASSERT_EQ(RunTo(M::kReloadWait), M::kReloadWait);
    manager->PlaybackGetInfo(&info);
    // At the end of a track the byte counts no longer come from the stream, which still says 4000
    // of 5000. They read 100 of 100, so progress worked out from them is complete.
    EXPECT_EQ(info.m_uTotalBytes, 100u);
    EXPECT_EQ(info.m_uBytesRead, 100u);
    EXPECT_EQ(info.m_uCurrentFrame, 100u);
    EXPECT_EQ(info.m_uTotalFrames, 100u);
    Frames(5);
    EXPECT_EQ(manager->GetState(), M::kReloadWait);  // waits for the screen

    // The call only releases the wait; the state changes on the next frame, first to STOPPED and
    // one frame later to SHUTDOWN.
    manager->PlaybackReloadWaitContinue();
    Frame();
    EXPECT_EQ(manager->GetState(), M::kStopped);
    Frame();
    EXPECT_EQ(manager->GetState(), M::kShutdown);
    // The player has gone back to its factory by SHUTDOWN, without the manager being destroyed.
    EXPECT_EQ(movie.destroyed, 1);
    EXPECT_EQ(game.soundtrack.calls, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_EQ(telemetry.events, (std::vector<std::string>{"STRT:Start", "ENDD:End"}));
    EXPECT_EQ(manager->GetMediaType(), M::kNoMediaType);
    EXPECT_TRUE(game.debug.reports.empty());

    // A restart from SHUTDOWN makes the manager ready for the next playlist.
    manager->PlaybackRestart();
    EXPECT_EQ(manager->GetState(), M::kIdle);
}

TEST_F(ManagerTest, APlaylistMovesOnWithTheSoundtrackPausedUntilItsEnd) {
    // The star is a marker on the entry and not part of its URL, and the blank line makes no
    // entry, as the opened list below shows.
    StartPlaying("*http://media/a\n\nhttp://media/b\n");
    PlaybackInfo info;
    manager->PlaybackGetInfo(&info);
    EXPECT_TRUE(info.m_bSkipEnabled);  // skippable with a next entry

    audioScript.ended = true;
    ASSERT_EQ(RunTo(M::kReloadWait), M::kReloadWait);
    manager->PlaybackReloadWaitContinue();
    // Both tracks share this script. Left set, the flag would end the second player as soon as it
    // was updated.
    audioScript.ended = false;
    ASSERT_EQ(RunTo(M::kBuffering), M::kBuffering);
    EXPECT_EQ(manager->opened, (std::vector<std::string>{"http://media/a", "http://media/b"}));
    EXPECT_EQ(audio.destroyed, 1);
    // No resume between the tracks: the soundtrack stays paused while the next entry loads.
    EXPECT_EQ(game.soundtrack.calls, std::vector<std::string>{"pause"});

    manager->stream->data = "AUDI";
    ASSERT_EQ(RunTo(M::kPlaying), M::kPlaying);
    manager->PlaybackGetInfo(&info);
    // The second entry has neither a star nor a successor.
    EXPECT_FALSE(info.m_bSkipEnabled);
    // Only the playlist's first start is counted.
    EXPECT_EQ(std::count(telemetry.events.begin(), telemetry.events.end(), "STRT:Start"), 1);

    manager->PlaybackStop();
    // The event is logged within the call, before another frame runs.
    EXPECT_EQ(telemetry.events.back(), "SKIP:Skipped");
    EXPECT_EQ(RunTo(M::kShutdown), M::kShutdown);
    // Each track that starts playing pauses again, but one resume at the end covers both. Code
    // behind these hooks must not expect them to come in pairs.
    EXPECT_EQ(game.soundtrack.calls, (std::vector<std::string>{"pause", "pause", "resume"}));
}

TEST_F(ManagerTest, ScreenCommandsOnlyActInTheirStates) {
    // Pause and resume outside their states change nothing.
    manager->PlaybackStart("http://media/a");
    Frame();
    manager->PlaybackPause();
    manager->PlaybackResume();
    EXPECT_EQ(manager->GetState(), M::kStarting);
    // Stopped in STARTING, before a stream exists, so this playlist adds nothing to the opened
    // list checked at the end.
    manager->PlaybackStop();
    RunTo(M::kShutdown);

    manager->PlaybackRestart();
    StartPlaying("http://media/a");
    manager->PlaybackResume();
    EXPECT_EQ(manager->GetState(), M::kPlaying);
    manager->PlaybackPause();
    EXPECT_EQ(manager->GetState(), M::kPaused);
    // The fake is not starved and its buffer is ready, which is exactly what ends a pause caused
    // by starvation. Staying paused shows that the manager tells the two kinds of pause apart.
    Frames(3);  // a pause the screen asked for stays
    EXPECT_EQ(manager->GetState(), M::kPaused);
    manager->PlaybackResume();
    EXPECT_EQ(manager->GetState(), M::kPlaying);
    // One pause and one resume: the resume sent while already playing never reached the player.
    EXPECT_EQ(audioScript.calls, (std::vector<std::string>{"startup", "play", "pause", "resume"}));

    // Skipping from the last entry is refused and changes nothing.
    manager->PlaybackSkipNext();
    EXPECT_EQ(Reports("Not skipping to NULL track."), 1);
    EXPECT_EQ(manager->GetState(), M::kPlaying);

    // Continue is for the reload wait only, and only once.
    manager->PlaybackReloadWaitContinue();
    EXPECT_EQ(Reports("Screen calling reloadwaitcontinue from incorrect state [ PLAYING ]"), 1);
    // From PLAYING a restart leads to RELOADWAIT, where it waits for the screen; from SHUTDOWN it
    // leads straight to IDLE.
    manager->PlaybackRestart();
    EXPECT_EQ(manager->GetState(), M::kReloadWait);
    manager->PlaybackReloadWaitContinue();
    // No frame runs between the two calls, so the state is still RELOADWAIT and the second call is
    // reported as a repeat, not as a wrong state.
    manager->PlaybackReloadWaitContinue();
    EXPECT_EQ(Reports("Screen calling PlaybackReloadWaitContinue too many times."), 1);
    // The restart plays the same entry again (the first playlist was stopped
    // before its stream opened).
    ASSERT_EQ(RunTo(M::kBuffering), M::kBuffering);
    EXPECT_EQ(manager->opened, (std::vector<std::string>{"http://media/a", "http://media/a"}));
}

TEST_F(ManagerTest, SkipNextReloadsTheNextEntry) {
    StartPlaying("http://media/a\nhttp://media/b");
    // Neither entry carries a star, and the skip still goes through because there is a next entry.
    // It takes effect within the call, without a frame.
    manager->PlaybackSkipNext();
    EXPECT_EQ(manager->GetState(), M::kReloadWait);
    EXPECT_EQ(telemetry.events.back(), "NEXT:Next");
    manager->PlaybackReloadWaitContinue();
    ASSERT_EQ(RunTo(M::kBuffering), M::kBuffering);
    EXPECT_EQ(manager->opened.back(), "http://media/b");
}

TEST_F(ManagerTest, PlayerFailuresEndInStopped) {
    struct Case {
        const char* name;
        const char* data;
        bool startup;
        bool play;
        const char* report;
    };
    const Case cases[] = {
        {"unknown data", "WHAT", true, true, "Unrecognized media type"},
        {"startup fails", "AUDI", false, true, "ProcessBuffering: Failed to startup player"},
        {"play fails", "AUDI", true, false, "ProcessBuffering: Failed to begin playback"},
    };
    // One manager serves all the cases, so each pass starts from the SHUTDOWN the previous one
    // ended in. The reports are cleared each time so that a count of 1 belongs to the current
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.debug.Clear();
        audioScript.startup = c.startup;
        audioScript.play = c.play;
        manager->PlaybackRestart();  // back from SHUTDOWN
        manager->PlaybackStart("http://media/a");
        ASSERT_EQ(RunTo(M::kBuffering), M::kBuffering);
        manager->stream->data = c.data;
        ASSERT_EQ(RunTo(M::kStopped), M::kStopped);
        EXPECT_EQ(Reports(c.report), 1);
        EXPECT_EQ(RunTo(M::kShutdown), M::kShutdown);
        // Unknown data creates no player, and the two failing players must still be given back, so
        // the pairs run 0 and 0, 1 and 1, 2 and 2.
        EXPECT_EQ(audio.created, audio.destroyed);
    }
}

TEST_F(ManagerTest, AStalledDownloadEndsInErrorOnlyAfterTheLimit) {
    manager->PlaybackStart("http://media/a");
    ASSERT_EQ(RunTo(M::kBuffering), M::kBuffering);
    FakeStream* stream = manager->stream;
    // The stream reports no new data throughout; only the downloaded count changes, from 10 to 20.
    stream->info = {1000, 10, 0, Quib::StreamConcrete::kNoNewData};
    Frames(M::kStallLimit - 5);
    // Progress restarts the count.
    stream->info.m_uTotalDownloaded = 20;
    // Together with the frames above this is twice the limit less 5. Without the restart the error
    // would have come well before the end of this run.
    Frames(M::kStallLimit);
    EXPECT_EQ(manager->GetState(), M::kBuffering);
    // Two frames of margin, so the test pins the limit without depending on which of them raises
    // the error.
    Frames(2);
    EXPECT_EQ(manager->GetState(), M::kError);
    EXPECT_EQ(manager->GetError(), M::kNoData);
    // A failed retrieval and a stream error share this text, so only GetError tells them apart.
    EXPECT_STREQ(manager->GetErrorString(manager->GetError()), "QUIB_VOZU_RETRIEVE_FAILURE");
    // GetErrorString logs an EROR event itself, as TextsOfStatesAndErrors shows, so asking for the
    // text above already puts this event last.
    EXPECT_EQ(telemetry.events.back(), "EROR:Err.NoData");
    // ERROR stays until the next start.
    Frames(3);
    EXPECT_EQ(manager->GetState(), M::kError);
}

TEST_F(ManagerTest, AFailedStreamIsAStreamError) {
    manager->PlaybackStart("http://media/a");
    ASSERT_EQ(RunTo(M::kBuffering), M::kBuffering);
    manager->stream->info.m_eState = Quib::StreamConcrete::kError;
    // A stream in its error state ends the playlist on the next frame; the stall limit plays no
    // part.
    Frame();
    EXPECT_EQ(manager->GetState(), M::kError);
    EXPECT_EQ(manager->GetError(), M::kStreamError);
    // A new start clears the error.
    manager->PlaybackStart("http://media/b");
    EXPECT_EQ(manager->GetError(), M::kNoError);
    EXPECT_EQ(manager->GetState(), M::kIdle);
}

TEST_F(ManagerTest, AStarvedPlayerWaitsForDataThenResumes) {
    StartPlaying("http://media/a");
    // Two flags are needed: starved makes the manager pause the player, and a buffer that is not
    // ready keeps it paused.
    audioScript.starved = true;
    audioScript.bufferReady = false;
    Frame();
    EXPECT_EQ(manager->GetState(), M::kPaused);
    Frames(3);
    EXPECT_EQ(manager->GetState(), M::kPaused);
    audioScript.starved = false;
    audioScript.bufferReady = true;
    Frame();
    EXPECT_EQ(manager->GetState(), M::kPlaying);
    EXPECT_EQ(audioScript.calls, (std::vector<std::string>{"startup", "play", "pause", "resume"}));

    // Starved again on a stream with nothing new: no data.
    audioScript.starved = true;
    audioScript.bufferReady = false;
    Frame();
    // One frame is enough here. A player already paused for data fails as soon as the stream has
    // nothing new, without counting up to kStallLimit as in BUFFERING.
    manager->stream->info.m_eState = Quib::StreamConcrete::kNoNewData;
    Frame();
    EXPECT_EQ(manager->GetState(), M::kError);
    EXPECT_EQ(manager->GetError(), M::kNoData);
}

TEST_F(ManagerTest, VolumeAndMuteOutliveThePlayer) {
    manager->PlaybackStart("http://media/a");
    // No player exists yet, so the manager has to remember both settings and apply them to the
    // player it creates later.
    manager->SetVolume(40);
    manager->SetMute(true);
    ASSERT_EQ(RunTo(M::kBuffering), M::kBuffering);
    manager->stream->data = "AUDI";
    ASSERT_EQ(RunTo(M::kPlaying), M::kPlaying);
    EXPECT_EQ(audioScript.playerVolume, 0u);  // muted
    EXPECT_TRUE(manager->GetMute());
    // Muting sends 0 to the player while the manager still reports the chosen volume, which is
    // what unmuting restores.
    EXPECT_EQ(manager->GetVolume(), 40u);
    manager->SetMute(false);
    EXPECT_EQ(audioScript.playerVolume, 40u);
    manager->SetVolume(70);
    EXPECT_EQ(audioScript.playerVolume, 70u);
    audioScript.playerVolume = 65;  // the host's own control moved it
    // While not muted, the volume is read back from the player, so 65 wins over the 70 set last.
    EXPECT_EQ(manager->GetVolume(), 65u);
}

TEST_F(ManagerTest, UpdatePlayerFeedsThePlayerAndPreparesItWhileBuffering) {
    manager->UpdatePlayer();  // no player: nothing
    audioScript.prepared = false;
    manager->PlaybackStart("http://media/a");
    ASSERT_EQ(RunTo(M::kBuffering), M::kBuffering);
    manager->stream->data = "AUDI";
    // The player is created during these frames but not started: the calls checked below hold no
    // startup until it is prepared.
    Frames(3);
    EXPECT_EQ(manager->GetState(), M::kBuffering);  // waits for the player
    manager->UpdatePlayer();
    // Exactly one render after three frames and one UpdatePlayer, so frames alone neither render
    // nor prepare. The host has to call UpdatePlayer for a player that needs preparing, or it
    // stays in BUFFERING.
    EXPECT_EQ(audioScript.renders, 1);
    EXPECT_EQ(audioScript.calls, std::vector<std::string>{"prepare"});
    EXPECT_EQ(RunTo(M::kPlaying), M::kPlaying);
}

TEST_F(ManagerTest, ShutdownEndsThePlaylistForGood) {
    StartPlaying("http://media/a\nhttp://media/b");
    FakeStream* stream = manager->stream;
    // The extra reference keeps the stream alive after the manager drops it, so its stop count can
    // be read. It is given back below, or the heap check in TearDown would fail.
    stream->IncrementReferenceCount();
    manager->Shutdown();
    // Shutdown stops the stream, destroys the player and resumes the soundtrack within the call;
    // no frame has run yet.
    EXPECT_EQ(stream->stops, 1);
    stream->DecrementReferenceCount();
    EXPECT_EQ(audio.destroyed, 1);
    EXPECT_EQ(game.soundtrack.calls, (std::vector<std::string>{"pause", "resume"}));
    Frames(5);
    EXPECT_EQ(manager->GetState(), M::kShutdown);
    // The second entry is never opened, although the playlist still had it.
    EXPECT_EQ(manager->opened.size(), 1u);
}

TEST_F(ManagerTest, TextsOfStatesAndErrors) {
    EXPECT_STREQ(manager->GetStateString(M::kIdle), "IDLE");
    EXPECT_STREQ(manager->GetStateString(M::kReloadWait), "RELOADWAIT");
    EXPECT_STREQ(manager->GetStateString(M::kShutdown), "SHUTDOWN");
    // Values beyond either end of the state table get a text too, instead of an invalid read.
    EXPECT_STREQ(manager->GetStateString(12), "UNKNOWN");
    EXPECT_STREQ(manager->GetStateString(-1), "UNKNOWN");
    EXPECT_STREQ(manager->GetErrorString(M::kNoError), "QUIB_NO_MEDIA_ERROR");
    EXPECT_STREQ(manager->GetErrorString(M::kNoURL), "QUIB_NO_MEDIA_URL");
    EXPECT_STREQ(manager->GetErrorString(M::kStreamError), "QUIB_VOZU_RETRIEVE_FAILURE");
    EXPECT_STREQ(manager->GetErrorString(9), "UNKNOWN_MEDIA_ERROR");
    // Asking for an error text has a side effect: it logs an event for each error except kNoError,
    // and also for an unknown code. State texts log nothing.
    EXPECT_EQ(telemetry.events,
              (std::vector<std::string>{"EROR:Err.NoURL", "EROR:Err.StreamError", "EROR:Err.Unknown"}));
}

// The real stream: the bytes come from the HTTP server into the stream's
// drive, and the factory recognises them there.
class StreamedTest : public MediaTest {
  protected:
    pellnet::testing::HttpTestServer http;
};

TEST_F(StreamedTest, ATrackStreamedOverHttpReachesItsPlayer) {
    ASSERT_TRUE(http.Started());
    // 3004 bytes: the 4 that the factory looks for, then filler.
    http.Serve("/track.bin", "MOVI" + std::string(3000, 'm'));
    PlayerScript script;
    FakeFactory movie{"MOVI", script, ::WebMedia::kMediaMovie};
    {
        // The inner scope destroys the manager before the factory and script it uses, and before
        // the final check on destroyed players.
        WebMediaManager manager;
        manager.AddFactory(&movie);
        manager.PlaybackStart(http.Url("/track.bin").c_str());
        // Real transfers take an unknown number of frames, so this loop is bounded by time and not
        // by a frame count. The short sleep leaves the server and the stream time to work, and a
        // timeout shows up as a wrong state below.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (manager.GetState() != M::kPlaying && std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(manager.GetState(), M::kPlaying);
        EXPECT_EQ(movie.created, 1);
        manager.PlaybackStop();
        // One frame for STOPPED and one for SHUTDOWN.
        Frames(2);
        EXPECT_EQ(manager.GetState(), M::kShutdown);
    }
    EXPECT_EQ(movie.destroyed, 1);
}

}  // namespace
}  // namespace QuibTest
