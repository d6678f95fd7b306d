// The movie renderer's two state machines: preparation order and latency,
// forwarding of placement and volume by state, the audio transport with its
// pause before begin and finished audio, and shutdown of each side.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/movie/movierenderer/movie_renderer.h"
#include "tests/engine/movie/support/movie_mocks.h"
#include "tests/engine/movie/support/movie_test_support.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::movie::MovieRenderer;
using ::testing::_;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;

// Does nothing, because only its address matters: the preparation test checks that this function
// and its context reach the video renderer unchanged.
void Release(qv::movie::VideoRenderable*, void*) {}

// The mocks are declared before the renderer, so they are built first and destroyed last, and the
// raw pointers given to the renderer outlive it. NiceMock silences calls without an expectation,
// so a test states just the calls it is about.
class MovieRendererTest : public ::testing::Test {
  protected:
    MovieRendererTest() {
        // The two latencies differ so that a delay of 40 - 15 = 25 can't be mistaken for either
        // one alone. An EXPECT_CALL without its own action still returns these values.
        ON_CALL(video, GetLatency()).WillByDefault(Return(40.0f));
        ON_CALL(audio, GetLatency()).WillByDefault(Return(15.0f));
    }
    // The renderers and the callback are set before PrepareRenderer, since setting a renderer
    // afterwards is reported as an error. Passing false leaves the audio renderer unset.
    void Prepare(bool withAudio = true) {
        renderer.SetVideoRenderer(&video);
        if (withAudio) renderer.SetAudioRenderer(&audio);
        renderer.SetReleaseVideoRenderableCallback(&Release, this);
        renderer.PrepareRenderer(64, 32, 22050, 2);
    }

    movietest::TestAllocator alloc;
    movietest::AssertCapture asserts;
    NiceMock<movietest::MockVideoRenderer> video;
    NiceMock<movietest::MockAudioRenderer> audio;
    MovieRenderer renderer{&alloc};
};

TEST_F(MovieRendererTest, PreparationInitsBothSidesAndSendsPlacementInOrder) {
    renderer.SetVideoPositionX(1);
    renderer.SetVideoPositionY(2);
    renderer.SetVideoPositionZ(3);
    renderer.SetVideoScaleX(4);
    renderer.SetVideoScaleY(5);
    {
        // One sequence spans both mocks, so all audio calls must come before the first video call.
        // It ends with this block, and the scale expectation further down is unordered.
        InSequence order;
        EXPECT_CALL(audio, Init(&alloc, 22050u, 2u));
        EXPECT_CALL(audio, GetLatency());
        EXPECT_CALL(audio, SetAudioDecodeCallback(_, _));
        EXPECT_CALL(audio, SetAudioFinishedCallback(&MovieRenderer::AudioFinishedFcn, &renderer));
        EXPECT_CALL(video, Init(&alloc, 64u, 32u));
        EXPECT_CALL(video, GetLatency());
        EXPECT_CALL(video, SetReleaseVideoRenderableCallback(&Release, this));
        EXPECT_CALL(video, SetPositionX(1.0f));
        EXPECT_CALL(video, SetPositionY(2.0f));
        EXPECT_CALL(video, SetPositionZ(3.0f));
        EXPECT_CALL(video, SetScaleX(4.0f));
        EXPECT_CALL(video, SetScaleY(5.0f));
    }
    Prepare();
    // Video latency 40 minus audio latency 15.
    EXPECT_EQ(renderer.GetVideoAudioDelay(), 25.0f);
    EXPECT_CALL(video, SetScaleX(7.0f));  // prepared: forwarded at once
    renderer.SetVideoScaleX(7);
    renderer.SetVideoRenderer(nullptr);
    // Comparing with kDebugChecksCompiled makes one line serve both builds: the message must be
    // there when checks are compiled in and must be absent when they are not.
    EXPECT_EQ(asserts.Has("MovieRenderer::SetVideoRenderer: MovieRenderer already prepared\n"), zqtest::kDebugChecksCompiled);
    // Were this second call carried out, Init would get 1 instead of 22050 or 64, match no
    // expectation and fail the test.
    renderer.PrepareRenderer(1, 1, 1, 1);
    EXPECT_EQ(asserts.Has("MovieRenderer::PrepareRenderer: MovieRenderer already prepared\n"), zqtest::kDebugChecksCompiled);
}

// The audio state still advances without an audio renderer: it becomes prepared, and Begin moves
// it to rendering although there is nothing to start.
TEST_F(MovieRendererTest, WithoutAudioRendererTheDelayIsTheVideoLatency) {
    Prepare(false);
    EXPECT_EQ(renderer.GetAudioState(), MovieRenderer::AUDIOSTATE_PREPARED);
    EXPECT_EQ(renderer.GetVideoAudioDelay(), 40.0f);
    renderer.Begin();
    EXPECT_EQ(renderer.GetAudioState(), MovieRenderer::AUDIOSTATE_RENDERING);
}

TEST_F(MovieRendererTest, FirstRenderStartsRenderingAndDraws) {
    movietest::MockSubtitleRenderer subtitles;
    renderer.SetSubtitleRenderer(&subtitles);
    EXPECT_CALL(subtitles, Init(&alloc));
    renderer.Render(nullptr, nullptr);
    EXPECT_EQ(asserts.Has("MovieRenderer::Render: MovieRenderer not yet prepared\n"), zqtest::kDebugChecksCompiled);
    Prepare();
    qv::movie::VideoRenderable frame;
    qv::movie::SubtitleRenderable text;
    // Two draws for two calls: the first Render must both change the state and draw its frame, not
    // use up the frame on the transition.
    EXPECT_CALL(video, Render(&frame)).Times(2);
    EXPECT_CALL(subtitles, Render(&text)).Times(2);
    renderer.Render(&frame, &text);
    EXPECT_EQ(renderer.GetState(), MovieRenderer::STATE_RENDERING);
    renderer.Render(&frame, &text);
}

TEST_F(MovieRendererTest, PauseBeforeBegin) {
    Prepare();
    EXPECT_CALL(audio, SetVolume(_)).Times(0);
    renderer.SetVolume(0.5f);  // stored only before the audio starts
    EXPECT_CALL(audio, Pause());
    // Pausing is allowed from the prepared state and is forwarded, although Begin was never
    // called.
    renderer.Pause();
    EXPECT_CALL(audio, UnPause());
    renderer.UnPause();
    EXPECT_EQ(renderer.GetAudioState(), MovieRenderer::AUDIOSTATE_RENDERING);
    // UnPause has already brought the audio to rendering, so a late Begin must be refused without
    // reaching the audio renderer.
    EXPECT_CALL(audio, Begin()).Times(0);
    renderer.Begin();
    EXPECT_EQ(asserts.Has("MovieRenderer::Begin: AudioRenderer already started\n"), zqtest::kDebugChecksCompiled);
}

TEST_F(MovieRendererTest, AVolumeStoredBeforeTheAudioBeginsReachesTheRendererAtBegin) {
    Prepare();
    // The verify-and-clear below checks this at that point and then drops it, which proves that
    // the volume was not sent early and leaves the ordered expectations to stand alone.
    EXPECT_CALL(audio, SetVolume(_)).Times(0);
    renderer.SetVolume(0.5f);
    ::testing::Mock::VerifyAndClearExpectations(&audio);
    ::testing::InSequence order;
    // The stored volume has to follow Begin; sending it first would break the sequence.
    EXPECT_CALL(audio, Begin());
    EXPECT_CALL(audio, SetVolume(0.5f));
    renderer.Begin();
}

TEST_F(MovieRendererTest, TransportMessagesByState) {
    struct Case {
        // A pointer to member lets one loop drive all three transport calls, each paired with the
        // message it must raise.
        void (MovieRenderer::*call)();
        const char* message;
    };
    const Case beforePrepare[] = {
        {&MovieRenderer::Begin, "MovieRenderer::Begin: AudioRenderer not prepared\n"},
        {&MovieRenderer::Pause, "MovieRenderer::Pause: AudioRenderer not prepared\n"},
        {&MovieRenderer::UnPause, "MovieRenderer::UnPause: AudioRenderer not prepared\n"},
    };
    for (const Case& c : beforePrepare) {
        // Clearing first keeps a message left by the previous case from satisfying this one.
        asserts.Clear();
        (renderer.*c.call)();
        EXPECT_EQ(asserts.Has(c.message), zqtest::kDebugChecksCompiled) << c.message;
    }
    Prepare();
    renderer.UnPause();
    EXPECT_EQ(asserts.Has("MovieRenderer::UnPause: AudioRenderer not paused\n"), zqtest::kDebugChecksCompiled);
    renderer.Begin();
    renderer.Pause();
    renderer.Pause();
    EXPECT_EQ(asserts.Has("MovieRenderer::Pause: AudioRenderer already paused\n"), zqtest::kDebugChecksCompiled);
    // Called while paused, so the finish is reported as an error. The state must stay paused,
    // because the shutdown below still has to reach the audio renderer.
    MovieRenderer::AudioFinishedFcn(&renderer);
    EXPECT_EQ(asserts.Has("MovieRenderer::AudioFinishedFcn: AudioRenderer not rendering -- how is it finished?\n"), zqtest::kDebugChecksCompiled);
    EXPECT_CALL(audio, Shutdown());  // paused: the audio renderer is shut down
    renderer.Shutdown();
    renderer.Begin();
    EXPECT_EQ(asserts.Has("MovieRenderer::Begin: AudioRenderer is shutdown\n"), zqtest::kDebugChecksCompiled);
    renderer.SetVideoPositionY(1);
    // The message says SetPositionY although the method is SetVideoPositionY, so the text searched
    // for must keep the shorter name.
    EXPECT_EQ(asserts.Has("MovieRenderer::SetPositionY: MovieRenderer is shutdown\n"), zqtest::kDebugChecksCompiled);
    asserts.Clear();
    renderer.Shutdown();
    EXPECT_EQ(asserts.Has("MovieRenderer::Shutdown: AudioRenderer already shutdown\n"), zqtest::kDebugChecksCompiled);
}

TEST_F(MovieRendererTest, FinishedAudio) {
    Prepare();
    renderer.Begin();
    // This expects a single call with 0.25, so the later SetVolume(1.0f) on finished audio would
    // fail the test if it were forwarded.
    EXPECT_CALL(audio, SetVolume(0.25f));
    renderer.SetVolume(0.25f);
    // The finished callback is a static function that gets the renderer as its context; the test
    // calls it directly in place of the audio renderer.
    MovieRenderer::AudioFinishedFcn(&renderer);
    EXPECT_EQ(renderer.GetAudioState(), MovieRenderer::AUDIOSTATE_FINISHED);
    renderer.Pause();
    renderer.UnPause();
    renderer.SetVolume(1.0f);
    EXPECT_EQ(asserts.Has("MovieRenderer::Pause: AudioRenderer already finished\n"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(asserts.Has("MovieRenderer::UnPause: AudioRenderer already finished\n"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(asserts.Has("MovieRenderer::SetVolume: MovieRenderer already finished\n"), zqtest::kDebugChecksCompiled);
    // Finished audio still answers for its position: the query goes through to the audio renderer.
    EXPECT_CALL(audio, GetRenderingPosition()).WillOnce(Return(321.0f));
    EXPECT_EQ(renderer.GetAudioRenderingPosition(), 321.0f);
    // Audio that finished by itself is not shut down again, unlike the paused audio in the
    // transport test.
    EXPECT_CALL(audio, Shutdown()).Times(0);
    renderer.Shutdown();
}

TEST_F(MovieRendererTest, ShutdownOfAPreparedRendererLeavesTheAudioRendererAlone) {
    Prepare();
    // The audio was prepared but never begun, so shutdown must not call it.
    EXPECT_CALL(audio, Shutdown()).Times(0);
    EXPECT_CALL(video, Render(_)).Times(0);
    renderer.Shutdown();
    EXPECT_EQ(renderer.GetState(), MovieRenderer::STATE_SHUTDOWN);
    renderer.Render(nullptr, nullptr);
    EXPECT_EQ(asserts.Has("MovieRenderer::Render: MovieRenderer is shutdown\n"), zqtest::kDebugChecksCompiled);
    // Both queries give 0 once shut down, although the mock would still report a video latency of
    // 40.
    EXPECT_EQ(renderer.GetVideoAudioDelay(), 0.0f);
    EXPECT_EQ(renderer.GetAudioRenderingPosition(), 0.0f);
}

}  // namespace
