// MovieRenderer: stands between the movie player and the host's video,
// audio and subtitle renderers. Two state machines: the video side (video
// and subtitle renderers) and the audio side; each operation checks only
// its own side. It makes no timing decision: it draws whatever renderable
// the player hands it. Game thread only; no lock.
#pragma once

#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/movie/moviedecoder/movie_interfaces.h"

namespace qv::movie {

class MovieRenderer {
  public:
    enum State : uint32_t { STATE_CREATED = 0, STATE_PREPARED = 1, STATE_RENDERING = 2, STATE_SHUTDOWN = 3 };
    enum AudioState : uint32_t {
        AUDIOSTATE_CREATED = 0,
        AUDIOSTATE_PREPARED = 1,
        AUDIOSTATE_RENDERING = 2,
        AUDIOSTATE_PAUSED = 3,
        AUDIOSTATE_FINISHED = 4,
        AUDIOSTATE_SHUTDOWN = 5,
    };

    explicit MovieRenderer(Vy::Allocator::ICoreAllocator* allocator) : mAllocator(allocator) {}
    MovieRenderer(const MovieRenderer&) = delete;
    MovieRenderer& operator=(const MovieRenderer&) = delete;

    void SetVideoRenderer(IVideoRenderer* renderer);
    void SetSubtitleRenderer(ISubtitleRenderer* renderer);
    void SetReleaseVideoRenderableCallback(ReleaseVideoRenderableFunc callback, void* decoder);
    void SetAudioRenderer(IAudioRenderer* renderer);
    void SetAudioDecodeCallback(AudioDecodeCallbackFunc callback, IAudioDecoder* decoder);

    void PrepareRenderer(unsigned width, unsigned height, unsigned sampleRate, unsigned channels);
    float GetVideoAudioDelay();
    void Begin();
    void Render(VideoRenderable* videoRenderable, SubtitleRenderable* subtitleRenderable);
    void Pause();
    void UnPause();
    void SetVolume(float volume);
    void SetVideoPositionX(float x);
    void SetVideoPositionY(float y);
    void SetVideoPositionZ(float z);
    void SetVideoScaleX(float x);
    void SetVideoScaleY(float y);
    float GetAudioRenderingPosition();
    void Shutdown();

    // Registered with the audio renderer, which calls it when its audio ends.
    static void AudioFinishedFcn(void* context);

    State GetState() const { return mState; }
    AudioState GetAudioState() const { return mAudioState; }

  private:
    bool VideoSetterAllowed(const char* setter) const;
    bool AudioSetterAllowed(const char* setter) const;
    // Stores a position or scale value and forwards it once prepared.
    void SetPlacement(float* field, float value, void (IVideoRenderer::*forward)(float), const char* name);

    Vy::Allocator::ICoreAllocator* mAllocator;
    IVideoRenderer* mVideoRenderer = nullptr;
    IAudioRenderer* mAudioRenderer = nullptr;
    ISubtitleRenderer* mSubtitleRenderer = nullptr;
    AudioDecodeCallbackFunc mAudioDecodeCallback = nullptr;
    IAudioDecoder* mAudioDecodeContext = nullptr;
    ReleaseVideoRenderableFunc mReleaseCallback = nullptr;
    void* mReleaseContext = nullptr;  // the movie decoder
    float mVideoLatency = 0.0f;
    float mAudioLatency = 0.0f;
    float mVideoAudioDelay = 0.0f;  // video latency minus audio latency
    float mVolume = 1.0f;
    bool mVolumeHeld = false;  // set before the audio began; passed on by Begin
    float mPositionX = 0.0f, mPositionY = 0.0f, mPositionZ = 0.0f;
    float mScaleX = 1.0f, mScaleY = 1.0f;
    AudioState mAudioState = AUDIOSTATE_CREATED;
    State mState = STATE_CREATED;
};

}  // namespace qv::movie
