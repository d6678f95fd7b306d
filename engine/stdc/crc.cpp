// The checksum tables are built at compile time from their polynomials.
// The CRC-32 register after a prefix of the data is that prefix, read as a
// polynomial (first byte highest) with its first four bytes complemented,
// modulo P. The table form runs eight bytes per step ("slicing"): table k
// holds i * x^(32+8k) mod P, so the register's four bytes and the next word's
// four bytes are reduced by eight independent lookups; the result equals the
// byte-wise register update reg = ((reg << 8) | byte) ^ table[reg >> 24].
// Where the processor multiplies without carries, long blocks are folded
// 64 bytes at a time instead (four 128-bit lanes, each multiplied by
// x^512 mod P per step), and only the last 128 bits go through the tables.
#include "engine/stdc/crc.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The register carried over n more bytes.
uint32_t ContinueCrc32(uint32_t reg, const uint8_t* p, std::size_t n) {
    const auto& t = kCrc32Slices;
    for (; n >= 8; p += 8, n -= 8) {
        const uint32_t w1 = LoadBigEndian(p);
        const uint32_t w2 = LoadBigEndian(p + 4);
        reg = t[7][reg >> 24] ^ t[6][(reg >> 16) & 0xFF] ^ t[5][(reg >> 8) & 0xFF] ^ t[4][reg & 0xFF] ^
              t[3][w1 >> 24] ^ t[2][(w1 >> 16) & 0xFF] ^ t[1][(w1 >> 8) & 0xFF] ^ t[0][w1 & 0xFF] ^ w2;
    }
    for (; n > 0; ++p, --n) reg = ((reg << 8) | *p) ^ kCrc32Table[reg >> 24];
    return reg;
}

#if defined(__x86_64__)
// x^power mod P.
constexpr uint64_t PowerOfX(uint32_t power) {
    uint32_t r = 1;
    for (uint32_t i = 0; i < power; ++i) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    return r;
}

// Folding needs a block of at least this many bytes to pay for itself.
constexpr uint32_t kFoldMinimum = 64;

// A 128-bit lane shifted up by `distance` bits and reduced to below 96 bits:
// its high half times x^(distance+64), its low half times x^distance.
__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i lane, __m128i factors) {
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, factors, 0x11), _mm_clmulepi64_si128(lane, factors, 0x00));
}

template <uint32_t distance>
__attribute__((target("pclmul,ssse3"))) inline __m128i Factors() {
    constexpr uint64_t high = PowerOfX(distance + 64);
    constexpr uint64_t low = PowerOfX(distance);
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// 16 bytes as one 128-bit number, the first byte highest.
__attribute__((target("pclmul,ssse3"))) inline __m128i LoadLane(const uint8_t* p) {
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// CalcCrc32 of n >= kFoldMinimum bytes.
__attribute__((target("pclmul,ssse3"))) uint32_t FoldCrc32(const uint8_t* p, uint32_t n) {
    const __m128i complementFirstWord = _mm_set_epi32(-1, 0, 0, 0);
    __m128i lane0 = _mm_xor_si128(LoadLane(p), complementFirstWord);
    __m128i lane1 = LoadLane(p + 16);
    __m128i lane2 = LoadLane(p + 32);
    __m128i lane3 = LoadLane(p + 48);
    uint32_t i = 64;
    const __m128i by512 = Factors<512>();
    for (; n - i >= 64; i += 64) {
        lane0 = _mm_xor_si128(Fold(lane0, by512), LoadLane(p + i));
        lane1 = _mm_xor_si128(Fold(lane1, by512), LoadLane(p + i + 16));
        lane2 = _mm_xor_si128(Fold(lane2, by512), LoadLane(p + i + 32));
        lane3 = _mm_xor_si128(Fold(lane3, by512), LoadLane(p + i + 48));
    }
    const __m128i by128 = Factors<128>();
    __m128i value = _mm_xor_si128(_mm_xor_si128(Fold(lane0, Factors<384>()), Fold(lane1, Factors<256>())),
                                  _mm_xor_si128(Fold(lane2, by128), lane3));
    for (; n - i >= 16; i += 16) value = _mm_xor_si128(Fold(value, by128), LoadLane(p + i));

    // value is congruent to the data so far; the tables reduce it.
    alignas(16) uint8_t bytes[16];
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(value, reverse));
    uint32_t reg = ContinueCrc32(LoadBigEndian(bytes), bytes + 4, 12);
    return ~ContinueCrc32(reg, p + i, n - i);
}

bool CanFold() {
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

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
#if defined(__x86_64__)
    if (n >= kFoldMinimum && CanFold()) return FoldCrc32(p, n);
#endif
    return ~ContinueCrc32(~LoadBigEndian(p), p + 4, n - 4);
}

}  // namespace qv::core::stdc
