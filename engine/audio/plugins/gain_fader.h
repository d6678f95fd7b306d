// GainFader: schedules gain fades against the System clock. A fade starts at
// a given System time (or at once), runs for a given time towards an end
// gain along one of three curves; the gain applied is read back.
#pragma once

#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

class GainFader final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_GETCURRENTGAIN = 0 };
    enum EventNumber { EVENT_STARTFADE = 0 };
    enum FadeType { FADETYPE_LINEARAMPLITUDE = 0, FADETYPE_LINEARPOWER = 1, FADETYPE_SINAMPLITUDE = 2 };
#pragma pack(push, 4)
    struct StartFadeParams {
        double startTime;
        float fadeTime;
        float endGain;
        float fadeType;
    };
#pragma pack(pop)
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(GainFader)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void EventEvent(int event, void* params) override;
    int GetFadeState() const { return mFadeState; }

  private:
    struct Fade {
        double startTime;
        float fadeTime;
        float endGain;
        int32_t fadeType;
    };
    GainFader() { SetAttributeStorage(mAttributes); }
    static uint32_t FadeCommand(CommandRecord* record);

    alignas(8) uint64_t mAttributes[1] = {};
    Fade mPending{};
    double mStartTime = 0.0;
    float mFadeTime = 0.0f;
    int32_t mFadeLength = 1;
    int32_t mFadePosition = 0;
    float mStartGain = 1.0f;
    float mEndGain = 1.0f;
    float mCurrentGain = 1.0f;
    uint8_t mPendingFlag = 0;
    uint8_t mFadeState = 0;
    uint8_t mFadeType = 0;
};

// Pause: among the input plug-ins of a source voice, fades out over 64
// samples when paused, then stops pulling from above and emits silence;
// fades back in when released.
class Pause final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_SETPAUSECONTROL = 0 };
    enum Control { PAUSECONTROL_UNPAUSED = 0, PAUSECONTROL_PAUSED = 1 };
    enum StateValue { STATE_PAUSED = 0, STATE_FADINGDOWN = 1, STATE_PLAYING = 2, STATE_FADINGUP = 3 };
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(Pause)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    int GetPauseState() const { return mState; }

  private:
    Pause() { SetAttributeStorage(mAttributes); }
    alignas(8) uint64_t mAttributes[1] = {};
    float mGain = 1.0f;
    uint16_t mRequested = 0;
    uint8_t mRamp = 0;
    uint8_t mState = STATE_PLAYING;
    uint8_t mReevaluate = 0;
};

}  // namespace qv::audio::plugins
