// Declick of the sample players.
#include "engine/audio/plugins/player_common.h"

#include <cstdio>

#include "engine/audio/core/audio_check.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/sample_buffer.h"

namespace qv::audio::plugins {

// A missing registry and an unregistered codec take the same path: one report, then null, so a
// caller has to test the result before using it.
DecoderDesc* FindPlayerDecoder(System* system, const CodecEntry& codec, const char* prefix) {
    DecoderRegistry* registry = system->GetDecoderRegistry();
    DecoderDesc* handle = registry != nullptr ? registry->GetDecoderHandle(codec.id) : nullptr;
    if (handle == nullptr) {
        char info[512];
        // The codec name is passed twice, once for the sentence and once for the class name in the
        // suggested call; snprintf cuts the text to fit info.
        std::snprintf(info, sizeof info,
                      "%sThe %s decoder must first be registered with a call to qv::audio::core::DecoderRegistry::"
                      "RegisterDecoder(qv::audio::core::%sDec::GetDecoderDesc()) in order to play this sample.",
                      prefix, codec.name, codec.name);
        ReportFailure(system, "decoderHandle", info, __FILE__, __LINE__);
    }
    return handle;
}

bool Declick::Run(PlugIn* plugIn, Mixer* mixer, int requested, float sampleRate) {
    if (remaining == 0 || !gathered) return false;
    const int count = remaining;
    const int n = requested < count ? requested : count;
    const int channels = plugIn->GetOutputChannels();
    for (int c = 0; c < channels; ++c) {
        // Dividing by the whole remaining ramp, not by n, keeps the slope constant when a ramp
        // spans several calls. From 0.8 with 16 left the step is 0.05; after 8 samples the value
        // is 0.4 with 8 left, which gives 0.05 again.
        const float step = offsets[c] / float(count);
        float* out = mixer->GetOutputBuffer()->GetChannel(c);
        float value = offsets[c];
        for (int i = 0; i < n; ++i) {
            value -= step;
            out[i] = value;
        }
        // The value reached is the starting point of the next call.
        offsets[c] = value;
    }
    mixer->SwapBuffers();
    mixer->SetSrcNumSamples(n);
    mixer->SetSrcNumChannels(channels);
    mixer->SetSrcSampleRate(sampleRate);
    remaining = uint8_t(count - n);
    // A finished ramp needs a new Gather before Run will write again.
    if (remaining == 0) gathered = 0;
    return true;
}

void Declick::Gather(PlugIn* plugIn, Mixer* mixer, int samples, int maxChannels) {
    const int channels = mixer->GetSrcNumChannels();
    QVA_CHECK(plugIn->GetSystem(), channels <= maxChannels, "numChannels <= mMaxChannels",
              "SndPlayer too many channels to gather DeClick data!");
    // The clamp holds even when the check above has reported, so offsets is not written past
    // maxChannels entries.
    const int n = channels < maxChannels ? channels : maxChannels;
    // An empty block has no last sample; offsets and gathered keep their earlier values.
    if (samples <= 0) return;
    for (int c = 0; c < n; ++c) offsets[c] = mixer->GetInputBuffer()->GetChannel(c)[samples - 1];
    gathered = 1;
}

}  // namespace qv::audio::plugins
