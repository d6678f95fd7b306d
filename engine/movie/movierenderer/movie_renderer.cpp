// MovieRenderer.
#include "engine/movie/movierenderer/movie_renderer.h"

#include "engine/core/debug/assert.h"

namespace qv::movie {

// Keeps the player's calls to the three renderers in a legal order by checking a state before each
// one. The setters only store pointers and callbacks; PrepareRenderer initialises the renderers,
// hands them those callbacks and moves both sides to prepared. From there Render drives the video
// side, while Begin, Pause, UnPause and the audio renderer's finished callback drive the audio
// side. A call in the wrong state asserts and returns without reaching a renderer. Any renderer
// may be absent, and the states still advance without it.
bool MovieRenderer::VideoSetterAllowed([[maybe_unused]] const char* setter) const {
    if (mState == STATE_CREATED) return true;
    if (mState == STATE_SHUTDOWN)
        VY_ASSERT_MSG(false, "MovieRenderer::%s: MovieRenderer is shutdown\n", setter);
    else
        VY_ASSERT_MSG(false, "MovieRenderer::%s: MovieRenderer already prepared\n", setter);
    return false;
}

// Tests mAudioState where the video version tests mState. Both leave their created state in
// PrepareRenderer, which is the only place the stored pointers and callbacks are wired together,
// so a later change is refused rather than left half applied.
bool MovieRenderer::AudioSetterAllowed([[maybe_unused]] const char* setter) const {
    if (mAudioState == AUDIOSTATE_CREATED) return true;
    if (mAudioState == AUDIOSTATE_SHUTDOWN)
        VY_ASSERT_MSG(false, "MovieRenderer::%s: MovieRenderer is shutdown\n", setter);
    else
        VY_ASSERT_MSG(false, "MovieRenderer::%s: MovieRenderer already prepared\n", setter);
    return false;
}

void MovieRenderer::SetVideoRenderer(IVideoRenderer* renderer) {
    if (VideoSetterAllowed("SetVideoRenderer")) mVideoRenderer = renderer;
}

void MovieRenderer::SetSubtitleRenderer(ISubtitleRenderer* renderer) {
    if (VideoSetterAllowed("SetSubtitleRenderer")) mSubtitleRenderer = renderer;
}

// The callback and its context are kept as a pair and reach the video renderer only in
// PrepareRenderer, so both must be set before it.
void MovieRenderer::SetReleaseVideoRenderableCallback(ReleaseVideoRenderableFunc callback, void* decoder) {
    if (!VideoSetterAllowed("SetReleaseVideoRenderableCallback")) return;
    mReleaseCallback = callback;
    mReleaseContext = decoder;
}

void MovieRenderer::SetAudioRenderer(IAudioRenderer* renderer) {
    if (AudioSetterAllowed("SetAudioRenderer")) mAudioRenderer = renderer;
}

void MovieRenderer::SetAudioDecodeCallback(AudioDecodeCallbackFunc callback, IAudioDecoder* decoder) {
    if (!AudioSetterAllowed("SetAudioDecodeCallback")) return;
    mAudioDecodeCallback = callback;
    mAudioDecodeContext = decoder;
}

// Prepares each side under its own state check, so a second call asserts once for each side and
// initialises nothing again. The audio side goes first because the video side needs its latency to
// work out the delay.
void MovieRenderer::PrepareRenderer(unsigned width, unsigned height, unsigned sampleRate, unsigned channels) {
    if (mAudioState == AUDIOSTATE_CREATED) {
        VY_ASSERT_MSG((mState==STATE_CREATED), "MovieRenderer::PrepareRenderer: mAudioState and mState should be the same\n");
        if (mAudioRenderer != nullptr) {
            mAudioRenderer->Init(mAllocator, sampleRate, channels);
            mAudioLatency = mAudioRenderer->GetLatency();
            mAudioRenderer->SetAudioDecodeCallback(mAudioDecodeCallback, mAudioDecodeContext);
            // The audio renderer keeps this object's address as the callback context, so the
            // MovieRenderer must outlive any finished call the audio renderer can still make.
            mAudioRenderer->SetAudioFinishedCallback(&MovieRenderer::AudioFinishedFcn, this);
        }
        // Set even without an audio renderer, so that Begin, Pause and UnPause work the same way
        // for a silent movie.
        mAudioState = AUDIOSTATE_PREPARED;
    } else if (mAudioState == AUDIOSTATE_SHUTDOWN) {
        VY_ASSERT_MSG(false, "MovieRenderer::PrepareRenderer: MovieRenderer is shutdown\n");
    } else {
        VY_ASSERT_MSG(false, "MovieRenderer::PrepareRenderer: MovieRenderer already prepared\n");
    }

    if (mState == STATE_CREATED) {
        if (mVideoRenderer != nullptr) {
            mVideoRenderer->Init(mAllocator, width, height);
            mVideoLatency = mVideoRenderer->GetLatency();
            mVideoRenderer->SetReleaseVideoRenderableCallback(mReleaseCallback, mReleaseContext);
            // Positions and scales set before this point were only stored; this hands them over,
            // defaults included, once the renderer has been initialised.
            mVideoRenderer->SetPositionX(mPositionX);
            mVideoRenderer->SetPositionY(mPositionY);
            mVideoRenderer->SetPositionZ(mPositionZ);
            mVideoRenderer->SetScaleX(mScaleX);
            mVideoRenderer->SetScaleY(mScaleY);
        }
        if (mSubtitleRenderer != nullptr) mSubtitleRenderer->Init(mAllocator);
        // A latency stays 0 when its renderer is absent. With a video latency of 50 and an audio
        // latency of 20 the delay is 30; with no video renderer it would be -20.
        mVideoAudioDelay = mVideoLatency - mAudioLatency;
        mState = STATE_PREPARED;
    } else if (mState == STATE_SHUTDOWN) {
        VY_ASSERT_MSG(false, "MovieRenderer::PrepareRenderer: MovieRenderer is shutdown\n");
    } else {
        VY_ASSERT_MSG(false, "MovieRenderer::PrepareRenderer: MovieRenderer already prepared\n");
    }
}

// The delay is computed once, in PrepareRenderer, and does not follow later latency changes.
// Outside the prepared and rendering states the result is 0, which a caller can't tell from two
// equal latencies.
float MovieRenderer::GetVideoAudioDelay() {
    if (mState == STATE_PREPARED || mState == STATE_RENDERING) {
        VY_ASSERT_MSG((mAudioState>=AUDIOSTATE_PREPARED),
                      "MovieRenderer::GetVideoAudioDelay: expected audio renderer to have been prepared\n");
        return mVideoAudioDelay;
    }
    if (mState == STATE_CREATED)
        VY_ASSERT_MSG(false, "MovieRenderer::GetVideoAudioDelay: MovieRenderer in wrong state\n");
    else
        VY_ASSERT_MSG(false, "MovieRenderer::GetVideoAudioDelay: MovieRenderer is shutdown\n");
    return 0.0f;
}

void MovieRenderer::Render(VideoRenderable* videoRenderable, SubtitleRenderable* subtitleRenderable) {
    if (mState == STATE_CREATED) {
        VY_ASSERT_MSG(false, "MovieRenderer::Render: MovieRenderer not yet prepared\n");
        return;
    }
    if (mState == STATE_SHUTDOWN) {
        VY_ASSERT_MSG(false, "MovieRenderer::Render: MovieRenderer is shutdown\n");
        return;
    }
    // The first Render marks the video side as rendering. The audio side is not touched: sound
    // starts only through Begin.
    if (mState == STATE_PREPARED) mState = STATE_RENDERING;
    // Both pointers are forwarded exactly as received, without a null check, and the picture is
    // drawn before the subtitle.
    if (mVideoRenderer != nullptr) mVideoRenderer->Render(videoRenderable);
    if (mSubtitleRenderer != nullptr) mSubtitleRenderer->Render(subtitleRenderable);
}

void MovieRenderer::Begin() {
    switch (mAudioState) {
        case AUDIOSTATE_PREPARED:
            if (mAudioRenderer != nullptr) {
                mAudioRenderer->Begin();
                // A volume given before the start would otherwise be lost:
                // the movie would start at the renderer's own level.
                if (mVolumeHeld) mAudioRenderer->SetVolume(mVolume);
            }
            // Cleared once the audio has begun, because SetVolume then reaches the renderer
            // directly.
            mVolumeHeld = false;
            mAudioState = AUDIOSTATE_RENDERING;
            return;
        case AUDIOSTATE_CREATED:
            VY_ASSERT_MSG(false, "MovieRenderer::Begin: AudioRenderer not prepared\n");
            return;
        case AUDIOSTATE_SHUTDOWN:
            VY_ASSERT_MSG(false, "MovieRenderer::Begin: AudioRenderer is shutdown\n");
            return;
        // Covers rendering, paused and finished: the audio side can begin only once.
        default:
            VY_ASSERT_MSG(false, "MovieRenderer::Begin: AudioRenderer already started\n");
            return;
    }
}

// Acts on the audio side only; mState is unchanged, so Render still draws while the sound is
// paused.
void MovieRenderer::Pause() {
    switch (mAudioState) {
        case AUDIOSTATE_PREPARED:
        case AUDIOSTATE_RENDERING:
            if (mAudioRenderer != nullptr) mAudioRenderer->Pause();
            mAudioState = AUDIOSTATE_PAUSED;
            return;
        case AUDIOSTATE_CREATED:
            VY_ASSERT_MSG(false, "MovieRenderer::Pause: AudioRenderer not prepared\n");
            return;
        case AUDIOSTATE_PAUSED:
            VY_ASSERT_MSG(false, "MovieRenderer::Pause: AudioRenderer already paused\n");
            return;
        case AUDIOSTATE_FINISHED:
            VY_ASSERT_MSG(false, "MovieRenderer::Pause: AudioRenderer already finished\n");
            return;
        default:
            VY_ASSERT_MSG(false, "MovieRenderer::Pause: AudioRenderer is shutdown\n");
            return;
    }
}

// Only a paused audio side can resume. A finished one stays finished, since no transition leads
// from there back to rendering.
void MovieRenderer::UnPause() {
    switch (mAudioState) {
        case AUDIOSTATE_PAUSED:
            if (mAudioRenderer != nullptr) mAudioRenderer->UnPause();
            mAudioState = AUDIOSTATE_RENDERING;
            return;
        case AUDIOSTATE_CREATED:
            VY_ASSERT_MSG(false, "MovieRenderer::UnPause: AudioRenderer not prepared\n");
            return;
        case AUDIOSTATE_PREPARED:
        case AUDIOSTATE_RENDERING:
            VY_ASSERT_MSG(false, "MovieRenderer::UnPause: AudioRenderer not paused\n");
            return;
        case AUDIOSTATE_FINISHED:
            VY_ASSERT_MSG(false, "MovieRenderer::UnPause: AudioRenderer already finished\n");
            return;
        default:
            VY_ASSERT_MSG(false, "MovieRenderer::UnPause: AudioRenderer is shutdown\n");
            return;
    }
}

// Static so that it fits a plain function pointer; the object comes back through the context
// registered in PrepareRenderer. Only a rendering audio side becomes finished, and the video side
// carries on, so pictures can outlast the sound.
void MovieRenderer::AudioFinishedFcn(void* context) {
    auto* renderer = static_cast<MovieRenderer*>(context);
    if (renderer == nullptr) return;
    switch (renderer->mAudioState) {
        case AUDIOSTATE_RENDERING:
            renderer->mAudioState = AUDIOSTATE_FINISHED;
            return;
        case AUDIOSTATE_CREATED:
            VY_ASSERT_MSG(false, "MovieRenderer::AudioFinishedFcn: AudioRenderer not prepared\n");
            return;
        case AUDIOSTATE_PREPARED:
        case AUDIOSTATE_PAUSED:
            VY_ASSERT_MSG(false, "MovieRenderer::AudioFinishedFcn: AudioRenderer not rendering -- how is it finished?\n");
            return;
        case AUDIOSTATE_FINISHED:
            VY_ASSERT_MSG(false, "MovieRenderer::AudioFinishedFcn: AudioRenderer already finished\n");
            return;
        default:
            VY_ASSERT_MSG(false, "MovieRenderer::AudioFinishedFcn: AudioRenderer is shutdown\n");
            return;
    }
}

void MovieRenderer::SetVolume(float volume) {
    switch (mAudioState) {
        case AUDIOSTATE_CREATED:
        case AUDIOSTATE_PREPARED:
            // Before the audio has begun the value is only held. For example, SetVolume(0.5) in
            // the prepared state stores 0.5 and sets the flag, and Begin then passes 0.5 on. Of
            // several early calls, the last one wins.
            mVolume = volume;
            mVolumeHeld = true;
            return;
        case AUDIOSTATE_RENDERING:
        case AUDIOSTATE_PAUSED:
            mVolume = volume;
            if (mAudioRenderer != nullptr) mAudioRenderer->SetVolume(volume);
            return;
        // Once the audio has finished the value is dropped and mVolume keeps its previous content.
        case AUDIOSTATE_FINISHED:
            VY_ASSERT_MSG(false, "MovieRenderer::SetVolume: MovieRenderer already finished\n");
            return;
        default:
            VY_ASSERT_MSG(false, "MovieRenderer::SetVolume: MovieRenderer is shutdown\n");
            return;
    }
}

// Shared body of the five placement setters: the field receives the value, and the member function
// pointer selects the matching call on the video renderer. Each caller must pass a field and a
// function that belong together.
void MovieRenderer::SetPlacement(float* field, float value, void (IVideoRenderer::*forward)(float),
                                 [[maybe_unused]] const char* name) {
    if (mState == STATE_SHUTDOWN) {
        VY_ASSERT_MSG(false, "MovieRenderer::%s: MovieRenderer is shutdown\n", name);
        return;
    }
    *field = value;
    // In the created state the value is only stored, since the renderer is not initialised yet and
    // PrepareRenderer will pass it on. Later the field and the renderer are updated together.
    if (mState != STATE_CREATED && mVideoRenderer != nullptr) (mVideoRenderer->*forward)(value);
}

void MovieRenderer::SetVideoPositionX(float x) { SetPlacement(&mPositionX, x, &IVideoRenderer::SetPositionX, "SetPositionX"); }
void MovieRenderer::SetVideoPositionY(float y) { SetPlacement(&mPositionY, y, &IVideoRenderer::SetPositionY, "SetPositionY"); }
void MovieRenderer::SetVideoPositionZ(float z) { SetPlacement(&mPositionZ, z, &IVideoRenderer::SetPositionZ, "SetPositionZ"); }
void MovieRenderer::SetVideoScaleX(float x) { SetPlacement(&mScaleX, x, &IVideoRenderer::SetScaleX, "SetScaleX"); }
void MovieRenderer::SetVideoScaleY(float y) { SetPlacement(&mScaleY, y, &IVideoRenderer::SetScaleY, "SetScaleY"); }

// Returns the renderer's answer unchanged, so it can be negative, which MovieTimer treats as no
// position. MovieTimer asks the audio renderer itself and does not come through here. The 0
// returned on the error paths looks like a real position at the start.
float MovieRenderer::GetAudioRenderingPosition() {
    if (mAudioState == AUDIOSTATE_CREATED) {
        VY_ASSERT_MSG(false, "MovieRenderer::GetAudioRenderingPosition: AudioRenderer not yet created\n");
        return 0.0f;
    }
    if (mAudioState == AUDIOSTATE_SHUTDOWN) {
        VY_ASSERT_MSG(false, "MovieRenderer::GetAudioRenderingPosition: AudioRenderer already shutdown\n");
        return 0.0f;
    }
    if (mAudioRenderer == nullptr) {
        VY_ASSERT_MSG(mAudioRenderer != NULL, "MovieRenderer::GetAudioRenderingPosition: mAudioRenderer is NULL\n");
        return 0.0f;
    }
    return mAudioRenderer->GetRenderingPosition();
}

// The two sides are closed separately, so an audio side that is already shut down asserts but
// doesn't keep the video side from closing. Nothing is freed or set to null here; the shutdown
// states alone turn later calls away.
void MovieRenderer::Shutdown() {
    if (mAudioState == AUDIOSTATE_SHUTDOWN) {
        VY_ASSERT_MSG(false, "MovieRenderer::Shutdown: AudioRenderer already shutdown\n");
    } else {
        if ((mAudioState == AUDIOSTATE_RENDERING || mAudioState == AUDIOSTATE_PAUSED) && mAudioRenderer != nullptr)
            mAudioRenderer->Shutdown();
        mAudioState = AUDIOSTATE_SHUTDOWN;
    }
    if (mState == STATE_SHUTDOWN) {
        VY_ASSERT_MSG(false, "MovieRenderer::Shutdown: MovieRenderer already shutdown\n");
        return;
    }
    mState = STATE_SHUTDOWN;
}

}  // namespace qv::movie
