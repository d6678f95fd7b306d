// Bit masks printed as text: one digit per bit, most significant first, a
// blank between groups of eight ("00000001 00000010" for 258 in 16 bits).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quib {

// Needs uNumBits + uNumBits / 8 bytes. A buffer too small, or a bit count
// that is not whole bytes, is reported and gets the empty text.
void PrintBitmask(uint64_t value, uint32_t uNumBits, char* pDest, size_t uDestSize);
void PrintBitmask8(uint8_t value, char* pDest, size_t uDestSize);
void PrintBitmask16(uint16_t value, char* pDest, size_t uDestSize);
void PrintBitmask32(uint32_t value, char* pDest, size_t uDestSize);
void PrintBitmask64(uint32_t low, uint32_t high, char* pDest, size_t uDestSize);

}  // namespace Quib
