// Legacy voices: one per channel of a sound, mirrored one to one by the
// mixer voice of the same index. A sound is named by the handle on its
// master voice (serial in steps of 256 OR the master index); the handle goes
// stale the moment the sound ends, even when the voice is reused.
//
// Every control takes the System lock from its caller and applies to the
// whole group of a layered patch.
#pragma once

#include <cstdint>

#include "engine/zod9/mix/filter_state.h"

struct SNDPLAYOPTS {
    uint8_t vol;
    uint8_t keynum;
    uint8_t velocity;
    uint8_t drylevel;
    uint8_t fxlevel0;
    uint16_t azimuth;
    uint16_t pitchmult;
    uint16_t timemult;
    uint16_t lowpasscutoff;
    uint16_t highpasscutoff;
};

struct SNDPROFILEVOICES {
    int16_t used;
    int16_t reserved;
};

namespace Zod9 {

// One legacy voice. Tables point into the bank (caller memory).
struct SNDVOICE {
    int32_t handle;  // -1 on the non-master members
    int16_t members[6];
    int16_t patchnum;
    int16_t bank;  // -1 for packet sounds
    int32_t endframe;
    int32_t loopend;
    uint16_t azimuth;
    uint8_t fxlevel;
    uint8_t lfe;
    uint16_t samplerate;
    uint8_t samplerep;
    uint8_t channels;
    uint8_t group;
    uint8_t groupmaster;
    int16_t pitchlfodepth;
    int16_t mastervoice;  // -1 on the master
    uint8_t priority;
    int8_t builtinvol;
    uint32_t age;
    float fadestep;
    float fadetarget;
    float progvol;
    int32_t envslope;  // 16.16 per tick
    int32_t envvol;    // 16.16
    int32_t ticksleft;
    float finalvol;
    int16_t panazimuth;
    uint8_t vollfolen;
    uint8_t pitchlfolen;
    uint8_t vollfopos;
    int16_t chanazoffset[6];
    uint8_t envsegments;
    uint8_t curseg;
    int8_t releaseseg;
    uint8_t drylevel;
    float* fxsends;
    uint8_t pitchlfopos;
    uint8_t state;  // 0 free, 1 in use, 2 ended and held (group master)
    uint16_t timemult;
    const uint8_t* envelope;  // pairs of native int32 {duration, volume}
    const int8_t* volcurve;
    const int8_t* vollfo;
    const uint8_t* pitchlfo;
    int16_t detune;
    uint16_t lineardetune;  // 0 = recompute
    uint16_t pitchmult;
    uint32_t effpitch;
};

// Per-member start data for the driver start.
struct SNDSTARTDATA {
    int playtype;  // 1 memory, 0 packet
    const void* data[6];
    const void* aux[6];
    const uint8_t* timestretch[6];
    int32_t timestretchbytes[6];  // 0: the caller vouches for the data
    int32_t endframe;
    int32_t loopstart;
    int32_t loopend;
    int version;
    int lowpass;
    int highpass;
    int32_t databytes[6];  // 0: the caller vouches for the memory
};

// The default envelope: full volume for ever.
extern const uint8_t kDefaultEnvelope[8];

// Life cycle (called by the system layer).
bool SNDVOICEI_init(int voices, int buses);
void SNDVOICEI_shutdown();
void SNDVOICEI_buildspeakers(int speakers, int lfe);
void SNDVOICEI_update100hz();
SNDVOICE* SNDVOICEI_get(int voice);

// Allocation and freeing.
int SNDVOICEI_alloc(int count, int priority, int32_t* handle, int first, int end);
void SNDVOICEI_free(int voice);
int SNDI_checkhandle(int32_t handle);  // master index or -8
int SNDI_groupid();
int SNDDRV_getsamplechan(int voice);
int SNDDRV_getmastervoice(int voice);

// Volume, pitch, position.
void iSNDcalcvol(int voice);
void SNDI_applygains(int voice);
void SNDI_speakergains(int voice);
uint16_t iSNDdetunetolinear(int cents);
void SNDI_computepitch(int voice);
uint16_t SNDI_pantoazimuth(int pan);
void SetDefaultAzimuths(int master);
int mapChannelToOutput(int sourceChannel);
uint8_t SNDI_azimuthgain(int speaker, int step);
extern const int16_t kChannelAzimuthOffsets[7][6];

// Driver layer.
void SNDPLATFORM_setpitch(int voice);
void SNDPLATFORM_timemult(int voice, int timemult);
void SNDPLATFORM_lowpass(int voice, int cutoff);
void SNDPLATFORM_highpass(int voice, int cutoff);
void SNDPLATFORM_filteradd(int voice, const SNDFILTERDEF* definition);
void SNDPLATFORM_filterremove(int voice, int priority);
int SNDPLATFORM_getcurframe(int voice);
void SNDPLATFORM_stop(int voice);
int SNDPLATFORM_start(int master, const SNDSTARTDATA* start);

}  // namespace Zod9

// The C API of sounds.
int SNDplaysetdef(SNDPLAYOPTS* options);
void SNDI_checkplayopts(SNDPLAYOPTS* options);
int SNDvol(int32_t handle, int vol);
int SNDautovol(int32_t handle, int ticks, int target);
int SNDpitchmult(int32_t handle, int pitchmult);
int SNDCTRL_timemult(int32_t handle, int timemult);
int SNDCTRL_lowpass(int32_t handle, int cutoff);
int SNDCTRL_highpass(int32_t handle, int cutoff);
int SNDCTRL_filteradd(int32_t handle, const SNDFILTERDEF* definition);
int SNDCTRL_filterremove(int32_t handle, int priority);
int SNDCTRL_drylevel(int32_t handle, int level);
int SNDfxlevel(int32_t handle, int bus, int level);
int SND3dpos(int32_t handle, int azimuth);
int SNDrelease(int32_t handle);
int SNDstop(int32_t handle);
int SNDover(int32_t handle);
int SNDCTRL_getcurtime(int32_t handle);
int SNDCTRL_getprogvol(int32_t handle);
int SNDtimeremaining(int32_t handle);
int SNDPROFILE_voices(SNDPROFILEVOICES* profile);
