// Conversions between text and numbers.
//
// The text-to-number conversions skip any leading text up to the first
// character that can start a number ('-' or a digit; also '.' for floats and
// hexadecimal digits for ConvertAToX): 'abc-12x' reads as -12. There is no
// '+', no "0x" prefix and no error result; overflow wraps around.
#pragma once

#include <cstdint>

namespace qv::core::stdc {

// Letter case of hexadecimal output: 0 gives 'A'-'F', any other value 'a'-'f'.
using HexFormat = int32_t;
constexpr HexFormat kHexUpperCase = 0;
constexpr HexFormat kHexLowerCase = 1;

int32_t ConvertAToI(const char* sourcePtr);
int64_t ConvertAToI64(const char* sourcePtr);
// Single precision at every step; '-' anywhere in the mantissa makes it
// negative, exponents take digits and '-' only ('1e+5' reads as 1).
float ConvertAToF(const char* sourcePtr);
uint32_t ConvertAToX(const char* sourcePtr);

// Bases 2 to 10; other bases are reported and give an empty text. Negative
// values in bases other than 10 print as their unsigned bit pattern.
char* ConvertIToA(int32_t value, char* destPtr, int32_t base);
char* ConvertI64ToA(int64_t value, char* destPtr, int64_t base);
// Hexadecimal without leading zeros; 0 gives "0".
char* ConvertXToA(uint32_t value, char* destPtr, HexFormat format);

// Longest texts the conversions above write, terminator included.
constexpr uint32_t kMaxIntegerText = 66;  // 64 binary digits, sign, terminator

}  // namespace qv::core::stdc
