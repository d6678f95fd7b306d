// What the screens need of the host's media: the soundtrack (pause, resume,
// now-playing texts, volume, listeners), the sound-effect volume and the
// viewer sound's music player. The media module installs its object; until
// then the screens find none and leave the sound alone.
#pragma once

#include <cstdint>

namespace Voro {

class ScreenSoundTrackListener {
 public:
  virtual void OnMediaChanged() = 0;
  virtual ~ScreenSoundTrackListener() = default;
};

class ScreenMedia {
 public:
  static constexpr int32_t kMediaTexts = 3;  // title, artist, album

  virtual void PauseSoundTrack() = 0;
  virtual void ResumeSoundTrack() = 0;
  // Now-playing text 0 to 2; null when there is none.
  virtual const char* GetMediaInfo(int32_t index) = 0;
  virtual float GetSoundTrackVolume() = 0;
  virtual void SetSoundTrackVolume(float volume) = 0;
  virtual float GetEffectsVolume() = 0;
  virtual void SetEffectsVolume(float volume) = 0;
  virtual void AddListener(ScreenSoundTrackListener* listener) = 0;
  virtual void RemoveListener(ScreenSoundTrackListener* listener) = 0;
  // The viewer sound's music player and the sound player as a whole.
  virtual bool IsMusicPlaying() = 0;
  virtual void GetMusicPosition(float* seconds, float* length) = 0;
  virtual void StartSoundPlayer() = 0;
  virtual void ShutdownSoundPlayer() = 0;
  virtual ~ScreenMedia() = default;
};

void SetScreenMedia(ScreenMedia* media);
// Null until the media module installed itself.
ScreenMedia* GetScreenMedia();

}  // namespace Voro
