// The output plug-in. It drives the whole mixing process from its own
// thread: every 10 ms it works out how many 256-sample frames the sound
// device needs, runs the System's frame cycle and the Mixer for each, folds
// the mastering voice's six channels to the output mode, converts to 16-bit
// PCM and writes into the looping device buffer. Without a device it runs
// silently at the pace of the wall clock. One Dac exists at a time; its
// class-wide state is static.
#pragma once

#include <cstdint>

#include "engine/audio/core/plugin.h"

namespace platform::dsound {
class DirectSound;
class SoundBuffer;
}  // namespace platform::dsound

namespace qv::audio::core {
class Mixer;
}

namespace qv::audio::plugins {

using namespace qv::audio::core;

class Dac final : public PlugIn {
  public:
    enum Mode { MODE_MONO = 0, MODE_STEREO = 1, MODE_QUAD = 2, MODE_5POINT1 = 3, MODE_7POINT1 = 4, MODE_PROLOGIC2 = 5 };
    enum Attribute { ATTRIBUTE_GETMODE = 0, ATTRIBUTE_GETSAMPLERATE = 1, ATTRIBUTE_GETLATENCY = 2 };
    enum EventNumber { EVENT_ENUMERATEMODE = 0, EVENT_SETMODE = 1, EVENT_SETSAMPLERATE = 2, EVENT_START = 3, EVENT_STOP = 4 };
    enum ProcessingMode { PROCESSINGMODE_REALTIME = 0, PROCESSINGMODE_OFFLINE = 1 };

#pragma pack(push, 4)
    struct EnumerateModeParams {
        float mode;
        float isSupported;
        const char* pModeName;
    };
    struct SetModeParams {
        float mode;
    };
    struct SetSampleRateParams {
        float sampleRate;
    };
#pragma pack(pop)

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static void SetProcessingMode(int mode);
    static void OfflineModeMixFrame();
    static bool IsStarted();
    static bool IsSilent();
    static int GetOutputChannels();
    // Waits for the last output thread to end and frees it.
    static void JoinOutputThread();
    // Collects the ended threads on their way out and makes sure a place is
    // free for the running one; false when the list cannot grow. A new Dac
    // reserves before anything changes, so retiring never drops a thread.
    static bool ReserveRetiredPlace(System* system);
    static void RetireOutputThread(Dac* previous);

    void ReleaseEvent() override;
    void EventEvent(int event, void* params) override;

    static int Size(const PlugInConfig*);
    static bool Create(PlugIn* plugIn, const void* params);
    static int Process(PlugIn*, Mixer*, bool) { return BUFFERSTATUS_AVAILABLE; }

    float GetMixAheadMs() const { return mPcMixAheadMs; }
    int GetWritePosition() const { return mWritePosition; }

  private:
    Dac();
    static int32_t ThreadLoop(void* context);
    static uint32_t SetModeCommand(CommandRecord* record);
    static uint32_t SetSampleRateCommand(CommandRecord* record);
    static uint32_t StartCommand(CommandRecord* record);
    static uint32_t StopCommand(CommandRecord* record);

    void ProbeDevice();
    bool CreateDirectSound();
    bool CreateBuffers(int channels, int rate, bool use32Bit);
    void ReleaseBuffers();
    void ReleaseDirectSound();
    void ReleaseAll() {
        ReleaseBuffers();
        ReleaseDirectSound();
    }
    void DeviceStart();
    void GoSilent();
    void StartOutput();
    void StopOutput();
    int SamplesToMix();
    int MixFrame();
    void FillFrame(int16_t* destination, int mixed);
    void AdaptMixAhead(int startPosition);
    void SetMode(int mode);
    void SetSampleRate(float rate);

    Mixer* mpMixer = nullptr;
    alignas(8) uint64_t mAttributes[3] = {};
    uint8_t mUse32Bit = 0;
    platform::dsound::DirectSound* mpPcDirectSound = nullptr;
    platform::dsound::SoundBuffer* mpPrimaryBuffer = nullptr;
    platform::dsound::SoundBuffer* mpPcSecondaryBuffer = nullptr;
    float mPcMixAheadMs = 30.0f;
    float mSmallestMargin = 1000.0f;
    int32_t mWritePosition = 0;
    int32_t mBufferLength = 0;
    int32_t mHalfBufferLength = 0;
    int32_t mWarmUpCount = 0;
    double mIncreaseAllowedTime = 0.0;
    uint32_t mLoopTime = 0;
    uint32_t mPreviousLoopTime = 0;
    double mNextAdjustmentTime = 0.0;
    uint8_t mPcMixBlockAlign = 0;
    double mSilentSamples = 0.0;
    uint32_t mSilentStartTime = 0;
    uint8_t mSilent = 0;
    uint32_t mGeneration = 0;  // which output thread is this Dac's
};

}  // namespace qv::audio::plugins
