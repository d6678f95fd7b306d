// "P6B0" encoder: interleaved float frames to big-endian signed 16-bit PCM,
// the format the "P6B0" decoder reads. Nothing is buffered between calls.
#pragma once

#include "engine/audio/core/encoder.h"

namespace qv::audio::core {

class Pcm16BigEnc final : public Encoder {
  public:
    static EncoderDesc* GetEncoderDesc();
    static Encoder* Create(int numChannels, int sampleRate, System* system);

    int Encode(const float* pSrc, void* pDst, int samples, int* bytesEncoded, void* position, int* secondCount) override;
    int Flush(void* pDst, int* bytesEncoded, void* position, int* secondCount) override;
};

// x * 32767 truncated toward zero; no clamp, the low 16 bits are stored.
int16_t EncodeSample16(float x);

}  // namespace qv::audio::core
