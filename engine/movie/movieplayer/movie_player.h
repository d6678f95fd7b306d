// MoviePlayer: the one class through which a host plays a movie. The host
// gives it an allocator, the parse and filter functions, the components and
// the files; then OpenFiles, PreparePlayer, and Decode and Render once per
// frame until IsFinished, then Shutdown. The player owns its streams, one
// movie decoder, one movie renderer and one movie timer; the host owns the
// components and destroys them after Shutdown.
//
// Used from one thread (the game thread); the movie decoder's thread reads
// the video tap, and the stream serialises its taps.
#pragma once

#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/filesys/stream.h"
#include "engine/movie/moviedecoder/movie_decoder.h"
#include "engine/movie/moviedecoder/movie_interfaces.h"
#include "engine/movie/movieplayer/event_logger.h"
#include "engine/movie/movieplayer/movie_timer.h"
#include "engine/movie/movierenderer/movie_renderer.h"
#include "engine/movie/vychunk/vychunk_records.h"

namespace qv::movie {

class MoviePlayer {
  public:
    using StreamParseFunc = qv::core::filesys::Stream::ParseFunction;
    using StreamFilterFunc = qv::core::filesys::Stream::FilterFunction;

    enum State : uint32_t {
        STATE_CREATED = 0,
        STATE_FILES_OPENED = 1,
        STATE_PREPARED = 2,
        STATE_PLAYING = 3,
        STATE_PLAYING_TOO = 4,  // entered by nothing; treated as playing
        STATE_FINISHED = 5,
        STATE_SHUTDOWN = 6,
        STATE_ERROR = 7,
    };

    explicit MoviePlayer(Vy::Allocator::ICoreAllocator* allocator);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Before OpenFiles.
    void SetStreamerParseFunc(StreamParseFunc parse);
    void SetStreamerVideoFilterFunc(StreamFilterFunc filter);
    void SetStreamerAudioFilterFunc(StreamFilterFunc filter);
    void SetStreamerSubtitleFilterFunc(StreamFilterFunc filter, void* tag);
    void SetDataCallback(DataCallbackFunc callback, void* userData, StreamFilterFunc filter);
    void EnablePreloadVideoFile();
    void EnablePreloadAudioFile();
    void EnablePreloadSubtitleFile();
    int SetVideoFile(const char* path, int64_t offset, int64_t size);
    int SetAudioFile(const char* path);
    int SetSubtitleFile(const char* path);

    // Before PreparePlayer.
    void SetVideoDecoder(IVideoDecoder* decoder);
    void SetAudioDecoder(IAudioDecoder* decoder);
    void SetSubtitleDecoder(ISubtitleDecoder* decoder);
    void SetVideoRenderer(IVideoRenderer* renderer);
    void SetAudioRenderer(IAudioRenderer* renderer);
    void SetSubtitleRenderer(ISubtitleRenderer* renderer);
    void SetVideoRenderableOperations(IVideoRenderableOperations* operations);
    void SetVideoDecodeThreadProcessor(int processor);
    void SetNumVideoRenderables(unsigned count);

    // Until the movie has finished.
    void SetVolume(float volume);
    float GetVolume() const { return mVolume; }
    void SetVideoPositionX(float x);
    void SetVideoPositionY(float y);
    void SetVideoPositionZ(float z);
    void SetVideoScaleX(float x);
    void SetVideoScaleY(float y);

    int GetNumberAudioTracks();
    int SetAudioTrack(int track);

    void OpenFiles(int videoBufferSize, int videoPriorityThreshold);
    // False only when `wait` is false and the movie header has not arrived.
    bool PreparePlayer(bool wait);
    void Decode();
    void Render();
    void Pause();
    void UnPause();
    void Shutdown();
    bool IsFinished() const { return mState == STATE_FINISHED || mState == STATE_SHUTDOWN; }
    bool IsNewFrameDue();

    unsigned GetVideoWidth() const { return mWidth; }
    unsigned GetVideoHeight() const { return mHeight; }
    unsigned GetTotalFrames() const { return mFrameCount; }
    float GetFrameRate() const { return mFrameRate; }
    State GetState() const { return State(mState); }
    int GetCurrentFrame() const;
    int GetVideoStreamBufferSize() const;
    int GetVideoStreamBufferedBytes() const;

  private:
    struct FileStream {
        void* buffer = nullptr;
        qv::core::filesys::TapStruct* firstTap = nullptr;
        qv::core::filesys::TapStruct* headerTap = nullptr;
        qv::core::filesys::TapStruct* restTap = nullptr;
        void* preload = nullptr;
    };

    // Reports a call in a state outside `allowedMask` (bit per state).
    bool Allowed(const char* operation, uint32_t allowedMask, const char* blockedText) const;
    bool AllowedPlaying(const char* operation) const;
    int RegisterFile(const char* operation, const char* path, const char** storedPath, uint32_t* storedSize);
    // Queues a file on a stream, read into a preload buffer first when asked.
    uint32_t QueueFile(FileStream& stream, const char* path, uint64_t offset, uint64_t size, bool preload,
                       void* request, const char* preloadName, const char* allocFailure,
                       const char* readFailure, bool checkRead);
    void OpenSideFile(FileStream& stream, const char* path, uint32_t size, uint32_t bufferSize,
                      const char* bufferName, StreamFilterFunc firstFilter, StreamFilterFunc headerFilter,
                      VyChunkState* state, VyChunkRequest* request, bool preload, const char* preloadName,
                      const char* allocFailure, const char* readFailure, uint32_t* requestId);
    // Waits, yielding, until `tap` holds a chunk or its stream can give no more.
    bool WaitForChunk(qv::core::filesys::TapStruct* tap, uint32_t requestId, bool wait) const;
    int ComputeFrameNumber();
    void DrainOne(qv::core::filesys::TapStruct* tap);
    void FreeBlock(void** block);

    Vy::Allocator::ICoreAllocator* mAllocator;
    StreamParseFunc mStreamParseFunc = nullptr;
    StreamFilterFunc mVideoFilter = nullptr;
    StreamFilterFunc mAudioFilter = nullptr;
    StreamFilterFunc mDataFilter;
    StreamFilterFunc mSubtitleFilter = nullptr;
    VyChunkRequest mVideoRequest, mAudioRequest, mSubtitleRequest;
    IVideoDecoder* mVideoDecoder = nullptr;
    IAudioDecoder* mAudioDecoder = nullptr;
    ISubtitleDecoder* mSubtitleDecoder = nullptr;
    IVideoRenderer* mVideoRenderer = nullptr;
    IAudioRenderer* mAudioRenderer = nullptr;
    ISubtitleRenderer* mSubtitleRenderer = nullptr;
    IVideoRenderableOperations* mVideoRenderableOperations = nullptr;
    DataCallbackFunc mDataCallbackFunc = nullptr;
    void* mDataCallbackUserData = nullptr;
    const char* mVideoPath = nullptr;  // the caller's strings, not copied
    int64_t mVideoOffset = 0;
    int64_t mVideoSize = 0;
    const char* mAudioPath = nullptr;
    uint32_t mAudioSize = 0;
    const char* mSubtitlePath = nullptr;
    uint32_t mSubtitleSize = 0;
    bool mPreloadVideo = false, mPreloadAudio = false, mPreloadSubtitle = false;
    int32_t mNumAudioTracks = 0;
    int32_t mAudioTrack = 0;
    float mVolume = 1.0f;
    float mPositionX = 0.0f, mPositionY = 0.0f, mPositionZ = 0.0f;
    float mScaleX = 1.0f, mScaleY = 1.0f;
    uint32_t mWidth = 0, mHeight = 0, mFrameCount = 0;
    uint32_t mSampleRate = 0, mChannels = 0, mBitsPerSample = 0;
    bool mHasVideo = false, mHasAudio = false;
    VideoRenderable* mCurrentVideoRenderable = nullptr;
    SubtitleRenderable mSubtitleRenderable;
    float mFrameRate = 0.0f;
    float mVideoAudioDelay = 0.0f;
    int32_t mLastRenderedFrame = -1;
    int32_t mCurrentFrame = 0;
    int32_t mHighestFrame = -1;
    int32_t mVideoDecodeThreadProcessor = 2;
    uint32_t mNumVideoRenderables = 8;
    MovieDecoder* mMovieDecoder = nullptr;
    MovieRenderer* mMovieRenderer = nullptr;
    MovieTimer* mMovieTimer = nullptr;
    FileStream mVideoStream;
    qv::core::filesys::TapStruct* mVideoDataTap = nullptr;
    int32_t mAudioRequestId = 0;
    FileStream mAudioStream;
    qv::core::filesys::TapStruct* mAudioTap = nullptr;  // in the video stream when interleaved
    uint32_t mVideoRequestId = 0;
    uint32_t mAudioFileRequestId = 0;
    uint32_t mSubtitleRequestId = 0;
    FileStream mSubtitleStream;
    uint32_t mState;
    VyChunkParseData mParseData;
    VyChunkState mVideoChunkState, mAudioChunkState, mSubtitleChunkState;
    bool mIsAvi = false;
    bool mVideoHandedOver = false;  // the movie decoder reads the video tap
    AviParseState mAviState;
    EventLogger* mEventLogger = nullptr;  // dumped and destroyed with the player when present
};

}  // namespace qv::movie
