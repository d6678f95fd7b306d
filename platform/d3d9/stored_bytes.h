// Little-endian 32-bit field readers and writers for stored records.
#pragma once

#include <cstdint>
#include <cstring>

namespace d3d9 {

// Shifts fix the byte order whatever the host's, and `at` needs no alignment: 0x11223344 is stored
// as 44 33 22 11.
inline void StoreU32(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

inline uint32_t LoadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline void StoreF32(uint8_t* at, float value) {
    uint32_t bits;
    // memcpy carries the bit pattern over unchanged; a pointer cast would break the aliasing
    // rules.
    std::memcpy(&bits, &value, 4);
    StoreU32(at, bits);
}

inline float LoadF32(const uint8_t* at) {
    uint32_t bits = LoadU32(at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

}  // namespace d3d9
