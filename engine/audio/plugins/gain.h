// Gain: scales the signal by a settable linear gain, each change smoothed
// over the first 64 samples of a frame.
#pragma once

#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

class Gain final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_SETGAIN = 0 };
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*);
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);

  private:
    Gain();
    alignas(8) uint64_t mAttributes[1] = {};
    float mPreviousGain = 1.0f;
};

// SinePlayer: a sine tone of a settable frequency that starts at an exact
// System time; a test and reference source.
class SinePlayer final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_SETFREQUENCY = 0 };
    enum EventNumber { EVENT_PLAY = 0, EVENT_STOP = 1 };
#pragma pack(push, 4)
    struct PlayParams {
        double startTime;
    };
#pragma pack(pop)
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*);
    static bool Create(PlugIn* plugIn, const void* params);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void EventEvent(int event, void* params) override;

  private:
    SinePlayer();
    static uint32_t PlayCommand(CommandRecord* record);
    static uint32_t StopCommand(CommandRecord* record);

    double mStartTime = 0.0;
    alignas(8) uint64_t mAttributes[1] = {};
    float mPhase = 0.0f;
    uint8_t mPlaying = 0;
    int32_t mSamplesRequested = 0;
};

}  // namespace qv::audio::plugins
