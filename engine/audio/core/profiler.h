// Load measurement around the mixing loop: the Profiler (share of the
// processor the output thread uses, per second of audio time) and the
// CPU-load monitor, which expels the least important voices when the voices
// cost more than the budget. Both run on the output thread.
#pragma once

#include <cstdint>

#include "engine/audio/core/voice.h"

namespace qv::audio::core {

class System;
class PlugIn;

class Profiler {
  public:
    static Profiler* CreateInstance(System* system);
    virtual void Release();
    virtual ~Profiler() = default;

    void Begin();
    void End();
    float GetLoad() const { return mLoad; }

  private:
    double mNextTick = 0.0;
    float mLoad = 0.0f;
    uint32_t mBusy = 0;
    uint32_t mWindowStart = 0;
    uint32_t mBegin = 0;
    uint32_t mLast = 0;
    uint32_t mPeak = 0;
    int32_t mValid = 0;
    uint32_t mWraps = 0;
    System* mpSystem = nullptr;
};

struct Stopwatch {
    uint32_t total = 0;
    uint32_t start = 0;
    bool mStarted = false;
    void Reset();
    void Start();
    void Stop();
    uint32_t Total() const;
};

class CpuLoadMonitor {
  public:
    void Init(System* system);
    void Reset();
    void Begin() { mStopwatch.Start(); }
    void End() { mStopwatch.Stop(); }
    void Update();
    // The voice the budget gives up first, or null.
    static Voice* PickVictim(System* system);

  private:
    System* mpSystem = nullptr;
    Stopwatch mStopwatch;
    MovingAverage mOverhead;
    uint64_t mLastCounter = 0;
    uint32_t mLastMs = 0;
};

namespace Util {
// Builds the "Master" SubMix + Dac voice at stage 255 and starts output;
// returns the Dac. Lives with the plug-ins that it creates.
PlugIn* CreateBasicMasteringVoice();
}  // namespace Util

}  // namespace qv::audio::core
