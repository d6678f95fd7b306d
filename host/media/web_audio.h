// The host's web audio: MP3 streams of web offers, played through the
// legacy sound library's generic player from the "URL:" device, which serves
// the stream now playing whatever file name is opened on it. Its factory
// recognises an MP3 stream by its first bytes. Game's thread only; every
// call into the player is made under the audio system lock.
#pragma once

#include <cstdint>

#include "quibinterface/common/webmedia/web_media.h"

namespace Zod9 {
class GenericPlayer;
}

namespace Voro {

class WebAudio final : public WebMedia {
 public:
  static constexpr uint32_t kStreamBufferSize = 0x40000;

  WebAudio();
  // The player must have been shut down.
  ~WebAudio() override;
  WebAudio(const WebAudio&) = delete;
  WebAudio& operator=(const WebAudio&) = delete;

  bool WebMediaStartup() override;
  bool WebMediaPlay() override;
  bool WebMediaIsPlaying() override;
  void WebMediaPause() override;
  void WebMediaResume() override;
  bool WebMediaUpdate() override;
  void WebMediaStop() override;
  void WebMediaShutdown() override;
  // Position and total in hundredths of a second.
  void WebMediaGetFrameInfo(WebMediaFrameInfo* info) override;
  uint32_t WebMediaGetPlayerVolume() override;
  void WebMediaSetPlayerVolume(uint32_t volume) override;
  bool WebMediaIsStarved(Quib::Stream*) override { return false; }
  bool WebMediaIsBufferReady(Quib::Stream*) override { return true; }
  int32_t WebMediaGetType() override { return kMediaAudio; }

  // The name the last play opened on the "URL:" device.
  const char* GetFileName() const { return mFileName; }
  bool HasPlayer() const { return m_pPlayer != nullptr; }

 private:
  alignas(16) uint8_t mStreamBuffer[kStreamBufferSize];
  Zod9::GenericPlayer* m_pPlayer = nullptr;
  uint32_t mPosition = 0;  // hundredths of a second
  char mFileName[32] = {};
};

// MP3 streams: an ID3v2 tag, or a valid MPEG audio frame header.
bool IsMp3Stream(const uint8_t* data, uint32_t size);

class WebAudioFactory final : public WebMediaFactory {
 public:
  bool CanPlay(const uint8_t* data, uint32_t size) override { return IsMp3Stream(data, size); }
  WebMedia* Create() override { return new WebAudio(); }
  void Destroy(WebMedia* player) override { delete player; }
};

}  // namespace Voro
