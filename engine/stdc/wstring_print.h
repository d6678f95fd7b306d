// The 16-bit formatter: Wsprintf, Wsnprintf, Wvsprintf, Wvsnprintf. The rules
// of the byte formatter (string_print.h, its RULE on outside text included),
// in 16-bit units, with these differences: 's' takes a 16-bit string and 'S'
// a byte string (widened with zero), "(null)" for either when null; 'c'
// writes the argument's low 16 bits; any unit above 'x' is an unsupported
// conversion; fixed notation prints '?' digits as soon as the value needs 20
// or more digit levels ('%f' of 1e15 gives "?.??????").
#pragma once

#include <cstdarg>
#include <cstdint>

namespace qv::core::stdc {

int32_t Wsprintf(char16_t* destPtr, const char16_t* formatPtr, ...);
int32_t Wvsprintf(char16_t* destPtr, const char16_t* formatPtr, va_list args);
// `size` counts units, terminator included; -1 when the result did not fit
// with room to spare (or size is 0), else the length.
int32_t Wsnprintf(char16_t* destPtr, uint32_t size, const char16_t* formatPtr, ...);
int32_t Wvsnprintf(char16_t* destPtr, uint32_t size, const char16_t* formatPtr, va_list args);

}  // namespace qv::core::stdc
