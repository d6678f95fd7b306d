// What the two sample players share: the 20 decode slots that hand encoded
// blocks to a decoder in turn, and the declick that ramps the last output
// values to zero after a stop.
#pragma once

#include <cstdint>

#include "engine/audio/core/decoder.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/plugin.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

constexpr int kDecodeSlots = 20;
constexpr int kDeclickSamples = 16;

enum DecodeSlotState : uint8_t { DECODESLOT_FREE = 0, DECODESLOT_SUBMITTED = 1, DECODESLOT_CONSUMED = 2 };

// One entry of a player's codec table: the decoder id in the registry and
// the name its registration call carries.
struct CodecEntry {
    uint32_t id;
    const char* name;
};

// The registered decoder of the codec, or null after a report that names
// the registration call (`prefix` starts the message).
DecoderDesc* FindPlayerDecoder(System* system, const CodecEntry& codec, const char* prefix);

// The last output value of each channel, and the ramp down from them.
struct Declick {
    float* offsets = nullptr;  // one per channel
    uint8_t gathered = 0;
    uint8_t remaining = 0;  // samples of ramp left

    // Writes the ramp for this frame into the mixer's input; true when it did.
    bool Run(PlugIn* plugIn, Mixer* mixer, int requested, float sampleRate);
    // Keeps the last sample of each channel the mixer now holds.
    void Gather(PlugIn* plugIn, Mixer* mixer, int samples, int maxChannels);
};

}  // namespace qv::audio::plugins
