// The host's web media strategy: the soundtrack rests while a web offer's
// audio or movie plays and picks up again once the playlist is done.
#pragma once

#include "quib/core/base/web_media_strategy.h"

namespace Voro {

class SoundTrackWebMediaStrategy final : public Quib::WebMediaStrategy {
 public:
  void PauseSoundtrack() override;
  void ResumeSoundtrack() override;
};

}  // namespace Voro
