// Plug-ins that observe the signal and leave it unchanged: SampleCapture
// (hands the signal to a callback as interleaved 16-bit PCM, folded and
// resampled as asked), VuMeter (RMS, peak and largest peak per channel),
// UserMusicArbiter (passes the signal through) and AiffWriter (writes it to
// a 16-bit AIFF file, one frame per tick, for tracing faults).
#pragma once

#include <cstdio>

#include "engine/audio/core/plugin.h"
#include "engine/audio/core/timer.h"
#include "platform/file/replacing_file_stream.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

// The per-channel arrays are sized for six channels whatever the voice carries, so Size can ignore
// its config and the object needs no trailing storage.
class VuMeter final : public PlugIn {
  public:
    enum EventNumber { EVENT_RESET = 0 };
    // 0..5 RMS, 6..11 peak, 12..17 largest peak; each in the order front
    // left, centre, front right, rear left, rear right, LFE.
    enum { ATTRIBUTE_GETRMS = 0, ATTRIBUTE_GETPEAK = 6, ATTRIBUTE_GETLARGESTPEAK = 12 };
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(VuMeter)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void EventEvent(int event, void* params) override;
    void ReleaseEvent() override;
    int GetTimerCost() override { return int(mTimer.lastCycles); }

  private:
    // Private, so instances come from Create. The base class is given the address of the array
    // held inside the object, which ties the attributes' lifetime to the plug-in's.
    VuMeter() { SetAttributeStorage(mAttributes); }
    static void Timer(void* userData, float frameDuration);
    static uint32_t ResetCommand(CommandRecord* record);

    TimerHandle mTimer;
    // Three groups of six, indexed by group base plus channel: the largest peak of the LFE is 12 +
    // 5 = 17, the last slot.
    alignas(8) uint64_t mAttributes[18] = {};
    float mSumSquares[6] = {}, mRms[6] = {}, mWindowPeak[6] = {}, mLastPeak[6] = {}, mLargestPeak[6] = {};
    uint16_t mWindowLength = 0;
    uint16_t mPosition = 0;
    uint8_t mFrameProcessed = 0;
    uint8_t mTimerRegistered = 0;
};

class SampleCapture final : public PlugIn {
  public:
    enum EventNumber { EVENT_START = 0, EVENT_STOP = 1 };
    enum Attribute { ATTRIBUTE_GETCAPTURING = 0 };
    // Also the stride, in floats, between two channels' histories in History().
    static constexpr int MAX_RESAMPLE_HISTORY = 6;
    using Callback = int (*)(void* buffer, int numBytes, void* userData);
#pragma pack(push, 4)
    // Packing to 4 fixes the layout callers must fill. With 8-byte pointers callback sits at
    // offset 12 and userData at 20, 28 bytes in all; natural alignment would give 16, 24 and 32.
    struct StartParams {
        float samplingRate;
        float numChannels;
        float samplingFormat;
        Callback callback;
        void* userData;
    };
#pragma pack(pop)
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    // History() reaches floats at an offset from the object itself, so the size reported here has
    // to cover them as well as the members.
    static int Size(const PlugInConfig*);
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void EventEvent(int event, void* params) override;
    void ReleaseEvent() override;
    int GetTimerCost() override { return int(mTimer.lastCycles); }
    int GetSamplesPerFrame() const { return mNumResampledSamples; }

  private:
    // Holds the same five values as StartParams but with natural alignment. With 8-byte pointers
    // the two layouts differ, so convert field by field and not with a raw memory copy.
    struct Start {
        float rate;
        float channels;
        float format;
        Callback callback;
        void* userData;
    };
    SampleCapture() { SetAttributeStorage(mAttributes); }
    static void Timer(void* userData, float frameDuration);
    static uint32_t StartCommand(CommandRecord* record);
    static uint32_t StopCommand(CommandRecord* record);
    void Stop();
    // The offset is in bytes from the start of the object, the channel step in floats: channel 2
    // begins 2 * 6 = 12 floats, or 48 bytes, after channel 0. The channel is not range-checked,
    // and mHistoryOffset must be set first, since 0 would alias the object's own head.
    float* History(int channel) {
        return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(this) + mHistoryOffset) + channel * MAX_RESAMPLE_HISTORY;
    }

    TimerHandle mTimer;
    alignas(8) uint64_t mAttributes[1] = {};
    float mRate = 0.0f;
    int32_t mChannels = 0;
    int32_t mFormat = 0;
    Callback mCallback = nullptr;
    void* mUserData = nullptr;
    float mRatio = -1.0f;
    int32_t mNumResampledSamples = 0;
    uint32_t mStep = 0;
    uint16_t mPhase = 0;
    int32_t mBufferBytes = 0;
    int32_t mValidBytes = 0;
    // Sixteen bits wide, so the history has to begin within 65535 bytes of the object's start.
    uint16_t mHistoryOffset = 0;
    uint8_t mBytesPerSample = 2;
    uint8_t* mpBuf = nullptr;
    uint8_t mHistory = 0;
    uint8_t mTargetHistory = 2;
    uint8_t mTimerRegistered = 0;
};

class UserMusicArbiter final : public PlugIn {
  public:
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(UserMusicArbiter)); }
    static bool Create(PlugIn* plugIn, const void* params);
    // Touches neither the plug-in nor the mixer, so the signal goes on as it came; reporting it
    // available keeps the chain running.
    static int Process(PlugIn*, Mixer*, bool) { return BUFFERSTATUS_AVAILABLE; }

  private:
    UserMusicArbiter() = default;
};

class AiffWriter final : public PlugIn {
  public:
    enum EventNumber { EVENT_START = 0, EVENT_STOP = 1 };
#pragma pack(push, 4)
    struct StartParams {
        const char* pFileName;
    };
#pragma pack(pop)
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig*) { return int(sizeof(AiffWriter)); }
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void EventEvent(int event, void* params) override;
    void ReleaseEvent() override;
    int GetTimerCost() override { return int(mTimer.lastCycles); }
    // The 80-bit extended form of an integer sample rate.
    static void ExtendedRate(uint32_t rate, uint8_t out[10]);

  private:
    AiffWriter() = default;
    static void Timer(void* userData, float frameDuration);
    static uint32_t StartCommand(CommandRecord* record);
    static uint32_t StopCommand(CommandRecord* record);
    void Stop();

    TimerHandle mTimer;
    uint8_t* mpBuf = nullptr;
    int32_t mFramesWritten = 0;
    int32_t mSampleRate = 0;
    platform::ReplacingFileStream mFile;
    uint8_t mFrameReady = 0;
    uint8_t mTimerRegistered = 0;
};

}  // namespace qv::audio::plugins
