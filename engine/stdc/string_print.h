// The engine's own bounded formatter: Sprintf, Snprintf, Vsprintf, Vsnprintf.
//
// RULE: no outside text is ever used as a format, anywhere in the system.
// Text that comes from files, the network, scripts, users or other processes
// is printed through "%s" (or written raw with a length); it is never passed
// as `format`. The formatter honours '%n' (it stores the count through a
// pointer argument) and reads as many arguments as the format names, so a
// format from outside could write to memory and read past the arguments.
//
// The rules are the engine's own, not the C library's:
//  - one flag character ('-' left-justify, '0' zero padding; ' ', '#', '+' are
//    accepted and ignored): in "%-05d" the '0' is part of the width;
//  - width from digits or '*'; precision applies to f, e, g only, default 6,
//    at most 10; 64-bit integers only through the "I64" prefix ("%I64d");
//    'l', 'h', 'L' and other characters consume one argument and print nothing;
//  - d i u o x X p c s S f e E g G n %: %p prints every digit of a pointer,
//    %S prints the low bytes of a 16-bit string, "(null)" for null strings;
//  - floats use the engine's own digit generation: "#NAN" for NaN and values
//    of 2^1023 or more, '?' digits for infinities and values that need more
//    than 45 digits, exponents without '+' or leading zeros ("1.5e-7"), and
//    %g counts its precision after the point;
//  - the bounded forms return -1 when the output was cut or filled the buffer
//    exactly (size - 1 characters); dest always holds a terminated prefix.
// Arguments are read with va_arg by their C type (int, unsigned, long long,
// double, pointers).
// The compiler checks formats by the C library's rules, which accept "%zu" and
// "%.*s"; tests/engine/stdc/format_callers_test.cpp reads every literal format
// that reaches this formatter (engine checks, debug channels, these functions)
// and refuses what the rules above do not print.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace qv::core::stdc {

// Unbounded: writes the whole result and a terminator; returns its length.
int32_t Sprintf(char* destPtr, const char* formatPtr, ...);
int32_t Vsprintf(char* destPtr, const char* formatPtr, va_list args);
// Bounded: `size` counts the terminator; -1 when the result did not fit with
// room to spare (or size is 0), else the length.
int32_t Snprintf(char* destPtr, uint32_t size, const char* formatPtr, ...);
int32_t Vsnprintf(char* destPtr, uint32_t size, const char* formatPtr, va_list args);

}  // namespace qv::core::stdc
