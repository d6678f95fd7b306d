// Byte-order conversion of stored fields. Stored engine data is
// little-endian; each conversion swaps between that order and the native
// one in place, so on a little-endian target every call leaves the field as
// it is. Fields are reached through memcpy, so they need not be aligned
// (objects in images are placed at their own, possibly byte, alignment).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace qv {

inline constexpr bool kStoredOrderIsNative = std::endian::native == std::endian::little;

inline void EndianConvertInPlace(uint16_t* field) {
    if constexpr (!kStoredOrderIsNative) {
        uint16_t value;
        std::memcpy(&value, field, 2);
        value = __builtin_bswap16(value);
        std::memcpy(field, &value, 2);
    }
}

// Pointer-sized stored fields are 32 bits and use this one too.
inline uint32_t* EndianConvertInPlace(uint32_t* field) {
    if constexpr (!kStoredOrderIsNative) {
        uint32_t value;
        std::memcpy(&value, field, 4);
        value = __builtin_bswap32(value);
        std::memcpy(field, &value, 4);
    }
    return field;
}

inline void EndianConvertInPlace(int32_t* field) { EndianConvertInPlace(reinterpret_cast<uint32_t*>(field)); }

// The same for a field known only by its address (unaligned members of
// stored records).
inline void EndianConvertInPlace16(void* field) { EndianConvertInPlace(static_cast<uint16_t*>(field)); }
inline void EndianConvertInPlace32(void* field) { EndianConvertInPlace(static_cast<uint32_t*>(field)); }

// Value forms, for converters that hand values on.
inline uint32_t EndianConvert(uint32_t value) {
    if constexpr (!kStoredOrderIsNative) value = __builtin_bswap32(value);
    return value;
}
inline uint16_t EndianConvert(uint16_t value) {
    if constexpr (!kStoredOrderIsNative) value = __builtin_bswap16(value);
    return value;
}

}  // namespace qv
