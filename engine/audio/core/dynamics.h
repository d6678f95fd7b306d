// The gain computer of the compressor and limiter: per channel a one-pole
// level follower and a gain exponent that moves towards its target while
// the level is above the threshold and back to 0 below the release
// threshold; the gain is (level / threshold) ^ exponent. Linked channels
// share the smallest gain. Mixing thread only.
#pragma once

#include <cstdint>

namespace qv::audio::core {

class Mixer;
class System;

class Dynamics {
  public:
    void Configure(float threshold, float releaseThreshold, float targetExponent, int attackSamples,
                   int releaseSamples, bool linked);
    void Reset();
    void Process(Mixer* mixer, unsigned numChannels, System* system);
    float GainExponent(float x, float level) const;
    static float Level(float sample, float previous);
    float GetExponent(int channel) const { return mStates[channel].exponent; }
    float GetThreshold() const { return mThreshold; }
    float GetReleaseThreshold() const { return mReleaseThreshold; }
    float GetTargetExponent() const { return mTargetExponent; }
    int GetAttackSamples() const { return mAttackSamples; }
    int GetReleaseSamples() const { return mReleaseSamples; }
    bool IsLinked() const { return mLinked; }
    float GetLevel(int channel) const { return mStates[channel].level; }

  private:
    void ChannelGainsScalar(int channel, const float* in, float* gains);
    void ChannelGainsApprox(int channel, const float* in, float* gains);

    struct ChannelState {
        float level;
        float exponent;
    } mStates[6] = {};
    float mThreshold = 1.0f;
    float mReleaseThreshold = 1.0f;
    float mTargetExponent = 0.0f;
    int32_t mAttackSamples = 1;
    int32_t mReleaseSamples = 1;
    float mAttackStep = 0.0f;
    float mReleaseStep = 0.0f;
    bool mLinked = false;
};

// out[i] = (base[i] * scale) ^ exponent[i] by a polynomial log2/exp2;
// count a multiple of 8.
void PowApprox8(const float* base, float scale, const float* exponent, float* out, int count);

}  // namespace qv::audio::core
