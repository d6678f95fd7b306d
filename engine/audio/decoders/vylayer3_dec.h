// "VL30": the VyLayer3 version 0 decoder. A request's bytes are frames; a
// frame holds one record per channel pair (a granule count of 1 or 2, then
// that many granule records: a marker byte, 0x00 plain or 0xEE followed by
// uncompressed samples, and the granule). Each pair is decoded by its own
// granule decoder into output arrays of three granules; the first 1105
// samples after every reset are dropped.
#pragma once

#include <cstdint>

#include "engine/audio/core/decoder.h"

namespace qv::audio::core {

class CVyLayer3GranuleDec;
class SampleBuffer;

constexpr int VYLAYER3_BLOCKSAMPLES = 576;

// One channel pair's decoder and the state of its output.
struct VyLayer3PairState {
    CVyLayer3GranuleDec* decoder;
    int32_t available;    // decoded samples not yet copied out
    int32_t readOffset;   // first such sample within the decoded frame
    int32_t skip;         // samples still to drop after a reset
    uint8_t needsOpen;    // the next granule goes through Open
    float* mpRawIntData;  // pending uncompressed samples, or null
    int32_t rawCount;     // N, samples per channel in the pending block
    int32_t rawDestination;  // D
    int32_t rawCopied;
};

class CVyLayer3DecF {
  public:
    int Open(const uint8_t* data, const uint8_t* end, int samples, int channels, System* system);
    int DecodeFrame(SampleBuffer* out, int* outSamples);
    void Reset();
    void Destroy();
    int GetNumChannels() const { return numChannels; }

    const uint8_t* mInputData;
    const uint8_t* mEnd;
    int32_t mMaxSamples;
    int32_t numChannels;
    float** mppResidueArrays;
    int32_t numChannelsEven;
    VyLayer3PairState* pDecoderInstanceArray;
    int32_t numInstances;
    System* mSystem;

  private:
    int DecodePair(float* out0, float* out1, int pair, int granuleCount, int* outSamples);
    void FreeRaw(VyLayer3PairState& p);
};

class VyLayer3Dec {
  public:
    static DecoderDesc* GetDecoderDesc();
    static int GetSize(int numChannels, int* alignment);
    static bool Create(Decoder* decoder);
    static void Release(Decoder* decoder);
    static int Decode(Decoder* decoder, SampleBuffer* out, int numSamples);
};

}  // namespace qv::audio::core
