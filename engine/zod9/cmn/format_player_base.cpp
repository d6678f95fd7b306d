/*
 * Turns the floating-point play parameters into the integer units of the sound API, first as a set
 * of start records and later as single calls on the running voice. Levels scale by 127, pitch by
 * 4096, and cutoffs are only rounded. The controls read the parameters afresh on each call and
 * need the voice handle to be set by then.
 */
#include "engine/zod9/cmn/format_player_base.h"

#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/format_headers.h"

namespace Zod9 {
namespace {

// Clamps before narrowing: 300 becomes 255, where a bare cast would wrap to 44.
uint8_t Byte(int value) { return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }
uint16_t Word(int value) { return uint16_t(value < 0 ? 0 : value > 65535 ? 65535 : value); }
// Pitch 1.0 gives 4096 and 0.5 gives 2048; in the 16-bit record field, pitch 16 (65536) is already
// cut to 65535.
int PitchMult(const PlayParams& params) { return SNDI_ftoround(params.pitch * 4096.0f); }
FormatPlayerBase* Of(void* state) { return static_cast<FormatPlayerBase*>(state); }

}  // namespace

void FillPlayRecords(FormatPlayerBase* p, int channels, int rate, int samplerep) {
    const PlayParams& params = *p->params;
    SNDplaysetdef(&p->options);
    p->options.vol = Byte(SNDI_ftoround(params.volume * 127.0f));
    p->options.pitchmult = Word(PitchMult(params));
    p->options.drylevel = Byte(SNDI_ftoround(params.dry * 127.0f));
    // Only bus 0 has its level filled in here; FormatSetWet reaches a bus by number once the voice
    // exists.
    p->options.fxlevel0 = Byte(SNDI_ftoround(params.wet[0] * 127.0f));
    p->options.lowpasscutoff = Word(SNDI_ftoround(params.lowpass));
    p->options.highpasscutoff = Word(SNDI_ftoround(params.highpass));
    SNDI_initsampleattr(&p->attr);
    p->attr.tag19 = 127;
    for (int c = 0; c < channels && c < 6; ++c) p->attr.azimuth[c] = uint16_t(Formats::AzimuthFoldDown(channels, c) << 8);
    p->format = SNDSAMPLEFORMAT{uint16_t(uint32_t(rate) & 0xFFFF), uint8_t(channels), uint8_t(samplerep)};
}

int FormatPause(void* state) {
    FormatPlayerBase* p = Of(state);
    // A multiplier of 0 holds the voice in place without ending it, so FormatResume only has to
    // restore the pitch.
    SNDpitchmult(p->voice, 0);
    // Only a sound that plays can pause: a finished one stays finished.
    if (p->status == GenericPlayer::kPlaying) p->status = GenericPlayer::kPaused;
    return 0;
}

int FormatResume(PlayParams* params, void* state) {
    FormatPlayerBase* p = Of(state);
    SNDpitchmult(p->voice, PitchMult(*params));
    if (p->status == GenericPlayer::kPaused) p->status = GenericPlayer::kPlaying;
    return 0;
}

int FormatSetDry(PlayParams* params, void* state) {
    SNDCTRL_drylevel(Of(state)->voice, SNDI_ftoround(params->dry * 127.0f));
    return 0;
}

int FormatSetWet(PlayParams* params, int bus, void* state) {
    SNDfxlevel(Of(state)->voice, bus, SNDI_ftoround(params->wet[bus] * 127.0f));
    return 0;
}

int FormatSetPitch(PlayParams* params, void* state) {
    SNDpitchmult(Of(state)->voice, PitchMult(*params));
    return 0;
}

int FormatSetVolume(PlayParams* params, void* state) {
    SNDvol(Of(state)->voice, SNDI_ftoround(params->volume * 127.0f));
    return 0;
}

int FormatSetLowPass(PlayParams* params, void* state) {
    SNDCTRL_lowpass(Of(state)->voice, SNDI_ftoround(params->lowpass));
    return 0;
}

int FormatSetHighPass(PlayParams* params, void* state) {
    SNDCTRL_highpass(Of(state)->voice, SNDI_ftoround(params->highpass));
    return 0;
}

// Accepts a null state, which reads as finished, so the status can be asked for right after a
// start that returned none.
int FormatGetStatus(void* state, int* status) {
    *status = state != nullptr ? Of(state)->status : GenericPlayer::kFinished;
    return 0;
}

}  // namespace Zod9
