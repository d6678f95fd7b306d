// Explicit little-endian field access for stored arena data. Every 32-bit
// field of an image, and of the arena record and dictionary in memory, is
// read and written through these, never through an overlaid struct.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace qv::core::arena {

inline uint32_t LoadU32(const void* field) {
    uint32_t value;
    std::memcpy(&value, field, 4);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
    return value;
}

inline void StoreU32(void* field, uint32_t value) {
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
    std::memcpy(field, &value, 4);
}

}  // namespace qv::core::arena
