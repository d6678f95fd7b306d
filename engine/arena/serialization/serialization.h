// What a type's Serialize function hands to an archive: a member with
// its name, an array of members with their count and name, and the byte-order
// converters the arena archives are built on. The names travel with the
// values for archives that write them; the arena archives do not.
//
// A Serialize function is written once for both arena archives:
//     archive & Vy::Serialization::MakeNvp("m_rows", m_rows);
#pragma once

#include <cstdint>

#include "engine/arena/format/endian_convert.h"

namespace Vy::Serialization {

template <typename T>
struct NameValuePair {
    const char* name;
    T& value;
};

template <typename T>
struct ArrayNameValuePair {
    const char* name;
    T* first;
    uint32_t count;
};

template <typename T>
NameValuePair<T> MakeNvp(const char* name, T& value) {
    return {name, value};
}

template <typename T>
ArrayNameValuePair<T> MakeArrayNvp(const char* name, T* first, uint32_t count) {
    return {name, first, count};
}

namespace Endian {

// Hands each value on in the stored byte order.
struct NativeEndianConverter {
    static uint32_t Convert(uint32_t value) { return qv::EndianConvert(value); }
};

// Turns each value in place into the native byte order.
struct InPlaceNativeEndianConverter {
    static void ConvertInPlace(uint32_t* value) { qv::EndianConvertInPlace(value); }
};

}  // namespace Endian
}  // namespace Vy::Serialization
