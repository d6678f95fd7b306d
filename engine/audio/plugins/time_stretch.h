// TimeStretch: lengthens or shortens a sound without changing its pitch. It
// cuts out or repeats whole waveform periods where the signal correlates
// best with itself and joins the pieces with linear cross-fades. An input
// plug-in: it may emit a different number of samples than it takes.
#pragma once

#include <cstdint>

#include "engine/audio/core/plugin.h"
#include "engine/audio/core/sample_buffer.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

class TimeStretch final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_STRETCHRATIO = 0 };
    enum MultiChannelMode { MULTICHANNELMODE_INDEPENDENT_CHANNELS = 0, MULTICHANNELMODE_COMBINED_CHANNELS = 1 };
    enum StretchState { STATE_BYPASS = 0, STATE_STRETCHING = 1, STATE_RETURNING = 2, STATE_DRAINING = 3 };
#pragma pack(push, 4)
    struct ConstructorParams {
        float windowSize;        // milliseconds
        float multiChannelMode;  // MultiChannelMode
        float efficiency;        // coarse search step in samples
    };
#pragma pack(pop)

    struct ChannelData {
        float drift;
        float* window[2];
        float* output;
        int32_t bestOffset;
        int32_t outputSamplesBuffered;
        int32_t outputReadOffset;
    };

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig* config);
    static bool Create(PlugIn* plugIn, const void* params);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void ReleaseEvent() override;

    // Window length in samples for a rate and a length in milliseconds:
    // truncated, then to a multiple of 8 (down for a remainder up to 4).
    static int WindowSamples(float rate, float milliseconds);
    // The offset in [W/2, W) at which window a followed by b correlates
    // best with a's start; e is the coarse step.
    static int BestOffset(const float* a, const float* b, int W, int e);

    int GetWindowSizeSamples() const { return mWindowSizeSamples; }
    int GetOutputBufferSizeSamples() const { return mOutputBufferSizeSamples; }
    int GetState() const { return mStretchState; }
    int GetInputBufferSamples() const { return mInputBufferSamples; }
    float GetRatioInUse() const { return mRatio; }

  private:
    TimeStretch() { SetAttributeStorage(mAttributes); }
    ChannelData* Channel(int c) {
        return reinterpret_cast<ChannelData*>(reinterpret_cast<uint8_t*>(this) + mChannelDataOffset) + c;
    }
    void Reset();
    void WriteInput(const SampleBuffer* in, int n);
    int DecideDelta(ChannelData* channel, int offset) const;
    void AppendWindow(ChannelData* channel, int delta, const float* a, const float* b);
    void AppendRemaining(ChannelData* channel, int fromCurrent, int fromOther, int minimum);
    void Compact(ChannelData* channel);
    int Transfer(SampleBuffer* out, int at, int count);
    int SmallestBuffered();

    float* mpCombined[2] = {};
    void* mpSamplesBuffers = nullptr;
    alignas(8) uint64_t mAttributes[1] = {};
    int32_t mMultiChannelMode = 0;
    float mRatio = 1.0f;
    float mWindowSize = 9.0f;
    int32_t mWindowSizeSamples = 0;
    int32_t mOutputBufferSizeSamples = 0;
    int32_t mEfficiency = 16;
    int32_t mChannels = 0;
    int32_t mInputBufferSamples = 0;
    int32_t mRequestedOutput = 0;
    int32_t mRequestedInput = 0;
    int32_t mMinOutputSamplesAvailable = 0;
    int32_t mStretchState = STATE_BYPASS;
    uint8_t mWindowIndex = 0;
    uint16_t mChannelDataOffset = 0;
};

}  // namespace qv::audio::plugins
