// Entry checks of the encoders. A failed check is reported through the
// encoder's System; the call then writes nothing rather than follow a null
// pointer.
#pragma once

#include "engine/audio/core/system.h"

namespace qv::audio::core {

inline bool CheckEncodeArguments(System* system, const void* pSrc, const void* pDst, int samples, int* bytesEncoded) {
    bool ok = true;
    if (pSrc == nullptr) system->Assert("pSrc", nullptr, __FILE__, __LINE__), ok = false;
    if (pDst == nullptr) system->Assert("pDst", nullptr, __FILE__, __LINE__), ok = false;
    if (bytesEncoded == nullptr) system->Assert("bytesEncoded", nullptr, __FILE__, __LINE__), ok = false;
    if (samples < 0) system->Assert("(samples >= 0)", nullptr, __FILE__, __LINE__), ok = false;
    if (!ok && bytesEncoded != nullptr) *bytesEncoded = 0;
    return ok;
}

}  // namespace qv::audio::core
