// MovieDecoder: turns the movie's streams into frames. It owns a pool of
// frame buffers (kept by a VideoRenderableManager) and one thread,
// "VideoDecodeThread", that decodes video ahead into the empty buffers
// through the host's IVideoDecoder. The game thread asks once per frame,
// through Decode, for the buffer that shows a frame number; the video
// renderer gives buffers back through ReleaseVideoRenderable.
//
// The game thread and the decode thread meet only through the manager's
// pools (each operation under its mutex), one semaphore whose count is the
// number of empty buffers (every addition to the empty pool is followed by
// one post), and mState, written by the game thread and read by the decode
// thread after every wait. The destructor must not run before Shutdown.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/movie/moviedecoder/movie_interfaces.h"
#include "engine/movie/moviedecoder/video_renderable_manager.h"
#include "engine/thread/sync/semaphore.h"
#include "engine/thread/thread.h"

namespace qv::movie {

class MovieDecoder {
  public:
    enum State : uint32_t { STATE_CREATED = 0, STATE_PREPARED = 1, STATE_SHUTDOWN = 4 };

    explicit MovieDecoder(Vy::Allocator::ICoreAllocator* allocator);
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Setters store only in STATE_CREATED.
    void SetVideoDecoder(IVideoDecoder* decoder);
    void SetAudioDecoder(IAudioDecoder* decoder);
    void SetSubtitleDecoder(ISubtitleDecoder* decoder);
    void SetVideoRenderableOperations(IVideoRenderableOperations* operations);
    void SetVideoStreamTapHandle(StreamTap* tap);
    void SetAudioStreamTapHandle(StreamTap* tap, int requestId);
    void SetSubtitleStreamTapHandle(StreamTap* tap);

    // Creates the pool, prepares the components and starts the decode
    // thread; returns once the pool is primed.
    void PrepareDecoder(unsigned width, unsigned height, unsigned totalFrames, unsigned sampleRate,
                        unsigned channels, unsigned bitsPerSample, int processor, unsigned numRenderables,
                        unsigned numBuffers);
    // The renderable that shows `frameNumber` (its use count raised), or
    // null when none is decoded yet; older renderables are recycled.
    void Decode(int frameNumber, VideoRenderable** videoRenderable, SubtitleRenderable* subtitleRenderable);
    void Shutdown();

    State GetState() const { return State(mState.load()); }

    static int32_t VideoDecodeThreadFcn(void* context);
    static void AudioDecodeCallback(AudioRenderable** audioRenderable, IAudioDecoder* decoder);
    // The video renderer's release callback; the context is the decoder.
    static void ReleaseVideoRenderable(VideoRenderable* videoRenderable, void* decoder);

    // For checks of the pools' bookkeeping.
    VideoRenderableManager* GetVideoRenderableManager() const { return mVideoRenderableManager; }
    int GetEmptySemaphoreCount() const;
    unsigned GetNumVideoRenderables() const { return mNumVideoRenderables; }

  private:
    bool StoreAllowed(const char* setter) const;
    void PostEmpty(VideoRenderable* renderable);
    void DecodeLoop();
    void DestroyPool(VideoRenderable* renderable);

    Vy::Allocator::ICoreAllocator* mAllocator;
    IVideoDecoder* mVideoDecoder = nullptr;
    IAudioDecoder* mAudioDecoder = nullptr;
    ISubtitleDecoder* mSubtitleDecoder = nullptr;
    IVideoRenderableOperations* mVideoRenderableOperations = nullptr;
    StreamTap* mVideoStreamTap = nullptr;
    StreamTap* mAudioStreamTap = nullptr;
    int32_t mAudioRequestId = 0;
    StreamTap* mSubtitleStreamTap = nullptr;
    Vy::Thread::Thread* mVideoDecodeThread = nullptr;
    void* mVideoDecodeThreadMem = nullptr;
    Vy::Thread::Semaphore* mEmptyVideoRenderablesSemaphore = nullptr;
    void* mEmptyVideoRenderablesSemaphoreMem = nullptr;
    VideoRenderableManager* mVideoRenderableManager = nullptr;
    uint32_t mNumVideoRenderables = 0;
    int32_t mNextFrame = 0;    // the decode thread's next frame
    int32_t mTotalFrames = 0;
    std::atomic<uint32_t> mState{STATE_CREATED};
};

}  // namespace qv::movie
