// GainFader and Pause.
#include "engine/audio/plugins/gain_fader.h"

#include <cstdio>
#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Holds two plug-ins that change level over time. For GainFader, EventEvent posts a command,
// FadeCommand stores the fade or applies it at once, and Process waits for the start time and
// multiplies the audio by a vector of gains. For Pause, PreProcess chooses the state and how many
// samples to pull, and Process then ramps what arrived or supplies silence. Pause depends on that
// order, because Process uses the mRequested, mRamp and mState left by PreProcess.
ParameterDescRunTime sFaderParameters[] = {
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, 100000, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, 2251799813685248.0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 100, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 100000, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 2, nullptr, nullptr},
};
// The event has four parameters: the entries of sFaderParameters after the first, which
// sFaderTools names startTime, fadeTime, endGain and fadeType.
EventDescRunTime sFaderEvents[] = {{4, nullptr}};
PlugInDescRunTime sFaderDesc = {"GainFader", &GainFader::Size, &GainFader::Create, nullptr, &GainFader::Process,
                                kMap1246Same, sFaderParameters, sFaderEvents, nullptr, nullptr,
                                MakeId('G', 'a', 'F', '0'), PLUGINTYPE_STANDARD, 0, 1, 1, 0, 0, 0};
const EnumMemberDescToolSide sFadeMembers[] = {
    {"FADETYPE_LINEARAMPLITUDE", "Linear amplitude", "The amplitude changes linearly.", 0},
    {"FADETYPE_LINEARPOWER", "Linear power", "The power changes linearly.", 1},
    {"FADETYPE_SINAMPLITUDE", "Sine amplitude", "The amplitude follows a quarter sine.", 2},
};
const EnumDescToolSide sFadeEnum = {"FadeType", "Shape of the fade.", 3, sFadeMembers};
const ParameterDescToolSide sFaderTools[] = {
    {"ATTRIBUTE_GETCURRENTGAIN", "Current gain", "The gain most recently applied.", "linear", 1, 0, 1, nullptr, nullptr},
    {"startTime", "Gain fade start time", "System time at which the fade starts; 0 starts it at once.", "seconds", 0, 0, 2251799813685248.0, nullptr, nullptr},
    {"fadeTime", "Gain fade duration", "Duration of the fade.", "seconds", 1, 0, 20, nullptr, nullptr},
    {"endGain", "End gain value for the fade", "Gain reached at the end of the fade.", "linear", 0, 0, 1, nullptr, nullptr},
    {"fadeType", "Fade type", "Shape of the fade.", "N/A", 0, 0, 2, &sFadeEnum, nullptr},
};
const EventDescToolSide sFaderToolEvents[] = {
    {"EVENT_STARTFADE", "StartFadeParams", "Start Gain Fade", "This event results in the scheduling of a gain fade."},
};
const PlugInDescToolSide sFaderToolSide = {"Schedules gain fades against the audio system's clock.", sFaderTools,
                                           sFaderToolEvents};

ParameterDescRunTime sPauseParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 1, nullptr, nullptr},
};
// Pause has a PreProcess entry, which GainFader lacks, because it must limit the samples pulled
// from its source before they are produced.
PlugInDescRunTime sPauseDesc = {"Pause", &Pause::Size, &Pause::Create, &Pause::PreProcess, &Pause::Process,
                                kMapAnySame, sPauseParameters, nullptr, nullptr, nullptr, MakeId('P', 'a', 'u', '0'),
                                PLUGINTYPE_INPUT_PROCESS, 0, 1, 0, 0, 0, 0};
const EnumMemberDescToolSide sPauseMembers[] = {
    {"PAUSECONTROL_UNPAUSED", "Unpaused", "Audio flows.", 0},
    {"PAUSECONTROL_PAUSED", "Paused", "Faded out; the source is not pulled.", 1},
};
const EnumDescToolSide sPauseEnum = {"PauseControl", "Pause control.", 2, sPauseMembers};
const ParameterDescToolSide sPauseTools[] = {
    {"ATTRIBUTE_SETPAUSECONTROL", "Pause control", "Pauses or releases the source above.", "N/A", 0, 0, 1, &sPauseEnum, nullptr},
};
const PlugInDescToolSide sPauseToolSide = {"Holds a source back: fades out over 64 samples, then stops pulling it.",
                                           sPauseTools, nullptr};

}  // namespace

PlugInDescRunTime* GainFader::GetPlugInDescRunTime() { return &sFaderDesc; }
const PlugInDescToolSide* GainFader::RegisterToolSide() { return LinkToolSide(&sFaderDesc, &sFaderToolSide); }

bool GainFader::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) GainFader();
    self->mPendingFlag = 0;
    self->mFadeState = 0;
    self->mCurrentGain = 1.0f;
    self->SetAttributeFloatNow(ATTRIBUTE_GETCURRENTGAIN, 1.0f);
    return true;
}

// The lock must be held. Events other than EVENT_STARTFADE are ignored, and the fade's values are
// copied into the command one by one.
void GainFader::EventEvent(int event, void* params) {
    QVA_REQUIRE_LOCK(GetSystem(), "qv::audio::core::GainFader::EventEvent");
    if (event != EVENT_STARTFADE) return;
    const auto* p = static_cast<StartFadeParams*>(params);
    PostCommand(this, &FadeCommand, Fade{p->startTime, p->fadeTime, p->endGain, int32_t(p->fadeType)});
}

// With both times zero the gain jumps to endGain, and a waiting or running fade is cancelled.
// Otherwise the fade is left for Process to pick up; a second one arriving before that replaces
// the first.
uint32_t GainFader::FadeCommand(CommandRecord* record) {
    auto* c = CommandOf<Fade>(record);
    auto* self = static_cast<GainFader*>(c->plugIn);
    if (c->payload.startTime != 0.0 || c->payload.fadeTime != 0.0f) {
        self->mPending = c->payload;
        self->mPendingFlag = 1;
    } else {
        self->mCurrentGain = c->payload.endGain;
        self->mFadeState = 0;
        self->mPendingFlag = 0;
    }
    return CommandSize<Fade>();
}

int GainFader::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<GainFader*>(plugIn);
    System* system = self->GetSystem();
    const float rate = mixer->GetOutputSampleRate();
    // A new fade takes over from a waiting or running one and starts at mCurrentGain, so the level
    // does not jump.
    if (self->mPendingFlag) {
        self->mStartGain = self->mCurrentGain;
        self->mStartTime = self->mPending.startTime;
        self->mFadeTime = self->mPending.fadeTime;
        self->mEndGain = self->mPending.endGain;
        self->mFadeType = uint8_t(self->mPending.fadeType);
        // Converts seconds to samples: 0.5 s at 48000 Hz is 24000. A fade too short for one sample
        // still gets length 1, so the length is never zero.
        self->mFadeLength = int32_t(self->mFadeTime * rate);
        if (self->mFadeLength <= 0) self->mFadeLength = 1;
        self->mFadeState = 1;
        self->mPendingFlag = 0;
    }
    // mFadeState is 0 when no fade is active, 1 while waiting for the start time and 2 while
    // fading.
    if (self->mFadeState == 1) {
        const double offset = self->mStartTime == 0.0 ? 0.0 : self->mStartTime - mixer->GetTime();
        // Samples from the start of this frame to the start of the fade, negative if that moment
        // has passed. If it is a whole frame or more away, the fade keeps waiting and the current
        // gain is held.
        const int d = int(double(rate) * offset);
        if (d < MIXER_FRAME_SIZE) {
            // A start inside the frame gives a negative position: with d = 100 the position is
            // -100, which puts the fade's first sample at index 100.
            self->mFadePosition = -d;
            // A fade that would already be over is dropped, leaving mCurrentGain as it is. With a
            // length of 1000 and a start 1200 samples ago, 999 < 1200 holds.
            if (self->mFadeLength - 1 < -d) {
                if (system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS))
                    std::printf("Fade Scheduled in past such that it is done before it starts. \n");
                self->mFadeState = 0;
            } else {
                // A fade that is late but not over runs at full length from its beginning, instead
                // of jumping to the middle.
                if (-d > 0) self->mFadePosition = 0;
                self->mFadeState = 2;
            }
        }
    }
    // Output channel 0 serves as scratch space for the gains. The audio is scaled in place in the
    // input buffer, so no swap follows.
    float* gains = mixer->GetOutputBuffer()->GetChannel(0);
    if (self->mFadeState == 2) {
        const float a = self->mStartGain, b = self->mEndGain;
        switch (self->mFadeType) {
            case FADETYPE_LINEARAMPLITUDE:
                GainVectorLinearAmplitude(gains, MIXER_FRAME_SIZE, a, b, self->mFadePosition, self->mFadeLength, system);
                break;
            case FADETYPE_LINEARPOWER:
                GainVectorLinearPower(gains, MIXER_FRAME_SIZE, a, b, self->mFadePosition, self->mFadeLength, system);
                break;
            default:
                GainVectorSine(gains, MIXER_FRAME_SIZE, a, b, self->mFadePosition, self->mFadeLength, system);
                break;
        }
        self->mFadePosition += MIXER_FRAME_SIZE;
        // Once the fade is over, later frames hold the last gain stored in mCurrentGain below.
        if (self->mFadePosition >= self->mFadeLength) self->mFadeState = 0;
    } else {
        // Gain 1 would leave the audio unchanged, so the multiplication is skipped.
        if (self->mCurrentGain == 1.0f) return BUFFERSTATUS_AVAILABLE;
        for (int i = 0; i < MIXER_FRAME_SIZE; ++i) gains[i] = self->mCurrentGain;
    }
    for (int c = 0; c < self->GetInputChannels(); ++c)
        VectorProductInPlace(mixer->GetInputBuffer()->GetChannel(c), gains, MIXER_FRAME_SIZE, system);
    // The gain of the frame's last sample is where the next frame or the next fade continues.
    self->mCurrentGain = gains[MIXER_FRAME_SIZE - 1];
    self->SetAttributeFloatNow(ATTRIBUTE_GETCURRENTGAIN, gains[MIXER_FRAME_SIZE - 1]);
    return BUFFERSTATUS_AVAILABLE;
}

PlugInDescRunTime* Pause::GetPlugInDescRunTime() { return &sPauseDesc; }
const PlugInDescToolSide* Pause::RegisterToolSide() { return LinkToolSide(&sPauseDesc, &sPauseToolSide); }

bool Pause::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) Pause();
    self->SetAttributeFloatNow(ATTRIBUTE_SETPAUSECONTROL, 0.0f);
    self->mGain = 1.0f;
    self->mState = STATE_PLAYING;
    self->mReevaluate = 0;
    return true;
}

// Returns the number of samples to pull from the source: r while playing or fading up, what is
// left of the ramp but at most r while fading down, and 0 when paused.
int Pause::PreProcess(PlugIn* plugIn, Mixer*, bool upstreamUnprimed, int r) {
    auto* self = static_cast<Pause*>(plugIn);
    self->mRequested = uint16_t(r);
    const float control = self->AttributeFloat(ATTRIBUTE_SETPAUSECONTROL);
    // After an unprimed upstream the state follows the control directly, without a ramp.
    // mReevaluate stays set until Process gets past its silent branch, so a source that was paused
    // from the start begins at full gain when released.
    if (upstreamUnprimed || self->mReevaluate) {
        self->mReevaluate = 1;
        if (control == 1.0f) {
            self->mState = STATE_PAUSED;
            self->mRamp = 0;
            self->mGain = 0.0f;
        } else if (control == 0.0f) {
            self->mState = STATE_PLAYING;
            self->mRamp = 0;
            self->mGain = 1.0f;
        }
    }
    if (control != 0.0f) {
        QVA_CHECK(self->GetSystem(), control == 1.0f, "pauseControl == PAUSECONTROL_PAUSED", "Unknown Setting For PauseControl Attribute!");
        switch (self->mState) {
            case STATE_PAUSED:
                return 0;
            case STATE_PLAYING:
            case STATE_FADINGUP:
                // The 64-sample ramp starts from the current gain, even when a fade up is
                // interrupted: from 0.4 it still takes 64 samples to reach 0.
                self->mRamp = 64;
                self->mState = STATE_FADINGDOWN;
                [[fallthrough]];
            case STATE_FADINGDOWN: {
                // A ramp can span several calls. With r = 40, the first call pulls 40 samples and
                // the next one the remaining 24.
                const int n = self->mRamp < r ? self->mRamp : r;
                self->mRequested = uint16_t(n);
                return n;
            }
            default:
                ReportFailure(self->GetSystem(), "0", "Unknown pause state!", __FILE__, __LINE__);
                return 0;
        }
    }
    // Released while paused or fading down: ramp back up over 64 samples from wherever the gain
    // stands. A fade up already under way keeps its remaining ramp.
    if (self->mState == STATE_PAUSED || self->mState == STATE_FADINGDOWN) {
        self->mRamp = 64;
        self->mState = STATE_FADINGUP;
    }
    return r;
}

int Pause::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Pause*>(plugIn);
    System* system = self->GetSystem();
    const float control = self->AttributeFloat(ATTRIBUTE_SETPAUSECONTROL);
    // Nothing was pulled, so the source format has to be set here and mRequested zeros written,
    // the count PreProcess was asked for.
    if (control == 1.0f && self->mState == STATE_PAUSED) {
        mixer->SetSrcNumSamples(self->mRequested);
        mixer->SetSrcNumChannels(self->GetOutputChannels());
        mixer->SetSrcSampleRate(mixer->GetOutputSampleRate());
        for (int c = 0; c < self->GetOutputChannels(); ++c)
            for (int i = 0; i < self->mRequested; ++i) mixer->GetInputBuffer()->GetChannel(c)[i] = 0.0f;
        return BUFFERSTATUS_AVAILABLE;
    }
    self->mReevaluate = 0;
    // Steady playing leaves the input buffer as it is, without copy or swap.
    if (control == 0.0f && self->mState == STATE_PLAYING) return BUFFERSTATUS_AVAILABLE;
    QVA_CHECK(system, mixer->GetSrcNumChannels() == self->GetOutputChannels(), "GetSrcNumChannels() == GetOutputChannels()",
              "Incorrect number of input channels!");
    const int n = mixer->GetSrcNumSamples();
    // k is how many samples are ramped in this call. The branches below first assume the ramp
    // finishes, then go back to the fading state if fewer than k samples arrived.
    int k = self->mRamp;
    float step;
    if (control == 1.0f) {
        self->mState = STATE_PAUSED;
        if (n < k) {
            self->mState = STATE_FADINGDOWN;
            k = n;
        }
        QVA_CHECK(system, n == k, "numSamples == rampSamples", "We got more samples than we wanted while pausing!");
        // Dividing the remaining gain by the remaining ramp keeps the slope constant across calls.
        // From gain 1 with 64 left the step is -1/64; after 40 samples the gain is 0.375 with 24
        // left, again -1/64. The zero test avoids a division by zero.
        step = self->mRamp != 0 ? -self->mGain / float(self->mRamp) : 0.0f;
    } else {
        self->mState = STATE_PLAYING;
        if (n < k) {
            self->mState = STATE_FADINGUP;
            k = n;
        }
        step = self->mRamp != 0 ? (1.0f - self->mGain) / float(self->mRamp) : 0.0f;
    }
    float g = self->mGain;
    for (int c = 0; c < self->GetOutputChannels(); ++c) {
        const float* in = mixer->GetInputBuffer()->GetChannel(c);
        float* out = mixer->GetOutputBuffer()->GetChannel(c);
        // Reset per channel so that all channels get the same ramp; after the loop g is the gain
        // reached at its end.
        g = self->mGain;
        for (int i = 0; i < k; ++i) {
            out[i] = in[i] * g;
            g += step;
        }
        // Reached with samples to copy only when fading up, since a fade down has n equal to k.
        // The gain is 1 by then, so a plain copy continues the ramp.
        for (int i = k; i < n; ++i) out[i] = in[i];
    }
    self->mRamp = uint8_t(self->mRamp - k);
    // A finished ramp is set to exactly 1 or 0, so the rounding errors of repeated addition do not
    // carry into the next one. An unfinished ramp keeps g as its starting point.
    if (self->mState == STATE_PLAYING) {
        QVA_CHECK(system, g > 0.9999f && g < 1.0001f, "0.9999 < gain < 1.0001", "Gain should be 1.0f at the end of the fade up!");
        self->mGain = 1.0f;
    } else if (self->mState == STATE_PAUSED) {
        QVA_CHECK(system, g > -0.0001f && g < 0.0001f, "-0.0001 < gain < 0.0001", "Gain should be 0.0f at the end of the fade down!");
        self->mGain = 0.0f;
    } else {
        self->mGain = g;
    }
    mixer->SwapBuffers();
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
