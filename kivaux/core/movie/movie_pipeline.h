// The movie players' pipeline over the movie library: one QvMoviePlayer per
// playing movie assembles a library player with a video decoder, a video
// renderer that turns decoded frames into textures through a frame
// converter, and the renderable operations that own the frame buffers; each
// frame it decodes, renders and draws the clip's geometry with the textures.
//
// Threads: players are made on the simulation thread and processed on the
// render thread; the player mutex of the implementation factory guards a
// pipeline against being unloaded while it is processed. A pipeline that is
// replaced (restart, destruction) goes to the factory's unload queue and is
// destroyed on the render thread.
//
// The movie's sound plays through the legacy sound library (the audio
// decoder and renderer the host's movie players use) at the player's volume;
// the first frame drawn after a restart is silent. Without a started audio
// system a movie plays silent.
#pragma once

#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/movie/moviedecoder/movie_interfaces.h"
#include "engine/thread/sync/mutex.h"
#include "kivaux/core/movie/frame_converter.h"
#include "kivaux/core/movie/movie_player.h"
#include "kivaux/core/task_async_load.h"

namespace qv::movie {
class AudioDecoder_Zod9;
class AudioRenderer_Zod9;
class MoviePlayer;
}

namespace Vy::kivaux::runtime {

// What a pipeline draws through besides the geometry: the shader in use and
// the flush that sends the batched draws.
class IMovieRenderer {
  public:
    virtual ~IMovieRenderer() = default;
    virtual int32_t GetShader() const = 0;
    virtual void SetShader(int32_t id) = 0;
    virtual void Flush() = 0;
};

// Where pipelines get their video decoder (the codec is the host's choice).
class IVideoDecoderSource {
  public:
    virtual ~IVideoDecoderSource() = default;
    virtual qv::movie::IVideoDecoder* CreateVideoDecoder(Vy::Allocator::ICoreAllocator* allocator) = 0;
    virtual void DestroyVideoDecoder(qv::movie::IVideoDecoder* decoder) = 0;
};

// Decoded frames to textures: one texture per converter output, the first at
// the movie's size, the others at half its width and height.
class VideoRenderer final : public qv::movie::IVideoRenderer {
  public:
    VideoRenderer(Vy::Allocator::ICoreAllocator* allocator, ITextureManipulator* manipulator,
                  FrameConverter* converter);
    ~VideoRenderer() override;
    VideoRenderer(const VideoRenderer&) = delete;
    VideoRenderer& operator=(const VideoRenderer&) = delete;

    void Init(Vy::Allocator::ICoreAllocator* allocator, unsigned width, unsigned height) override;
    unsigned GetNumDataBuffers(qv::movie::VideoFormat format) override;
    float GetLatency() override { return 0.0f; }
    void SetReleaseVideoRenderableCallback(qv::movie::ReleaseVideoRenderableFunc callback, void* context) override {
        mReleaseFunc = callback;
        mReleaseContext = context;
    }
    void SetPositionX(float) override {}
    void SetPositionY(float) override {}
    void SetPositionZ(float) override {}
    float GetPositionX() override { return 0.0f; }
    float GetPositionY() override { return 0.0f; }
    float GetPositionZ() override { return 0.0f; }
    void SetScaleX(float) override {}
    void SetScaleY(float) override {}
    float GetScaleX() override { return 1.0f; }
    float GetScaleY() override { return 1.0f; }
    void Render(qv::movie::VideoRenderable* renderable) override;

    ITexture* GetTexture(int32_t index) const { return index >= 0 && index < 4 ? mFrame.textures[index] : nullptr; }

  private:
    void ConvertRenderableToRaster(const qv::movie::VideoRenderable& renderable);

    Vy::Allocator::ICoreAllocator* mpAllocator;
    ITextureManipulator* mpManipulator;
    FrameRecord mFrame;
    qv::movie::ReleaseVideoRenderableFunc mReleaseFunc = nullptr;
    void* mReleaseContext = nullptr;
    uint32_t mWidth = 0, mHeight = 0;
    FrameConverter* mpConverter;
};

// Frame buffers of the renderables, each padded to and aligned on 128 bytes.
class VideoRenderableOperations final : public qv::movie::IVideoRenderableOperations {
  public:
    explicit VideoRenderableOperations(Vy::Allocator::ICoreAllocator* allocator) : mpAllocator(allocator) {}
    void Prepare(qv::movie::VideoRenderable* renderable, unsigned width, unsigned height,
                 qv::movie::VideoFormat format, unsigned numBuffers) override;
    void Init(Vy::Allocator::ICoreAllocator*) override {}
    void Shutdown() override {}
    void Release(qv::movie::VideoRenderable* renderable) override;
    void BeginDecode(qv::movie::VideoRenderable*) override {}
    void EndDecode(qv::movie::VideoRenderable*) override {}

  private:
    Vy::Allocator::ICoreAllocator* mpAllocator;
};

class QvMoviePlayerImplFactory;

class QvMoviePlayer final : public IMoviePlayerImpl {
  public:
    enum State : int32_t { kClosed = 0, kStartRequested = 2, kPlaying = 3, kStopped = 4 };

    // Copies the descriptor and at most 1023 characters of the path, and
    // assembles the pipeline.
    QvMoviePlayer(QvMoviePlayerImplFactory* factory, const AssetDescriptor& descriptor, const char* path);
    ~QvMoviePlayer() override;
    QvMoviePlayer(const QvMoviePlayer&) = delete;
    QvMoviePlayer& operator=(const QvMoviePlayer&) = delete;

    QvMoviePlayerImplFactory* GetImplFactory() const { return mpFactory; }
    void Start() override { mState = kStartRequested; }
    void Close();
    bool IsOpen() const { return mState != kClosed; }
    bool IsPlaying() const override;
    void RequestStart() override { mbRestartRequest = true; }
    void Begin() override {
        if (mState == kStartRequested) mState = kPlaying;
    }
    void Process(const BaseRenderParams& params, IGeometry* geometry) override;
    void Pause() override;
    void UnPause() override;
    void Stop();
    void SetVolume(float volume) override;
    float GetVolume() const { return mVolume; }
    void SetRenderTimes(int32_t count) override { mRenderTimes = count; }
    int32_t GetRenderTimes() const { return mRenderTimes; }
    void SetShader(int32_t id) override { mShader = id; }
    int32_t GetShader() const override { return mShader; }
    void SetLoop(bool loop) { mbLoop = loop; }
    bool GetLoop() const { return mbLoop; }
    const char* GetPath() const override { return mPath; }
    int32_t GetStatus() const override { return mStatus; }

    int32_t GetState() const { return mState; }
    int32_t GetMuteCounter() const { return mMuteCounter; }
    const VideoRenderer* GetVideoRenderer() const { return mpVideoRenderer; }

  private:
    void InternalInitialize(const AssetDescriptor& descriptor);
    bool InternalStart();
    void Restart();
    void Unload();
    void Draw(const BaseRenderParams& params, IGeometry* geometry);

    bool mbRestartRequest = false;
    bool mbLoop = true;
    bool mbStarted = false;  // the library player has its file and is prepared
    int32_t mState = kClosed;
    int32_t mStatus = 2;  // 2 playing, 4 finished
    AssetDescriptor mDescriptor;
    char mPath[AssetDescriptor::kPathSize];
    QvMoviePlayerImplFactory* mpFactory;
    qv::movie::MoviePlayer* mpPlayer = nullptr;
    VideoRenderer* mpVideoRenderer = nullptr;
    qv::movie::IVideoDecoder* mpVideoDecoder = nullptr;
    qv::movie::AudioRenderer_Zod9* mpAudioRenderer = nullptr;
    qv::movie::AudioDecoder_Zod9* mpAudioDecoder = nullptr;
    VideoRenderableOperations* mpOperations = nullptr;
    float mVolume = 1.0f;
    int32_t mRenderTimes = 1;
    int32_t mShader = 0;
    int32_t mMuteCounter = 0;
    Vy::Allocator::ICoreAllocator* mpAllocator;
};

class QvMoviePlayerImplFactory final : public IMoviePlayerImplFactory {
  public:
    // Nothing is owned; all must outlive the factory and its players.
    QvMoviePlayerImplFactory(Vy::Allocator::ICoreAllocator* allocator, FrameConverter* converter,
                             IMovieRenderer* renderer, ITextureManipulator* manipulator,
                             IVideoDecoderSource* decoders);
    ~QvMoviePlayerImplFactory() override;

    IMovieRenderer* GetRenderer() const { return mpRenderer; }
    ITextureManipulator* GetTextureManipulator() const { return mpManipulator; }
    IMoviePlayerImpl* CreatePlayer(const AssetDescriptor& descriptor, const char* path) override;
    // Render thread: destroys the pipelines queued for it.
    void ProcessUnloadQueue() override { mUnloadQueue.Process(); }

    Vy::Allocator::ICoreAllocator* GetAllocator() const { return mpAllocator; }
    FrameConverter* GetFrameConverter() const { return mpConverter; }
    IVideoDecoderSource* GetVideoDecoders() const { return mpDecoders; }
    Vy::Thread::Mutex& GetPlayerMutex() { return mPlayerMutex; }
    UnloadQueue& GetUnloadQueue() { return mUnloadQueue; }

  private:
    Vy::Allocator::ICoreAllocator* mpAllocator;
    FrameConverter* mpConverter;
    IMovieRenderer* mpRenderer;
    ITextureManipulator* mpManipulator;
    IVideoDecoderSource* mpDecoders;
    Vy::Thread::Mutex mPlayerMutex;
    UnloadQueue mUnloadQueue;
};

}  // namespace Vy::kivaux::runtime
