// The front end's music: a short queue of media providers, each able to play
// one piece and name it. The built-in local provider plays the host's own
// tracks whenever nothing else is queued; net radio queues its downloads and
// streams through its own provider. The soundtrack advances once per frame
// as a handler of the application's process manager and leaves one second
// between pieces. Playback goes through the viewer sound's MP3 player.
// Game's thread only.
#pragma once

#include <cstdint>

#include "host/framework/process_manager.h"

namespace Voro {

class SoundTrackMediaProviderLocal;

// The three display texts of a piece.
struct SoundTrackMediaInfo {
  const char* pSongTitle = "";
  const char* pArtist = "";
  const char* pAlbum = "";
};

class SoundTrackMediaProvider {
 public:
  virtual SoundTrackMediaInfo GetMediaInfo() = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  virtual void SetVolume(float volume) = 0;
  // The provider's piece has ended.
  virtual void Next() = 0;
  virtual ~SoundTrackMediaProvider() = default;
};

// Told after each piece starts.
class SoundTrackListener {
 public:
  virtual void SoundTrackPieceStarted() = 0;

 protected:
  ~SoundTrackListener() = default;
};

class SoundTrack : public ProcessHandler {
 public:
  static constexpr uint32_t MEDIA_QUEUE_SIZE = 3;
  static constexpr uint32_t MAX_LISTENERS = 8;
  static constexpr uint64_t kGapMilliseconds = 1000;
  static constexpr float kDefaultVolume = 0.3f;

  static SoundTrack& GetInstance();

  // Resets, creates the local provider (which queues itself), starts and
  // joins the application's per-frame handlers.
  void Initialize();
  void Shutdown();

  SoundTrackMediaInfo GetMediaInfo();
  void Pause();
  void Resume();
  // `now` stops the current piece and puts the provider at the head;
  // otherwise it joins the tail once.
  void QueueMedia(SoundTrackMediaProvider* provider, bool now);
  void RemoveMedia(SoundTrackMediaProvider* provider);
  void SetVolume(float volume);
  float GetVolume() const { return mVolume; }

  void AddListener(SoundTrackListener* listener);
  void RemoveListener(SoundTrackListener* listener);

  void Process() override;

  bool IsStopped() const { return mbStopped; }
  SoundTrackMediaProvider* GetCurrentProvider() const { return mpCurrent; }
  SoundTrackMediaProvider* GetQueuedProvider(uint32_t index) const {
    return index < MEDIA_QUEUE_SIZE ? mpQueue[index] : nullptr;
  }
  SoundTrackMediaProviderLocal* GetLocalProvider() const { return mpLocal; }

 private:
  SoundTrack() = default;
  ~SoundTrack() override;
  void PushMediaHead(SoundTrackMediaProvider* provider);
  void PushMediaTail(SoundTrackMediaProvider* provider);
  SoundTrackMediaProvider* PopMediaHead();
  void Reset();

  // Head first; empty slots are null and at the end.
  SoundTrackMediaProvider* mpQueue[MEDIA_QUEUE_SIZE] = {};
  SoundTrackMediaProvider* mpCurrent = nullptr;
  SoundTrackMediaProviderLocal* mpLocal = nullptr;  // owned
  bool mbStopped = true;
  bool mbHandlerAdded = false;
  // When the next piece may start, on the application's clock; 0 while no
  // gap runs.
  uint64_t mGapEnd = 0;
  float mVolume = kDefaultVolume;
  SoundTrackListener* mpListeners[MAX_LISTENERS] = {};
};

}  // namespace Voro
