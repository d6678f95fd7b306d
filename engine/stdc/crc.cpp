// The checksum tables are built at compile time from their polynomials.
// CRC-32 runs eight bytes per step ("slicing"): table k holds i * x^(32+8k)
// mod P, so the register's four bytes and the next word's four bytes are
// reduced by eight independent lookups; the result equals the byte-wise
// register update reg = ((reg << 8) | byte) ^ table[reg >> 24].
#include "engine/stdc/crc.h"

#include <array>
#include <cstddef>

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

using Crc32Slices = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32Slices MakeCrc32Slices() {
    Crc32Slices slices{};
    slices[0] = MakeCrc32Table();
    for (std::size_t k = 1; k < slices.size(); ++k)
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t previous = slices[k - 1][i];
            slices[k][i] = (previous << 8) ^ slices[0][previous >> 24];
        }
    return slices;
}

constexpr std::array<uint32_t, 256> kCrc16Table = MakeCrc16Table();
constexpr Crc32Slices kCrc32Slices = MakeCrc32Slices();
constexpr const std::array<uint32_t, 256>& kCrc32Table = kCrc32Slices[0];

uint32_t LoadBigEndian(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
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
    uint32_t reg = ~LoadBigEndian(p);
    uint32_t i = 4;
    const auto& t = kCrc32Slices;
    for (; n - i >= 8; i += 8) {
        const uint32_t w1 = LoadBigEndian(p + i);
        const uint32_t w2 = LoadBigEndian(p + i + 4);
        reg = t[7][reg >> 24] ^ t[6][(reg >> 16) & 0xFF] ^ t[5][(reg >> 8) & 0xFF] ^ t[4][reg & 0xFF] ^
              t[3][w1 >> 24] ^ t[2][(w1 >> 16) & 0xFF] ^ t[1][(w1 >> 8) & 0xFF] ^ t[0][w1 & 0xFF] ^ w2;
    }
    for (; i < n; ++i) reg = ((reg << 8) | p[i]) ^ kCrc32Table[reg >> 24];
    return ~reg;
}

}  // namespace qv::core::stdc
