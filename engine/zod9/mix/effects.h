// The legacy mixer's global effect buses. Every voice sends to each bus with
// its own wet gain; a bus carries effects, each a network of filter nodes
// described by an "FX" effect file (version 11, big-endian): per output
// channel configuration 1 to 6 a list of filter records and a list of
// connection records. Once per slice the effect hook runs every effect of
// every active bus over the bus's send signal and adds the result into the
// mixer's output channels, ramping output levels over 16 frames.
//
// Effect files are outside data: given their size, every record read stays
// inside the image. Everything here runs under the audio core's System lock.
#pragma once

#include <cstdint>

#include "engine/zod9/mix/filter_state.h"

namespace Zod9 {

constexpr int kFxHeaderBytes = 56;
constexpr int kFxVersion = 11;
constexpr int kFxConfigurations = 6;
constexpr int kFxConnectionBytes = 12;
constexpr int kFxIdleSlices = 3000;

struct EffectRecord {
    EffectRecord* next;  // the next (older) effect of the same bus
    uint8_t header[kFxHeaderBytes];
    SNDFILTERSTATE** filters;  // one per filter record of the configuration
    SNDFILTERSTATE** outputs;  // 7 entries; entry 1 + p drives output channel p
    int32_t configurationFree;
    int32_t configurationRun;
    int32_t filterCount;
    int32_t sourceIndex;  // the first source record; -1 when none
    float currentLevel[6];
    float targetLevel[6];
    int32_t levelRamp;  // a target changed since the last run
};

// The bytes of one filter record of a kind; 4 for an unknown kind.
int FX_recordbytes(int kind);
// The output table entry (1 to 6, 0 for none) of output number c (1 to 6)
// of configuration a on b output channels.
int FX_outputentry(int a, int b, int c);
// The further channels that receive source channel p (from 0) of
// configuration a on b output channels; returns how many.
int FX_fanout(int a, int b, int p, int further[5]);

void MIX_createFxglobals();
void MIX_destroyFxglobals();
bool MIX_fxglobalscreated();
// Builds an effect on a bus from an effect file image of `imageBytes`
// bytes (0: the caller vouches for the image); null when it cannot.
EffectRecord* MIX_initreverb(int outputRate, int bus, const uint8_t* image, int imageBytes = 0);
// The effect hook the mixer calls at the end of every slice.
void SNDMIXI_modlapifxadd(int frames);
// Frees the effect's network and record and unlists it.
void MIX_removefx(int bus, EffectRecord* effect);
void MIX_setfxoutputlevel(int channel, float level, EffectRecord* effect);
// The effects listed on a bus, newest first (for tests and diagnostics).
EffectRecord* MIX_getbusfx(int bus);

}  // namespace Zod9
