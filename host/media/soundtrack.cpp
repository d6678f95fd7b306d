/*
 * Plays one provider at a time, taking the next from a queue and falling back to the local
 * provider when the queue is empty. Process drives it all: called repeatedly, it picks a provider,
 * waits out a gap, starts the piece and later notices that it has ended. While stopped there is no
 * current provider, but queued ones are kept.
 */
#include "host/media/soundtrack.h"

#include <cstdio>

#include "engine/core/debug/assert.h"
#include "host/framework/app_clock.h"
#include "host/media/media_host.h"
#include "host/media/soundtrack_local_provider.h"
#include "platform/debug/debug_output.h"

namespace Voro {

SoundTrack& SoundTrack::GetInstance() {
  static SoundTrack instance;
  return instance;
}

SoundTrack::~SoundTrack() { delete mpLocal; }

void SoundTrack::Reset() {
  for (SoundTrackMediaProvider*& slot : mpQueue) slot = nullptr;
  mpCurrent = nullptr;
  mbStopped = true;
  mGapEnd = 0;
  mVolume = kDefaultVolume;
}

void SoundTrack::Initialize() {
  Reset();
  delete mpLocal;
  mpLocal = new SoundTrackMediaProviderLocal();
  // Reset has just set mbStopped; without that Resume would return at once and leave the old
  // state.
  Resume();
  if (ProcessManager* handlers = GetMediaHost().applicationHandlers; handlers != nullptr && !mbHandlerAdded) {
    handlers->AddHandler(this);
    mbHandlerAdded = true;
  }
}

void SoundTrack::Shutdown() {
  // Clears mpCurrent, so RemoveMedia goes on to search the queue for the local provider.
  Pause();
  // The local provider leaves the queue with its memory.
  RemoveMedia(mpLocal);
  delete mpLocal;
  mpLocal = nullptr;
  if (mbHandlerAdded) {
    if (ProcessManager* handlers = GetMediaHost().applicationHandlers) handlers->RemoveHandler(this);
    mbHandlerAdded = false;
  }
}

SoundTrackMediaInfo SoundTrack::GetMediaInfo() {
  return mpCurrent != nullptr ? mpCurrent->GetMediaInfo() : SoundTrackMediaInfo{};
}

void SoundTrack::Pause() {
  if (mbStopped) return;
  if (mpCurrent != nullptr) mpCurrent->Stop();
  mpCurrent = nullptr;
  mbStopped = true;
}

void SoundTrack::Resume() {
  if (!mbStopped) return;
  // With no gap pending, the first piece after a resume waits a full gap before it starts.
  mGapEnd = 0;
  mbStopped = false;
}

void SoundTrack::QueueMedia(SoundTrackMediaProvider* provider, bool now) {
  if (provider == nullptr) return;
  if (now) {
    // The current provider stays current until the next update finds it idle.
    if (mpCurrent != nullptr) mpCurrent->Stop();
    PushMediaHead(provider);
  } else {
    PushMediaTail(provider);
  }
}

void SoundTrack::PushMediaHead(SoundTrackMediaProvider* provider) {
  // Moves from the end towards the front so that no entry is overwritten before it is copied; in a
  // full queue the last entry drops out.
  for (uint32_t i = MEDIA_QUEUE_SIZE - 1; i > 0; --i) mpQueue[i] = mpQueue[i - 1];
  mpQueue[0] = provider;
}

void SoundTrack::PushMediaTail(SoundTrackMediaProvider* provider) {
  uint32_t uIndex = 0;
  while (uIndex < MEDIA_QUEUE_SIZE && mpQueue[uIndex] != nullptr && mpQueue[uIndex] != provider) ++uIndex;
  QV_ASSERT_MSG(uIndex < MEDIA_QUEUE_SIZE, "Media Queue is full");
  if (uIndex < MEDIA_QUEUE_SIZE) mpQueue[uIndex] = provider;
}

SoundTrackMediaProvider* SoundTrack::PopMediaHead() {
  SoundTrackMediaProvider* head = mpQueue[0];
  for (uint32_t i = 0; i + 1 < MEDIA_QUEUE_SIZE; ++i) mpQueue[i] = mpQueue[i + 1];
  mpQueue[MEDIA_QUEUE_SIZE - 1] = nullptr;
  return head;
}

void SoundTrack::RemoveMedia(SoundTrackMediaProvider* provider) {
  if (provider == nullptr) return;
  if (provider == mpCurrent) {
    mpCurrent = nullptr;
    mGapEnd = 0;
    return;
  }
  for (uint32_t i = 0; i < MEDIA_QUEUE_SIZE; ++i) {
    if (mpQueue[i] != provider) continue;
    for (uint32_t j = i; j + 1 < MEDIA_QUEUE_SIZE; ++j) mpQueue[j] = mpQueue[j + 1];
    mpQueue[MEDIA_QUEUE_SIZE - 1] = nullptr;
    return;
  }
}

void SoundTrack::SetVolume(float volume) {
  mVolume = volume;
  if (mpCurrent != nullptr) mpCurrent->SetVolume(volume);
}

void SoundTrack::AddListener(SoundTrackListener* listener) {
  for (SoundTrackListener*& slot : mpListeners)
    if (slot == nullptr) {
      slot = listener;
      return;
    }
}

void SoundTrack::RemoveListener(SoundTrackListener* listener) {
  for (SoundTrackListener*& slot : mpListeners)
    if (slot == listener) {
      // The slot is emptied without moving the others, so a listener may remove itself during
      // Process's loop and none is skipped.
      slot = nullptr;
      return;
    }
}

// Zero in mGapEnd means that no gap is running. If a piece is found ended at time t, the gap ends
// at t + kGapMilliseconds and the provider is let go; the next update takes a new one, which waits
// for that same moment, so the gap is not counted twice.
void SoundTrack::Process() {
  if (mbStopped) return;
  const uint64_t now = GetAppMilliseconds();
  bool bJustTaken = false;
  if (mpCurrent == nullptr) {
    mpCurrent = mpQueue[0] != nullptr ? PopMediaHead() : mpLocal;
    if (mpCurrent == nullptr) return;
    bJustTaken = true;
  }
  if (mpCurrent->IsPlaying()) return;
  if (mGapEnd == 0) {
    mGapEnd = now + kGapMilliseconds;
    // A provider just taken has not played yet, so it must not be treated as ended and advanced
    // with Next.
    if (bJustTaken) return;
    // The current piece has ended.
    SoundTrackMediaProvider* ended = mpCurrent;
    // Cleared before Next runs, so a call back into the soundtrack from there would not find the
    // ended provider as current.
    mpCurrent = nullptr;
    ended->Next();
    return;
  }
  if (now < mGapEnd) return;
  mGapEnd = 0;
  mpCurrent->Play();
  // SetVolume reaches just the current provider, so each piece is given the stored volume when it
  // starts.
  mpCurrent->SetVolume(mVolume);
  const SoundTrackMediaInfo info = mpCurrent->GetMediaInfo();
  char text[512];
  snprintf(text, sizeof text, "Vy Trax: %s %s %s\n", info.pSongTitle, info.pArtist, info.pAlbum);
  // A trace of progress: the log file's (the terminal's with --verbose).
  platform::DebugNote(text);
  for (SoundTrackListener* listener : mpListeners)
    if (listener != nullptr) listener->SoundTrackPieceStarted();
}

}  // namespace Voro
