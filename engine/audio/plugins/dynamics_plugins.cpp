// Compressor1 and Limiter1.
#include "engine/audio/plugins/dynamics_plugins.h"

#include <cmath>
#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Implements a compressor and a limiter that differ mainly in how they set up their mDynamics
// member, which does the gain work on the mixer's buffers. On each call Process takes a snapshot
// of the attributes and the sample rate and decides whether the effect is on. It runs Configure
// only when it has just switched on or a value differs from mLast, then hands the frame to
// mDynamics. Switching off resets mDynamics once, and the signal passes untouched from then on.
ParameterDescRunTime sCompressorParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -500, 20, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 1, 100, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 10, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 30, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 1, nullptr, nullptr},
};
// The limiter has no ratio or attack row, so its release time is attribute 1 and its channel mode
// attribute 2, unlike the compressor's 3 and 4.
ParameterDescRunTime sLimiterParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -500, 20, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 10, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 1, nullptr, nullptr},
};
// The 0 and 5 after the plug-in type match the table: no constructor parameters and five
// attributes. They have to follow when a row is added or removed.
PlugInDescRunTime sCompressorDesc = {"Compressor1", &Compressor1::Size, &Compressor1::Create, nullptr,
                                     &Compressor1::Process, kMap1246Same, sCompressorParameters, nullptr, nullptr,
                                     nullptr, MakeId('C', 'o', '1', '0'), PLUGINTYPE_STANDARD, 0, 5, 0, 0, 0, 0};
PlugInDescRunTime sLimiterDesc = {"Limiter1", &Limiter1::Size, &Limiter1::Create, nullptr, &Limiter1::Process,
                                  kMap1246Same, sLimiterParameters, nullptr, nullptr, nullptr,
                                  MakeId('L', 'i', '1', '0'), PLUGINTYPE_STANDARD, 0, 3, 0, 0, 0, 0};

const EnumMemberDescToolSide sModeMembers[] = {
    {"CHANNELMODE_INDEPENDENT", "Independent", "Each channel separately.", 0},
    {"CHANNELMODE_GROUPED", "Grouped", "The smallest gain over all channels is applied to all.", 1},
};
const EnumDescToolSide sCompressorMode = {
    "ChannelMode", "ChannelMode specifies how the compressor channel gain should be applied in the multi-channel case.", 2,
    sModeMembers};
const EnumDescToolSide sLimiterMode = {
    "ChannelMode", "ChannelMode specifies how the limiter channel gain should be applied in the multi-channel case.", 2,
    sModeMembers};
const ParameterDescToolSide sCompressorTools[] = {
    {"ATTRIBUTE_SETTHRESHOLD", "Threshold", "Level above which the gain is reduced; 20 dB or more switches it off.", "dB", 20, -120, 12, nullptr, nullptr},
    {"ATTRIBUTE_SETRATIO", "Ratio", "dB ratio: 5 means 5 dB more input gives 1 dB more output.", "N/A", 1, 1, 20, nullptr, nullptr},
    {"ATTRIBUTE_SETATTACKTIME", "Attack time", "Time to reach the full reduction.", "seconds", 0.1, 0, 10, nullptr, nullptr},
    {"ATTRIBUTE_SETRELEASETIME", "Release time", "Time to return to unity gain.", "seconds", 0.5, 0, 30, nullptr, nullptr},
    {"ATTRIBUTE_SETCHANNELMODE", "Channel mode", "Independent or grouped channels.", "N/A", 1, 0, 1, &sCompressorMode, nullptr},
};
const ParameterDescToolSide sLimiterTools[] = {
    {"ATTRIBUTE_SETTHRESHOLD", "Threshold", "Level above which the gain is limited; 20 dB or more switches it off.", "dB", 20, -120, 12, nullptr, nullptr},
    {"ATTRIBUTE_SETRELEASETIME", "Release time", "Time to return to unity gain.", "seconds", 0.1, 0, 10, nullptr, nullptr},
    {"ATTRIBUTE_SETCHANNELMODE", "Channel mode", "Independent or grouped channels.", "N/A", 1, 0, 1, &sLimiterMode, nullptr},
};
const PlugInDescToolSide sCompressorToolSide = {"Reduces the dynamic range above a threshold by a dB ratio.",
                                                sCompressorTools, nullptr};
const PlugInDescToolSide sLimiterToolSide = {"Limits the level above a threshold at 10:1 with a 50 ms attack.",
                                             sLimiterTools, nullptr};

// Whole samples of a time, rounded to nearest, at least 1.
int SamplesOf(float seconds, float rate) {
    const int n = Ftoi(seconds * rate);
    return n < 1 ? 1 : n;
}

}  // namespace

PlugInDescRunTime* Compressor1::GetPlugInDescRunTime() { return &sCompressorDesc; }
const PlugInDescToolSide* Compressor1::RegisterToolSide() { return LinkToolSide(&sCompressorDesc, &sCompressorToolSide); }
PlugInDescRunTime* Limiter1::GetPlugInDescRunTime() { return &sLimiterDesc; }
const PlugInDescToolSide* Limiter1::RegisterToolSide() { return LinkToolSide(&sLimiterDesc, &sLimiterToolSide); }

bool Compressor1::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) Compressor1();
    // In attribute order: threshold, ratio, attack, release, channel mode. Both the 120 dB
    // threshold and the ratio of 1 keep the effect off until they are changed.
    const float initial[5] = {120.0f, 1.0f, 0.1f, 0.5f, 1.0f};
    for (int i = 0; i < 5; ++i) {
        self->SetAttributeFloatNow(i, initial[i]);
        self->mLast[i] = initial[i];
    }
    // The sixth slot holds the sample rate, which is not an attribute.
    self->mLast[5] = 0.0f;
    self->mDynamics.Reset();
    return true;
}

// Turns the attributes into the linear levels and sample counts mDynamics works with. Process
// calls it only with a threshold below 20 dB and a ratio above 1, so neither needs a check for
// those limits here.
void Compressor1::Configure(float rate) {
    float threshold = AttributeFloat(ATTRIBUTE_SETTHRESHOLD);
    float attack = AttributeFloat(ATTRIBUTE_SETATTACKTIME);
    float release = AttributeFloat(ATTRIBUTE_SETRELEASETIME);
    // The clamped value goes to both the local and the attribute: an attack of 12 becomes 10 in
    // each. Process relies on the attribute being corrected when it refreshes mLast.
    if (attack < 0 || attack > 10) SetAttributeFloatNow(ATTRIBUTE_SETATTACKTIME, attack = attack < 0 ? 0.0f : 10.0f);
    if (release < 0 || release > 30) SetAttributeFloatNow(ATTRIBUTE_SETRELEASETIME, release = release < 0 ? 0.0f : 30.0f);
    // -500 dB is 1e-25, still a positive float; a much lower value such as -1000 dB would
    // underflow to a level of 0.
    if (threshold < -500) SetAttributeFloatNow(ATTRIBUTE_SETTHRESHOLD, threshold = -500.0f);
    // Decibels to linear amplitude: -20 dB gives 0.1, and the second level passed below is then
    // 0.095.
    const float t = std::pow(10.0f, threshold / 20.0f);
    // The share of each dB above the threshold that is taken away. Ratio 5 gives 0.2 - 1 = -0.8,
    // so 5 dB over the threshold loses 4 dB and 1 dB remains.
    const float exponent = 1.0f / AttributeFloat(ATTRIBUTE_SETRATIO) - 1.0f;
    // An attack or release of 0 s still becomes one sample. Only a channel mode of exactly 1
    // selects grouped gain.
    mDynamics.Configure(t, 0.95f * t, exponent, SamplesOf(attack, rate), SamplesOf(release, rate),
                        AttributeFloat(ATTRIBUTE_SETCHANNELMODE) == 1.0f);
}

int Compressor1::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Compressor1*>(plugIn);
    const float rate = mixer->GetOutputSampleRate();
    const float now[6] = {self->AttributeFloat(0), self->AttributeFloat(1), self->AttributeFloat(2),
                          self->AttributeFloat(3), self->AttributeFloat(4), rate};
    // At a ratio of 1 the exponent would be 0 and the gain unchanged, so that case skips the work
    // as a high threshold does.
    if (now[0] < 20.0f && now[1] > 1.0f) {
        const bool first = !self->mActive;
        self->mActive = true;
        // Switching on forces a configuration even when no value differs from mLast.
        bool changed = first;
        for (int i = 0; i < 6; ++i) changed |= now[i] != self->mLast[i];
        if (changed) {
            self->Configure(rate);
            // Read back from the attributes, not copied from now, because Configure may have
            // clamped them. Storing the unclamped values would make the next frame look changed
            // and configure once more.
            for (int i = 0; i < 6; ++i) self->mLast[i] = i < 5 ? self->AttributeFloat(i) : rate;
        }
        self->mDynamics.Process(mixer, unsigned(self->GetOutputChannels()), self->GetSystem());
        return BUFFERSTATUS_AVAILABLE;
    }
    if (self->mActive) {
        // Done once on the way out, so that a later restart does not begin from the gain state
        // left by old audio.
        self->mDynamics.Reset();
        self->mActive = false;
    }
    self->mLast[0] = now[0];
    self->mLast[1] = now[1];
    return BUFFERSTATUS_AVAILABLE;
}

// Starts switched off, since its 120 dB threshold is above the 20 dB limit tested in Process.
bool Limiter1::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) Limiter1();
    const float initial[3] = {120.0f, 0.1f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        self->SetAttributeFloatNow(i, initial[i]);
        self->mLast[i] = initial[i];
    }
    self->mLast[3] = 0.0f;
    self->mDynamics.Reset();
    return true;
}

// Works like the compressor's Configure, but with fixed slope and attack and a release limit of 10
// s instead of 30.
void Limiter1::Configure(float rate) {
    float threshold = AttributeFloat(ATTRIBUTE_SETTHRESHOLD);
    float release = AttributeFloat(ATTRIBUTE_SETRELEASETIME);
    if (release < 0 || release > 10) SetAttributeFloatNow(ATTRIBUTE_SETRELEASETIME, release = release < 0 ? 0.0f : 10.0f);
    if (threshold < -500) SetAttributeFloatNow(ATTRIBUTE_SETTHRESHOLD, threshold = -500.0f);
    const float t = std::pow(10.0f, threshold / 20.0f);
    // -0.9 is 1/10 - 1, the slope of a 10:1 ratio: 10 dB over the threshold leaves 1 dB. The
    // attack of 0.05 s is 2400 samples at 48000 Hz.
    mDynamics.Configure(t, 0.95f * t, -0.9f, SamplesOf(0.05f, rate), SamplesOf(release, rate),
                        AttributeFloat(ATTRIBUTE_SETCHANNELMODE) == 1.0f);
}

int Limiter1::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Limiter1*>(plugIn);
    const float rate = mixer->GetOutputSampleRate();
    const float now[4] = {self->AttributeFloat(0), self->AttributeFloat(1), self->AttributeFloat(2), rate};
    // The threshold alone decides here, because the slope is fixed and cannot amount to no
    // reduction.
    if (now[0] < 20.0f) {
        const bool first = !self->mActive;
        self->mActive = true;
        bool changed = first;
        for (int i = 0; i < 4; ++i) changed |= now[i] != self->mLast[i];
        if (changed) {
            self->Configure(rate);
            // As in the compressor, the attributes are read again to pick up values Configure
            // clamped; slot 3 takes the rate.
            for (int i = 0; i < 4; ++i) self->mLast[i] = i < 3 ? self->AttributeFloat(i) : rate;
        }
        self->mDynamics.Process(mixer, unsigned(self->GetOutputChannels()), self->GetSystem());
        return BUFFERSTATUS_AVAILABLE;
    }
    if (self->mActive) {
        self->mDynamics.Reset();
        self->mActive = false;
    }
    self->mLast[0] = now[0];
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
