// Pattern fills. Every fill keeps the pattern's phase at the destination's
// first byte: the 3-byte pattern is written in 48-byte blocks (sixteen whole
// periods), the 16-byte one in 16-byte blocks, and any other size by copying
// the already written part of the block forward, doubling each time.
#include <cstdint>

#include "engine/stdc/memory_functions.h"
#include "engine/stdc/word_access.h"

namespace qv::core::stdc {
namespace {

using detail::Block16;
using detail::Load;
using detail::Store;

// Repeats a byte pattern over a block whose length need not be a multiple of the pattern. The
// dispatcher sends sizes 1, 2, 3, 4 and 16 to dedicated routines and other non-zero sizes here,
// while the 8-bit, 16-bit and zero fills widen their value and share the 32-bit one. Whole periods
// are written first and the pattern is cut in the tail. The pattern size must not be 0 here: with
// a non-empty block the doubling loop would never end.
void FillGeneric(uint8_t* d, const uint8_t* pattern, uint32_t n, uint32_t patternSize) {
    uint32_t filled = patternSize < n ? patternSize : n;
    for (uint32_t i = 0; i < filled; ++i) d[i] = pattern[i];
    while (filled < n) {
        // The written part stays a whole number of periods until the last chunk, which keeps the
        // phase. A 5-byte pattern over 23 bytes grows 5, 10, 20, then adds 3.
        const uint32_t chunk = filled < n - filled ? filled : n - filled;
        MemoryCopy(d + filled, d, chunk);  // never overlaps: chunk <= filled
        filled += chunk;
    }
}

}  // namespace

void MemoryFill32(void* dest, uint32_t pattern, uint32_t n) {
    uint8_t* d = static_cast<uint8_t*>(dest);
    const uint64_t pair = (static_cast<uint64_t>(pattern) << 32) | pattern;
    using Words16 = uint32_t __attribute__((vector_size(16)));
    const Words16 block = {pattern, pattern, pattern, pattern};
    while (n >= 64) {
        Store(d, block);
        Store(d + 16, block);
        Store(d + 32, block);
        Store(d + 48, block);
        d += 64; n -= 64;
    }
    while (n >= 16) { Store(d, block); d += 16; n -= 16; }
    if (n >= 8) { Store(d, pair); d += 8; n -= 8; }
    if (n >= 4) { Store(d, pattern); d += 4; n -= 4; }
    if (n >= 2) {
        Store(d, static_cast<uint16_t>(pattern));
        d += 2; n -= 2;
        // Swapping the halves brings the third pattern byte to the bottom for a last odd byte.
        // Pattern 0x44332211 over 7 bytes writes 11 22 33 44, then 11 22, then 33.
        pattern = (pattern >> 16) | (pattern << 16);
    }
    if (n >= 1) *d = static_cast<uint8_t>(pattern);
}

// The mask drops higher bits that would spill into neighbouring bytes in the product; 0x1AB
// becomes 0xABABABAB.
void MemoryFill8(void* dest, uint32_t value, uint32_t n) { MemoryFill32(dest, (value & 0xFFu) * 0x01010101u, n); }

void MemoryFill16(void* dest, uint32_t value, uint32_t n) { MemoryFill32(dest, (value & 0xFFFFu) * 0x00010001u, n); }

void MemoryZero(void* dest, uint32_t n) { MemoryFill32(dest, 0, n); }

void MemoryFill24(void* dest, const void* pattern, uint32_t n) {
    constexpr uint32_t kBlock = 48;  // a multiple of both 3 and 16
    const uint8_t* p = static_cast<const uint8_t*>(pattern);
    alignas(16) uint8_t period[kBlock];
    for (uint32_t i = 0; i < kBlock; ++i) period[i] = p[i % 3];
    uint8_t* d = static_cast<uint8_t*>(dest);
    // Three different blocks are needed because 16 is not a multiple of 3: they start at pattern
    // bytes 0, 1 and 2.
    const Block16 a = Load<Block16>(period);
    const Block16 b = Load<Block16>(period + 16);
    const Block16 c = Load<Block16>(period + 32);
    while (n >= kBlock) {
        Store(d, a);
        Store(d + 16, b);
        Store(d + 32, c);
        d += kBlock; n -= kBlock;
    }
    // Whole 48-byte blocks end on a period boundary, so the tail restarts at the first pattern
    // byte.
    for (uint32_t i = 0; i < n; ++i) d[i] = period[i];
}

void MemoryFill128(void* dest, const void* pattern, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(pattern);
    const Block16 block = Load<Block16>(p);
    uint8_t* d = static_cast<uint8_t*>(dest);
    while (n >= 16) {
        Store(d, block);
        d += 16; n -= 16;
    }
    for (uint32_t i = 0; i < n; ++i) d[i] = p[i];
}

void MemoryFill(void* dest, const void* pattern, uint32_t n, uint32_t patternSize) {
    const uint8_t* p = static_cast<const uint8_t*>(pattern);
    switch (patternSize) {
        case 0: return;  // nothing to repeat
        case 1: MemoryFill8(dest, p[0], n); return;
        // The value is loaded and stored in the same byte order, so the pattern's bytes land in
        // memory as given.
        case 2: MemoryFill16(dest, Load<uint16_t>(p), n); return;
        case 3: MemoryFill24(dest, pattern, n); return;
        case 4: MemoryFill32(dest, Load<uint32_t>(p), n); return;
        case 16: MemoryFill128(dest, pattern, n); return;
        default: FillGeneric(static_cast<uint8_t*>(dest), p, n, patternSize); return;
    }
}

}  // namespace qv::core::stdc
