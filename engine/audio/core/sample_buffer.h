// The planar sample buffer that carries a signal between plug-ins: up to 64
// channels of float samples, channel c at data + c * maxSamples.
#pragma once

#include <cstdint>

#include "engine/audio/core/audio_util.h"

namespace qv::audio::core {

class System;

class alignas(16) SampleBuffer {
  public:
    static int GetSize(int numChannels, System* system);
    static SampleBuffer* Construct(void* memory, int numChannels, int maxSamples, float* data, System* system);

    float* GetChannel(int channel) const;
    int GetNumSamples() const { return mNumSamples; }
    void SetNumSamples(int numSamples);
    int GetMaxSamples() const { return mMaxSamples; }
    int GetNumChannels() const { return mNumChannels; }
    float* GetData() const { return mpData; }

  private:
    System* mpSystem = nullptr;
    float* mpData = nullptr;
    uint32_t mReserved = 0;
    uint16_t mNumSamples = 0;
    uint16_t mMaxSamples = 0;
    uint8_t mNumChannels = 0;
};

// p[i] *= gain over count samples.
void ScaleInPlace(float* data, float gain, int count);

}  // namespace qv::audio::core
