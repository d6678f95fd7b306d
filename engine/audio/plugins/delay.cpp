// Delay.
#include "engine/audio/plugins/delay.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/audio/core/mixer.h"
#include "engine/audio/core/stack_allocator.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Delays a voice with feedback through a three-state machine that Process steps once per call. The
// System timer and Process share the state and the delay line: the timer enlarges the line when a
// longer delay is asked for and turns the state off when the sample rate changes, while Process
// resets the line, retunes it or leaves it at its old delay. The audio path itself does not resize
// the line; it picks up a longer delay once the line reports that it can serve it.
constexpr int kLocalFloats = 704;

// The first row is the constructor parameter; the other two follow the order of the Attribute
// enum. sTools repeats the same order, so a new row belongs at the same place in both.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 20, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 20, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -0.99, 0.99, nullptr, nullptr},
};
PlugInDescRunTime sDesc = {"Delay", &Delay::Size, &Delay::Create, nullptr, &Delay::Process, kMap1246Same, sParameters,
                           nullptr, nullptr, nullptr, MakeId('D', 'e', 'l', '0'), PLUGINTYPE_STANDARD, 1, 2, 0, 0, 0, 0};
const ParameterDescToolSide sTools[] = {
    {"maxDelaySeconds", "Max Delay Time", "Expected largest delay, so that the buffer is allocated at creation.", "seconds", 0, 0, 5, nullptr, nullptr},
    {"ATTRIBUTE_SETDELAYTIME", "Delay Time", "Delay in the feed-forward path; 0 turns the delay off.", "seconds", 0, 0, 5, nullptr, nullptr},
    {"ATTRIBUTE_SETFEEDBACK", "Feedback", "Feedback coefficient; positive and negative values differ little.", "N/A", 0, -0.99, 0.99, nullptr, nullptr},
};
const PlugInDescToolSide sToolSide = {"Delays the signal by a settable time with feedback: an echo, or an offset.",
                                      sTools, nullptr};

bool Warnings(System* system) { return system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS); }

}  // namespace

PlugInDescRunTime* Delay::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* Delay::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }

// Returns false when the line or the timer cannot be set up. Without params the line starts at 0
// seconds and grows through ResizeTimer once a delay is set.
bool Delay::Create(PlugIn* plugIn, const void* params) {
    auto* self = new (plugIn) Delay();
    System* system = self->GetSystem();
    self->SetAttributeFloatNow(ATTRIBUTE_SETDELAYTIME, 0.0f);
    self->SetAttributeFloatNow(ATTRIBUTE_SETFEEDBACK, 0.0f);
    self->mMaxDelaySeconds = params != nullptr ? static_cast<const ConstructorParams*>(params)->maxDelaySeconds : 0.0f;
    self->mSampleRate = system->GetSampleRate();
    // The filter must be set up before the line, because the line is sized with the read length
    // the filter reports.
    DelayFilter::Init(&self->mFilter);
    if (!self->mDelayLine.Initialize(self->GetInputChannels(), int(self->mMaxDelaySeconds * self->mSampleRate),
                                     self->mFilter.base.GetReadLength()))
        return false;
    if (system->AddTimer(&self->mTimer, &ResizeTimer, self, "Delay", TIMERSTAGE_AFTERCOMMANDS, 0) != 0) return false;
    // Set only after AddTimer succeeds, so ReleaseEvent does not remove a timer that was not
    // added.
    self->mTimerRegistered = 1;
    return true;
}

void Delay::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    mDelayLine.Release();
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
}

void Delay::ResizeTimer(void* userData, float) {
    auto* self = static_cast<Delay*>(userData);
    System* system = self->GetSystem();
    const float delay = self->AttributeFloat(ATTRIBUTE_SETDELAYTIME);
    // The maximum only rises, so going back to a shorter delay does not shrink the buffer.
    if (delay > self->mMaxDelaySeconds) self->mMaxDelaySeconds = delay;
    const float rate = system->GetSampleRate();
    if (rate != self->mSampleRate) {
        // Going through STATE_OFF makes Process reset the filter and the line, since the old
        // contents and sample counts belong to the previous rate.
        self->mState = STATE_OFF;
        self->mSampleRate = rate;
    }
    // For example 0.5 s at 48000 Hz needs 24000 samples.
    const int needed = int(self->mMaxDelaySeconds * rate);
    if (self->mDelayLine.GetMaxDelaySamples() >= needed) return;
    if (Warnings(system)) std::printf("qv::audio::core::DelayLine::Resize(): warning: resizing delay lines can cause processing spikes.\n");
    // After a failure a later timer call tries again as long as the line still reports less than
    // needed.
    if (!self->mDelayLine.Resize(needed) && Warnings(system))
        std::printf("qv::audio::core::DelayLine::Resize(): warning: out of memory. failed to resize delay line.\n");
}

int Delay::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Delay*>(plugIn);
    System* system = self->GetSystem();
    DelayLine& line = self->mDelayLine;
    line.SetFilter(&self->mFilter.base);
    StackAllocator::Handle scratch;
    auto* local = static_cast<float*>(system->GetStackAllocator()->Alloc(&scratch, kLocalFloats * int(sizeof(float))));
    // Nothing is allocated here, so there is nothing to free; the voice passes undelayed for this
    // frame and the state stays as it was.
    if (local == nullptr) return BUFFERSTATUS_AVAILABLE;
    line.SetLocalBuffer(local, kLocalFloats);
    const float rate = mixer->GetOutputSampleRate();
    // Truncates to whole samples: 0.25 s at 48000 Hz gives 12000, and a time shorter than one
    // sample gives 0, which means off.
    const int d = int(self->AttributeFloat(ATTRIBUTE_SETDELAYTIME) * rate);
    QVA_CHECK(system, int(self->mMaxDelaySeconds * rate) <= line.GetMaxDelaySamples(),
              "static_cast<int>(pThis->mMaxDelaySeconds * sampleRate) <= pThis->mDelayLine.GetMaxDelaySamples()",
              "delay line buffer is too small");
    switch (self->mState) {
        case STATE_OFF:
            // A first delay the buffer cannot hold yet waits, as a longer one does.
            if (d > 0 && d <= line.GetMaxDelaySamples()) {
                DelayFilter::Reset(&self->mFilter.base);
                self->PassFeedback();
                line.Reset(d);
                self->mState = STATE_RUNNING;
            }
            break;
        case STATE_RUNNING:
            if (d <= 0) {
                self->mState = STATE_OFF;
            } else if (line.GetValidDelaySamples() < d) {
                // The line keeps running at its old delay below, so the sound goes on while it
                // fills up far enough for the new one.
                self->mState = STATE_WAITING;
            } else {
                self->PassFeedback();
                line.SetDelay(d);
            }
            break;
        case STATE_WAITING:
            if (d <= 0) {
                self->mState = STATE_OFF;
            } else if (line.GetValidDelaySamples() >= d) {
                self->PassFeedback();
                line.SetDelay(d);
                self->mState = STATE_RUNNING;
            }
            break;
        default:
            ReportFailure(system, "0", "invalid plug-in state", __FILE__, __LINE__);
            break;
    }
    // When off, the mixer's buffers are left alone and the voice goes through unchanged. Otherwise
    // the result lands in the output buffer, and the swap hands it on as the input of what
    // follows.
    if (self->mState != STATE_OFF) {
        line.Process(MIXER_FRAME_SIZE, mixer->GetInputBuffer(), mixer->GetOutputBuffer(), IFilter::OVERWRITE);
        mixer->SwapBuffers();
    }
    if (self->mState == STATE_RUNNING) {
        const float L = float(line.GetDelay());
        const float feedback = std::fabs(self->mFilter.feedback);
        // Repeats shrink by the feedback factor, so -5 / log10(feedback) of them bring the level
        // down to 0.00001, or -100 dB. With L = 12000 and feedback 0.1 that is 12000 + 60000 =
        // 72000 samples. The absolute value is needed because negative feedback has no logarithm.
        self->SetDecaySamples(feedback == 0.0f ? L : L - 5.0f * L / std::log10(feedback));
        self->SetLatencyInSamples(L);
    } else {
        self->SetLatencyInSamples(0.0f);
        self->SetDecaySamples(0.0f);
    }
    system->GetStackAllocator()->Free(&scratch);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
