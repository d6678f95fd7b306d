// Digit writing shared by the conversions and the formatter.
#pragma once

#include <cstdint>

namespace qv::core::stdc::detail {

inline constexpr const char* kUpperDigits = "0123456789ABCDEF";
inline constexpr const char* kLowerDigits = "0123456789abcdef";

// Writes `value` in `base` (2..16) most significant digit first, without
// leading zeros, and terminates; returns the terminator's position.
char* WriteUnsigned(uint64_t value, char* dest, uint32_t base, const char* digitChars);

}  // namespace qv::core::stdc::detail
