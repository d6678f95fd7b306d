// Vector kernels of the audio core: PCM conversion, clipping, copy and mix
// with a gain or a short ramp, products, fade curves, channel fold-down,
// interleaving, the biquad and a few numeric helpers. None allocates or
// locks. Aligned whole blocks take the SSE form when the processor has it,
// aligned data without SSE an unrolled form, anything else a scalar loop; the
// forms give the same results unless noted.
#pragma once

#include <cstdint>

namespace qv::audio::core {

class System;
class SampleBuffer;

class CpuFeatures {
  public:
    static bool HasSse();
    // Tests force the portable forms with false.
    static void OverrideSse(bool hasSse);
};

void FloatsTo16(int16_t* dst, const float* src, int n);
void FloatsTo32(int32_t* dst, const float* src, int n, System* system);
void ClipFloats(float* p, float min, float max, int n);
void CopyWithGain(float* dst, const float* src, float gain, int n, System* system);
void MixWithGain(float* dst, const float* src, float gain, int n, System* system);
void CopyWithGainRamp(float* dst, const float* src, float gain, float step, unsigned n, System* system);
void MixWithGainRamp(float* dst, const float* src, float gain, float step, unsigned n, System* system);
void ScaleKernel(float* p, float gain, int n);
void VectorProduct(float* pDst, const float* pSrc1, const float* pSrc2, int n, System* system);
void VectorProductInPlace(float* pSrc1Dst, const float* pSrc2, int n, System* system);
int GainVectorLinearAmplitude(float* out, int n, float startGain, float endGain, int position, int length, System* system);
int GainVectorLinearPower(float* out, int n, float startGain, float endGain, int position, int length, System* system);
int GainVectorSine(float* out, int n, float startGain, float endGain, int position, int length, System* system);
void FoldDownCopy(float** dst, float** src, float gain, unsigned numDst, unsigned numSrc, int n, System* system);
void FoldDownMix(float** dst, float** src, float gain, unsigned numDst, unsigned numSrc, int n, System* system);
void FoldDownMixRamp(float** dst, float** src, float target, float start, unsigned numDst, unsigned numSrc, int n, System* system);
void ReorderWave(float* out, const SampleBuffer* src, int numChannels, int n, System* system);
void ConvertPs3Format(int32_t* out, const SampleBuffer* src, int n, System* system);

// Biquad: coefficients {a1, a2, b0, b1, b2}, state {x1, x2, y1, y2}.
struct Iir2State {
    float x1, x2, y1, y2;
};
struct Iir2Coefficients {
    float a1, a2, b0, b1, b2;
};
void Iir2Process(Iir2State* state, float* out, const float* in, const Iir2Coefficients* c, System* system);
void Iir2Reset(Iir2State* state);

void VerifyFloats(int n, const float* p, float limit, System* system);
int Ftoi(float x);
bool CheckNoOverlap(int count, const uintptr_t starts[], const uint32_t byteLengths[]);

// Fold-down tables: an entry is dst << 5 | src << 2 | gain index.
struct FoldDownGroup {
    uint8_t mappingStartIndex;
    uint8_t mappingEndIndex;
};
const FoldDownGroup* GetFoldDownGroup(unsigned numSourceChannels, unsigned numDestinationChannels);
uint8_t GetFoldDownMap(int mapIndex);
float GetFoldDownGain(int index);

namespace Util {
float GainLinearToDb(float gain);
float PitchLinearToCents(float pitch);
}  // namespace Util

// Float maths in double precision, returned as float.
float TanF(float x);
float LogF(float x);
float Log10F(float x);

}  // namespace qv::audio::core
