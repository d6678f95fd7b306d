// XAS decoders: "Xas0" blocks of 32 samples with the channels interleaved
// byte by byte (19 bytes per channel), "Xas1" blocks of 128 samples as one
// 76-byte block per channel holding four runs side by side. Both are block
// decoders; no predictor state passes from one block to the next.
#pragma once

#include <cstdint>

#include "engine/audio/core/decoder.h"

namespace qv::audio::core {

struct XasDecState {
    const uint8_t* cursor;  // the next block's bytes
    int32_t samplesLeft;    // samples of the current request not yet decoded
    const uint8_t* end;     // the end of the request's bytes
};

class XasDec {
  public:
    static DecoderDesc* GetDecoderDesc();
    static int Decode(Decoder* decoder, SampleBuffer* out, int numSamples);
};

class Xas1Dec {
  public:
    static DecoderDesc* GetDecoderDesc();
    static int Decode(Decoder* decoder, SampleBuffer* out, int numSamples);
};

namespace xas {
// One run: headers h0 and h1, data bytes every `dataStride` bytes. Scalar
// arithmetic: only the code term and each sum are rounded to float.
void DecodeRun(const uint8_t* h0, const uint8_t* h1, const uint8_t* data, int dataStride, float* out,
               System* system, bool checkShift);
// One channel's 76-byte block into 128 samples; the SSE form runs the four
// runs in four lanes, rounding every step to single precision.
void DecodeXas1Channel(const uint8_t* block, float* out, System* system);
}  // namespace xas

}  // namespace qv::audio::core
