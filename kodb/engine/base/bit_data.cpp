// Bit-field access over little-endian 32-bit words, independent of the
// host's own byte order.
#include "kodb/engine/base/bit_data.h"

#include "kodb/engine/base/kdb_assert.h"

namespace Vy::Kodb {
namespace {

// Assembles the word from single bytes, so the host's byte order and the alignment of p do not
// matter. Bytes 78 56 34 12 give 0x12345678.
uint32_t LoadWord(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void StoreWord(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace

void BitData::GetBitData(const uint8_t* row, uint32_t bitOffset, uint32_t bitCount, uint32_t* destination,
                         bool signExtend) {
    // The assertion only reports, so the test after it does the refusing; a width of 0 would make
    // the shifts below reach 64, which C++ leaves undefined.
    KDB_ASSERT(bitCount >= 1 && bitCount <= 32, "GetBitData: bad field width");
    if (bitCount < 1 || bitCount > 32) {
        *destination = 0;
        return;
    }
    const uint8_t* word = row + 4 * (bitOffset / 32);
    const uint32_t shift = bitOffset % 32;
    uint64_t value = LoadWord(word);
    if (shift + bitCount > 32) value |= uint64_t(LoadWord(word + 4)) << 32;
    // Pushes the field against bit 63 so that the shift back down drops its neighbours and can
    // copy its sign. Offset 30 with 5 bits reads two words, shifts left by 29, then right by 59.
    value <<= (64 - shift - bitCount);
    if (signExtend) {
        *destination = uint32_t(int64_t(value) >> (64 - bitCount));
    } else {
        *destination = uint32_t(value >> (64 - bitCount));
    }
}

void BitData::SetBitData(uint8_t* row, uint32_t bitOffset, uint32_t bitCount, uint32_t source) {
    KDB_ASSERT(bitCount >= 1 && bitCount <= 32, "SetBitData: bad field width");
    if (bitCount < 1 || bitCount > 32) return;
    uint8_t* word = row + 4 * (bitOffset / 32);
    const uint32_t shift = bitOffset % 32;
    const bool twoWords = shift + bitCount > 32;
    uint64_t value = LoadWord(word);
    if (twoWords) value |= uint64_t(LoadWord(word + 4)) << 32;
    // The mask keeps neighbouring bits and cuts off excess source bits: offset 30 with 5 bits
    // gives 0x7C0000000, bits 30 to 34.
    const uint64_t mask = ((bitCount == 32) ? 0xFFFFFFFFull : ((1ull << bitCount) - 1)) << shift;
    value = (value & ~mask) | ((uint64_t(source) << shift) & mask);
    StoreWord(word, uint32_t(value));
    if (twoWords) StoreWord(word + 4, uint32_t(value >> 32));
}

}  // namespace Vy::Kodb
