// A screen point packed into 32 bits: x in the low half, y in the high half,
// each an unsigned 16-bit pixel coordinate. Render items hand positions to
// the engine's immediate mode in this form.
#pragma once

#include <cstdint>

struct PackedPoint16 {
    static uint16_t GetX(uint32_t point) { return static_cast<uint16_t>(point & 0xFFFFu); }
    static uint16_t GetY(uint32_t point) { return static_cast<uint16_t>(point >> 16); }
};
