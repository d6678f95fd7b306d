// What the pixel and vertex generators do alike with their descriptors. A
// descriptor lists up to 32 effect ids (a 0 ends the list), the first
// constant register of each effect and the constant flags of them all; the
// generator keeps the one being built and the one the draw before used.
#pragma once

#include <cstdint>
#include <iterator>

namespace qv::graphics {

template <class Descriptor>
uint32_t CountDescriptorEffects(const Descriptor& descriptor) {
    uint32_t n = 0;
    while (n < std::size(descriptor.effect) && descriptor.effect[n] != 0) ++n;
    return n;
}

// Keeps the current descriptor's effects, registers and flags as the
// previous draw's, up to the end of its list.
template <class Descriptor>
void RememberDescriptor(const Descriptor& current, Descriptor& previous) {
    for (uint32_t slot = 0; slot < std::size(current.effect); ++slot) {
        previous.effect[slot] = current.effect[slot];
        previous.constantOffsets[slot] = current.constantOffsets[slot];
        if (current.effect[slot] == 0) break;
    }
    previous.constantFlags = current.constantFlags;
}

template <class Descriptor>
void ForgetDescriptors(Descriptor& current, Descriptor& previous) {
    current.effect[0] = 0;
    previous.effect[0] = 0;
    current.constantFlags = 0;
    previous.constantFlags = 0;
}

// Stores the union of the effects' constant flags in the descriptor and
// returns the flags whose constants must be uploaded again: all of them after
// a draw without effects, else those of effects that are new or whose
// registers moved. `effects` is the generator's registry, indexed by id.
template <class Descriptor, class Effect>
uint32_t ChangedEffectConstantFlags(Descriptor* descriptor, const Descriptor* previous, const Effect* effects) {
    const uint32_t count = CountDescriptorEffects(*descriptor);
    uint32_t bits = 0;
    for (uint32_t slot = 0; slot < count; ++slot) bits |= effects[descriptor->effect[slot]].constantFlags;
    descriptor->constantFlags = bits;
    if (previous->effect[0] == 0) return bits;
    const uint32_t previousCount = CountDescriptorEffects(*previous);
    uint32_t result = 0;
    for (uint32_t slot = 0; slot < count; ++slot) {
        const uint32_t effect = descriptor->effect[slot];
        const uint32_t mask = effects[effect].constantFlags;
        if (mask == 0) continue;
        bool sameRegisters = false;
        for (uint32_t p = 0; p < previousCount; ++p) {
            if (previous->effect[p] == effect) {
                sameRegisters = previous->constantOffsets[p] == descriptor->constantOffsets[slot];
                break;
            }
        }
        if (!sameRegisters) result |= mask;
    }
    return result;
}

}  // namespace qv::graphics
