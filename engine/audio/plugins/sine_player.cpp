// SinePlayer.
#include <cmath>
#include <new>

#include "engine/audio/core/mixer.h"
#include "engine/audio/plugins/gain.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Generates a sine tone and writes the same samples to every output channel. Play and stop events
// are posted as commands that set mStartTime and mPlaying; PreProcess stores the wanted sample
// count, and Process then renders that many samples, so it has to run after PreProcess. The phase
// is kept in mPhase between calls, which makes the tone continuous across frames.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 96000, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, 1e9, nullptr, nullptr},
};
EventDescRunTime sEvents[] = {{1, nullptr}, {0, nullptr}};
// No input channels and any number of outputs.
const uint8_t sMap[] = {0, CHANNELMAP_ANY, CHANNELMAP_END};
PlugInDescRunTime sDesc = {"SinePlayer", &SinePlayer::Size, &SinePlayer::Create, &SinePlayer::PreProcess,
                           &SinePlayer::Process, sMap, sParameters, sEvents, nullptr, nullptr,
                           MakeId('S', 'i', 'n', '0'), PLUGINTYPE_INPUT_SOURCE, 0, 1, 2, 0, 0, 0};
const ParameterDescToolSide sTool[] = {
    {"ATTRIBUTE_SETFREQUENCY", "Frequency", "Frequency of the tone.", "hz", 440, 0, 20000, nullptr, nullptr},
    {"startTime", "Start time", "System time at which the tone starts.", "seconds", 0, 0, 1e9, nullptr, nullptr},
};
const EventDescToolSide sToolEvents[] = {
    {"EVENT_PLAY", "PlayParams", "Play", "Starts the tone at a System time."},
    {"EVENT_STOP", nullptr, "Stop", "Stops the tone."},
};
const PlugInDescToolSide sToolSide = {"A sine tone of a settable frequency; a test and reference source.", sTool,
                                      sToolEvents};

constexpr float kTwoPi = 6.2831855f;

}  // namespace

PlugInDescRunTime* SinePlayer::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* SinePlayer::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }
int SinePlayer::Size(const PlugInConfig*) { return int(sizeof(SinePlayer)); }

SinePlayer::SinePlayer() { SetAttributeStorage(mAttributes); }

bool SinePlayer::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) SinePlayer();
    self->mPlaying = 0;
    self->mPhase = 0.0f;
    // At frequency 0 the phase stays at 0 and the output is silent, so a caller has to set a
    // frequency to hear the tone.
    self->SetAttributeFloatNow(ATTRIBUTE_SETFREQUENCY, 0.0f);
    return true;
}

void SinePlayer::EventEvent(int event, void* params) {
    // EVENT_PLAY needs a non-null params; its start time is read here and travels in the command
    // as a double.
    if (event == EVENT_PLAY) PostCommand(this, &PlayCommand, static_cast<PlayParams*>(params)->startTime);
    else PostCommand(this, &StopCommand, NoPayload{});
}

uint32_t SinePlayer::PlayCommand(CommandRecord* record) {
    auto* c = CommandOf<double>(record);
    auto* self = static_cast<SinePlayer*>(c->plugIn);
    // The phase is left alone, so a tone played again continues from the phase it had reached.
    self->mStartTime = c->payload;
    self->mPlaying = 1;
    return CommandSize<double>();
}

uint32_t SinePlayer::StopCommand(CommandRecord* record) {
    static_cast<SinePlayer*>(CommandOf<NoPayload>(record)->plugIn)->mPlaying = 0;
    return CommandSize<NoPayload>();
}

int SinePlayer::PreProcess(PlugIn* plugIn, Mixer*, bool, int samplesWanted) {
    static_cast<SinePlayer*>(plugIn)->mSamplesRequested = samplesWanted;
    return 0;
}

int SinePlayer::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<SinePlayer*>(plugIn);
    const float rate = mixer->GetOutputSampleRate();
    const int n = self->mSamplesRequested;
    // The format is set before the test of mPlaying, so it is also valid when the call returns
    // unavailable.
    mixer->SetSrcNumSamples(n);
    mixer->SetSrcNumChannels(self->GetOutputChannels());
    mixer->SetSrcSampleRate(rate);
    if (!self->mPlaying) return BUFFERSTATUS_UNAVAILABLE;
    // Radians per sample. At 48000 Hz, 440 Hz gives about 0.0576, or roughly 109 samples a cycle.
    // The source rate is reported as the output rate, and pitch is applied here by scaling the
    // step.
    const float increment = mixer->GetPitchFactor() * (kTwoPi / rate * self->AttributeFloat(ATTRIBUTE_SETFREQUENCY));
    SampleBuffer* out = mixer->GetOutputBuffer();
    const double frameTime = mixer->GetTime();
    for (int i = 0; i < n; ++i) {
        // The start is tested for each sample, so a tone can begin inside a frame: if it is due
        // 10.5 samples after the frame time, samples 0 to 10 are silent and 11 is the first to
        // sound. The time is computed in double because a float can't resolve single samples at
        // large system times.
        const float v = self->mStartTime <= frameTime + double(i) / double(rate) ? std::sin(self->mPhase) : 0.0f;
        for (int c = 0; c < self->GetOutputChannels(); ++c) out->GetChannel(c)[i] = v;
        self->mPhase += increment;
        // Wrapping keeps the phase small, so adding the increment loses little float precision.
        // One subtraction is enough while the pitched frequency is below the output rate.
        if (self->mPhase >= kTwoPi) self->mPhase -= kTwoPi;
    }
    mixer->SwapBuffers();
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
