/*
 * Joins three host sound singletons into the one media object the screens use. Volume, pausing and
 * piece information go to the soundtrack or the sound effects, while the music's playing state and
 * position come from the viewer sound. Screen listeners sit in a fixed table, and the object
 * itself listens to the soundtrack only while that table holds at least one.
 */
#include "host/screens/media_bridge.h"

#include "host/engineallocator/engine_allocator.h"
#include "host/media/sound_effects.h"
#include "host/media/soundtrack.h"
#include "host/screens/screen_media.h"
#include "host/viewersound/viewer_sound.h"

namespace Voro {
namespace {

// With all eight slots taken, AddListener stores nothing and reports nothing.
constexpr int kListeners = 8;
using voro::ViewerQV45Sound;

// Passes the soundtrack's piece changes on to the screens' listeners.
class HostScreenMedia final : public ScreenMedia, public SoundTrackListener {
 public:
  void PauseSoundTrack() override { SoundTrack::GetInstance().Pause(); }
  void ResumeSoundTrack() override { SoundTrack::GetInstance().Resume(); }
  const char* GetMediaInfo(int32_t index) override {
    const SoundTrackMediaInfo info = SoundTrack::GetInstance().GetMediaInfo();
    switch (index) {
      case 0: return info.pSongTitle;
      case 1: return info.pArtist;
      case 2: return info.pAlbum;
      default: return nullptr;
    }
  }
  float GetSoundTrackVolume() override { return SoundTrack::GetInstance().GetVolume(); }
  void SetSoundTrackVolume(float volume) override { SoundTrack::GetInstance().SetVolume(volume); }
  float GetEffectsVolume() override { return SoundEffects::GetInstance().GetVolume(); }
  void SetEffectsVolume(float volume) override { SoundEffects::GetInstance().SetVolume(volume); }
  void AddListener(ScreenSoundTrackListener* listener) override {
    bool any = false;
    for (ScreenSoundTrackListener*& slot : m_pListeners) {
      // Takes the first free slot, then nulls the parameter so that later free slots stay empty.
      // Duplicates are not looked for: a listener added twice fills two slots and is called twice
      // for each piece.
      if (slot == nullptr && listener != nullptr) {
        slot = listener;
        listener = nullptr;
      }
      any = any || slot != nullptr;
    }
    if (any && !m_bListening) {
      SoundTrack::GetInstance().AddListener(this);
      m_bListening = true;
    }
  }
  void RemoveListener(ScreenSoundTrackListener* listener) override {
    bool any = false;
    for (ScreenSoundTrackListener*& slot : m_pListeners) {
      // Clears every slot that holds the listener, so one call undoes repeated adds. The gap stays
      // until a later add fills it.
      if (slot == listener) slot = nullptr;
      any = any || slot != nullptr;
    }
    // The last removal ends the soundtrack registration; the flag keeps adds and removes there
    // strictly paired.
    if (!any && m_bListening) {
      SoundTrack::GetInstance().RemoveListener(this);
      m_bListening = false;
    }
  }
  bool IsMusicPlaying() override { return ViewerQV45Sound::GetInstance().IsMP3Playing(); }
  void GetMusicPosition(float* seconds, float* length) override {
    ViewerQV45Sound::GetInstance().GetMP3Times(seconds, length);
  }
  // The viewer sound starts again on the engine's default allocator; without
  // one it stays down.
  void StartSoundPlayer() override {
    ViewerQV45Sound& sound = ViewerQV45Sound::GetInstance();
    if (!sound.IsInitialized() && GetEngineDefaultAllocator() != nullptr) sound.Initialize(GetEngineDefaultAllocator());
  }
  void ShutdownSoundPlayer() override { ViewerQV45Sound::GetInstance().Release(); }

  void SoundTrackPieceStarted() override {
    for (ScreenSoundTrackListener* listener : m_pListeners)
      if (listener != nullptr) listener->OnMediaChanged();
  }

 private:
  ScreenSoundTrackListener* m_pListeners[kListeners] = {};
  bool m_bListening = false;
};

// Static storage keeps the pointer given to SetScreenMedia valid until the program exits.
// Installing again passes the same object, listeners included.
HostScreenMedia gHostMedia;

}  // namespace

void InstallScreenMedia() { SetScreenMedia(&gHostMedia); }

}  // namespace Voro
