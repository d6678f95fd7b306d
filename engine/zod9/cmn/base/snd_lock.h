// Holds the legacy sound library's lock (the audio system lock) for one call
// or a few calls into the library.
#pragma once

#include "engine/zod9/cmn/base/snd_util.h"

namespace Zod9 {

class SndLock {
 public:
  SndLock() { SNDlock(); }
  ~SndLock() { SNDunlock(); }
  SndLock(const SndLock&) = delete;
  SndLock& operator=(const SndLock&) = delete;
};

}  // namespace Zod9
