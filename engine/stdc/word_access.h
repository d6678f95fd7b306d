// Unaligned word loads and stores for the memory functions. The fixed-size
// copies compile to single moves; nothing here calls into the C library.
#pragma once

#include <cstdint>

namespace qv::core::stdc::detail {

using Block16 = uint8_t __attribute__((vector_size(16)));

template <typename T>
inline T Load(const uint8_t* p) {
    T value;
    __builtin_memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
inline void Store(uint8_t* p, T value) {
    __builtin_memcpy(p, &value, sizeof value);
}

}  // namespace qv::core::stdc::detail
