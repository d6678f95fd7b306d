// The host's movies: a fixed pool of four players behind the Movie facade,
// which hands out handles 0 to 3. Each player owns one movie-library player
// with the host's decoder and renderer glue, advances it once per frame from
// the shell's per-frame handlers and draws its current frame either in the
// shell's render phase (auto-render) or when its owner asks (Movie::Render).
// While a movie plays, the data chunks it carries are appended to
// "data.out".
//
// Threads: every caller is on the game's thread; each player's operations
// are serialised by its own mutex ("VoroMovieMutex"), except
// Movie::IsMoviePlaying, which reads without it. The movie library's decode
// thread calls only the decoder glue.
#pragma once

#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/thread/sync/mutex.h"
#include "host/framework/process_manager.h"
#include "host/media/media_host.h"

namespace qv::graphics {
class CompiledState;
}
namespace qv::movie {
class MoviePlayer;
class IVideoDecoder;
class IAudioDecoder;
class IAudioRenderer;
}  // namespace qv::movie

namespace Voro {

class VideoRenderer_Qv4;
class VideoRenderableOperations_Qv4;
class MovieDataDump;

// Where a movie is drawn: x and y of -1 centre it; width and height only
// appear in the layout trace.
struct MovieLayout {
  int32_t bFitToScreen = 0;
  int32_t x = -1;
  int32_t y = -1;
  int32_t width = -1;
  int32_t height = -1;
  int32_t reserved = 0;
};

// Told the handle once when its movie ends or cannot start.
class MovieFinishListener {
 public:
  virtual void MovieFinished(int32_t handle) = 0;

 protected:
  ~MovieFinishListener() = default;
};

// The drawn position and scale of a w x h movie on a W x H back buffer.
struct MoviePlacement {
  float x, y, scaleX, scaleY;
};
MoviePlacement ComputeMoviePlacement(float backBufferWidth, float backBufferHeight, float movieWidth,
                                     float movieHeight, const MovieLayout& layout);

class VoroMoviePlayer final : public ProcessHandler, public RenderCallback {
 public:
  enum State : int32_t { STATE_START_REQUESTED = 0, STATE_INITIALISED = 1, STATE_IDLE = 2 };
  static constexpr uint32_t kFileNameSize = 128;

  VoroMoviePlayer();
  ~VoroMoviePlayer() override;
  VoroMoviePlayer(const VoroMoviePlayer&) = delete;
  VoroMoviePlayer& operator=(const VoroMoviePlayer&) = delete;

  void SetIndex(int32_t index) { mIndex = index; }
  int32_t GetIndex() const { return mIndex; }

  void Start(const char* fileName, const MovieLayout& layout, MovieFinishListener* listener, bool autoRender);
  void Stop();
  // The per-frame update.
  void Process() override;
  // Draws the current frame once the movie has started.
  void Render(qv::graphics::Camera* camera) override;

  bool IsPlaying() const;
  bool IsIdle() const { return mState == STATE_IDLE; }
  int32_t GetState() const { return mState; }
  bool IsStarted() const { return mbStarted; }

  void Pause();
  void Resume();
  void SetVolume(int32_t percent);
  int32_t GetVolume();
  int32_t GetNumFrames();
  int32_t GetCurrentFrame();
  int32_t GetFrameRate();
  int32_t GetBufferSize();
  int32_t GetBufferedBytes();
  const char* GetFileName() const { return mFileName; }
  qv::movie::MoviePlayer* GetLibraryPlayer() const { return mpMoviePlayer; }
  VideoRenderer_Qv4* GetVideoRenderer() const { return mpVideoRenderer; }

 private:
  bool Initialize();
  void LayOut();
  void StopLocked();
  void Finish();

  int32_t mIndex = -1;
  int32_t mState = STATE_IDLE;
  bool mbStarted = false;
  bool mbAutoRender = false;
  bool mbPrepared = false;
  bool mbRenderCallbackAdded = false;
  bool mbHandlerAdded = false;
  float mVolume = 1.0f;
  MovieLayout mLayout;
  MovieFinishListener* mpListener = nullptr;
  char mFileName[kFileNameSize] = {};
  Vy::Allocator::ICoreAllocator* mpAllocator = nullptr;
  qv::movie::MoviePlayer* mpMoviePlayer = nullptr;
  qv::movie::IVideoDecoder* mpVideoDecoder = nullptr;
  qv::movie::IAudioDecoder* mpAudioDecoder = nullptr;
  VideoRenderer_Qv4* mpVideoRenderer = nullptr;
  qv::movie::IAudioRenderer* mpAudioRenderer = nullptr;
  VideoRenderableOperations_Qv4* mpRenderableOperations = nullptr;
  MovieDataDump* mpDataHandler = nullptr;
  // Borrowed from immediate mode, which keeps it.
  qv::graphics::CompiledState* mpCompiledState = nullptr;
  Vy::Thread::MutexParameters mMutexParameters{true, "VoroMovieMutex"};
  Vy::Thread::Mutex mMutex{&mMutexParameters};
};

class Movie {
 public:
  static constexpr int32_t NUM_MOVIE_PLAYERS = 4;

  static void Initialize();
  static void Shutdown();
  // The handle of the first idle player, started; -1 when all are busy.
  static int32_t PlayMovie(const char* fileName, const MovieLayout& layout, MovieFinishListener* listener,
                           bool autoRender);
  static void StopMovie(int32_t handle);
  static bool IsMoviePlaying(int32_t handle);
  static void Render(int32_t handle);
  static void Pause(int32_t handle);
  static void Resume(int32_t handle);
  static void SetVolume(int32_t handle, int32_t percent);
  static int32_t GetVolume(int32_t handle);
  static int32_t GetNumFrames(int32_t handle);
  static int32_t GetCurrentFrame(int32_t handle);
  static int32_t GetFrameRate(int32_t handle);
  static int32_t GetBufferSize(int32_t handle);
  static int32_t GetBufferedBytes(int32_t handle);
  static VoroMoviePlayer* GetPlayer(int32_t handle);
};

}  // namespace Voro
