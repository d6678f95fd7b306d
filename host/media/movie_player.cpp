/*
 * Takes movies from a start request to teardown, driven by the per-frame update. PlayMovie picks
 * an idle player and Start only records the request; the next Process builds the library player
 * with its decoders and renderers, asks PreparePlayer until it says yes, then decodes once per
 * update. When the library reports the end, or the build fails, Finish tells the listener and
 * StopLocked frees everything and unregisters the player. mState, mbPrepared and mbStarted say how
 * far a player has got.
 */
#include "host/media/movie_player.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "engine/core/debug/assert.h"
#include "engine/filesys/async_op.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/device.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/raster.h"
#include "engine/movie/movieplayer/movie_player.h"
#include "engine/movie/vychunk/vychunk_parse.h"
#include "engine/movie/zod9audio/movie_audio_glue.h"
#include "host/engineallocator/engine_allocator.h"
#include "host/media/movie_video_glue.h"
#include "platform/debug/debug_output.h"

namespace Voro {

// Appends every data chunk of the playing movie to "data.out".
class MovieDataDump {
 public:
  static constexpr uint32_t kOpenReadWriteCreateOrTruncate = 7;

  MovieDataDump() {
    qv::core::filesys::AsyncOp open;
    open.Open("data.out", kOpenReadWriteCreateOrTruncate);
    open.WaitForCompletion();
    mpHandle = open.GetResultHandle();
  }
  ~MovieDataDump() {
    if (mpHandle == nullptr) return;
    qv::core::filesys::AsyncOp close;
    close.Close(mpHandle);
    close.WaitForCompletion();
  }
  MovieDataDump(const MovieDataDump&) = delete;
  MovieDataDump& operator=(const MovieDataDump&) = delete;

  // Static because the library takes a plain function and a context pointer, here the dump object.
  // The position moves on by the bytes actually written: full writes of 100 and 50 bytes land at
  // offsets 0 and 100.
  static void Append(void* data, unsigned size, void* self) {
    auto* dump = static_cast<MovieDataDump*>(self);
    if (data == nullptr || size == 0 || dump->mpHandle == nullptr) return;
    qv::core::filesys::AsyncOp write;
    write.Write(dump->mpHandle, data, dump->mPosition, size);
    write.WaitForCompletion();
    dump->mPosition += write.GetResultSize();
  }

 private:
  qv::core::filesys::Handle* mpHandle = nullptr;
  uint64_t mPosition = 0;
};

namespace {

constexpr float kLayoutWidth = 1280.0f;
constexpr float kLayoutHeight = 720.0f;
constexpr int kVideoBufferSize = 0x100000;
constexpr int kPriorityThreshold = 0x100000;
constexpr int kDecodeThreadProcessor = 2;
constexpr unsigned kNumVideoRenderables = 6;

void Trace(const char* text) {
  platform::DebugOutput(text);
  platform::DebugOutput("\n");
}

// Gives null, without running the constructor, when there is no allocator or Alloc fails. What is
// made here goes back through DeleteOn with the same allocator.
template <class T, class... Args>
T* NewOn(Vy::Allocator::ICoreAllocator* allocator, const char* name, Args&&... args) {
  if (allocator == nullptr) return nullptr;
  void* memory = allocator->Alloc(sizeof(T), name, 0, alignof(T) < 16 ? 16 : alignof(T), 0);
  return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Skips null and clears the caller's pointer, which lets StopLocked run on a half-built set of
// objects. An interface type needs a virtual destructor and the very address Alloc returned, since
// Free gets this pointer.
template <class T>
void DeleteOn(Vy::Allocator::ICoreAllocator* allocator, T*& object) {
  if (object == nullptr) return;
  std::destroy_at(object);
  allocator->Free(object);
  object = nullptr;
}

VoroMoviePlayer* Players() {
  static VoroMoviePlayer players[Movie::NUM_MOVIE_PLAYERS];
  return players;
}

bool ValidHandle(int32_t handle) { return handle >= 0 && handle < Movie::NUM_MOVIE_PLAYERS; }

}  // namespace

// Any negative x or y centres the movie on that axis; fitting to the screen ignores the position.
// Fitting 640 x 360 to 1920 x 1080 gives scale 3 on both axes.
MoviePlacement ComputeMoviePlacement(float W, float H, float w, float h, const MovieLayout& layout) {
  if (layout.bFitToScreen != 0) return MoviePlacement{0.0f, 0.0f, W / w, H / h};
  // Above 1280 wide the movie keeps its own size and the 1280 x 720 layout area is centred. On
  // 1920 x 1080, x 100 becomes 100 + 320 = 420 and y 50 becomes 50 + 180 = 230. Only the width
  // picks this case.
  if (W > kLayoutWidth) {
    const float x = layout.x < 0 ? (W - w) / 2.0f : float(layout.x) + (W - kLayoutWidth) / 2.0f;
    const float y = layout.y < 0 ? (H - h) / 2.0f : float(layout.y) + (H - kLayoutHeight) / 2.0f;
    return MoviePlacement{x, y, 1.0f, 1.0f};
  }
  // At 1280 wide or less, position and size scale with the screen. On 640 x 480 the scales are 0.5
  // and 0.667, so x 100 becomes 50, and a 640 wide movie is drawn 320 wide and centred at x 160.
  const float scaleX = W / kLayoutWidth, scaleY = H / kLayoutHeight;
  const float x = layout.x < 0 ? (W - w * scaleX) / 2.0f : float(layout.x) * scaleX;
  const float y = layout.y < 0 ? (H - h * scaleY) / 2.0f : float(layout.y) * scaleY;
  return MoviePlacement{x, y, scaleX, scaleY};
}

VoroMoviePlayer::VoroMoviePlayer() = default;

VoroMoviePlayer::~VoroMoviePlayer() { Stop(); }

// Only records the request; Process opens the file at the next update. The player must be idle,
// because the fields are overwritten without taking a running movie down. Names longer than 127
// characters are cut.
void VoroMoviePlayer::Start(const char* fileName, const MovieLayout& layout, MovieFinishListener* listener,
                            bool autoRender) {
  Vy::Thread::ScopedLock lock(mMutex);
  mLayout = layout;
  mpListener = listener;
  snprintf(mFileName, sizeof mFileName, "%s", fileName != nullptr ? fileName : "");
  mbAutoRender = autoRender;
  mState = STATE_START_REQUESTED;
  if (ProcessManager* handlers = GetMediaHost().frameHandlers; handlers != nullptr && !mbHandlerAdded) {
    handlers->AddHandler(this);
    mbHandlerAdded = true;
  }
}

// Returns false when the library player cannot be made or the file is not accepted; the caller's
// Finish then frees what was built. True does not mean ready to play: mbPrepared tells that.
bool VoroMoviePlayer::Initialize() {
  mpAllocator = GetEngineDefaultAllocator();
  mpMoviePlayer = NewOn<qv::movie::MoviePlayer>(mpAllocator, "qv::movie::MoviePlayer object", mpAllocator);
  QV_ASSERT_MSG(mpMoviePlayer != nullptr, "Unable to create MoviePlayer");
  if (mpMoviePlayer == nullptr) return false;
  mpMoviePlayer->SetStreamerParseFunc(qv::movie::VyChunkStreamerParseFunc);
  mpMoviePlayer->SetStreamerVideoFilterFunc(qv::movie::VyChunkStreamerVideoFilterFunc);
  mpMoviePlayer->SetStreamerAudioFilterFunc(qv::movie::VyChunkStreamerAudioFilterFunc);

  mpVideoDecoder = NewOn<qv::movie::VideoDecoder_Vp6>(mpAllocator, "qv::movie::VideoDecoder_Vp6 object",
                                                      uint32_t(qv::movie::VideoRenderable::VIDEOFORMAT_YV12_BORDER48));
  QV_ASSERT_MSG(mpVideoDecoder != nullptr, "createNewMoviePlayer: Unable to create gVideoDecoder\n");
  mpAudioDecoder = NewOn<qv::movie::AudioDecoder_Zod9>(mpAllocator, "qv::movie::AudioDecoder_Zod9 object", mpAllocator);
  QV_ASSERT_MSG(mpAudioDecoder != nullptr, "Unable to create AudioDecoder");
  mpMoviePlayer->SetVideoDecoder(mpVideoDecoder);
  mpMoviePlayer->SetAudioDecoder(mpAudioDecoder);

  mpCompiledState = qv::graphics::ImmediateMode::CompiledStateGet(
      qv::graphics::ImmediateMode::CS_COLOR | qv::graphics::ImmediateMode::CS_TEXTURE,
      qv::graphics::PRIMITIVETYPE_TRIANGLESTRIPS);
  mpVideoRenderer = NewOn<VideoRenderer_Qv4>(mpAllocator, "VideoRenderer_Qv4 object", mpAllocator, mpCompiledState);
  QV_ASSERT_MSG(mpVideoRenderer != nullptr, "Unable to create VideoRenderer");
  mpAudioRenderer = NewOn<qv::movie::AudioRenderer_Zod9>(mpAllocator, "qv::movie::AudioRenderer_Zod9 object");
  QV_ASSERT_MSG(mpAudioRenderer != nullptr, "Unable to create AudioRenderer");
  mpMoviePlayer->SetVideoRenderer(mpVideoRenderer);
  mpMoviePlayer->SetAudioRenderer(mpAudioRenderer);

  mpRenderableOperations = NewOn<VideoRenderableOperations_Qv4>(mpAllocator, "VideoRenderableOperations_Qv4 object");
  QV_ASSERT_MSG(mpRenderableOperations != nullptr, "Unable to create VideoRenderableOperations");
  if (mpRenderableOperations != nullptr) mpRenderableOperations->Init(mpAllocator);
  mpMoviePlayer->SetVideoRenderableOperations(mpRenderableOperations);

  mpDataHandler = NewOn<MovieDataDump>(mpAllocator, "DataHandler object");
  QV_ASSERT_MSG(mpDataHandler != nullptr, "VoroMoviePlayer::Initialize: Unable to create m_pDataHandler");
  if (mpDataHandler != nullptr)
    mpMoviePlayer->SetDataCallback(MovieDataDump::Append, mpDataHandler, qv::movie::VyChunkStreamerDataFilterFunc);

  char text[kFileNameSize + 64];
  snprintf(text, sizeof text, "Voro: Setting video file to play [%s]", mFileName);
  Trace(text);
  if (mpMoviePlayer->SetVideoFile(mFileName, 0, 0) != 0) {
    QV_FAIL_MSG("Unable to find movie file");
    return false;
  }
  mpMoviePlayer->OpenFiles(kVideoBufferSize, kPriorityThreshold);
  mpMoviePlayer->SetVideoDecodeThreadProcessor(kDecodeThreadProcessor);
  mpMoviePlayer->SetNumVideoRenderables(kNumVideoRenderables);
  // Applies the volume set before the library player existed, or left by the previous movie in
  // this slot, since stopping does not reset mVolume.
  mpMoviePlayer->SetVolume(mVolume);
  // Preparing may take several updates; when this first try says no, Process asks again. LayOut
  // runs once per movie, at the first yes.
  mbPrepared = mpMoviePlayer->PreparePlayer(false);
  if (mbPrepared) LayOut();
  return true;
}

// Reads the back buffer size once per movie, so a later change of size does not move a running
// one.
void VoroMoviePlayer::LayOut() {
  qv::graphics::Raster* backBuffer = qv::graphics::Device::GetRaster();
  const float W = backBuffer != nullptr ? float(backBuffer->GetWidth()) : 0.0f;
  const float H = backBuffer != nullptr ? float(backBuffer->GetHeight()) : 0.0f;
  const float w = float(mpMoviePlayer->GetVideoWidth()), h = float(mpMoviePlayer->GetVideoHeight());
  const MoviePlacement p = ComputeMoviePlacement(W, H, w, h, mLayout);
  char text[256];
  snprintf(text, sizeof text, "XPOS[%f] YPOS[%f] SCALEX[%f] SCALEY[%f] WIDTH[%d] HEIGHT[%d] VWIDTH[%f] VHEIGHT[%f]",
           double(p.x), double(p.y), double(p.scaleX), double(p.scaleY), mLayout.width, mLayout.height, double(w),
           double(h));
  Trace(text);
  mpMoviePlayer->SetVideoPositionX(p.x);
  mpMoviePlayer->SetVideoPositionY(p.y);
  mpMoviePlayer->SetVideoScaleX(p.scaleX);
  mpMoviePlayer->SetVideoScaleY(p.scaleY);
}

// The listener hears of the end before the player is taken down; it may
// stop the movie itself.
void VoroMoviePlayer::Finish() {
  // Runs with mMutex held, so a listener that stops this movie locks it again on the same thread;
  // StopLocked below then finds an idle player and returns at once.
  MovieFinishListener* listener = mpListener;
  if (listener != nullptr) listener->MovieFinished(mIndex);
  StopLocked();
}

void VoroMoviePlayer::Process() {
  Vy::Thread::ScopedLock lock(mMutex);
  if (mState == STATE_START_REQUESTED) {
    if (!Initialize()) {
      Finish();
      return;
    }
    mState = STATE_INITIALISED;
  }
  if (mpMoviePlayer == nullptr) return;
  if (!mbPrepared) {
    mbPrepared = mpMoviePlayer->PreparePlayer(false);
    if (mbPrepared) LayOut();
  }
  if (!mbPrepared) return;
  // Done on the first prepared update only, as mbStarted is set right after. The flag records that
  // add was called, so StopLocked knows whether there is a callback to remove.
  if (mbAutoRender && !mbStarted) {
    if (void (*add)(RenderCallback*) = GetMediaHost().addRenderCallback) {
      add(this);
      mbRenderCallbackAdded = true;
    }
  }
  mbStarted = true;
  if (mpMoviePlayer->IsFinished())
    Finish();
  else
    mpMoviePlayer->Decode();
}

// The camera is not used, and Movie::Render passes null. mbStarted holds back drawing until
// Process has seen the movie prepared, which matters when the owner asks for frames itself.
void VoroMoviePlayer::Render(qv::graphics::Camera*) {
  Vy::Thread::ScopedLock lock(mMutex);
  if (mpMoviePlayer != nullptr && !mpMoviePlayer->IsFinished() && mbStarted) mpMoviePlayer->Render();
}

void VoroMoviePlayer::Stop() {
  Vy::Thread::ScopedLock lock(mMutex);
  StopLocked();
}

// The caller holds mMutex. Cleans up alike after a complete run, a failed Initialize and a start
// never taken up, and does nothing on an idle player. The listener is not told; only Finish does
// that.
void VoroMoviePlayer::StopLocked() {
  // A start that no update has taken up yet is called off as well; left
  // alone, the next update would start the movie after all.
  if (mpMoviePlayer == nullptr && mState != STATE_START_REQUESTED) return;
  // Shuts the library player down first, while the decoders, renderers and dump it was given still
  // exist. The renderable operations go last, after the player that was handed them.
  if (mpMoviePlayer != nullptr) mpMoviePlayer->Shutdown();
  DeleteOn(mpAllocator, mpDataHandler);
  mpCompiledState = nullptr;
  DeleteOn(mpAllocator, mpVideoDecoder);
  DeleteOn(mpAllocator, mpVideoRenderer);
  DeleteOn(mpAllocator, mpAudioDecoder);
  DeleteOn(mpAllocator, mpAudioRenderer);
  DeleteOn(mpAllocator, mpMoviePlayer);
  DeleteOn(mpAllocator, mpRenderableOperations);
  mpListener = nullptr;
  mFileName[0] = '\0';
  mState = STATE_IDLE;
  mbPrepared = false;
  // The flags match each removal to its registration. The host's pointers must still be set here,
  // so players have to be stopped before ResetMediaHost; otherwise the removal is skipped and the
  // shell keeps its pointer to this player.
  if (mbHandlerAdded) {
    if (ProcessManager* handlers = GetMediaHost().frameHandlers) handlers->RemoveHandler(this);
    mbHandlerAdded = false;
  }
  if (mbRenderCallbackAdded) {
    if (int (*remove)(RenderCallback*) = GetMediaHost().removeRenderCallback) remove(this);
    mbRenderCallbackAdded = false;
  }
  mbStarted = false;
}

// False until the current frame is above 0, even though the slot is already taken, which is why
// PlayMovie also asks IsIdle.
bool VoroMoviePlayer::IsPlaying() const {
  return mpMoviePlayer != nullptr && !mpMoviePlayer->IsFinished() && mpMoviePlayer->GetCurrentFrame() > 0;
}

// Acts on a live library player only: a pause asked for while the start is pending is dropped,
// unlike a volume, which is kept for Initialize.
void VoroMoviePlayer::Pause() {
  Vy::Thread::ScopedLock lock(mMutex);
  if (mpMoviePlayer != nullptr) mpMoviePlayer->Pause();
}

void VoroMoviePlayer::Resume() {
  Vy::Thread::ScopedLock lock(mMutex);
  if (mpMoviePlayer != nullptr) mpMoviePlayer->UnPause();
}

void VoroMoviePlayer::SetVolume(int32_t percent) {
  Vy::Thread::ScopedLock lock(mMutex);
  mVolume = float(percent) / 100.0f;
  if (mpMoviePlayer != nullptr) mpMoviePlayer->SetVolume(mVolume);
}

// A live library player has the last word on the volume. Adding 0.5 rounds to the nearest percent:
// 0.296 gives 30.1 and so 30, where the cast alone would give 29.
int32_t VoroMoviePlayer::GetVolume() {
  Vy::Thread::ScopedLock lock(mMutex);
  if (mpMoviePlayer != nullptr) mVolume = mpMoviePlayer->GetVolume();
  return int32_t(mVolume * 100.0f + 0.5f);
}

int32_t VoroMoviePlayer::GetNumFrames() {
  Vy::Thread::ScopedLock lock(mMutex);
  return mpMoviePlayer != nullptr ? int32_t(mpMoviePlayer->GetTotalFrames()) : 0;
}

int32_t VoroMoviePlayer::GetCurrentFrame() {
  Vy::Thread::ScopedLock lock(mMutex);
  return mpMoviePlayer != nullptr ? mpMoviePlayer->GetCurrentFrame() : 0;
}

int32_t VoroMoviePlayer::GetFrameRate() {
  Vy::Thread::ScopedLock lock(mMutex);
  return mpMoviePlayer != nullptr ? int32_t(mpMoviePlayer->GetFrameRate()) : 0;
}

int32_t VoroMoviePlayer::GetBufferSize() {
  Vy::Thread::ScopedLock lock(mMutex);
  return mpMoviePlayer != nullptr ? mpMoviePlayer->GetVideoStreamBufferSize() : -1;
}

int32_t VoroMoviePlayer::GetBufferedBytes() {
  Vy::Thread::ScopedLock lock(mMutex);
  return mpMoviePlayer != nullptr ? mpMoviePlayer->GetVideoStreamBufferedBytes() : -1;
}

// ---- Facade ----

VoroMoviePlayer* Movie::GetPlayer(int32_t handle) { return ValidHandle(handle) ? &Players()[handle] : nullptr; }

// Must run before the first PlayMovie: the index is the handle the listener is told, and it stays
// -1 until set here.
void Movie::Initialize() {
  for (int32_t i = 0; i < NUM_MOVIE_PLAYERS; ++i) Players()[i].SetIndex(i);
}

void Movie::Shutdown() {
  for (int32_t i = 0; i < NUM_MOVIE_PLAYERS; ++i) Players()[i].Stop();
}

int32_t Movie::PlayMovie(const char* fileName, const MovieLayout& layout, MovieFinishListener* listener,
                         bool autoRender) {
  // Only an idle player is free: one whose start is still pending, or whose
  // first frame is not up yet, is busy all the same.
  for (int32_t i = 0; i < NUM_MOVIE_PLAYERS; ++i) {
    VoroMoviePlayer& player = Players()[i];
    if (!player.IsIdle() || player.IsPlaying()) continue;
    // The handle comes back before the file is opened; a file that cannot be played is reported
    // later through the listener, from Process.
    player.Start(fileName, layout, listener, autoRender);
    return i;
  }
  return -1;
}

void Movie::StopMovie(int32_t handle) {
  QV_ASSERT_MSG(ValidHandle(handle), "Handle out of bounds");
  if (ValidHandle(handle)) Players()[handle].Stop();
}

bool Movie::IsMoviePlaying(int32_t handle) {
  QV_ASSERT_MSG(ValidHandle(handle), "Handle out of bounds");
  return ValidHandle(handle) && Players()[handle].IsPlaying();
}

void Movie::Render(int32_t handle) {
  if (ValidHandle(handle)) Players()[handle].Render(nullptr);
}

void Movie::Pause(int32_t handle) {
  if (ValidHandle(handle)) Players()[handle].Pause();
}

void Movie::Resume(int32_t handle) {
  if (ValidHandle(handle)) Players()[handle].Resume();
}

void Movie::SetVolume(int32_t handle, int32_t percent) {
  if (ValidHandle(handle)) Players()[handle].SetVolume(percent);
}

int32_t Movie::GetVolume(int32_t handle) { return ValidHandle(handle) ? Players()[handle].GetVolume() : 0; }
// From here on a bad handle reads the same as a slot with no movie: 0, or -1 for the two buffer
// queries.
int32_t Movie::GetNumFrames(int32_t handle) { return ValidHandle(handle) ? Players()[handle].GetNumFrames() : 0; }
int32_t Movie::GetCurrentFrame(int32_t handle) {
  return ValidHandle(handle) ? Players()[handle].GetCurrentFrame() : 0;
}
int32_t Movie::GetFrameRate(int32_t handle) { return ValidHandle(handle) ? Players()[handle].GetFrameRate() : 0; }
int32_t Movie::GetBufferSize(int32_t handle) { return ValidHandle(handle) ? Players()[handle].GetBufferSize() : -1; }
int32_t Movie::GetBufferedBytes(int32_t handle) {
  return ValidHandle(handle) ? Players()[handle].GetBufferedBytes() : -1;
}

}  // namespace Voro
