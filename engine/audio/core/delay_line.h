// A multichannel delay line that feeds an exchangeable filter with delayed
// samples and crossfades over 128 samples when the delay changes.
//
// Each call gathers, per channel, the history the filter will read into a
// caller-supplied local buffer, so the filter sees contiguous memory and
// never the ring's wrap; the samples the filter writes at pDelayZero then go
// back into the ring. For delays shorter than the call, the written samples
// follow the history directly, so the filter reads what it wrote earlier in
// the same call. Mixing thread only.
#pragma once

#include <cstdint>

namespace qv::audio::core {

class System;
class SampleBuffer;

struct FilterParams {
    const float* pIn;
    const float* pDelayed;
    const float* pLastDelayed;  // null unless crossfading
    const float* pCrossFade;    // null unless crossfading
    float* pDelayZero;
    float* pOut;
};

struct IFilter {
    enum { OVERWRITE = 0 };
    void (*process)(IFilter* filter, int numSamples, int mode, int channel, FilterParams* params);
    void (*reset)(IFilter* filter);
    int32_t readLength;
    int32_t maxChannels;  // 0: any count
    int GetReadLength() const { return readLength; }
    bool IsChannelSupported(int n) const { return maxChannels == 0 || n <= maxChannels; }
};

class DelayLine {
  public:
    static constexpr int BLOCK_SIZE_SAMPLES = 32;
    static constexpr int CROSSFADE_SIZE_SAMPLES = 128;

    bool Initialize(int channels, int maxDelaySamples, int maxReadSize);
    bool Resize(int maxDelaySamples);
    void Release();
    void SetFilter(IFilter* filter);
    void SetLocalBuffer(float* pLocalBuffer, int localBufferSize);
    void Reset(int delaySamples);
    void SetDelay(int delaySamples);
    int GetValidDelaySamples() const { return mValidSamples < mMaxDelaySamples ? mValidSamples : mMaxDelaySamples; }
    int GetMaxDelaySamples() const { return mMaxDelaySamples; }
    int GetDelay() const { return mCurrDelaySamples; }
    bool IsCrossFading() const { return mIsCrossFade; }
    void Process(int numSamples, SampleBuffer* in, SampleBuffer* out, int mode);
    // The local buffer size that Process needs for a maximum read size.
    static int LocalBufferSize(int maxReadSize);

  private:
    float SampleAt(int channel, int time) const;  // time < 0: that many samples ago
    float* Gather(int channel, int numSamples, FilterParams* params);

    float* mpBuffer = nullptr;
    IFilter* mpFilter = nullptr;
    float* mpLocalBuffer = nullptr;
    int32_t mMaxDelaySamples = 0;
    int32_t mMaxReadSize = 0;
    int32_t mStride = 0;
    int32_t mOverflowSize = 0;
    int32_t mLocalBufferSize = 0;
    int32_t mValidSamples = 0;
    int32_t mWrittenSamples = 0;
    int32_t mCurrDelaySamples = 0;
    int32_t mLastDelaySamples = 0;
    int32_t mChannels = 0;
    int32_t mZeroIndex = 0;
    bool mIsCrossFade = false;
};

// The feedback filter of the Delay plug-in.
struct DelayFilter {
    IFilter base;
    float feedback;
    float lastFeedback;
    static void Init(DelayFilter* filter);
    static void Process(IFilter* filter, int numSamples, int mode, int channel, FilterParams* params);
    static void Reset(IFilter* filter);
    // Sets the feedback, limited to a magnitude of 0.99.
    static void SetFeedback(DelayFilter* filter, float f);
};

// One delay line's filter of the model reverb.
struct ReverbModelFilter {
    IFilter base;
    float k1, k2, k3, g;
    float e;
    static void Init(ReverbModelFilter* filter);
    static void SetCoefficients(ReverbModelFilter* filter, float k1, float k2, float k3, float g);
    static void Process(IFilter* filter, int numSamples, int mode, int channel, FilterParams* params);
    static void Reset(IFilter* filter);
};

}  // namespace qv::audio::core
