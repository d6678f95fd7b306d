/*
 * Plays movies by wrapping the library's MoviePlayer in QvMoviePlayer, which builds a pipeline of
 * decoders, renderers and buffer operations and drives it from Process. A decoded frame reaches
 * VideoRenderer, whose converter writes it into textures, and Draw lends those textures to the
 * caller's geometry. Unload does not destroy a pipeline: it moves the parts into an item on the
 * factory's unload queue, and they die when that queue is processed. Process, Close and Unload
 * hold the factory's player mutex. The factory has to outlive its players, because even their
 * destructors use its mutex and queue.
 */
#include "kivaux/core/movie/movie_pipeline.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "engine/core/debug/assert.h"
#include "engine/movie/movieplayer/movie_player.h"
#include "engine/movie/vychunk/vychunk_parse.h"
#include "engine/movie/zod9audio/movie_audio_glue.h"
#include "kivaux/core/core_memory.h"

namespace Vy::kivaux::runtime {

namespace {

// Returns null for a null allocator or a failed allocation. The object has to go back through
// DeleteOn with the same allocator; CoreDelete would hand the block to allocator 0.
template <class T, class... Args>
T* NewOn(Vy::Allocator::ICoreAllocator* allocator, const char* name, Args&&... args) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->Alloc(sizeof(T), name, 0, alignof(T) < 16 ? 16 : alignof(T), 0);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Frees the very pointer it is given, unlike CoreDelete, which first finds the start of the most
// derived object. T therefore has to be the type that NewOn created.
template <class T>
void DeleteOn(Vy::Allocator::ICoreAllocator* allocator, T* object) {
    if (object == nullptr) return;
    std::destroy_at(object);
    allocator->Free(object, 0);
}

constexpr int32_t kTextureSourceSlots = 16;

// The video renderer's textures as the geometry's texture source.
class FrameTextures final : public TextureSource {
  public:
    explicit FrameTextures(const VideoRenderer* renderer) {
        // Collecting stops at the first null texture, so valid ids run from 0 to mCount - 1
        // without gaps. The textures stay owned by the renderer, which has to outlive this object.
        for (int32_t i = 0; i < kTextureSourceSlots; ++i) {
            ITexture* texture = renderer->GetTexture(i);
            if (texture == nullptr) break;
            mTextures[mCount++] = texture;
        }
    }
    ITexture* GetTexture(int32_t id) override { return id >= 0 && id < mCount ? mTextures[id] : nullptr; }
    int32_t GetTextureCount() const override { return mCount; }

  private:
    ITexture* mTextures[kTextureSourceSlots] = {};
    int32_t mCount = 0;
};

// One pipeline on its way to the render thread: destroying it shuts the
// library player down and destroys the parts in the order the player used them.
class RenderThreadUnloader final : public UnloadQueue::Item {
  public:
    // Takes over the pipeline's parts but not the allocator or the decoder source, which are kept
    // for giving the parts back and have to live until this item is destroyed.
    RenderThreadUnloader(Vy::Allocator::ICoreAllocator* allocator, qv::movie::MoviePlayer* player,
                         qv::movie::IVideoDecoder* decoder, IVideoDecoderSource* decoders,
                         VideoRenderer* renderer, qv::movie::AudioDecoder_Zod9* audioDecoder,
                         qv::movie::AudioRenderer_Zod9* audioRenderer, VideoRenderableOperations* operations)
        : mpAllocator(allocator),
          mpPlayer(player),
          mpDecoder(decoder),
          mpDecoders(decoders),
          mpRenderer(renderer),
          mpAudioDecoder(audioDecoder),
          mpAudioRenderer(audioRenderer),
          mpOperations(operations) {}
    ~RenderThreadUnloader() override {
        // Shutdown comes first, while the decoders, renderers and operations that the player was
        // given still exist.
        if (mpPlayer != nullptr) mpPlayer->Shutdown();
        // The decoder was made by its source and has to return there; the other parts came from
        // NewOn.
        if (mpDecoder != nullptr && mpDecoders != nullptr) mpDecoders->DestroyVideoDecoder(mpDecoder);
        DeleteOn(mpAllocator, mpRenderer);
        DeleteOn(mpAllocator, mpAudioDecoder);
        DeleteOn(mpAllocator, mpAudioRenderer);
        DeleteOn(mpAllocator, mpPlayer);
        // Deleted after the player, so the player's pointer to the operations stays valid through
        // its destructor.
        DeleteOn(mpAllocator, mpOperations);
    }

  private:
    Vy::Allocator::ICoreAllocator* mpAllocator;
    qv::movie::MoviePlayer* mpPlayer;
    qv::movie::IVideoDecoder* mpDecoder;
    IVideoDecoderSource* mpDecoders;
    VideoRenderer* mpRenderer;
    qv::movie::AudioDecoder_Zod9* mpAudioDecoder;
    qv::movie::AudioRenderer_Zod9* mpAudioRenderer;
    VideoRenderableOperations* mpOperations;
};

}  // namespace

// ---- Video renderer ----

VideoRenderer::VideoRenderer(Vy::Allocator::ICoreAllocator* allocator, ITextureManipulator* manipulator,
                             FrameConverter* converter)
    : mpAllocator(allocator), mpManipulator(manipulator), mpConverter(converter) {}

VideoRenderer::~VideoRenderer() {
    for (ITexture*& texture : mFrame.textures) {
        // CoreDelete frees through allocator 0, so the manipulator has to create its textures from
        // that allocator.
        CoreDelete(texture);
        texture = nullptr;
    }
}

// Creates one texture per converter output, the first at full size and the others at half: 1280 by
// 720 gives 640 by 360 for textures 1 and 2. Old textures in those slots are destroyed first, so a
// second call can change the size. The allocator argument is not used.
void VideoRenderer::Init(Vy::Allocator::ICoreAllocator*, unsigned width, unsigned height) {
    mWidth = width;
    mHeight = height;
    const int32_t count = mpConverter != nullptr ? mpConverter->GetOutputTextureCount() : 0;
    for (int32_t i = 0; i < count && i < 4; ++i) {
        const uint16_t w = static_cast<uint16_t>(i == 0 ? width : width / 2);
        const uint16_t h = static_cast<uint16_t>(i == 0 ? height : height / 2);
        CoreDelete(mFrame.textures[i]);
        mFrame.textures[i] = mpManipulator != nullptr ? mpManipulator->Create(w, h) : nullptr;
        QV_ASSERT_MSG(mFrame.textures[i] != nullptr, "mFrame.apTexture[i] != NULL");
    }
}

// Any format other than ARGB32 counts as planar with three buffers.
unsigned VideoRenderer::GetNumDataBuffers(qv::movie::VideoFormat format) {
    return format == qv::movie::VideoRenderable::VIDEOFORMAT_ARGB32 ? 1 : 3;
}

void VideoRenderer::Render(qv::movie::VideoRenderable* renderable) {
    if (renderable == nullptr) return;
    // A size mismatch is reported but does not stop the conversion, which uses the renderable's
    // own size; the converters clip to the locked texture.
    QV_ASSERT_MSG(renderable->GetWidth() == mWidth,
                  "VideoRenderer::Render: pVideoRenderable width different from initial value\n");
    QV_ASSERT_MSG(renderable->GetHeight() == mHeight,
                  "VideoRenderer::Render: pVideoRenderable height different from initial value\n");
    ConvertRenderableToRaster(*renderable);
    // The renderable is released after the conversion, since its buffers are the source of the
    // copy and may be reused once it is handed back.
    if (mReleaseFunc != nullptr) {
        QV_ASSERT_MSG(mReleaseContext != nullptr, "VideoRenderer::Render: mReleaseFuncContext is NULL\n");
        mReleaseFunc(renderable, mReleaseContext);
    }
}

void VideoRenderer::ConvertRenderableToRaster(const qv::movie::VideoRenderable& renderable) {
    const auto format = renderable.GetFormat();
    const bool known = format == qv::movie::VideoRenderable::VIDEOFORMAT_YV12 ||
                       format == qv::movie::VideoRenderable::VIDEOFORMAT_YV12_BORDER48 ||
                       format == qv::movie::VideoRenderable::VIDEOFORMAT_ARGB32;
    QV_ASSERT_MSG(known, "VideoRenderer::Render: Unknown video renderable format.\n");
    // An unknown format leaves mFrame and the textures untouched, so the previous picture stays.
    if (!known || mpConverter == nullptr) return;
    // Slots beyond the renderable's buffer count become null. An ARGB32 renderable with one buffer
    // thus fails the check below for a three-plane converter, and nothing is converted.
    for (unsigned i = 0; i < 4; ++i)
        mFrame.planes[i] = i < renderable.GetNumDataBufs() ? static_cast<const uint8_t*>(renderable.GetDataBuf(i))
                                                           : nullptr;
    // A converter reads as many planes as it has; every one must be there.
    for (int32_t i = 0; i < mpConverter->GetPlaneCount(); ++i)
        if (mFrame.planes[i] == nullptr) return;
    mFrame.width = renderable.GetWidth();
    mFrame.height = renderable.GetHeight();
    mFrame.flip = 0;
    mpConverter->Convert(mFrame);
}

// ---- Renderable operations ----

void VideoRenderableOperations::Prepare(qv::movie::VideoRenderable* renderable, unsigned width, unsigned height,
                                        qv::movie::VideoFormat format, unsigned numBuffers) {
    if (renderable == nullptr) return;
    if (numBuffers > qv::movie::VideoRenderable::kMaxDataBufs) numBuffers = qv::movie::VideoRenderable::kMaxDataBufs;
    renderable->SetNumDataBufs(numBuffers);
    unsigned sizes[3] = {0, 0, 0};
    qv::movie::VideoRenderable::GetDataBufSizes(width, height, format, numBuffers, sizes);
    for (unsigned i = 0; i < numBuffers; ++i) {
        // Rounds up to a multiple of 128: 1000 bytes become 1024, while 128 stays 128. The padding
        // is not recorded; the renderable is told the unpadded size.
        const size_t padded = (static_cast<size_t>(sizes[i]) + 127) & ~size_t(127);
        void* buffer = mpAllocator->Alloc(padded, "VideoRenderable data buffer", 0, 128, 0);
        QV_ASSERT_MSG(buffer != nullptr,
                      "VideoRenderableOperations::Prepare: Unable to allocate memory for VideoRenderable buffer\n");
        renderable->SetDataBuf(buffer, i);
        // A failed allocation leaves a null buffer with size 0, which Release recognises and does
        // not free.
        renderable->SetDataBufSize(buffer != nullptr ? sizes[i] : 0, i);
        renderable->SetPitch(i == 0 ? width : width / 2, i);
    }
    renderable->SetWidth(width);
    renderable->SetHeight(height);
    renderable->SetFormat(format);
}

void VideoRenderableOperations::Release(qv::movie::VideoRenderable* renderable) {
    if (renderable == nullptr) return;
    // The buffer count itself is kept. A second Release therefore finds null pointers, reports
    // them and frees nothing twice.
    for (unsigned i = 0; i < renderable->GetNumDataBufs(); ++i) {
        void* buffer = renderable->GetDataBuf(i);
        QV_ASSERT_MSG(buffer != nullptr, "VideoRenderableOperations::Release: buf is NULL!\n");
        if (buffer != nullptr) mpAllocator->Free(buffer, 0);
        renderable->SetDataBuf(nullptr, i);
        renderable->SetDataBufSize(0, i);
        renderable->SetPitch(0, i);
    }
    renderable->SetWidth(0);
    renderable->SetHeight(0);
    renderable->SetFormat(qv::movie::VideoRenderable::VIDEOFORMAT_NONE);
}

// ---- Player ----

QvMoviePlayer::QvMoviePlayer(QvMoviePlayerImplFactory* factory, const AssetDescriptor& descriptor,
                             const char* path)
    : mDescriptor(descriptor), mpFactory(factory), mpAllocator(factory->GetAllocator()) {
    std::strncpy(mPath, path != nullptr ? path : "", sizeof mPath - 1);
    // strncpy writes no terminator when the path fills the buffer, so a longer path is cut here.
    mPath[sizeof mPath - 1] = '\0';
    InternalInitialize(descriptor);
}

// The pipeline outlives this object on the unload queue until that queue is next processed.
QvMoviePlayer::~QvMoviePlayer() { Unload(); }

// Builds a complete but unopened pipeline; InternalStart opens the file. Restart passes
// mDescriptor itself, so the assignment below has to tolerate self-assignment.
void QvMoviePlayer::InternalInitialize(const AssetDescriptor& descriptor) {
    mDescriptor = descriptor;
    mpPlayer = NewOn<qv::movie::MoviePlayer>(mpAllocator, "qv::movie::MoviePlayer object", mpAllocator);
    QV_ASSERT_MSG(mpPlayer != nullptr, "Unable to create MoviePlayer\n");
    // Without a library player the other parts are not created and stay null, and InternalStart
    // and Process check for that.
    if (mpPlayer == nullptr) return;
    mpPlayer->SetStreamerParseFunc(qv::movie::VyChunkStreamerParseFunc);
    mpPlayer->SetStreamerVideoFilterFunc(qv::movie::VyChunkStreamerVideoFilterFunc);
    mpPlayer->SetStreamerAudioFilterFunc(qv::movie::VyChunkStreamerAudioFilterFunc);

    IVideoDecoderSource* decoders = mpFactory->GetVideoDecoders();
    mpVideoDecoder = decoders != nullptr ? decoders->CreateVideoDecoder(mpAllocator) : nullptr;
    QV_ASSERT_MSG(mpVideoDecoder != nullptr, "Unable to create VideoDecoder\n");
    mpAudioDecoder =
        NewOn<qv::movie::AudioDecoder_Zod9>(mpAllocator, "qv::movie::AudioDecoder_Zod9 object", mpAllocator);
    QV_ASSERT_MSG(mpAudioDecoder != nullptr, "Unable to create AudioDecoder\n");
    mpAudioRenderer = NewOn<qv::movie::AudioRenderer_Zod9>(mpAllocator, "qv::movie::AudioRenderer_Zod9 object");
    QV_ASSERT_MSG(mpAudioRenderer != nullptr, "Unable to create AudioRenderer\n");
    mpPlayer->SetVideoDecoder(mpVideoDecoder);
    mpPlayer->SetAudioDecoder(mpAudioDecoder);

    mpVideoRenderer = NewOn<VideoRenderer>(mpAllocator, "QvMoviePlayer - VideoRenderer", mpAllocator,
                                           mpFactory->GetTextureManipulator(), mpFactory->GetFrameConverter());
    QV_ASSERT_MSG(mpVideoRenderer != nullptr, "Unable to create VideoRenderer\n");
    mpPlayer->SetVideoRenderer(mpVideoRenderer);
    mpPlayer->SetAudioRenderer(mpAudioRenderer);

    mpOperations = NewOn<VideoRenderableOperations>(mpAllocator, "VideoRenderableOperations", mpAllocator);
    QV_ASSERT_MSG(mpOperations != nullptr, "Unable to create VideoRenderableOperations\n");
    mpPlayer->SetVideoRenderableOperations(mpOperations);
}

// Opens the file range named by the descriptor and prepares playback. On failure it returns false
// with mbStarted unchanged, which is false for a fresh pipeline, and that keeps Process from
// driving the library player.
bool QvMoviePlayer::InternalStart() {
    if (mpPlayer == nullptr || mPath[0] == '\0') return false;
    if (mpPlayer->SetVideoFile(mDescriptor.GetPath(), static_cast<int64_t>(mDescriptor.GetOffset()),
                               static_cast<int64_t>(mDescriptor.GetSize())) != 0) {
        QV_ASSERT_MSG(false, "Unable to find movie file %s (user path: %s)", mDescriptor.GetPath(), mPath);
        return false;
    }
    mpPlayer->OpenFiles(0xC0000, 0);
    mpPlayer->SetVideoDecodeThreadProcessor(2);
    mpPlayer->SetNumVideoRenderables(4);
    mpPlayer->PreparePlayer(true);
    mbStarted = true;
    mState = kPlaying;
    // A rebuilt pipeline has a new audio renderer, so the remembered volume has to be applied
    // again.
    if (mpAudioRenderer != nullptr) mpAudioRenderer->SetVolume(mVolume);
    return true;
}

void QvMoviePlayer::SetVolume(float volume) {
    // Kept even without an audio renderer, because InternalStart and Draw apply it later.
    mVolume = volume;
    if (mpAudioRenderer != nullptr) mpAudioRenderer->SetVolume(volume);
}

// A stopped movie counts as playing too as long as its pipeline exists, so Pause and UnPause still
// reach the library player then.
bool QvMoviePlayer::IsPlaying() const {
    return mpPlayer != nullptr && (mState == kStartRequested || mState == kPlaying || mState == kStopped);
}

void QvMoviePlayer::Close() {
    Vy::Thread::ScopedLock lock(mpFactory->GetPlayerMutex());
    // Stop has to run before the state becomes kClosed: IsPlaying is false for that state, and
    // Stop would return without setting mStatus. The pipeline itself stays loaded.
    Stop();
    mState = kClosed;
}

void QvMoviePlayer::Pause() {
    if (IsPlaying()) mpPlayer->Pause();
}

void QvMoviePlayer::UnPause() {
    if (IsPlaying()) mpPlayer->UnPause();
}

// Sets just the state and the status; the library player is not told. Process then returns early
// on kStopped, so decoding and drawing cease.
void QvMoviePlayer::Stop() {
    if (!IsPlaying()) return;
    mState = kStopped;
    mStatus = 4;
}

void QvMoviePlayer::Unload() {
    // Restart gets here while Process already holds this mutex, so the mutex has to allow a second
    // lock by the same thread.
    Vy::Thread::ScopedLock lock(mpFactory->GetPlayerMutex());
    // Makes a repeated Unload do nothing, for example when the destructor follows an explicit one.
    if (mpPlayer == nullptr) return;
    auto* unloader = CoreNew<RenderThreadUnloader>("RenderThreadUnloader", mpAllocator, mpPlayer, mpVideoDecoder,
                                                   mpFactory->GetVideoDecoders(), mpVideoRenderer, mpAudioDecoder,
                                                   mpAudioRenderer, mpOperations);
    if (unloader != nullptr) mpFactory->GetUnloadQueue().Push(unloader);
    // The unloader owns the parts from here on; clearing the pointers keeps this object from using
    // or queueing them again.
    mpPlayer = nullptr;
    mbStarted = false;
    mpVideoDecoder = nullptr;
    mpVideoRenderer = nullptr;
    mpAudioDecoder = nullptr;
    mpAudioRenderer = nullptr;
    mpOperations = nullptr;
}

// Replaces the pipeline with a fresh one at the start of the movie. The queue is processed in
// between, so the old parts are destroyed before the new ones are allocated.
void QvMoviePlayer::Restart() {
    Unload();
    mpFactory->ProcessUnloadQueue();
    InternalInitialize(mDescriptor);
    InternalStart();
    mMuteCounter = 2;
}

// Runs one frame: it first destroys the pipelines waiting on the factory's queue, which may belong
// to other players, then handles a pending start and acts on the state.
void QvMoviePlayer::Process(const BaseRenderParams& params, IGeometry* geometry) {
    mpFactory->ProcessUnloadQueue();
    Vy::Thread::ScopedLock lock(mpFactory->GetPlayerMutex());
    if (mbRestartRequest && mpPlayer != nullptr) {
        // A successful start sets kPlaying, so the switch below decodes and draws in this same
        // call. After a failed one the state is unchanged and the request is still cleared.
        InternalStart();
        mbRestartRequest = false;
    }
    switch (mState) {
        case kStopped:
            return;
        case kClosed:
        case 1:
        case kStartRequested:
            // Drawing starts with the next frame.
            mState = kPlaying;
            mStatus = 2;
            return;
        case kPlaying:
            // A pipeline whose file could not be opened never started: the
            // library player must not be driven.
            if (!mbStarted) return;
            if (mpPlayer != nullptr && mpPlayer->IsFinished()) {
                // The pipeline is rebuilt even without looping, which leaves a stopped movie back
                // at its beginning.
                Restart();
                mStatus = 4;
                // Has to follow Restart, because InternalStart sets kPlaying and would overwrite
                // kStopped. A looping movie goes on to decode and draw in this call.
                mState = mbLoop ? kPlaying : kStopped;
                if (!mbLoop) return;
            }
            // Asks again because Restart may have replaced the player since the test above.
            if (mpPlayer != nullptr && !mpPlayer->IsFinished()) mpPlayer->Decode();
            Draw(params, geometry);
            return;
        default:
            QV_ASSERT_MSG(false, "QvMoviePlayer::Process - Unexpected state\n");
            return;
    }
}

void QvMoviePlayer::Draw(const BaseRenderParams& params, IGeometry* geometry) {
    if (mpPlayer == nullptr || mpPlayer->IsFinished()) return;
    QV_ASSERT_MSG(geometry != nullptr, "bounds != NULL");
    if (geometry == nullptr) return;
    // The first drawn frame after a restart is silent, the second restores
    // the volume.
    if (mpAudioRenderer != nullptr && mMuteCounter > 0) mpAudioRenderer->SetVolume(mMuteCounter == 1 ? mVolume : 0.0f);
    IMovieRenderer* renderer = mpFactory->GetRenderer();
    QV_ASSERT_MSG(renderer != nullptr, "pRenderer");
    if (renderer == nullptr) return;
    mpPlayer->Render();
    // Counted down after Render, so a call that left early for want of geometry or a renderer uses
    // up no silent frame. From 2, two drawn frames bring it to 0, and the volume is then left
    // alone.
    if (mMuteCounter > 0) --mMuteCounter;
    // Tested after Render, and there is no texture until VideoRenderer::Init has created one.
    if (mpVideoRenderer == nullptr || mpVideoRenderer->GetTexture(0) == nullptr) return;
    // Lives on the stack, so the geometry has to drop its pointer before this method returns; the
    // last line does that.
    FrameTextures textures(mpVideoRenderer);
    geometry->SetTextureSource(&textures);
    const int32_t previousShader = renderer->GetShader();
    // Shader 0 means the renderer's current shader is kept, and then nothing needs restoring
    // either.
    if (mShader != 0) renderer->SetShader(mShader);
    for (int32_t i = 0; i < mRenderTimes; ++i) geometry->Render(params);
    // Flushed while the movie's shader and texture source are still set, so that pending drawing
    // does not pick up the restored ones.
    renderer->Flush();
    if (mShader != 0) renderer->SetShader(previousShader);
    geometry->SetTextureSource(nullptr);
}

// ---- Implementation factory ----

QvMoviePlayerImplFactory::QvMoviePlayerImplFactory(Vy::Allocator::ICoreAllocator* allocator,
                                                   FrameConverter* converter, IMovieRenderer* renderer,
                                                   ITextureManipulator* manipulator, IVideoDecoderSource* decoders)
    : mpAllocator(allocator),
      mpConverter(converter),
      mpRenderer(renderer),
      mpManipulator(manipulator),
      mpDecoders(decoders) {}

// Destroys the pipelines still waiting. Their decoders go back to the decoder source, so that
// source and the allocator have to outlive the factory.
QvMoviePlayerImplFactory::~QvMoviePlayerImplFactory() { mUnloadQueue.Process(); }

// Returns null when the player object cannot be allocated. A player whose pipeline could not be
// built is still returned, and its InternalStart then fails.
IMoviePlayerImpl* QvMoviePlayerImplFactory::CreatePlayer(const AssetDescriptor& descriptor, const char* path) {
    // The control factory destroys players through allocator 0; their
    // pipelines come from this factory's allocator.
    return CoreNew<QvMoviePlayer>("QvMoviePlayer", this, descriptor, path);
}

}  // namespace Vy::kivaux::runtime
