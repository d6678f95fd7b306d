// The soundtrack's provider for net radio: one downloaded file in memory or
// one open stream at a time, queued into the soundtrack and played through
// the viewer sound's MP3 player (a stream as a streamed file of its virtual
// drive). The three display texts belong to the caller. Game's thread only.
#pragma once

#include <cstdint>

#include "host/media/soundtrack.h"
#include "quib/content/stream/stream.h"
#include "quib/core/base/ref_ptr.h"

namespace Voro {

class SoundTrackMediaProviderNetRadio final : public SoundTrackMediaProvider {
 public:
  SoundTrackMediaProviderNetRadio() = default;
  ~SoundTrackMediaProviderNetRadio() override;
  SoundTrackMediaProviderNetRadio(const SoundTrackMediaProviderNetRadio&) = delete;
  SoundTrackMediaProviderNetRadio& operator=(const SoundTrackMediaProviderNetRadio&) = delete;

  void PlayBuffer(const void* buffer, uint32_t size, const SoundTrackMediaInfo* mediaInfo, bool now);
  void PlayStream(Quib::Stream* stream, const SoundTrackMediaInfo* mediaInfo, bool now);

  SoundTrackMediaInfo GetMediaInfo() override;
  void Play() override;
  // Also takes the provider out of the soundtrack.
  void Stop() override;
  bool IsPlaying() override;
  void SetVolume(float volume) override;
  void Next() override;

 private:
  void StopPlayer();

  const void* m_pBuffer = nullptr;
  uint32_t m_uSize = 0;
  Quib::RefPtr<Quib::Stream> m_pStream;
  const SoundTrackMediaInfo* m_pMediaInfo = nullptr;
  bool m_bPlaying = false;
};

}  // namespace Voro
