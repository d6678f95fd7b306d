// RawPuller2.
#include "engine/audio/plugins/raw_puller.h"

#include <cstring>
#include <new>

#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// The callback's data: six channels of 512 samples, block format.
alignas(16) float sPullBuffer[6 * 512];

// The entries follow the field order of PlayParams.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 1, 6, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 1, 192000, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
};
// Indexed by EventNumber: play takes the four parameters above, stop takes none.
EventDescRunTime sEvents[] = {{4, nullptr}, {0, nullptr}};
// Pairs of input and output counts, as in kMapAnySame: no input, because this is a source, and any
// number of outputs.
const uint8_t sMap[] = {0, CHANNELMAP_ANY, CHANNELMAP_END};
PlugInDescRunTime sDesc = {"RawPuller2", &RawPuller2::Size, &RawPuller2::Create, &RawPuller2::PreProcess,
                           &RawPuller2::Process, sMap, sParameters, sEvents, nullptr, nullptr,
                           MakeId('R', 'a', 'P', '2'), PLUGINTYPE_INPUT_SOURCE, 0, 0, 2, 0, 0, 0};
// The rate range offered here, 22050 to 48000, is narrower than the 1 to 192000 of the run-time
// table.
const ParameterDescToolSide sTools[] = {
    {"numChannels", "Channels", "Channels the callback delivers.", "N/A", 2, 1, 6, nullptr, nullptr},
    {"sampleRate", "Sample rate", "Rate of the delivered samples.", "hz", 44100, 22050, 48000, nullptr, nullptr},
    {"pContext", "Context", "Handed back to the callback.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"pPullCallback", "Pull callback", "Fills each channel's block of samples.", "N/A", 0, 0, 0, nullptr, nullptr},
};
const EventDescToolSide sToolEvents[] = {
    {"EVENT_PLAY", "PlayParams", "Play", "Starts pulling from the callback."},
    {"EVENT_STOP", nullptr, "Stop", "Stops pulling."},
};
const PlugInDescToolSide sToolSide = {"Plays float samples that game code delivers through a pull callback.", sTools,
                                      sToolEvents};

}  // namespace

PlugInDescRunTime* RawPuller2::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* RawPuller2::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }

// Constructs the object in the memory handed in. mFormatChanged starts at 1 so that the first
// Process with a callback announces the format before any samples.
bool RawPuller2::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) RawPuller2();
    self->mCallback = nullptr;
    self->mSamplesRequested = 0;
    self->mFormatChanged = 1;
    return true;
}

// Changes no member directly: the new state travels in a command record and is applied by
// PlayCommand or StopCommand. The play parameters are copied into the record, but the context is
// copied as a bare pointer, so what it points to must outlive the callback's use of it. Any event
// other than EVENT_PLAY acts as a stop.
void RawPuller2::EventEvent(int event, void* params) {
    if (event == EVENT_PLAY) {
        const auto* p = static_cast<PlayParams*>(params);
        PostCommand(this, &PlayCommand, Play{p->numChannels, p->sampleRate, p->pContext, p->pPullCallback});
    } else {
        PostCommand(this, &StopCommand, NoPayload{});
    }
}

uint32_t RawPuller2::PlayCommand(CommandRecord* record) {
    auto* c = CommandOf<Play>(record);
    auto* self = static_cast<RawPuller2*>(c->plugIn);
    // The count arrives as a float and is cut to an integer before the comparison, so 2.0 compares
    // equal to a stored 2.
    const uint8_t channels = uint8_t(c->payload.numChannels);
    // The flag is set here but not cleared, so a change still waiting to be announced survives a
    // second play. Replaying an unchanged format skips the announcement and delivers samples at
    // once.
    if (c->payload.sampleRate != self->mSampleRate || channels != self->mNumChannels) self->mFormatChanged = 1;
    self->mNumChannels = channels;
    self->mSampleRate = c->payload.sampleRate;
    self->mContext = c->payload.context;
    self->mCallback = c->payload.callback;
    // Must be the same size that PostCommand reserved for this payload type.
    return CommandSize<Play>();
}

// Clearing the callback is what stops playback; channels and rate stay, so PlayCommand can compare
// the next format with them.
uint32_t RawPuller2::StopCommand(CommandRecord* record) {
    static_cast<RawPuller2*>(CommandOf<NoPayload>(record)->plugIn)->mCallback = nullptr;
    return CommandSize<NoPayload>();
}

// Process is not told how many samples are wanted, so the count is stored here and this must run
// first in each frame. The result is 0 because there is no upstream to pull from.
int RawPuller2::PreProcess(PlugIn* plugIn, Mixer*, bool, int samplesWanted) {
    static_cast<RawPuller2*>(plugIn)->mSamplesRequested = samplesWanted;
    return 0;
}

int RawPuller2::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<RawPuller2*>(plugIn);
    if (self->mCallback == nullptr) return BUFFERSTATUS_UNAVAILABLE;
    // A new format goes out as a frame of zero samples, which is what Resample::Process expects
    // when the source rate changes. The callback is not called in this frame, so no data is
    // consumed.
    if (self->mFormatChanged) {
        mixer->SetSrcNumSamples(0);
        mixer->SetSrcNumChannels(self->mNumChannels);
        mixer->SetSrcSampleRate(self->mSampleRate);
        self->mFormatChanged = 0;
        return BUFFERSTATUS_AVAILABLE;
    }
    const int n = self->mSamplesRequested;
    // The callback writes mNumChannels * n floats into sPullBuffer; with six channels, 512 samples
    // each would fill it exactly.
    const bool fits = self->mNumChannels <= 6 && n < 2 * MIXER_FRAME_SIZE;
    QVA_CHECK(self->GetSystem(), fits, "(srcNumChannels<=6 &&(pThis->mSamplesRequested < 2 * MIXER_FRAME_SIZE))",
              "RawPuller2::Process: Memory too small (TEMPORARY)!");
    // The check reports, and this return is what keeps the callback from being given a count that
    // was rejected.
    if (!fits) return BUFFERSTATUS_UNAVAILABLE;
    mixer->SetSrcNumSamples(n);
    mixer->SetSrcNumChannels(self->mNumChannels);
    mixer->SetSrcSampleRate(self->mSampleRate);
    // The pitch passed on includes the factor Resample multiplies in during its PreProcess. A
    // false result skips this frame but leaves the callback set, so it is asked again next time.
    if (!self->mCallback(n, sPullBuffer, mixer->GetPitchFactor(), self->mContext)) return BUFFERSTATUS_UNAVAILABLE;
    // Channels are packed n apart, not 512 apart: with n = 256, channel 1 starts at float 256. The
    // buffer is shared by all instances, so its contents are copied out within this call.
    for (int c = 0; c < self->mNumChannels; ++c) {
        VerifyFloats(n, sPullBuffer + c * n, 100000.0f, self->GetSystem());
        std::memcpy(mixer->GetOutputBuffer()->GetChannel(c), sPullBuffer + c * n, sizeof(float) * size_t(n));
    }
    // Written into the output buffer, then swapped, so the Mixer reads them
    // as the current signal (not the buffer it is about to read stale).
    mixer->SwapBuffers();
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins
