// ReverbModel1: a parametric reverberator for an effect voice fed by Sends:
// six parallel combs with low-pass feedback, then one all-pass per group of
// output channels, set by reverb time, space size and brightness. Silent
// while the reverb time is 0; a System timer reconfigures it between ticks.
#pragma once

#include "engine/audio/core/delay_line.h"
#include "engine/audio/core/plugin.h"
#include "engine/audio/core/timer.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

// The all-pass of an output group: v(n) = s(n) - G v(n - D) enters the
// line, y(n) = scale (G v(n) + v(n - D)).
struct AllPassFilter {
    IFilter base;
    float gain;
    float scale;
    static void Init(AllPassFilter* filter);
    static void Process(IFilter* filter, int numSamples, int mode, int channel, FilterParams* params);
    static void Reset(IFilter*) {}
};

class ReverbModel1 final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_SETREVERBTIME = 0, ATTRIBUTE_SETSPACESIZE = 1, ATTRIBUTE_SETBRIGHTNESS = 2 };
    static constexpr int NUMBER_OF_COMBS = 6;
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(ReverbModel1)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void ReleaseEvent() override;
    int GetTimerCost() override { return int(mTimer.lastCycles); }

    int GetCombDelay(int i) const { return mCombDelays[i]; }
    float GetCombLowPass(int i) const { return mCombLowPass[i]; }
    float GetCombGain(int i) const { return mCombGains[i]; }
    int GetAllPassDelay(int i) const { return mAllPassDelays[i]; }

  private:
    ReverbModel1() { SetAttributeStorage(mAttributes); }
    static void Timer(void* userData, float frameDuration);
    bool Configure(float rate);

    alignas(8) uint64_t mAttributes[3] = {};
    float mLastRate = 0.0f, mLastTime = 0.0f, mLastSize = 15.0f, mLastBrightness = 1.0f;
    float mCombDistances[NUMBER_OF_COMBS] = {};
    int32_t mCombDelays[NUMBER_OF_COMBS] = {};
    float mCombLowPass[NUMBER_OF_COMBS] = {};
    float mCombGains[NUMBER_OF_COMBS] = {};
    ReverbModelFilter mCombFilters[NUMBER_OF_COMBS] = {};
    DelayLine mCombLines[NUMBER_OF_COMBS];
    uint8_t mNumAllPasses = 1;
    float mAllPassGains[3] = {};
    int32_t mAllPassDelays[3] = {};
    AllPassFilter mAllPassFilters[3] = {};
    DelayLine mAllPassLines[3];
    float mOutputScale = 1.0f;
    uint8_t mConfigured = 0;
    TimerHandle mTimer;
    uint8_t mTimerRegistered = 0;
};

}  // namespace qv::audio::plugins
