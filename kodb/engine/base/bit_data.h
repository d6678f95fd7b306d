// Bit fields of packed rows. Bit i of a row is bit (i mod 8) of byte i div 8;
// a field is read from the one or two 32-bit little-endian words that hold
// it, never from bytes beyond them. No field is wider than 32 bits.
#pragma once

#include <cstdint>

namespace Vy::Kodb {

class BitData {
  public:
    BitData() = delete;

    static void GetBitData(const uint8_t* row, uint32_t bitOffset, uint32_t bitCount, uint32_t* destination,
                           bool signExtend);
    static void SetBitData(uint8_t* row, uint32_t bitOffset, uint32_t bitCount, uint32_t source);
};

}  // namespace Vy::Kodb
