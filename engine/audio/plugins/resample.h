// Resample: converts the source's rate to the output rate and applies
// pitch by linear interpolation with a 16.16 fixed-point phase, keeping up
// to 6 input samples per channel between frames.
#pragma once

#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

class Resample final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_SETPITCH = 0 };
    static constexpr int MAX_INPUTSIZE = 8192;
    static constexpr int MAX_OUTPUTSIZE = 8192;
    static constexpr int MAX_HISTORY = 6;
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig* config);
    static bool Create(PlugIn* plugIn, const void* params);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    // Output samples obtainable from t input samples, history included.
    int Obtainable(int t) const;
    float GetEffectiveRatio() const { return mEffectiveRatio; }

  private:
    Resample() { SetAttributeStorage(mAttributes); }
    void SetRatio(float ratio);
    float* History(int channel) { return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(this) + mHistoryOffset) + channel * MAX_HISTORY; }

    alignas(8) uint64_t mAttributes[1] = {};
    float mEffectiveRatio = 1.0f;
    float mRequestedRatio = -1.0f;
    float mSourceRate = 0.0f;
    int32_t mStep = 0x10000;
    int32_t mPhase = 0;
    uint16_t mHistoryOffset = 0;
    uint16_t mRequestedOutput = 0;
    uint8_t mHistoryCount = 0;
    uint8_t mTargetHistorySamples = 2;
};

}  // namespace qv::audio::plugins
