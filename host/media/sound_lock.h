// Holds the audio system lock for one call into the legacy sound library;
// every such call of the host's media code is made inside it.
#pragma once

#include "engine/zod9/cmn/base/snd_util.h"

namespace Voro {

class SoundLock {
 public:
  SoundLock() { Zod9::SNDlock(); }
  ~SoundLock() { Zod9::SNDunlock(); }
  SoundLock(const SoundLock&) = delete;
  SoundLock& operator=(const SoundLock&) = delete;
};

}  // namespace Voro
