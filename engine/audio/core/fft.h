// A real FFT of 2N points on top of an in-place complex radix-2 FFT of N
// points. The instance holds the twiddle and bit-reversal tables. Real data
// is 2N + 2 floats: the 2N inputs, and after the forward transform N + 1
// complex bins (DC .. Nyquist).
#pragma once

#include <cstdint>

namespace qv::audio::core {

class System;

struct FftInstance {
    int32_t m;          // log2 of the complex size
    int32_t tableSize;  // N / 2 + 1
    int32_t n;          // complex size N
    int32_t cosOffset;
    int32_t sinOffset;
    int32_t bitReverseOffset;
    const float* Cos() const { return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(this) + cosOffset); }
    const float* Sin() const { return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(this) + sinOffset); }
    const int32_t* BitReverse() const {
        return reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(this) + bitReverseOffset);
    }
};

struct FftDesc {
    FftInstance* pData = nullptr;
    int32_t size = 0;
};

// exact false: complex size 2^(m - 1), so a real transform of 2^m points.
int FftCreate(int m, bool exact, FftDesc* out);
void FftInit(FftInstance* instance, System* system);
void FftRelease(FftDesc* desc);
void FftForwardReal(const FftInstance* instance, float* data);
void FftInverseReal(const FftInstance* instance, float* data);
// The complex transforms on N {re, im} pairs; the inverse scales by 1/N.
void FftComplex(const FftInstance* instance, float* data, bool inverse);

// The symmetric 65-tap FIR over 256-sample frames with 64 samples of history.
class Mixer;
struct Fir64State {
    uint16_t historyOffset;
    uint16_t bytesPerChannel;
    uint16_t historyLength;
    uint16_t channels;
    float* History(int channel) {
        return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(this) + historyOffset + channel * bytesPerChannel);
    }
};
namespace Fir64 {
int GetSize(int channels, int historyLength);
void Initialize(Fir64State* state, int channels, int historyLength);
void Reset(Fir64State* state);
// h holds the 33 coefficients; tap d uses h[d] up to 32, h[64 - d] above.
void Process(Fir64State* state, Mixer* mixer, const float* h);
void ApplyHammingWindow(float* h, int n);
}  // namespace Fir64

}  // namespace qv::audio::core
