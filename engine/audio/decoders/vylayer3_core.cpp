// The VyLayer3 granule decoder used by the version 1 and 2 decoders.
#include "engine/audio/decoders/vylayer3_core.h"

#include <cstring>

#include "engine/audio/core/system.h"

namespace qv::audio::core {

// Drives the shared Layer III base one granule at a time, with histories allocated once for the
// channel count given here. BeginStream binds the bytes, resets the phases and arms mFirstGranule;
// the next DecodeGranule then clears the polyphase history before any synthesis.
VyLayer3Core::VyLayer3Core(System* system, int channels) : mSystem(system), mConstructedChannels(channels) {
    historyChannels = channels;
    if (!AllocatePolyphaseHistory(system, channels, false))
        system->Assert("result >= 0", "VyLayer3Core::VyLayer3Core: Allocation of VyLayer3 Polyphase Filter Failed.", __FILE__, __LINE__);
    if (!AllocateHybridHistory(system, channels))
        system->Assert("result >= 0", "VyLayer3Core::VyLayer3Core: Allocation of VyLayer3 MDCT Buffers Failed.", __FILE__, __LINE__);
}

VyLayer3Core::~VyLayer3Core() { FreeHistories(mSystem); }

void VyLayer3Core::BeginStream(const uint8_t* data, const uint8_t* end) {
    mOpened = true;
    bits.SetBuffer(data, end);
    samplesPerFrame = 576;
    ResetPhases();
    mFirstGranule = true;
}

int VyLayer3Core::DecodeGranule(float* out0, float* out1) {
    alignas(16) float xr[3 * 576];
    int gr = ReadGranule(xr);
    // A failed read becomes granule index 0, so synthesis still runs and the call still returns 0.
    if (gr < 0) gr = 0;
    mChannels = numChannels;
    if (mFirstGranule) {
        ClearPolyphaseHistory(mConstructedChannels);
        mFirstGranule = false;
    }
    float* outs[2] = {out0, out1};
    // The granule's header may name more channels than the histories were built for, so the
    // smaller count ends the loop. The last 576 floats of xr are handed to each channel in turn.
    for (int ch = 0; ch < numChannels && ch < mConstructedChannels; ++ch)
        SynthesizeChannel(ch, gr, xr + 576 * ch, xr + 2 * 576, outs[ch]);
    return 0;
}

}  // namespace qv::audio::core
