// The legacy software mixer: a fixed pool of voices, each a chain of filter
// nodes ending in an unpacker, mixed in slices of 16..256 frames with
// per-channel dry gains and per-bus wet gains, 16-frame gain ramps and a
// 16-frame de-click when a voice stops. Samples inside are floats on the
// 16-bit scale; the output is scaled by 0.0000305 on the way out.
//
// Everything runs under the audio core's System lock: the slices on the
// output thread, the voice operations in the sound API's calls.
#pragma once

#include <cstdint>

#include "engine/zod9/mix/filter_state.h"

namespace Zod9 {

constexpr int kMixSliceFrames = 256;
constexpr int kMixTempFloats = 1024;
constexpr float kMixOutputScale = 0.0000305f;

struct MIXINIT {
    int32_t samplerate;
    void (*voicefinished)(int voice);
    uint8_t voices;
    uint8_t channels;
};

// What an unpacker's init receives; it fills getframe.
struct MIXPLAYINIT {
    const void* data;
    const void* loopdata;
    int32_t channels;
    int32_t frames;
    int32_t loopstart;
    int32_t loopend;  // inclusive
    int32_t voice;
    int32_t features;
    int32_t version;
    int (*getframe)(SNDFILTERSTATE* node);
    // Bytes readable at data, or 0 when the caller vouches for the memory.
    int32_t databytes;
};

struct MIXVOICE {
    uint8_t state;  // 0 free, 1 prepared, 2 playing
    uint8_t gainschanged;
    float drygain[6];
    float targetdrygain[6];
    float* wetgain;
    float* targetwetgain;
    float lastsample;
    SNDFILTERSTATE* head;
    int (*getframe)(SNDFILTERSTATE* node);
    SNDFILTERSTATE* decoder;
    SNDFILTERSTATE* timestretch;
    SNDFILTERSTATE* resample;
    SNDFILTERSTATE* lowpass;
    SNDFILTERSTATE* highpass;
};

void MIX_init(const MIXINIT* init);
void MIX_shutdown();
bool MIX_isinitialized();
void MIX_audio(float* const* outputs, int frames);
int MIX_audioslice(float* const* outputs, int frames);
void MIX_playinit(int voice, int samplerep, int playtype, const void* data, const void* loopdata,
                  const uint8_t* timestretch, int channels, int frames, int loopstart, int loopend, int version,
                  int port, int databytes = 0, int timestretchbytes = 0);
void MIX_play(int voice);
void MIX_stop(int voice);
void SNDMIX_setdrygain(int voice, int channel, float gain);
void SNDMIX_setwetgain(int voice, int bus, float gain);
void MIXI_setpitch(int voice, uint32_t pitch);
void MIX_setlowpass(int voice, float amount);
void MIX_sethighpass(int voice, int cutoff);
void MIX_settimemult(int voice, int ratio);
void MIX_filteradd(int voice, int32_t argument, const SNDFILTERDEF* definition);
void MIX_filterremove(int voice, int priority);
int MIX_getframe(int voice);
void MIX_checkoutput(int frames, int scale, const float* buffer);

// Effect buses: count (set before start-up) and the per-bus state the
// effect network owns.
void MIX_setbuscount(int buses);
int MIX_getbuscount();
void MIX_setbusactive(int bus, bool active);
float* MIX_getbussend(int bus);
void MIX_seteffecthook(void (*hook)(int frames));
// What the effect hook works on inside a slice: the output channels' mix
// buffers, the two scratch buffers and the slices since a voice last sent
// to a bus.
int MIX_getchannelcount();
float* MIX_getoutputbuffer(int channel);
float* MIX_gettempbuffer(int index);
int MIX_geteffectidle();
void MIX_seteffectidle(int slices);

// Read access for the voice layer and the tests.
const MIXVOICE* MIX_getvoice(int voice);
int MIX_getvoicecount();
uint32_t MIX_getfeatures();
// Test hook: forces the scalar kernels (false) or the feature choice (true).
void MIX_usefeaturekernels(bool use);

// The unlink-free chain helpers the filter code shares.
void MIXI_insertnode(MIXVOICE* voice, SNDFILTERSTATE* node);
void MIXI_removenode(MIXVOICE* voice, SNDFILTERSTATE* node);

// Kernels.
void MIXI_mixadd_scalar(int count, float gain, const float* source, float* destination);
void MIXI_mixadd_sse(int count, float gain, const float* source, float* destination);
void MIXI_convert16(int count, const int16_t* source, float* destination);

}  // namespace Zod9
