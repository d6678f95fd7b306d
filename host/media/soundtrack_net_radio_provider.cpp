/*
 * Keeps the one buffer or stream its caller hands over, queues itself, and starts the MP3 player
 * when the soundtrack calls Play. Stop and Next both go through StopPlayer, but only Stop also
 * leaves the soundtrack's queue.
 */
#include "host/media/soundtrack_net_radio_provider.h"

#include "engine/core/debug/assert.h"
#include "host/viewersound/viewer_sound.h"

namespace Voro {

// Stop takes this object out of the soundtrack, which holds plain pointers to its providers.
SoundTrackMediaProviderNetRadio::~SoundTrackMediaProviderNetRadio() {
  Stop();
  m_pStream = nullptr;
}

// Only the pointers are stored, so the buffer and the texts must outlive the piece.
void SoundTrackMediaProviderNetRadio::PlayBuffer(const void* buffer, uint32_t size,
                                                 const SoundTrackMediaInfo* mediaInfo, bool now) {
  m_pBuffer = buffer;
  m_uSize = size;
  m_pMediaInfo = mediaInfo;
  SoundTrack::GetInstance().QueueMedia(this, now);
}

void SoundTrackMediaProviderNetRadio::PlayStream(Quib::Stream* stream, const SoundTrackMediaInfo* mediaInfo, bool now) {
  m_pStream = stream;
  m_pMediaInfo = mediaInfo;
  SoundTrack::GetInstance().QueueMedia(this, now);
}

SoundTrackMediaInfo SoundTrackMediaProviderNetRadio::GetMediaInfo() {
  QV_ASSERT_MSG(m_pMediaInfo != nullptr, "Media info NULL");
  return m_pMediaInfo != nullptr ? *m_pMediaInfo : SoundTrackMediaInfo{};
}

void SoundTrackMediaProviderNetRadio::Play() {
  QV_ASSERT_MSG(m_pBuffer != nullptr || m_pStream != nullptr, "Buffer and Stream are both NULL");
  voro::ViewerQV45Sound& sound = voro::ViewerQV45Sound::GetInstance();
  if (m_pBuffer != nullptr)
    sound.PlayMP3(m_pBuffer, static_cast<int>(m_uSize));
  else if (m_pStream != nullptr)
    sound.PlayMP3File(m_pStream->GetDriveName());
  m_bPlaying = true;
}

// Drops the stream reference even if playback never began; playing a stream again needs a new
// PlayStream.
void SoundTrackMediaProviderNetRadio::StopPlayer() {
  if (m_bPlaying) voro::ViewerQV45Sound::GetInstance().StopMP3();
  m_bPlaying = false;
  m_pStream = nullptr;
}

void SoundTrackMediaProviderNetRadio::Stop() {
  StopPlayer();
  SoundTrack::GetInstance().RemoveMedia(this);
}

// Unlike the local provider it does not queue itself again, so a piece plays once per request.
void SoundTrackMediaProviderNetRadio::Next() { StopPlayer(); }

bool SoundTrackMediaProviderNetRadio::IsPlaying() {
  return m_bPlaying && voro::ViewerQV45Sound::GetInstance().IsMP3Playing();
}

void SoundTrackMediaProviderNetRadio::SetVolume(float volume) {
  voro::ViewerQV45Sound::GetInstance().SetMP3Volume(volume);
}

}  // namespace Voro
