// CRC-32/MPEG-2 by a 256-entry table built at compile time.
#include "kodb/engine/base/crc32.h"

#include <array>

namespace Vy::Kodb {
namespace {

// Entry i is the remainder after byte i has passed through eight shifts from the top of the
// register. Entry 1 reaches the top bit only on the last shift, so it equals the polynomial,
// 0x04C11DB7.
constexpr std::array<uint32_t, 256> BuildTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        table[i] = value;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = BuildTable();

}  // namespace

// A size of 0 returns crc unchanged, so data may be checksummed in pieces.
uint32_t KDbCrc32(uint32_t crc, const void* data, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i) crc = (crc << 8) ^ kTable[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

}  // namespace Vy::Kodb
