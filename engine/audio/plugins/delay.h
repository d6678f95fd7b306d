// Delay: delays the voice by a settable time with feedback. A timer of the
// System enlarges the buffer (keeping what it holds) before the voices are
// processed when a longer delay is asked for; until the buffer holds enough
// the old delay stays, then the line fades to the new one.
#pragma once

#include "engine/audio/core/delay_line.h"
#include "engine/audio/core/plugin.h"
#include "engine/audio/core/timer.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

class Delay final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_SETDELAYTIME = 0, ATTRIBUTE_SETFEEDBACK = 1 };
    enum State { STATE_OFF = 0, STATE_RUNNING = 1, STATE_WAITING = 2 };
#pragma pack(push, 4)
    struct ConstructorParams {
        float maxDelaySeconds;
    };
#pragma pack(pop)
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(Delay)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void ReleaseEvent() override;
    int GetTimerCost() override { return int(mTimer.lastCycles); }

    int GetState() const { return mState; }
    const DelayLine& GetDelayLine() const { return mDelayLine; }

  private:
    Delay() { SetAttributeStorage(mAttributes); }
    static void ResizeTimer(void* userData, float frameDuration);
    void PassFeedback() { DelayFilter::SetFeedback(&mFilter, AttributeFloat(ATTRIBUTE_SETFEEDBACK)); }

    alignas(8) uint64_t mAttributes[2] = {};
    int32_t mState = STATE_OFF;
    float mSampleRate = 0.0f;
    float mMaxDelaySeconds = 0.0f;
    DelayFilter mFilter{};
    DelayLine mDelayLine;
    TimerHandle mTimer;
    uint8_t mTimerRegistered = 0;
};

}  // namespace qv::audio::plugins
