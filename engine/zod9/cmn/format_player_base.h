// What the AIFF, WAVE and MP3 format players share: the head of their
// instance records (play parameters, status, mode, the records their packet
// player starts with, its handle and voice) and the controls, which are all
// sound-API calls on that voice.
#pragma once

#include <cstdint>

#include "engine/zod9/cmn/generic_player.h"
#include "engine/zod9/cmn/snd_tags.h"
#include "engine/zod9/cmn/snd_voice.h"

namespace Zod9 {

struct FormatPlayerBase {
    PlayParams* params;
    int32_t status;      // GenericPlayer::Status
    int32_t streamMode;  // 1 when the file comes from a stream
    SNDPLAYOPTS options;
    SNDSAMPLEATTR attr;
    SNDSAMPLEFORMAT format;
    int32_t packetHandle;
    int32_t voice;
};

// Fills options, attributes and format from the play parameters for a
// sound of `channels` channels at `rate` in representation `samplerep`.
void FillPlayRecords(FormatPlayerBase* player, int channels, int rate, int samplerep);

// The driver operations 2 to 11, the same for every format player.
int FormatPause(void* state);
int FormatResume(PlayParams* params, void* state);
int FormatSetDry(PlayParams* params, void* state);
int FormatSetWet(PlayParams* params, int bus, void* state);
int FormatSetPitch(PlayParams* params, void* state);
int FormatSetVolume(PlayParams* params, void* state);
int FormatSetLowPass(PlayParams* params, void* state);
int FormatSetHighPass(PlayParams* params, void* state);
int FormatGetStatus(void* state, int* status);

}  // namespace Zod9
