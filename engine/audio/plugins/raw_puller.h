// RawPuller2: game code feeds float samples through a pull callback that
// the mixing thread calls once per frame.
#pragma once

#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

class RawPuller2 final : public PlugIn {
  public:
    enum EventNumber { EVENT_PLAY = 0, EVENT_STOP = 1 };
    // Fills numSamples floats of channel 0, then of channel 1, ...; false
    // when it has nothing this frame.
    using PullCallback = bool (*)(int numSamples, float* pDest, float pitch, void* pContext);
#pragma pack(push, 4)
    struct PlayParams {
        float numChannels;
        float sampleRate;
        void* pContext;
        PullCallback pPullCallback;
    };
#pragma pack(pop)
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(RawPuller2)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void EventEvent(int event, void* params) override;

  private:
    struct Play {
        float numChannels;
        float sampleRate;
        void* context;
        PullCallback callback;
    };
    RawPuller2() = default;
    static uint32_t PlayCommand(CommandRecord* record);
    static uint32_t StopCommand(CommandRecord* record);

    PullCallback mCallback = nullptr;
    void* mContext = nullptr;
    float mSampleRate = 0.0f;
    int32_t mSamplesRequested = 0;
    uint8_t mFormatChanged = 1;
    uint8_t mNumChannels = 0;
};

}  // namespace qv::audio::plugins
