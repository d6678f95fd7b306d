// Holds the audio system lock for one call into the legacy sound library;
// every such call of the host's media code is made inside it.
#pragma once

#include "engine/zod9/cmn/base/snd_lock.h"

namespace Voro {

using SoundLock = Zod9::SndLock;

}  // namespace Voro
