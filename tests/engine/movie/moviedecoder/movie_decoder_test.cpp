// The movie decoder with its decode thread: priming, choosing the frame for
// a frame number, repeat frames, recycling through the renderer's releases,
// decoding while pictures arrive, shutdown wake-up and the bookkeeping that
// the destructor checks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/movie/moviedecoder/movie_decoder.h"
#include "tests/engine/movie/support/fake_components.h"
#include "tests/engine/movie/support/movie_mocks.h"
#include "tests/engine/movie/support/movie_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::movie::MovieDecoder;
using qv::movie::SubtitleRenderable;
using qv::movie::VideoRenderable;

// The fake decoder's fed value is read back from the first byte of buffer 0, which lets a test
// tell which picture a renderable holds, independently of its frame number.
uint8_t Picture(const VideoRenderable* r) { return *static_cast<const uint8_t*>(r->GetDataBuf(0)); }

// Members are destroyed in reverse order, so the decoder, declared last, goes first while the
// allocator and the fakes it points to still exist. Keep it last when adding members.
class MovieDecoderTest : public ::testing::Test {
  protected:
    // The components have to be set before PrepareDecoder, because setters called afterwards are
    // refused with an assertion. The three zeros are the audio parameters, as no audio decoder is
    // set here.
    void Prepare(unsigned frames, unsigned renderables) {
        decoder.SetVideoDecoder(&video);
        decoder.SetVideoRenderableOperations(&ops);
        decoder.PrepareDecoder(16, 8, frames, 0, 0, 0, -1, renderables, 1);
    }
    // A non-null result carries one use, which the test has to give back through Release.
    VideoRenderable* DecodeFrame(int frame) {
        VideoRenderable* r = reinterpret_cast<VideoRenderable*>(this);  // must be overwritten
        decoder.Decode(frame, &r, &subtitle);
        return r;
    }
    void Release(VideoRenderable* r) { MovieDecoder::ReleaseVideoRenderable(r, &decoder); }
    // Priming ends once one picture is ready; the thread may still be on the others.
    void WaitFilled(unsigned count) {
        // Polls for 5000 rounds of at least 1 ms before giving up. A failed ASSERT leaves this
        // helper, not the test that called it.
        auto* pools = decoder.GetVideoRenderableManager();
        for (int i = 0; i < 5000 && pools->GetNumberFilledRenderables() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(pools->GetNumberFilledRenderables(), count);
    }
    // The four counts are read one after another, not as one snapshot. While the decode thread
    // moves renderables between pools the sum can be off, so it is taken after Shutdown.
    unsigned PoolTotal() {
        auto* pools = decoder.GetVideoRenderableManager();
        return pools->GetNumberEmptyRenderables() + pools->GetNumberFilledRenderables() +
               pools->GetNumberSentToDecoderRenderables() + pools->GetNumberSentToRendererRenderables();
    }
    void ShutdownAndCheck() {
        decoder.Shutdown();
        // The semaphore mirrors the empty pool: one count for each buffer the decode thread may
        // take. A surplus count would let the thread through with no buffer to take, and a missing
        // one would leave a buffer idle.
        EXPECT_EQ(decoder.GetEmptySemaphoreCount(),
                  int(decoder.GetVideoRenderableManager()->GetNumberEmptyRenderables()));
        EXPECT_EQ(PoolTotal(), decoder.GetNumVideoRenderables());
    }
    void TearDown() override {
        // Covers tests that stop early at a failed ASSERT, while those that already shut down are
        // not shut down twice, which matters for the shutdown counts.
        if (decoder.GetState() != MovieDecoder::STATE_SHUTDOWN) decoder.Shutdown();
    }

    movietest::TestAllocator alloc;
    movietest::AssertCapture asserts;
    movietest::FakeVideoDecoder video;
    movietest::FakeRenderableOperations ops;
    SubtitleRenderable subtitle;
    MovieDecoder decoder{&alloc};
};

TEST_F(MovieDecoderTest, ShortMovieKeepsShowingItsLastFrame) {
    for (int i = 0; i < 3; ++i) video.Feed(10 + i);
    Prepare(3, 6);  // returns once the thread has decoded all three and ended
    EXPECT_EQ(decoder.GetVideoRenderableManager()->GetNumberFilledRenderables(), 3u);
    // All six buffers are prepared up front, although the three-frame movie fills just three.
    EXPECT_EQ(ops.prepared.size(), 6u);

    VideoRenderable* first = DecodeFrame(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFrameNumber(), 0);
    EXPECT_EQ(Picture(first), 10);
    Release(first);
    // Frame 50 lies beyond the end. Frames 0 and 1 are dropped on the way, but frame 2, holding
    // 12, stays because nothing follows it.
    VideoRenderable* last = DecodeFrame(50);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Picture(last), 12);
    Release(last);
    // The release above took the use count to zero without recycling the renderable, so the same
    // pointer comes back.
    EXPECT_EQ(DecodeFrame(60), last);
    Release(last);
    // Three buffers that were never filled plus the two dropped ones make 5; the sixth still holds
    // the last frame.
    EXPECT_EQ(decoder.GetEmptySemaphoreCount(), 5);  // frames 0 and 1 went back to the empty pool
    ShutdownAndCheck();
    EXPECT_EQ(video.outOfOrder.load(), 0);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(MovieDecoderTest, FrameBelowTheHeadGivesTheHeadAndUsesAreCounted) {
    for (int i = 0; i < 4; ++i) video.Feed(i);
    Prepare(4, 4);
    WaitFilled(4);
    // Frame -5 lies before the head of the filled pool, frame 0, so the head is returned rather
    // than null. Asking for frame 0 then yields the same renderable with a second use.
    VideoRenderable* a = DecodeFrame(-5);
    VideoRenderable* b = DecodeFrame(0);
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->GetUseCount(), 2);
    Release(a);
    Release(a);
    EXPECT_EQ(a->GetUseCount(), 0);
    EXPECT_EQ(decoder.GetVideoRenderableManager()->GetNumberFilledRenderables(), 4u);  // still filled
    ShutdownAndCheck();
}

TEST_F(MovieDecoderTest, RepeatFrameIsCoveredByThePictureBeforeIt) {
    // The repeat marker sits at index 5, so frame 5 brings no picture of its own.
    for (int v : {0, 1, 2, 3, 4, movietest::FakeVideoDecoder::kRepeat, 6}) video.Feed(v);
    Prepare(7, 8);
    VideoRenderable* r = DecodeFrame(5);
    ASSERT_NE(r, nullptr);
    // The renderable carries the number of the last frame it covers: 5, although its bytes came
    // from frame 4.
    EXPECT_EQ(r->GetFrameNumber(), 5);
    EXPECT_EQ(Picture(r), 4);  // the picture of frame 4 stands for frame 5
    Release(r);
    r = DecodeFrame(6);
    EXPECT_EQ(Picture(r), 6);
    Release(r);
    ShutdownAndCheck();
}

TEST_F(MovieDecoderTest, RenderableStillInUseReturnsOnItsLastRelease) {
    for (int i = 0; i < 4; ++i) video.Feed(i);
    Prepare(4, 4);
    WaitFilled(4);
    VideoRenderable* held = DecodeFrame(0);
    // With a use count of 1, frame 0 cannot go to the empty pool, where the thread could overwrite
    // it. It waits in the sent-to-renderer pool instead.
    VideoRenderable* next = DecodeFrame(1);  // frame 0 leaves the filled pool while still held
    auto* pools = decoder.GetVideoRenderableManager();
    EXPECT_EQ(pools->GetNumberSentToRendererRenderables(), 1u);
    EXPECT_EQ(decoder.GetEmptySemaphoreCount(), 0);
    // Frame 1 is still the head of the filled pool, so its release recycles nothing. The release
    // of frame 0 is what moves a buffer to the empty pool and raises the semaphore from 0 to 1.
    Release(next);
    Release(held);
    EXPECT_EQ(pools->GetNumberSentToRendererRenderables(), 0u);
    EXPECT_EQ(pools->GetNumberEmptyRenderables(), 1u);
    EXPECT_EQ(decoder.GetEmptySemaphoreCount(), 1);
    ShutdownAndCheck();
}

TEST_F(MovieDecoderTest, DecodesAheadWhilePicturesArrive) {
    const int frames = 40;
    // The feeder has to be running before Prepare, which waits for a first picture. Its short
    // pauses let the decode thread run out of data now and then.
    std::thread feeder([&] {
        for (int i = 0; i < frames; ++i) {
            video.Feed(i);
            if (i % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Prepare(frames, 4);
    int shown = -1;
    for (int frame = 0; frame < frames; ++frame) {
        VideoRenderable* r = nullptr;
        for (int tries = 0; tries < 5000; ++tries) {
            decoder.Decode(frame, &r, &subtitle);
            // While the wanted frame is not decoded yet, Decode may return null or an earlier
            // picture. An earlier one has to be released before the next try, or its use would
            // keep one of the four buffers from being recycled.
            if (r != nullptr && r->GetFrameNumber() >= frame) break;
            if (r != nullptr) Release(r);
            r = nullptr;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_NE(r, nullptr) << frame;
        EXPECT_EQ(Picture(r), frame);
        EXPECT_GT(int(r->GetFrameNumber()), shown);
        shown = r->GetFrameNumber();
        Release(r);
    }
    feeder.join();
    ShutdownAndCheck();
    EXPECT_EQ(video.outOfOrder.load(), 0);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(MovieDecoderTest, ShutdownWakesAThreadWaitingForAnEmptyBuffer) {
    for (int i = 0; i < 10; ++i) video.Feed(i);
    Prepare(10, 3);  // the thread fills three buffers and waits for a fourth
    // The pause makes it likely that the thread is already blocked on the semaphore. The checks
    // hold either way, but without the wait the wake-up itself is not exercised.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ShutdownAndCheck();
    EXPECT_EQ(video.shutdowns.load(), 1);
    EXPECT_EQ(ops.shutdowns.load(), 1);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(MovieDecoderTest, ShutdownWhileTheThreadRetriesAFrameWithoutData) {
    video.Feed(0);
    video.Feed(1);
    decoder.SetVideoDecoder(&video);
    decoder.SetVideoRenderableOperations(&ops);
    // Ten frames are announced, two are fed and there are two buffers, so the thread first stalls
    // for want of a buffer and later for want of data.
    decoder.PrepareDecoder(16, 8, 10, 0, 0, 0, -1, 2, 1);
    WaitFilled(2);
    VideoRenderable* r = DecodeFrame(1);  // frame 0 goes back: the thread asks for frame 2
    for (int i = 0; i < 1000 && video.misses.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(video.misses.load(), 0);
    Release(r);
    // The thread had taken the freed buffer for frame 2 when it found no data. After shutdown that
    // buffer must still be counted in a pool, and the semaphore must match.
    ShutdownAndCheck();
}

TEST(MovieDecoderLifeTest, DestructionReleasesEveryRenderableOnce) {
    movietest::TestAllocator alloc;
    movietest::FakeVideoDecoder video;
    movietest::FakeRenderableOperations ops;
    {
        MovieDecoder decoder(&alloc);
        for (int i = 0; i < 5; ++i) video.Feed(i);
        decoder.SetVideoDecoder(&video);
        decoder.SetVideoRenderableOperations(&ops);
        decoder.PrepareDecoder(16, 8, 5, 0, 0, 0, 0, 5, 3);
        decoder.Shutdown();
    }
    // Read after the inner block, so that the work of the destructor is included: five
    // renderables, five releases, nothing left allocated.
    EXPECT_EQ(ops.releases.load(), 5);
    EXPECT_EQ(alloc.Live(), 0u);
}

TEST(MovieDecoderLifeTest, ShutdownBeforePrepareCallsEveryComponentSet) {
    movietest::TestAllocator alloc;
    movietest::AssertCapture asserts;
    movietest::FakeVideoDecoder video;
    movietest::FakeRenderableOperations ops;
    movietest::MockAudioDecoder audio;
    {
        MovieDecoder decoder(&alloc);
        decoder.SetVideoDecoder(&video);
        decoder.SetAudioDecoder(&audio);
        decoder.SetVideoRenderableOperations(&ops);
        EXPECT_CALL(audio, Shutdown()).Times(1);
        decoder.Shutdown();
        EXPECT_EQ(decoder.GetState(), MovieDecoder::STATE_SHUTDOWN);
        decoder.SetVideoDecoder(nullptr);
        // The message is expected exactly when debug checks are compiled in; in other builds Has
        // must return false.
        EXPECT_EQ(asserts.Has("MovieDecoder::SetVideoDecoder: MovieDecoder is shutdown\n"), zqtest::kDebugChecksCompiled);
        // A marker address that is compared but never dereferenced. After shutdown Decode must
        // leave the output pointer alone, whereas a running decoder overwrites it.
        VideoRenderable* untouched = reinterpret_cast<VideoRenderable*>(&alloc);
        decoder.Decode(0, &untouched, nullptr);
        EXPECT_EQ(asserts.Has("MovieDecoder::Decode: MovieDecoder has finished\n"), zqtest::kDebugChecksCompiled);
        EXPECT_EQ(untouched, reinterpret_cast<VideoRenderable*>(&alloc));
    }
    // Still 1 after destruction: the destructor must not shut the components down a second time.
    EXPECT_EQ(video.shutdowns.load(), 1);
    EXPECT_EQ(ops.shutdowns.load(), 1);
    EXPECT_EQ(alloc.Live(), 0u);
}

TEST(MovieDecoderLifeTest, PreparationSizesAndLateSetters) {
    movietest::TestAllocator alloc;
    movietest::AssertCapture asserts;
    movietest::FakeVideoDecoder video(VideoRenderable::VIDEOFORMAT_YV12_BORDER48);
    movietest::FakeRenderableOperations ops;
    movietest::MockAudioDecoder audio;
    movietest::MockSubtitleDecoder subtitles;
    MovieDecoder decoder(&alloc);
    decoder.SetVideoDecoder(&video);
    decoder.SetAudioDecoder(&audio);
    decoder.SetSubtitleDecoder(&subtitles);
    decoder.SetVideoRenderableOperations(&ops);
    decoder.SetAudioStreamTapHandle(nullptr, 7);
    // The expectations have to stand before PrepareDecoder, which passes on the audio format and
    // the tap handle stored earlier. The subtitle decoder receives the handle without the 7.
    EXPECT_CALL(audio, Init(&alloc, 44100u, 2u, 16u));
    EXPECT_CALL(audio, SetStreamTapHandle(nullptr, 7));
    EXPECT_CALL(subtitles, Init(&alloc));
    EXPECT_CALL(subtitles, SetStreamTapHandle(nullptr));
    video.Feed(1);
    decoder.PrepareDecoder(640, 480, 1, 44100, 2, 16, 1, 2, 1);
    ASSERT_EQ(ops.prepared.size(), 2u);
    // The border of 48 is added on both sides: 640 + 2 * 48 = 736 and 480 + 2 * 48 = 576.
    EXPECT_EQ(ops.prepared[0].width, 736u);
    EXPECT_EQ(ops.prepared[0].height, 576u);

    decoder.SetAudioDecoder(nullptr);
    EXPECT_EQ(asserts.Has("MovieDecoder::SetAudioDecoder: MovieDecoder already prepared\n"), zqtest::kDebugChecksCompiled);
    // The refused second call must not initialise anything again; another Init on either mock
    // would exceed its expectation and fail the test.
    decoder.PrepareDecoder(640, 480, 1, 0, 0, 0, 0, 2, 1);
    EXPECT_EQ(asserts.Has("MovieDecoder::PrepareDecoder: MovieDecoder already prepared\n"), zqtest::kDebugChecksCompiled);

    SubtitleRenderable subtitle;
    EXPECT_CALL(subtitles, Decode(0, &subtitle));
    VideoRenderable* r = nullptr;
    decoder.Decode(0, &r, &subtitle);
    ASSERT_NE(r, nullptr);
    MovieDecoder::ReleaseVideoRenderable(r, &decoder);
    EXPECT_CALL(audio, Shutdown());
    decoder.Shutdown();
}

TEST(MovieDecoderLifeTest, CallbacksCheckTheirArguments) {
    ZQ_NEEDS_ASSERTIONS();
    movietest::AssertCapture asserts;
    movietest::MockAudioDecoder audio;
    qv::movie::AudioRenderable* block = nullptr;
    EXPECT_CALL(audio, Decode(&block));
    MovieDecoder::AudioDecodeCallback(&block, &audio);
    MovieDecoder::AudioDecodeCallback(&block, nullptr);
    EXPECT_TRUE(asserts.Has("MovieDecoder::AudioDecodeCallback: context NULL\n"));
    // The context is not a MovieDecoder here, so the null renderable has to be caught before the
    // context is used as one.
    MovieDecoder::ReleaseVideoRenderable(nullptr, &audio);
    EXPECT_TRUE(asserts.Has("MovieDecoder::ReleaseVideoRenderable: renderable NULL\n"));
}

}  // namespace
