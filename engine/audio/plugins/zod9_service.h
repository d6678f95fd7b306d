// Zod9Service: the plug-in that runs the legacy sound library inside a core
// voice. Once per core frame its timer (stage 1, under the System lock) runs
// the legacy service, its 100 Hz ticks and its mixer into a six-channel mix
// buffer; the process function hands that buffer to the voice.
//
// The legacy library sits above the core, so it hands the plug-in its
// entry points (SetZod9ServiceHooks) before it creates the voice.
#pragma once

#include <cstdint>

#include "engine/audio/core/plugin.h"
#include "engine/audio/core/timer.h"

namespace qv::audio::core {

class Mixer;

struct Zod9ServiceHooks {
    void (*service)();                                  // server clients, every frame
    void (*hundredHzTick)();                            // 100 Hz clients, voices, variable clients
    void (*mix)(float* const* outputs, int frames);     // the legacy mixer, legacy channel order
    void (*deliverPackets)();                           // queued packet-player callbacks, or null
    void (*restore)();                                  // tears the legacy state down
    void (*reconfigure)(float sampleRate);              // re-creates the mixer for a new rate
};
void SetZod9ServiceHooks(const Zod9ServiceHooks* hooks);

// Where the 100 Hz ticks fall inside the 256-sample frames: on multiples of
// 16 samples, 100 per second on average.
struct Zod9TickSchedule {
    uint32_t tickNumber = 0;
    uint32_t assignedSamples = 0;
    int32_t samplesLeft = 0;

    // Starts one tick at the given integral rate; returns the samples until the next.
    int32_t BeginTick(int rate);
};

class Zod9Service final : public PlugIn {
  public:
    static constexpr uint32_t kGuid = 0x53395330;  // "S9S0"
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*);
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    // The timer callback; also the test entry that renders one frame.
    static void Tick(void* self, float frameDuration);
    void ReleaseEvent() override;
    int GetTimerCost() override;

    const float* GetMixBlock(int block) const { return mpMixBufStart + 256 * block; }
    float GetMixSampleRate() const { return mSampleRate; }

  private:
    Zod9Service() = default;

    TimerHandle mTimer;
    float* mpMixBufStart = nullptr;
    float* mpChannel[6] = {};
    float mSampleRate = 0.0f;
    Zod9TickSchedule mSchedule;
    uint8_t mTimerRegistered = 0;
};

}  // namespace qv::audio::core
