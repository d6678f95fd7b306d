// Gain.
#include "engine/audio/plugins/gain.h"

#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Multiplies the channels by a gain, ramping from the value used in the previous frame to the
// current attribute value. mPreviousGain carries that value between calls, and Create starts both
// it and the attribute at 1, so the first frame has nothing to ramp unless the gain was changed.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -100000, 100000, nullptr, nullptr},
};
PlugInDescRunTime sDesc = {"Gain", &Gain::Size, &Gain::Create, nullptr, &Gain::Process, kMap1246Same, sParameters,
                           nullptr, nullptr, nullptr, MakeId('G', 'a', 'i', '0'), PLUGINTYPE_STANDARD, 0, 1, 0, 0, 0, 0};
const ParameterDescToolSide sTool[] = {
    {"ATTRIBUTE_SETGAIN", "Gain",
     "1 passes the signal, 0 silences it, 2 doubles the amplitude, a negative value inverts the phase.", "linear", 1,
     0, 1, nullptr, nullptr},
};
const PlugInDescToolSide sToolSide = {"Scales the signal by a linear gain; changes are smoothed over 64 samples.",
                                      sTool, nullptr};

}  // namespace

PlugInDescRunTime* Gain::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* Gain::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }
int Gain::Size(const PlugInConfig*) { return int(sizeof(Gain)); }

Gain::Gain() { SetAttributeStorage(mAttributes); }

bool Gain::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) Gain();
    self->SetAttributeFloatNow(ATTRIBUTE_SETGAIN, 1.0f);
    self->mPreviousGain = 1.0f;
    return true;
}

int Gain::Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed) {
    auto* self = static_cast<Gain*>(plugIn);
    const float gain = self->AttributeFloat(ATTRIBUTE_SETGAIN);
    // When the upstream was unprimed, the ramp is skipped: the step becomes 0 and the new gain
    // applies from the first sample.
    if (upstreamUnprimed) self->mPreviousGain = gain;
    // 0.015625 is 1/64. Going from 1 to 0.5 gives a step of -0.0078125, which covers the
    // difference in 64 samples.
    const float step = (gain - self->mPreviousGain) * 0.015625f;
    for (int c = 0; c < self->GetInputChannels(); ++c)
        CopyWithGainRamp(mixer->GetOutputBuffer()->GetChannel(c), mixer->GetInputBuffer()->GetChannel(c),
                         self->mPreviousGain, step, MIXER_FRAME_SIZE, self->GetSystem());
    mixer->SwapBuffers();
    // Updated after the loop because all channels must ramp from the same old gain.
    self->mPreviousGain = gain;
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
