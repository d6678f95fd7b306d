// Conversions between 16-bit text and numbers (the twins of the byte
// conversions, same rules), and between 16-bit and byte text.
#pragma once

#include <cstdint>

namespace qv::core::stdc {

// Letter case of ConvertXToW: 0 gives 'A'-'F', any other value 'a'-'f'.
using HexFormat16 = int32_t;

int32_t ConvertWToI(const char16_t* sourcePtr);
int64_t ConvertWToI64(const char16_t* sourcePtr);
float ConvertWToF(const char16_t* sourcePtr);
uint32_t ConvertWToX(const char16_t* sourcePtr);

// Bases 2 to 10; other bases are reported and give an empty text.
char16_t* ConvertIToW(int32_t value, char16_t* destPtr, int32_t base);
char16_t* ConvertI64ToW(int64_t value, char16_t* destPtr, int64_t base);
char16_t* ConvertXToW(uint32_t value, char16_t* destPtr, HexFormat16 format);

// Each unit's low 8 bits, no code-page conversion; terminated.
char* ConvertWToA(char* destPtr, const char16_t* sourcePtr);
// Each byte widened with zero (0x80-0xFF become 0x0080-0x00FF); terminated.
char16_t* ConvertAToW(char16_t* destPtr, const char* sourcePtr);

}  // namespace qv::core::stdc
