/*
 * Forwards the web media's pause and resume requests to the single shared soundtrack instance.
 */
#include "host/media/soundtrack_web_media_strategy.h"

#include "host/media/soundtrack.h"

namespace Voro {

void SoundTrackWebMediaStrategy::PauseSoundtrack() { SoundTrack::GetInstance().Pause(); }

void SoundTrackWebMediaStrategy::ResumeSoundtrack() { SoundTrack::GetInstance().Resume(); }

}  // namespace Voro
