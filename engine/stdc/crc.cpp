// The two checksum tables are built at compile time from their polynomials.
#include "engine/stdc/crc.h"

#include <array>

namespace qv::core::stdc {
namespace {

constexpr std::array<uint32_t, 256> MakeCrc16Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrc16Table = MakeCrc16Table();
constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();
static_assert(kCrc16Table[1] == 0xC0C1 && kCrc16Table[2] == 0xC181 && kCrc16Table[3] == 0x0140);
static_assert(kCrc32Table[1] == 0x04C11DB7 && kCrc32Table[2] == 0x09823B6E && kCrc32Table[3] == 0x0D4326D9);

}  // namespace

uint32_t CalcCrc16(const void* data, int32_t n, uint16_t initial) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t reg = initial;
    for (int32_t i = 0; i < n; ++i) reg = (reg >> 8) ^ kCrc16Table[(reg ^ p[i]) & 0xFF];
    return reg;
}

uint32_t CalcCrc32(const void* data, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (n == 0) return 0;
    if (n < 4) {
        uint32_t reg = p[0];
        for (uint32_t i = 0; i < n; ++i) reg = ((reg << 8) | p[i]) ^ kCrc32Table[reg & 0xFF];
        return reg;
    }
    uint32_t reg = ~((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                     (static_cast<uint32_t>(p[2]) << 8) | p[3]);
    for (uint32_t i = 4; i < n; ++i) reg = ((reg << 8) | p[i]) ^ kCrc32Table[reg >> 24];
    return ~reg;
}

}  // namespace qv::core::stdc
