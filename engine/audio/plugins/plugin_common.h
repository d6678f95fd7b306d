// Shared helpers of the plug-in classes: posting a command record that
// carries the plug-in and a payload, and the channel maps most plug-ins use.
#pragma once

#include <cstdint>

#include "engine/audio/core/plugin.h"
#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/system.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

// A command record {function, plug-in, payload}; record sizes stay 8-byte
// multiples so every record's function pointer is aligned.
template <typename Payload>
struct PlugInCommand {
    CommandRecord record;
    PlugIn* plugIn;
    Payload payload;
};

template <typename Payload>
constexpr uint32_t CommandSize() {
    return uint32_t((sizeof(PlugInCommand<Payload>) + 7) & ~size_t(7));
}

// Posts {execute, plug-in, payload}; false when the buffer refused it.
template <typename Payload>
bool PostCommand(PlugIn* plugIn, CommandFunction execute, const Payload& payload) {
    auto* slot = static_cast<PlugInCommand<Payload>*>(plugIn->GetSystem()->GetCommandSlot(CommandSize<Payload>()));
    if (slot == nullptr) return false;
    slot->record.execute = execute;
    slot->plugIn = plugIn;
    slot->payload = payload;
    return true;
}

struct NoPayload {};

template <typename Payload>
PlugInCommand<Payload>* CommandOf(CommandRecord* record) {
    return reinterpret_cast<PlugInCommand<Payload>*>(record);
}

// input 1, 2, 4 or 6; output equal to input.
inline constexpr uint8_t kMap1246Same[] = {CHANNELMAP_1246, CHANNELMAP_SAME, CHANNELMAP_END};
// any input above 0; output equal to input.
inline constexpr uint8_t kMapAnySame[] = {CHANNELMAP_ANY, CHANNELMAP_SAME, CHANNELMAP_END};

// 6.2831855 x f / rate in single precision.
inline float AngularFrequency(float f, float rate) { return 6.2831855f * f / rate; }

}  // namespace qv::audio::plugins
