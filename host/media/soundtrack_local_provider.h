// The soundtrack's built-in provider: the host's own tracks, mounted from
// the soundtrack archive and held in memory, played in random order without
// repeating any of the last four. Creating it registers the archive device
// "big:" first in the file system's search path; destroying it takes the
// device away again.
#pragma once

#include <cstdint>

#include "host/media/soundtrack.h"

namespace qv::core {
class BigHandler;
namespace filesys {
class Device;
}
}  // namespace qv::core

namespace Voro {

class SoundTrackMediaProviderLocal final : public SoundTrackMediaProvider {
 public:
  static constexpr uint32_t kNumTracks = 22;
  static constexpr uint32_t kHistorySize = 4;
  static constexpr uint16_t kNoTrack = 0xFFFF;

  struct Track {
    const char* pFileName;  // base name, ".mp3" is added
    const char* pSongTitle;
    const char* pArtist;
    const char* pAlbum;
  };
  static const Track& GetTrack(uint32_t index);

  SoundTrackMediaProviderLocal();
  ~SoundTrackMediaProviderLocal() override;
  SoundTrackMediaProviderLocal(const SoundTrackMediaProviderLocal&) = delete;
  SoundTrackMediaProviderLocal& operator=(const SoundTrackMediaProviderLocal&) = delete;

  SoundTrackMediaInfo GetMediaInfo() override;
  void Play() override;
  void Stop() override;
  bool IsPlaying() override;
  void SetVolume(float volume) override;
  void Next() override;

  uint16_t GetCurrentTrack() const { return mCurrentTrack; }
  uint16_t GetHistory(uint32_t index) const { return index < kHistorySize ? mHistory[index] : kNoTrack; }
  uint64_t GetTrackSize(uint32_t index) const { return index < kNumTracks ? mTrackSizes[index] : 0; }

 private:
  void ChooseTrack();
  void MountArchive();

  bool mbPlaying = false;
  uint16_t mCurrentTrack = kNoTrack;
  // Oldest first.
  uint16_t mHistory[kHistorySize] = {kNoTrack, kNoTrack, kNoTrack, kNoTrack};
  void* mpTrackData[kNumTracks] = {};
  uint64_t mTrackSizes[kNumTracks] = {};
  qv::core::BigHandler* mpArchiveDriver = nullptr;
  qv::core::filesys::Device* mpArchiveDevice = nullptr;
  void* mpArchive = nullptr;
};

}  // namespace Voro
