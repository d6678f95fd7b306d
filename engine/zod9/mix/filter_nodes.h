// The built-in node kinds of the legacy mixer: the ones effect files use
// (source, one-pole low pass, nine-tap FIR low/high/band pass, resonator,
// gain, all-pass echo, mixer, splitter) and the voice chain's resampler.
// Frequencies and the sample rate of the parameter sets arrive x 256.
#pragma once

#include <cstdint>

#include "engine/zod9/mix/filter_state.h"

namespace Zod9 {

struct SrcNode {
    SNDFILTERSTATE h;
    const float* data;
};

struct OnePoleNode {
    SNDFILTERSTATE h;
    float y;
    float a;
    float b;
};

enum FirKind { FIR_LOWPASS = 2, FIR_HIGHPASS = 3, FIR_BANDPASS = 4 };

struct FirNode {
    SNDFILTERSTATE h;
    float history[8];  // x[n-1] .. x[n-8]
    float c[5];        // c[4] is the centre tap
    float p;
    float r;
};

struct ResonatorNode {
    SNDFILTERSTATE h;
    int32_t rate;
    float f0;
    float w;
    float rpole;
    float k;
    float g;
    float y1;
    float y2;
};

struct GainNode {
    SNDFILTERSTATE h;
    float gain;
};

struct EchoNode {
    SNDFILTERSTATE h;
    float* delay;
    void* block;
    int32_t position;
    int32_t length;
    float g;
    float outg;
};

struct BufferNode {  // mixer and splitter
    SNDFILTERSTATE h;
    float* buffer;
    int32_t capacity;
    uint16_t secondPullDone;
    uint16_t freshRound;
};

using ResampleKernel = void (*)(int frames, const float* source, float* output, uint32_t position,
                                uint32_t fraction, uint32_t stepInteger, uint32_t stepFraction);

struct ResampleNode {
    SNDFILTERSTATE h;
    uint32_t pitch;     // 16.16
    uint32_t fraction;  // low 16 bits used
    ResampleKernel kernel;
    uint16_t primed;
    uint16_t historyLength;  // 1 cubic, 0 linear
    float history[4];
};

void SFILTER_srcinit(SrcNode* node);
int SFILTER_src(SNDFILTERSTATE* node, int frames, float* scratch, float* output, int port);

void SFILTER_onepoleinit(OnePoleNode* node, int p0, int p1, int p2);
void SFILTER_firinit(FirNode* node, FirKind kind, int p0, int p1, int p2);
void SFILTER_resonatorinit(ResonatorNode* node, int f0x256, int ratex256, int wx256, int gain);
void SFILTER_gaininit(GainNode* node, int p);
// False when the delay line could not be allocated.
bool SFILTER_echoinit(EchoNode* node, int v, int ratex256, int msx256);
void SNDI_echo(EchoNode* node, int frames, const float* source, float* destination);
void SFILTER_mixerinit(BufferNode* node);
int SFILTER_mixer(SNDFILTERSTATE* node, int frames, float* scratch, float* output, int port);
void SFILTER_splitterinit(BufferNode* node);
int SFILTER_splitter(SNDFILTERSTATE* node, int frames, float* scratch, float* output, int port);

void SFILTER_resampleinit(ResampleNode* node, bool cubic);
void SFILTER_resamplepitch(ResampleNode* node, uint32_t pitch);

void SFILTER_resample_linear(int frames, const float* source, float* output, uint32_t position, uint32_t fraction,
                             uint32_t stepInteger, uint32_t stepFraction);
void SFILTER_resample_cubic(int frames, const float* source, float* output, uint32_t position, uint32_t fraction,
                            uint32_t stepInteger, uint32_t stepFraction);

// The truncated power series the FIR design uses.
float SNDI_seriessin(float x);
float SNDI_seriescos(float x);
// The smallest prime not below n (n >= 2).
int SNDI_nextprime(int n);

}  // namespace Zod9
