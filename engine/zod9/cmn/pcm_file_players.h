// The AIFF and WAVE format players of the generic file player: they convert
// the file's integer PCM into 16-bit packets for one packet player and play
// it as a sound-API voice, from a memory image or from a file stream.
#pragma once

#include <cstdint>

#include "engine/zod9/cmn/generic_player.h"

namespace Zod9 {

// Confidence 100 for "FORM"..."AIFF" (format 1) and for "RIFF"..."WAVE"
// with PCM format tag 1 (format 2); 0 otherwise.
int DetectAiff(const uint8_t* data, int bytes, const PlayerDriver** driver, int* format);
int DetectWave(const uint8_t* data, int bytes, const PlayerDriver** driver, int* format);

}  // namespace Zod9
