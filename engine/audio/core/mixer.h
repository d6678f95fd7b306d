// The Mixer runs every voice chain once per 256-sample frame, in the order
// of the System's voice list (by processing stage). It owns three 64-channel
// sample areas: the input buffer a plug-in reads, the output buffer it
// writes before swapping the two, and the accumulation buffer of the input
// stage. It never adds voices together itself: routing plug-ins do.
// Runs on the output thread, outside the System lock.
#pragma once

#include <cstdint>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/sample_buffer.h"

namespace qv::audio::core {

class System;
class Voice;
struct VoiceListNode;

struct MixerFrameInfo {
    double time;
    VoiceListNode* voices;
    float outputSampleRate;
    int32_t numVoices;
    bool checks;
};

class Mixer {
  public:
    explicit Mixer(System* system);

    int Process(MixerFrameInfo* frameInfo);
    // Lays the three sample buffers over the storage (each Process does).
    void PrepareBuffers();

    SampleBuffer* GetInputBuffer() const { return mpInput; }
    SampleBuffer* GetOutputBuffer() const { return mpOutput; }
    void SwapBuffers() {
        SampleBuffer* t = mpInput;
        mpInput = mpOutput;
        mpOutput = t;
    }
    int GetSrcNumSamples() const { return int(mNumSamples); }
    void SetSrcNumSamples(int n) { mNumSamples = uint32_t(n); }
    int GetSrcNumChannels() const { return mNumChannels; }
    void SetSrcNumChannels(int n) { mNumChannels = uint8_t(n); }
    float GetSrcSampleRate() const { return mSourceSampleRate; }
    void SetSrcSampleRate(float rate) { mSourceSampleRate = rate; }
    float GetOutputSampleRate() const { return mpFrameInfo != nullptr ? mpFrameInfo->outputSampleRate : 0.0f; }
    float GetPitchFactor() const { return mPitchFactor; }
    void MultiplyPitchFactor(float f) { mPitchFactor *= f; }
    double GetTime() const { return mTime; }
    System* GetSystem() const { return mpSystem; }
    uint32_t GetCycles() const { return mCycles; }

  private:
    int RunInputStage(Voice* voice);
    void RunVoice(Voice* voice, int& status);
    void CheckFloats(int channels, int samples);

    alignas(128) float mStorage[3][MAX_ROUTE_CHANNELS * MIXER_FRAME_SIZE];
    alignas(16) uint8_t mBufferHeaders[3][sizeof(SampleBuffer)];
    double mTime = 0.0;
    System* mpSystem;
    SampleBuffer* mpInput = nullptr;
    SampleBuffer* mpOutput = nullptr;
    SampleBuffer* mpAccumulation = nullptr;
    MixerFrameInfo* mpFrameInfo = nullptr;
    uint32_t mCycles = 0;
    uint32_t mNumSamples = 0;
    float mSourceSampleRate = 0.0f;
    float mPitchFactor = 1.0f;
    uint8_t mNumChannels = 0;
};

}  // namespace qv::audio::core
