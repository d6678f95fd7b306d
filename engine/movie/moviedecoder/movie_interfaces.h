// The contracts of the components that a host hands the movie player: the
// video, audio and subtitle decoders, the audio, video and subtitle
// renderers and the renderable operations, with the plain callback types.
// The host creates and destroys every component; the library never does.
//
// Threads: IVideoDecoder::Decode, BeginDecode and EndDecode run on the
// library's video decode thread (EndDecode also on the game thread); every
// other operation runs on the thread that drives the MoviePlayer.
#pragma once

#include "engine/core/memory/core_allocator.h"
#include "engine/filesys/stream.h"
#include "engine/movie/moviedecoder/video_renderable.h"

namespace qv::movie {

using StreamTap = qv::core::filesys::TapStruct;
using VideoFormat = VideoRenderable::VideoFormat;

class IAudioDecoder;

// Receives the bytes of one chunk of the player's data tap.
using DataCallbackFunc = void (*)(void* data, unsigned size, void* userData);
using AudioDecodeCallbackFunc = void (*)(AudioRenderable** renderable, IAudioDecoder* decoder);
using AudioFinishedCallbackFunc = void (*)(void* context);
using ReleaseVideoRenderableFunc = void (*)(VideoRenderable* renderable, void* context);

class IVideoDecoder {
  public:
    virtual ~IVideoDecoder() = default;
    // The movie's frame size from the container header.
    virtual void Init(Vy::Allocator::ICoreAllocator* allocator, unsigned width, unsigned height) = 0;
    virtual void Shutdown() = 0;
    virtual VideoFormat GetVideoFormat() = 0;
    // The tap from which Decode takes one chunk per frame.
    virtual void SetStreamTapHandle(StreamTap* tap) = 0;
    // No chunk waiting: false, nothing changed. A chunk of size 0: the
    // renderable repeats the previous picture (repeat flag, frame number,
    // decoded flag). Otherwise the picture is decoded into the buffers and
    // width, height, format, sizes, frame number and decoded flag are set.
    virtual bool Decode(int frameNumber, VideoRenderable* renderable) = 0;
    virtual int GetNextFrameNumber() = 0;
};

class IAudioDecoder {
  public:
    virtual ~IAudioDecoder() = default;
    virtual void Init(Vy::Allocator::ICoreAllocator* allocator, unsigned sampleRate, unsigned channels,
                      unsigned bitsPerSample) = 0;
    virtual void Shutdown() = 0;
    // The tap of the audio chunks and the stream request that carries them.
    virtual void SetStreamTapHandle(StreamTap* tap, int requestId) = 0;
    virtual void Decode(AudioRenderable** renderable) = 0;
};

class IAudioRenderer {
  public:
    virtual ~IAudioRenderer() = default;
    virtual void Init(Vy::Allocator::ICoreAllocator* allocator, unsigned sampleRate, unsigned channels) = 0;
    // Milliseconds between rendering and hearing.
    virtual float GetLatency() = 0;
    // Milliseconds of the movie's audio played; negative while not playing.
    virtual float GetRenderingPosition() = 0;
    virtual void SetAudioDecodeCallback(AudioDecodeCallbackFunc callback, void* context) = 0;
    // Called once with `context` when the movie's audio has ended.
    virtual void SetAudioFinishedCallback(AudioFinishedCallbackFunc callback, void* context) = 0;
    virtual void SetVolume(float volume) = 0;  // 0.0 to 1.0
    virtual float GetVolume() = 0;
    virtual void Begin() = 0;
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    virtual void Shutdown() = 0;
};

class IVideoRenderer {
  public:
    virtual ~IVideoRenderer() = default;
    // The movie's frame size without border.
    virtual void Init(Vy::Allocator::ICoreAllocator* allocator, unsigned width, unsigned height) = 0;
    // 1 (planes back to back) or 3 (one buffer per plane) for `format`.
    virtual unsigned GetNumDataBuffers(VideoFormat format) = 0;
    virtual float GetLatency() = 0;
    // The renderer calls `callback` (renderable, context) exactly once for
    // every non-null renderable that Render received, once it no longer
    // reads the renderable's buffers.
    virtual void SetReleaseVideoRenderableCallback(ReleaseVideoRenderableFunc callback, void* context) = 0;
    virtual void SetPositionX(float x) = 0;
    virtual void SetPositionY(float y) = 0;
    virtual void SetPositionZ(float z) = 0;
    virtual float GetPositionX() = 0;
    virtual float GetPositionY() = 0;
    virtual float GetPositionZ() = 0;
    virtual void SetScaleX(float x) = 0;
    virtual void SetScaleY(float y) = 0;
    virtual float GetScaleX() = 0;
    virtual float GetScaleY() = 0;
    // Null while no decoded frame is available: nothing new is drawn.
    virtual void Render(VideoRenderable* renderable) = 0;
};

class IVideoRenderableOperations {
  public:
    virtual ~IVideoRenderableOperations() = default;
    // Allocates the renderable's buffers (sizes from GetDataBufSizes) and
    // fills its description; width and height include any border.
    virtual void Prepare(VideoRenderable* renderable, unsigned width, unsigned height, VideoFormat format,
                         unsigned numBuffers) = 0;
    // May be called more than once.
    virtual void Init(Vy::Allocator::ICoreAllocator* allocator) = 0;
    virtual void Shutdown() = 0;
    // Frees the buffers and clears the description.
    virtual void Release(VideoRenderable* renderable) = 0;
    virtual void BeginDecode(VideoRenderable* renderable) = 0;
    virtual void EndDecode(VideoRenderable* renderable) = 0;
};

class ISubtitleDecoder {
  public:
    virtual ~ISubtitleDecoder() = default;
    virtual void Init(Vy::Allocator::ICoreAllocator* allocator) = 0;
    virtual void SetStreamTapHandle(StreamTap* tap) = 0;
    // Fills the player's subtitle record for the frame about to be shown.
    virtual void Decode(int frameNumber, SubtitleRenderable* renderable) = 0;
};

class ISubtitleRenderer {
  public:
    virtual ~ISubtitleRenderer() = default;
    virtual void Init(Vy::Allocator::ICoreAllocator* allocator) = 0;
    virtual void Render(SubtitleRenderable* renderable) = 0;
};

}  // namespace qv::movie
