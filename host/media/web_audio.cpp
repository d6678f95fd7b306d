/*
 * Plays a web offer's MP3 stream through a generic player that lives from WebMediaStartup to
 * WebMediaShutdown. In between, WebMediaPlay opens a fresh name on the \"URL:\" device and
 * WebMediaUpdate, called repeatedly, copies position and length into members that
 * WebMediaGetFrameInfo reads without touching the player. A null m_pPlayer means not started, and
 * the methods that use the player check for it before taking the sound lock.
 */
#include "host/media/web_audio.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/zod9/cmn/generic_player.h"
#include "host/media/sound_lock.h"
#include "platform/debug/debug_output.h"

namespace Voro {
namespace {

// Each play opens a name of its own, so a new stream is never taken for the
// last one's open file.
uint32_t gPlayCounter = 0;
// The MP3 player is linked once per process, by the first WebAudio constructed; later ones skip
// it.
bool gMp3Linked = false;

// The format must take exactly one string; output beyond 255 characters is cut off.
void Trace(const char* format, const char* text) {
  char line[256];
  snprintf(line, sizeof line, format, text);
  platform::DebugOutput(line);
  platform::DebugOutput("\n");
}

// Adding one half before the cast rounds to nearest: 1.237 gives 124, 1.234 gives 123. The input
// must not be negative, as the result is unsigned.
uint32_t ToHundredths(float seconds) { return static_cast<uint32_t>(seconds * 100.0f + 0.5f); }

}  // namespace

// Packs the first four bytes big-endian, so the tag test compares the top three and the frame test
// the top eleven sync bits. The bytes FF FB 90 00 pass: version 3, layer 1, bitrate index 9, rate
// index 0.
bool IsMp3Stream(const uint8_t* data, uint32_t size) {
  if (data == nullptr || size < 4) return false;
  const uint32_t word = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
  if ((word >> 8) == (uint32_t('I') << 16 | uint32_t('D') << 8 | uint32_t('3'))) return true;
  if ((word & 0xFFE00000u) != 0xFFE00000u) return false;
  const uint32_t version = (data[1] >> 3) & 3;
  // This and the tests below refuse reserved header values, which weeds out other data that
  // happens to start with the sync bits. Bitrate index 0, the free format, is refused too.
  if (version == 1) return false;
  const uint32_t layer = (data[1] >> 1) & 3;
  if (layer == 0) return false;
  const uint32_t bitrate = data[2] >> 4;
  if (bitrate == 0 || bitrate == 15) return false;
  const uint32_t rate = (data[2] >> 2) & 3;
  return rate != 3;
}

WebAudio::WebAudio() {
  std::memset(mStreamBuffer, 0, sizeof mStreamBuffer);
  if (!gMp3Linked) {
    gMp3Linked = true;
    SoundLock lock;
    Zod9::GenericPlayer::LinkMp3Player();
  }
}

// Only checks and releases nothing, so WebMediaShutdown has to come first.
WebAudio::~WebAudio() { QV_ASSERT_MSG(m_pPlayer == nullptr, "WebAudio: Destroyed before it was shut down."); }

bool WebAudio::WebMediaStartup() {
  if (m_pPlayer != nullptr) {
    QV_FAIL_MSG("WebAudio: Preparing to start, MP3 player is already initialized.");
    // Releases the old player so that its pointer is not overwritten and lost; the call takes and
    // drops its own lock before the one below.
    WebMediaShutdown();
  }
  SoundLock lock;
  [[maybe_unused]] const int playerResult = Zod9::GenericPlayer::CreateInstance(&m_pPlayer);
  QV_ASSERT_MSG(playerResult == Zod9::RESULT_OK, "WebAudio: Could not create instance of mp3 player.");
  // The pointer, not the result code, decides whether startup succeeded.
  if (m_pPlayer == nullptr) return false;
  m_pPlayer->SetStreamBuffer(mStreamBuffer, kStreamBufferSize, 0);
  return true;
}

bool WebAudio::WebMediaPlay() {
  if (m_pPlayer == nullptr) return false;
  snprintf(mFileName, sizeof mFileName, "URL:\\webaudio_%08X.vp6", gPlayCounter++);
  Trace("WebAudio: WebMediaPlay: Audio Player starting play on [ %s ]", mFileName);
  SoundLock lock;
  return m_pPlayer->PlayFile(mFileName) == 0;
}

bool WebAudio::WebMediaIsPlaying() {
  if (m_pPlayer == nullptr) return false;
  SoundLock lock;
  // Starting from finished means that a query which leaves the status untouched reads as not
  // playing. A paused player still counts as playing.
  int status = Zod9::GenericPlayer::kFinished;
  m_pPlayer->GetPlayStatus(&status);
  return status == Zod9::GenericPlayer::kPlaying || status == Zod9::GenericPlayer::kPaused;
}

void WebAudio::WebMediaPause() {
  QV_ASSERT_MSG(m_pPlayer != nullptr, "WebAudio: Pause: Player is NULL");
  if (m_pPlayer == nullptr) return;
  SoundLock lock;
  m_pPlayer->Pause();
}

void WebAudio::WebMediaResume() {
  QV_ASSERT_MSG(m_pPlayer != nullptr, "WebAudio: Resume: Player is NULL");
  if (m_pPlayer == nullptr) return;
  SoundLock lock;
  m_pPlayer->Resume();
}

bool WebAudio::WebMediaUpdate() {
  if (m_pPlayer == nullptr) return false;
  SoundLock lock;
  int status = Zod9::GenericPlayer::kFinished;
  [[maybe_unused]] const int statusResult = m_pPlayer->GetPlayStatus(&status);
  QV_ASSERT_MSG(statusResult == 0, "WebAudio: Got an error [%d] getting status from the MP3 player.", statusResult);
  if (status != Zod9::GenericPlayer::kPlaying && status != Zod9::GenericPlayer::kPaused) {
    // At the end the position jumps to the last known total, so the frame info shows a completed
    // piece.
    mPosition = m_uTotalFrames;
    return false;
  }
  float position = 0.0f, length = 0.0f;
  const int positionResult = m_pPlayer->GetCurPosInTime(&position);
  QV_ASSERT_MSG(positionResult == 0, "WebAudio: Got an error [%d] getting current position from the audio player.",
                positionResult);
  const int lengthResult = m_pPlayer->GetLengthInTime(&length);
  QV_ASSERT_MSG(lengthResult == 0, "WebAudio: Got an error [%d] getting total length from the audio player.",
                lengthResult);
  // A failed time query does not end playback: the position reads 0 for this update and the
  // previous total stays.
  if (positionResult != 0 || lengthResult != 0) {
    mPosition = 0;
    return true;
  }
  SetTotalFrames(ToHundredths(length));
  mPosition = ToHundredths(position);
  return true;
}

void WebAudio::WebMediaStop() {
  QV_ASSERT_MSG(m_pPlayer != nullptr, "WebAudio: WebMediaStop: Player is NULL.");
  if (m_pPlayer == nullptr) return;
  SoundLock lock;
  m_pPlayer->Stop();
}

void WebAudio::WebMediaShutdown() {
  if (m_pPlayer == nullptr) return;
  SoundLock lock;
  m_pPlayer->Release();
  // Clearing the pointer makes a second shutdown harmless and satisfies the destructor's check.
  m_pPlayer = nullptr;
}

void WebAudio::WebMediaGetFrameInfo(WebMediaFrameInfo* info) {
  info->m_uCurrentFrame = mPosition;
  info->m_uTotalFrames = m_uTotalFrames;
}

uint32_t WebAudio::WebMediaGetPlayerVolume() {
  if (m_pPlayer == nullptr) return 0;
  SoundLock lock;
  float volume = 0.0f;
  m_pPlayer->GetVolume(&volume);
  return ToHundredths(volume);
}

// Volumes are in percent on this side and fractions in the player: 75 becomes 0.75, and the getter
// turns it back into 75.
void WebAudio::WebMediaSetPlayerVolume(uint32_t volume) {
  if (m_pPlayer == nullptr) return;
  SoundLock lock;
  m_pPlayer->SetVolume(static_cast<float>(volume) / 100.0f);
}

}  // namespace Voro
