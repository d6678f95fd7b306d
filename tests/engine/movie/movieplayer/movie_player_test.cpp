// The movie player over real streams and files: chunk-container movies with
// FFV1 pictures and interleaved audio played to the end, the frame clock,
// the data callback, AVI file detection, headers that never arrive, and the
// state rules of every call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/filesys/stream.h"
#include "engine/movie/movieplayer/movie_player.h"
#include "engine/movie/vychunk/vychunk_parse.h"
#include "tests/engine/filesys/filesys_fixture.h"
#include "tests/engine/movie/support/fake_components.h"
#include "tests/engine/movie/support/ffv1_codec.h"
#include "tests/engine/movie/support/movie_builder.h"
#include "tests/engine/movie/support/movie_mocks.h"
#include "tests/engine/movie/support/movie_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::movie;
using movietest::Bytes;
using Stream = qv::core::filesys::Stream;

// Reads the audio tap the way the host's legacy stream does.
class TapAudioDecoder : public IAudioDecoder {
  public:
    void Init(Vy::Allocator::ICoreAllocator*, unsigned, unsigned, unsigned) override {}
    // Forgetting the tap turns a later Drain into a no-op instead of a read through a tap the
    // player has given up.
    void Shutdown() override { tap = nullptr; }
    void SetStreamTapHandle(StreamTap* t, int id) override {
        tap = t;
        requestId = id;
    }
    void Decode(AudioRenderable**) override {}
    // Empties the tap without waiting: it stops at the first null chunk, so audio that arrives
    // later is picked up by the next call.
    void Drain() {
        if (tap == nullptr) return;
        while (Stream::ChunkInfo* c = Stream::GetChunk(tap)) {
            // The bytes are copied before the release, because the chunk's memory belongs to the
            // stream and not to this decoder.
            chunks.push_back(Bytes(c->pData, c->pData + c->size));
            Stream::ReleaseChunk(tap, c);
        }
    }
    StreamTap* tap = nullptr;
    int requestId = 0;
    std::vector<Bytes> chunks;
};

// A renderer whose position is set by the test, which makes it the movie's clock. The starting
// value of -1 reports no position; Frame sets it to the time wanted before it calls the player.
class ClockAudioRenderer : public IAudioRenderer {
  public:
    void Init(Vy::Allocator::ICoreAllocator*, unsigned, unsigned) override {}
    float GetLatency() override { return 0.0f; }
    float GetRenderingPosition() override { return position; }
    void SetAudioDecodeCallback(AudioDecodeCallbackFunc, void*) override {}
    void SetAudioFinishedCallback(AudioFinishedCallbackFunc, void*) override {}
    void SetVolume(float v) override { volume = v; }
    float GetVolume() override { return volume; }
    void Begin() override { ++begins; }
    void Pause() override { ++pauses; }
    void UnPause() override {}
    void Shutdown() override {}
    float position = -1.0f;
    float volume = 1.0f;
    int begins = 0, pauses = 0;
};

// Appends one copy of the bytes per call to the vector passed as the user pointer, so the number
// of elements is also the number of callbacks.
void CollectData(void* data, unsigned size, void* user) {
    auto* out = static_cast<std::vector<Bytes>*>(user);
    out->push_back(Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size));
}

// Takes one chunk per frame from its tap and marks the picture decoded,
// whatever the chunk holds.
class ChunkCountingDecoder : public IVideoDecoder {
  public:
    void Init(Vy::Allocator::ICoreAllocator*, unsigned, unsigned) override {}
    void Shutdown() override {}
    VideoFormat GetVideoFormat() override { return VideoRenderable::VIDEOFORMAT_YV12; }
    void SetStreamTapHandle(StreamTap* t) override { tap = t; }
    // Without a chunk it returns false and leaves the picture record untouched. With one, it fills
    // in the frame number and the decoded mark itself, since no real decoding sets them.
    bool Decode(int frame, VideoRenderable* r) override {
        Stream::ChunkInfo* c = tap != nullptr ? Stream::GetChunk(tap) : nullptr;
        if (c == nullptr) return false;
        Stream::ReleaseChunk(tap, c);
        r->SetRepeatFrame(false);
        r->SetFrameNumber(frame);
        r->SetDecoded(true);
        return true;
    }
    int GetNextFrameNumber() override { return 0; }
    StreamTap* tap = nullptr;
};

// Gives each picture a brightness that identifies it in the rendered output: frame 0 is 16, frame
// 1 is 23, frame 25 is 191. Values stay distinct up to frame 34, which gives 254; frame 35 would
// wrap to 5, so longer movies need a smaller step.
uint8_t Luma(int frame) { return uint8_t(16 + frame * 7); }

// Supplies what the player tests have in common: MakeMovie builds a movie in memory, WriteMovie
// stores it as a file, Configure connects the player to the fakes, and Frame or PlayToEnd drives
// it. The fakes are fixture members and record what they receive. Tests create the player as a
// local, so it is gone before the objects it points to are destroyed.
class MoviePlayerTest : public zqtest::FileSysTest {
  protected:
    static constexpr int kWidth = 32, kHeight = 16;

    // `frames` FFV1 pictures, an audio chunk after each (when asked) and a
    // data chunk after the second.
    Bytes MakeMovie(int frames, uint32_t headerFrames, bool withAudio, int emptyFrame = -1) {
        movietest::Ffv1Encoder encoder(kWidth, kHeight);
        EXPECT_TRUE(encoder.ok);
        // Kept for the test's Ffv1VideoDecoder, which is constructed from it; MakeMovie therefore
        // has to run before that decoder is created.
        extradata = encoder.Extradata();
        // The header's frame count is a parameter of its own, separate from the number of pictures
        // written. The rate is fixed at 25 over 1, so one picture lasts 40 ms.
        Bytes movie = movietest::MovieHeader(kWidth, kHeight, headerFrames, 25, 1);
        for (int i = 0; i < frames; ++i) {
            // The frame chosen as empty gets a chunk with no payload and bypasses the encoder, so
            // the following picture is encoded as if it came straight after the one before the
            // gap.
            const Bytes picture = i == emptyFrame ? Bytes{} : encoder.Encode(Luma(i));
            movietest::Append(movie, movietest::Chunk("MV0F", picture));
            if (withAudio) movietest::Append(movie, movietest::Chunk("SCDl", movietest::Payload(40, uint8_t(i))));
            // Index 1 is the second picture, so a movie of fewer than two pictures has no data
            // chunk and the data callback has nothing to deliver.
            if (i == 1) movietest::Append(movie, movietest::Chunk("DATA", movietest::Payload(12, 0xD0)));
        }
        return movie;
    }
    void WriteMovie(const std::string& name, const Bytes& bytes) {
        WriteHostFile(name, std::string(bytes.begin(), bytes.end()));
    }
    // The hosts' set-up for the chunk container with interleaved audio.
    void Configure(MoviePlayer& player, IVideoDecoder* video) {
        player.SetStreamerParseFunc(VyChunkStreamerParseFunc);
        player.SetStreamerVideoFilterFunc(VyChunkStreamerVideoFilterFunc);
        player.SetStreamerAudioFilterFunc(VyChunkStreamerAudioFilterFunc);
        // The callback's user pointer is the fixture's vector, which CollectData casts back to the
        // same type; the two have to change together.
        player.SetDataCallback(CollectData, &data, nullptr);
        player.SetVideoDecoder(video);
        player.SetAudioDecoder(&audioDecoder);
        player.SetAudioRenderer(&audioRenderer);
        player.SetVideoRenderer(&videoRenderer);
        player.SetVideoRenderableOperations(&ops);
    }
    // One host frame: the clock, Decode, the audio stream's reads, Render,
    // and the rest of the frame's time, in which the stream and the decode
    // thread get their turns.
    void Frame(MoviePlayer& player, float ms) {
        // The clock is moved before Decode and Render so that both calls of this host frame work
        // with the same time.
        audioRenderer.position = ms;
        player.Decode();
        audioDecoder.Drain();
        player.Render();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Host frames 10 ms apart until the movie ends. The bound is wall-clock
    // time, not a frame count: on a loaded machine the decode thread may need
    // many more host frames to keep up.
    void PlayToEnd(MoviePlayer& player) {
        // Running out of time ends the loop without a failure, so a caller has to check IsFinished
        // afterwards. With 10 ms steps and pictures of 40 ms, a picture is normally due for about
        // four host frames and may be rendered repeatedly.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int step = 0; !player.IsFinished() && std::chrono::steady_clock::now() < deadline; ++step)
            Frame(player, float(step) * 10.0f);
    }

    // Members are destroyed in reverse order, so the assertion capture and the allocator, declared
    // first, outlast the fakes below them.
    movietest::AssertCapture asserts;
    movietest::TestAllocator alloc;
    std::vector<uint8_t> extradata;
    std::vector<Bytes> data;
    movietest::FakeRenderableOperations ops;
    movietest::RecordingVideoRenderer videoRenderer;
    TapAudioDecoder audioDecoder;
    ClockAudioRenderer audioRenderer;
};

// The parameter chooses the source: false streams the movie from its file, true preloads it. The
// expectations are the same for both.
class PlayToEndTest : public MoviePlayerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlayToEndTest, InterleavedMoviePlaysEveryPictureInOrder) {
    WriteMovie("movie.vy", MakeMovie(5, 5, true));
    movietest::Ffv1VideoDecoder video(extradata);
    {
        MoviePlayer player(&alloc);
        Configure(player, &video);
        if (GetParam()) player.EnablePreloadVideoFile();
        ASSERT_EQ(player.SetVideoFile("T:/movie.vy", 0, 0), 0);
        // No buffer exists until the files are opened, which -1 expresses; after preparation the
        // same call returns the 64 KB handed to OpenFiles.
        EXPECT_EQ(player.GetVideoStreamBufferSize(), -1);
        player.OpenFiles(64 * 1024, 0);
        // Opening the files is not enough to know the tracks of an interleaved movie: the count is
        // 0 here and becomes 1 once the player is prepared.
        EXPECT_EQ(player.GetNumberAudioTracks(), 0);
        player.SetNumVideoRenderables(4);
        // Passing true makes the call wait for the movie's header, so its size, frame count and
        // rate can be compared straight away.
        ASSERT_TRUE(player.PreparePlayer(true));
        EXPECT_EQ(player.GetState(), MoviePlayer::STATE_PREPARED);
        EXPECT_EQ(player.GetVideoWidth(), unsigned(kWidth));
        EXPECT_EQ(player.GetVideoHeight(), unsigned(kHeight));
        EXPECT_EQ(player.GetTotalFrames(), 5u);
        EXPECT_EQ(player.GetFrameRate(), 25.0f);
        EXPECT_EQ(player.GetNumberAudioTracks(), 1);
        EXPECT_EQ(player.GetVideoStreamBufferSize(), 64 * 1024);

        PlayToEnd(player);
        EXPECT_TRUE(player.IsFinished());
        EXPECT_EQ(audioRenderer.begins, 1);
        // Shutdown and the end of this scope come before the leak check below, which requires that
        // the player has returned all its memory.
        player.Shutdown();
        EXPECT_EQ(player.GetState(), MoviePlayer::STATE_SHUTDOWN);
    }
    ASSERT_FALSE(videoRenderer.frames.empty());
    // Repeats are allowed but steps backwards are not. Rendered frames 0, 0, 1, 1, 2 would reduce
    // to 0, 1, 2 in the list, so comparing it with 0 to 4 also catches a skipped picture.
    int last = -1;
    std::vector<int> seen;
    for (size_t i = 0; i < videoRenderer.frames.size(); ++i) {
        const int frame = videoRenderer.frames[i];
        EXPECT_GE(frame, last);
        // The frame number alone could be right on the wrong picture; the brightness ties the
        // number to the decoded content.
        EXPECT_EQ(videoRenderer.luma[i], Luma(frame)) << "frame " << frame;
        if (frame != last) seen.push_back(frame);
        last = frame;
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(video.outOfOrder, 0);
    EXPECT_EQ(video.errors, 0);
    ASSERT_EQ(audioDecoder.chunks.size(), 5u);
    // 40 bytes of payload plus the 8-byte chunk header: the audio tap delivers the chunk whole,
    // starting with the S of its tag.
    EXPECT_EQ(audioDecoder.chunks[0].size(), 48u);
    EXPECT_EQ(audioDecoder.chunks[0][0], 'S');
    ASSERT_EQ(data.size(), 1u);  // the data tap receives the data chunk's header
    // The size field counts the header too, 12 + 8 = 20, stored low byte first. The 12 payload
    // bytes are not passed on.
    EXPECT_EQ(data[0], (Bytes{'D', 'A', 'T', 'A', 20, 0, 0, 0}));
    EXPECT_EQ(videoRenderer.width, unsigned(kWidth));
    EXPECT_EQ(alloc.Live(), 0u);
    // The message is evaluated only when the comparison fails, so taking element 0 never touches
    // an empty list.
    EXPECT_EQ(asserts.Count(), 0u) << asserts.Messages()[0];
}

INSTANTIATE_TEST_SUITE_P(FromFileOrPreloaded, PlayToEndTest, ::testing::Bool());

TEST_F(MoviePlayerTest, SeparateAudioAndSubtitleFiles) {
    WriteMovie("video.vy", MakeMovie(3, 3, false));
    Bytes audio, subtitles;
    for (int i = 0; i < 3; ++i) {
        movietest::Append(audio, movietest::Chunk("SCDl", movietest::Payload(24, uint8_t(i))));
        movietest::Append(subtitles, movietest::Chunk("SUBT", movietest::Payload(10, uint8_t(i))));
    }
    WriteMovie("audio.vy", audio);
    WriteMovie("subs.vy", subtitles);
    // Four characters without a terminating zero, so this must not be used as a C string. It is
    // static, and so outlives the player that is given its address.
    static const char tag[4] = {'S', 'U', 'B', 'T'};
    movietest::Ffv1VideoDecoder video(extradata);
    ::testing::NiceMock<movietest::MockSubtitleDecoder> subtitleDecoder;
    StreamTap* subtitleTap = nullptr;
    // The player must hand over the tap exactly once. Saving it lets the test read the subtitle
    // stream itself, since the mock decoder takes nothing from it.
    EXPECT_CALL(subtitleDecoder, SetStreamTapHandle(::testing::_)).WillOnce(::testing::SaveArg<0>(&subtitleTap));
    EXPECT_CALL(subtitleDecoder, Decode(::testing::_, ::testing::_)).Times(::testing::AtLeast(1));
    {
        MoviePlayer player(&alloc);
        Configure(player, &video);
        player.SetStreamerSubtitleFilterFunc(VyChunkStreamerSubtitleFilterFunc, const_cast<char*>(tag));
        player.SetSubtitleDecoder(&subtitleDecoder);
        // A file that cannot be found gives -1 and leaves the player usable: the next call sets a
        // real one.
        EXPECT_EQ(player.SetAudioFile("T:/nothing.vy"), -1);
        ASSERT_EQ(player.SetAudioFile("T:/audio.vy"), 0);
        ASSERT_EQ(player.SetSubtitleFile("T:/subs.vy"), 0);
        ASSERT_EQ(player.SetVideoFile("T:/video.vy", 0, 0), 0);
        player.OpenFiles(64 * 1024, 0);
        ASSERT_TRUE(player.PreparePlayer(true));
        EXPECT_EQ(player.GetNumberAudioTracks(), 1);
        EXPECT_NE(audioDecoder.requestId, 0);
        ASSERT_NE(subtitleTap, nullptr);
        PlayToEnd(player);
        EXPECT_TRUE(player.IsFinished());
        ASSERT_EQ(audioDecoder.chunks.size(), 3u);
        // The audio chunk arrives with its header, whereas the subtitle chunk checked below
        // arrives as its 10 payload bytes alone.
        EXPECT_EQ(audioDecoder.chunks[2], movietest::Chunk("SCDl", movietest::Payload(24, 2)));
        // Still the first subtitle, number 0, although the movie is over, because nobody has read
        // this tap before. It is read and released before Shutdown, while the stream still exists.
        Stream::ChunkInfo* text = Stream::GetChunk(subtitleTap);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Bytes(text->pData, text->pData + text->size), movietest::Payload(10, 0));
        Stream::ReleaseChunk(subtitleTap, text);
        player.Shutdown();
    }
    EXPECT_EQ(alloc.Live(), 0u);
}

TEST_F(MoviePlayerTest, OneSecondAt25FramesShowsFrame25) {
    WriteMovie("long.vy", MakeMovie(30, 30, false));
    movietest::Ffv1VideoDecoder video(extradata);
    MoviePlayer player(&alloc);
    Configure(player, &video);
    ASSERT_EQ(player.SetVideoFile("T:/long.vy", 0, 0), 0);
    player.OpenFiles(64 * 1024, 0);
    player.SetNumVideoRenderables(4);
    ASSERT_TRUE(player.PreparePlayer(true));
    // The clock stands still at 1000 ms, and 1000 ms at 25 frames a second is frame 25. The player
    // needs several host frames to decode its way there, so the loop repeats the same time, at
    // most 5000 times.
    for (int i = 0; i < 5000 && player.GetCurrentFrame() != 25; ++i) Frame(player, 1000.0f);
    EXPECT_EQ(player.GetCurrentFrame(), 25);
    EXPECT_EQ(videoRenderer.luma.back(), Luma(25));
    // Pictures 26 to 29 exist in the file but are not yet due, so none may be shown early. They
    // also explain why the movie is not finished.
    for (int frame : videoRenderer.frames) EXPECT_LE(frame, 25);
    EXPECT_FALSE(player.IsFinished());
    player.Shutdown();
}

TEST_F(MoviePlayerTest, EmptyVideoChunkRepeatsThePreviousPicture) {
    // Frame 2 of 4 is the empty one, so it is neither the first picture, which has no predecessor,
    // nor the last.
    WriteMovie("repeat.vy", MakeMovie(4, 4, false, 2));
    movietest::Ffv1VideoDecoder video(extradata);
    MoviePlayer player(&alloc);
    Configure(player, &video);
    ASSERT_EQ(player.SetVideoFile("T:/repeat.vy", 0, 0), 0);
    player.OpenFiles(64 * 1024, 0);
    ASSERT_TRUE(player.PreparePlayer(true));
    PlayToEnd(player);
    EXPECT_TRUE(player.IsFinished());
    // Without this flag the test would pass if frame 2 were never rendered, since the loop would
    // then compare nothing.
    bool sawTwo = false;
    for (size_t i = 0; i < videoRenderer.frames.size(); ++i) {
        if (videoRenderer.frames[i] != 2) continue;
        sawTwo = true;
        // Frame 2 keeps its own number but shows the brightness of frame 1, which is 23 and not
        // the 30 of Luma(2).
        EXPECT_EQ(videoRenderer.luma[i], Luma(1));
    }
    EXPECT_TRUE(sawTwo);
    EXPECT_EQ(video.errors, 0);
    player.Shutdown();
}

TEST_F(MoviePlayerTest, MovieOfNoFramesFinishesAtItsFirstRender) {
    WriteMovie("empty.vy", MakeMovie(0, 0, false));
    movietest::Ffv1VideoDecoder video(extradata);
    MoviePlayer player(&alloc);
    Configure(player, &video);
    ASSERT_EQ(player.SetVideoFile("T:/empty.vy", 0, 0), 0);
    player.OpenFiles(64 * 1024, 0);
    ASSERT_TRUE(player.PreparePlayer(true));
    player.Decode();
    player.Render();
    EXPECT_TRUE(player.IsFinished());
    // A finished player reports a volume change but does not fail on it. Comparing with the build
    // constant makes the line hold in builds without assertions too.
    player.SetVolume(0.5f);
    EXPECT_EQ(asserts.Has("MoviePlayer::SetVolume: MoviePlayer is finished\n"), zqtest::kDebugChecksCompiled);
    player.Shutdown();
}

TEST_F(MoviePlayerTest, HeaderThatNeverArrives) {
    // Two well-formed chunks with tags that are not a movie header: the parser has data to read
    // but learns no picture size from it.
    Bytes file = movietest::Chunk("XXXX", movietest::Payload(100, 1));
    movietest::Append(file, movietest::Chunk("YYYY", movietest::Payload(100, 2)));
    WriteMovie("headless.vy", file);
    movietest::FakeVideoDecoder video;
    MoviePlayer player(&alloc);
    Configure(player, &video);
    ASSERT_EQ(player.SetVideoFile("T:/headless.vy", 0, 0), 0);
    player.OpenFiles(64 * 1024, 0);
    // Passing false asks without waiting. The refusal leaves the state at files opened, so the
    // request can be made again.
    EXPECT_FALSE(player.PreparePlayer(false));
    EXPECT_EQ(player.GetState(), MoviePlayer::STATE_FILES_OPENED);
    // Waiting ends with the request: the movie is prepared without video.
    EXPECT_TRUE(player.PreparePlayer(true));
    EXPECT_EQ(player.GetState(), MoviePlayer::STATE_PREPARED);
    EXPECT_EQ(player.GetVideoWidth(), 0u);
    // With no header there is no size to set up the decoder for, so it is never initialised.
    EXPECT_EQ(video.inits.load(), 0);
    for (int i = 0; i < 4; ++i) player.Decode();  // drains what nobody reads
    player.Render();
    EXPECT_TRUE(player.IsFinished());
    player.Shutdown();
}

TEST_F(MoviePlayerTest, OnlyALowerCaseAviEndingSelectsAviParsing) {
    // The AVI is built from the inside out, since a list stores the size of its content: stream
    // list, header list, picture list, then the enclosing RIFF.
    Bytes strl = movietest::RiffChunk("strh", movietest::AviStreamHeader("vids", 1, 30));
    movietest::Append(strl, movietest::RiffChunk("strf", Bytes(40, 0)));
    Bytes hdrl = movietest::RiffChunk("avih", movietest::AviMainHeader(2, 320, 240));
    movietest::Append(hdrl, movietest::RiffList("LIST", "strl", strl));
    Bytes movi = movietest::RiffChunk("00dc", movietest::Payload(30, 1));
    movietest::Append(movi, movietest::RiffChunk("00dc", movietest::Payload(30, 2)));
    Bytes body = movietest::RiffList("LIST", "hdrl", hdrl);
    movietest::Append(body, movietest::RiffList("LIST", "movi", movi));
    movietest::Append(body, movietest::RiffChunk("idx1", Bytes(16, 0)));
    const Bytes avi = movietest::RiffList("RIFF", "AVI ", body);
    WriteMovie("a.avi", avi);
    // The same bytes under both names, so a difference in the result can come from the name alone.
    WriteMovie("A.AVI", avi);

    struct Case {
        const char* path;
        unsigned width;
    };
    // Width 320 means the AVI header was understood. Width 0 means it was not, although
    // PreparePlayer(true) still succeeds, as it does for a movie without a header.
    for (const Case& c : {Case{"T:/a.avi", 320}, Case{"T:/A.AVI", 0}}) {
        // The picture chunks hold arbitrary payload, so a decoder that ignores the content is
        // used.
        ChunkCountingDecoder video;
        movietest::FakeRenderableOperations localOps;
        movietest::RecordingVideoRenderer renderer;
        MoviePlayer player(&alloc);
        player.SetStreamerParseFunc(AviStreamerParseFunc);
        player.SetStreamerVideoFilterFunc(AviStreamerVideoFilterFunc);
        player.SetVideoDecoder(&video);
        player.SetVideoRenderer(&renderer);
        player.SetVideoRenderableOperations(&localOps);
        ASSERT_EQ(player.SetVideoFile(c.path, 0, 0), 0);
        player.OpenFiles(64 * 1024, 0);
        ASSERT_TRUE(player.PreparePlayer(true));
        EXPECT_EQ(player.GetVideoWidth(), c.width) << c.path;
        if (c.width != 0) {
            EXPECT_EQ(player.GetVideoHeight(), 240u);
            EXPECT_EQ(player.GetTotalFrames(), 2u);
            EXPECT_EQ(player.GetFrameRate(), 30.0f);
        }
        player.Shutdown();
    }
}

TEST_F(MoviePlayerTest, CallsOutsideTheirStatesAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    WriteMovie("movie.vy", MakeMovie(3, 3, false));
    MoviePlayer player(&alloc);
    player.Decode();
    EXPECT_TRUE(asserts.Has("MoviePlayer::Decode: MoviePlayer in wrong state\n"));
    // Called too early, it reports the mistake and yet returns true, so the result alone does not
    // prove that the player is prepared.
    EXPECT_TRUE(player.PreparePlayer(false));
    EXPECT_TRUE(asserts.Has("MoviePlayer::PreparePlayer: need to call MoviePlayer::OpenFiles\n"));
    EXPECT_EQ(player.GetNumberAudioTracks(), 0);
    EXPECT_TRUE(asserts.Has("MoviePlayer::GetNumberAudioTracks: need to call MoviePlayer::OpenFiles\n"));
    EXPECT_EQ(player.SetAudioTrack(0), -1);
    EXPECT_TRUE(asserts.Has("MoviePlayer::SetAudioTrack: need to call MoviePlayer::OpenFiles\n"));
    EXPECT_EQ(player.SetVideoFile("T:/missing.vy", 0, 0), -1);
    player.SetDataCallback(nullptr, nullptr, nullptr);
    EXPECT_TRUE(asserts.Has("MoviePlayer::SetDataCallback: Data callback function is NULL\n"));

    player.OpenFiles(64 * 1024, 0);  // no file set: nothing opened
    // Cleared so that the count of 1 below covers just the rejected SetVideoFile and shows that
    // SetVideoDecoder reported nothing.
    asserts.Clear();
    EXPECT_EQ(player.SetVideoFile("T:/movie.vy", 0, 0), -1);
    EXPECT_TRUE(asserts.Has("MoviePlayer::SetVideoFile: files already opened\n"));
    movietest::FakeVideoDecoder video;
    player.SetVideoDecoder(&video);  // still accepted
    EXPECT_EQ(asserts.Count(), 1u);
    // Index 0 is already out of range, because without a file there are no tracks.
    EXPECT_EQ(player.SetAudioTrack(0), -1);
    EXPECT_TRUE(asserts.Has("MoviePlayer::SetAudioTrack: specified audio track out of range\n"));
    player.Render();
    EXPECT_TRUE(asserts.Has("MoviePlayer::Render: MoviePlayer in wrong state\n"));

    player.Shutdown();
    asserts.Clear();
    player.SetVolume(0.5f);
    EXPECT_TRUE(asserts.Has("MoviePlayer::SetVolume: MoviePlayer is shutdown\n"));
    // The rejected value of 0.5 was not stored.
    EXPECT_EQ(player.GetVolume(), 1.0f);
    player.Pause();
    EXPECT_TRUE(asserts.Has("MoviePlayer::Pause: MoviePlayer in wrong state\n"));
    // A loop that waits for the end of the movie therefore also ends after a shutdown.
    EXPECT_TRUE(player.IsFinished());

    // A null allocator does not stop construction; the player lands in the error state, where
    // calls are reported with a message of their own and Shutdown can still be called.
    MoviePlayer orphan(nullptr);
    EXPECT_TRUE(asserts.Has("MoviePlayer::MoviePlayer: allocator is NULL\n"));
    EXPECT_EQ(orphan.GetState(), MoviePlayer::STATE_ERROR);
    orphan.SetVolume(0.5f);
    EXPECT_TRUE(asserts.Has("MoviePlayer::SetVolume: MoviePlayer error\n"));
    orphan.Shutdown();
}

TEST_F(MoviePlayerTest, MissingPartsAreReported) {
    ZQ_NEEDS_ASSERTIONS();
    // The refusal is by allocation name and must be set before the player is constructed, because
    // the constructor makes this allocation.
    alloc.Refuse("MovieRenderer object");
    MoviePlayer player(&alloc);
    EXPECT_TRUE(asserts.Has("MoviePlayer::MoviePlayer: Unable to create MovieRenderer\n"));
    EXPECT_EQ(player.GetState(), MoviePlayer::STATE_ERROR);
    player.Shutdown();
}

}  // namespace
