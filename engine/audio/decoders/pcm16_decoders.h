// Interleaved signed 16-bit PCM to the core's float samples: "P6B0" reads
// big-endian data and scales by 1/32768, "P6L0" reads little-endian data and
// scales by 1/32767. Neither is a block decoder: the framework asks for
// exactly the samples the current request still holds.
#pragma once

#include <cstdint>

#include "engine/audio/core/decoder.h"

namespace qv::audio::core {

struct Pcm16DecState {
    const uint8_t* cursor;  // first byte of the next sample frame
    int32_t samplesLeft;    // frames of the current request not yet delivered
    const uint8_t* end;     // the end of the request's bytes
};

class Pcm16BigDec {
  public:
    static DecoderDesc* GetDecoderDesc();
    static int Decode(Decoder* decoder, SampleBuffer* out, int numSamples);
};

class Pcm16LittleDec {
  public:
    static DecoderDesc* GetDecoderDesc();
    static int Decode(Decoder* decoder, SampleBuffer* out, int numSamples);
};

// One channel of big-endian frames to floats; `stride` in bytes. The SSE
// form takes eight samples a step and gives the same values.
void BigEndian16ToFloat(float* dst, const uint8_t* src, int stride, int n);

}  // namespace qv::audio::core
