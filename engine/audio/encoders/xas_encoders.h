// XAS encoders: "Xas0" writes 19-byte interleaved blocks of 32 samples,
// "Xas1" 76-byte blocks of 128 samples per channel. Each buffers a partial
// block between calls; Flush pads it by repeating its last frame.
#pragma once

#include <cstdint>

#include "engine/audio/core/encoder.h"

namespace qv::audio::core {

namespace xas {
// The 19 bytes of one run: header words at 0 and 2, data bytes at 4..18.
struct EncodedRun {
    uint8_t bytes[19];
};
enum class Prediction { kErrorFeedback, kReconstructed };
// Encodes 32 samples of full scale taken every `stride` floats.
void EncodeRun(const float* src, int stride, Prediction prediction, EncodedRun* out);
// The shift for a peak residual in 16-bit units.
int ShiftForPeak(float peak);
}  // namespace xas

class XasEnc final : public Encoder {
  public:
    static constexpr int kMaxChannels = 6;
    static EncoderDesc* GetEncoderDesc();
    static Encoder* Create(int numChannels, int sampleRate, System* system);

    int Encode(const float* pSrc, void* pDst, int samples, int* bytesEncoded, void* position, int* secondCount) override;
    int Flush(void* pDst, int* bytesEncoded, void* position, int* secondCount) override;

    // One whole block of L frames of interleaved input.
    void EncodeBlock(const float* frames, uint8_t* dst) const;

  private:
    int32_t mBuffered = 0;
    float mStore[32 * kMaxChannels];
};

class Xas1Enc final : public Encoder {
  public:
    static constexpr int kMaxChannels = 64;
    static EncoderDesc* GetEncoderDesc();
    static Encoder* Create(int numChannels, int sampleRate, System* system);

    int Encode(const float* pSrc, void* pDst, int samples, int* bytesEncoded, void* position, int* secondCount) override;
    int Flush(void* pDst, int* bytesEncoded, void* position, int* secondCount) override;

    // One whole block of L frames of interleaved input.
    void EncodeBlock(const float* frames, uint8_t* dst) const;

  private:
    int32_t mBuffered = 0;
    float mStore[128 * kMaxChannels];
};

}  // namespace qv::audio::core
