// The VyLayer3 version 1 and 2 decoders, one implementation with a version
// fixed at creation: "VL31" (version 1 units: a marker byte, one granule,
// an optional PCM override), "L32P" and "L32S" (version 2 blocks; L32S
// counts the start-up delay of 1105 samples when a new stream starts at a
// later sample, L32P does not). One VyLayer3Core decodes each channel pair;
// a decode call delivers one granule step of up to 576 samples per channel.
#pragma once

#include <cstdint>

#include "engine/audio/core/decoder.h"

namespace qv::audio::core {

class VyLayer3Core;

constexpr int STARTUP_DELAY_SAMPLES = 1105;
constexpr int SAMPLES_PER_GRANULE = 576;
constexpr int8_t USE_VYLAYER31 = 0;
constexpr int8_t USE_VYLAYER32PCM = 1;
constexpr int8_t USE_VYLAYER32SPIKE = 2;

struct VyLayer31State {
    VyLayer3Core* mpCurrentCore;
    const uint8_t* mSrc;        // next unread byte of the current request
    const uint8_t* mEnd;        // end of the request's bytes (or no bound)
    VyLayer3Core** mCores;      // mCoreCount pointers, behind this record
    int32_t mRemainingSamples;  // samples the current request still delivers
    int32_t mChannelCount;
    int32_t mCoreCount;
    int32_t mDelaySamples;      // start-up delay still to drop
    int32_t mSkipSamples;       // samples still to drop for the request's start
    int8_t mVersion;
    bool mStreamStart;          // every core begins a new stream on its next unit
};

class VyLayer31Dec {
  public:
    static DecoderDesc* GetDecoderDesc();
    static int GetSize(int numChannels, int* alignment);
    static bool Create(Decoder* decoder, int8_t version);
    static void Release(Decoder* decoder);
    static int Decode(Decoder* decoder, SampleBuffer* out, int numSamples);
};
class VyLayer32PcmDec {
  public:
    static DecoderDesc* GetDecoderDesc();
};
class VyLayer32SpikeDec {
  public:
    static DecoderDesc* GetDecoderDesc();
};

}  // namespace qv::audio::core
