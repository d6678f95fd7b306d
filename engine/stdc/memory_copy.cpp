// Copy, move and compare. Copies of 512 bytes or more first bring the
// destination to an 8-byte boundary, then move 64-byte blocks; shorter copies
// move 16-byte blocks, then a word tail. An overlapping move walks blocks in
// the direction that never overwrites bytes it has still to read (each group
// is loaded whole before it is stored), which gives the same result as a
// byte-by-byte move.
#include <cstdint>

#include "engine/stdc/memory_functions.h"
#include "engine/stdc/word_access.h"

namespace qv::core::stdc {
namespace {

using detail::Block16;
using detail::Load;
using detail::Store;

// Copies, moves and compares raw byte blocks through fixed-size loads and stores. A move first
// tests whether the ranges are disjoint and hands those to the plain copy; otherwise the order of
// the two addresses picks a forward or a backward walk. The plain copy sends short blocks straight
// to the tail routine and long ones through an alignment step and the 64-byte loop, which ends in
// that same tail routine.
constexpr uint32_t kAlignedCopyThreshold = 512;

// Advances the caller's pointers and count through the references. Once the loop leaves n below
// 16, one test per smaller size is enough, as 15 is 8 + 4 + 2 + 1. A count of 0 does nothing.
inline void CopyTail(uint8_t*& d, const uint8_t*& s, uint32_t& n) {
    while (n >= 16) {
        Store(d, Load<Block16>(s));
        d += 16; s += 16; n -= 16;
    }
    if (n >= 8) {
        Store(d, Load<uint64_t>(s));
        d += 8; s += 8; n -= 8;
    }
    if (n >= 4) { Store(d, Load<uint32_t>(s)); d += 4; s += 4; n -= 4; }
    if (n >= 2) { Store(d, Load<uint16_t>(s)); d += 2; s += 2; n -= 2; }
    if (n >= 1) { *d++ = *s++; n -= 1; }
}

void CopyForward(uint8_t* d, const uint8_t* s, uint32_t n) {
    while (n >= 64) {
        const Block16 a = Load<Block16>(s);
        const Block16 b = Load<Block16>(s + 16);
        const Block16 c = Load<Block16>(s + 32);
        const Block16 e = Load<Block16>(s + 48);
        Store(d, a);
        Store(d + 16, b);
        Store(d + 32, c);
        Store(d + 48, e);
        d += 64; s += 64; n -= 64;
    }
    CopyTail(d, s, n);
}

// For a destination above the source. Both pointers start one past the end and step down before
// each access. With d = s + 4, a 16-byte store reaches four bytes past the block just loaded, and
// those were read in the step before.
void CopyBackward(uint8_t* d, const uint8_t* s, uint32_t n) {
    d += n;
    s += n;
    while (n >= 64) {
        d -= 64; s -= 64; n -= 64;
        const Block16 a = Load<Block16>(s + 48);
        const Block16 b = Load<Block16>(s + 32);
        const Block16 c = Load<Block16>(s + 16);
        const Block16 e = Load<Block16>(s);
        Store(d + 48, a);
        Store(d + 32, b);
        Store(d + 16, c);
        Store(d, e);
    }
    while (n >= 16) {
        d -= 16; s -= 16; n -= 16;
        Store(d, Load<Block16>(s));
    }
    if (n >= 8) {
        d -= 8; s -= 8; n -= 8;
        Store(d, Load<uint64_t>(s));
    }
    while (n > 0) {
        *--d = *--s;
        --n;
    }
}

}  // namespace

void MemoryCopy(void* dest, const void* src, uint32_t n) {
    uint8_t* d = static_cast<uint8_t*>(dest);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    if (n < kAlignedCopyThreshold) {
        CopyTail(d, s, n);
        return;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(d);
    if ((address & 3) != 0) {
        // Each test looks at the address as already advanced: from 0x1001, one byte leads to
        // 0x1002, two more to 0x1004 and four more to 0x1008. At most 7 bytes go here, so n, at
        // least 512 on entry, cannot wrap.
        if (address & 1) { *d++ = *s++; --n; }
        if (reinterpret_cast<uintptr_t>(d) & 2) { Store(d, Load<uint16_t>(s)); d += 2; s += 2; n -= 2; }
        if (reinterpret_cast<uintptr_t>(d) & 4) { Store(d, Load<uint32_t>(s)); d += 4; s += 4; n -= 4; }
    }
    CopyForward(d, s, n);
}

void MemoryMove(void* dest, const void* src, uint32_t n) {
    uint8_t* d = static_cast<uint8_t*>(dest);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    const uintptr_t da = reinterpret_cast<uintptr_t>(d);
    const uintptr_t sa = reinterpret_cast<uintptr_t>(s);
    // An empty move meets this test at any pair of addresses, so the overlap branches below run
    // with n above 0.
    if (da + n <= sa || sa + n <= da) {
        MemoryCopy(dest, src, n);
        return;
    }
    if (da < sa) {
        while (n >= 64) {  // the group is loaded whole before any of it is stored
            const Block16 a = Load<Block16>(s);
            const Block16 b = Load<Block16>(s + 16);
            const Block16 c = Load<Block16>(s + 32);
            const Block16 e = Load<Block16>(s + 48);
            Store(d, a);
            Store(d + 16, b);
            Store(d + 32, c);
            Store(d + 48, e);
            d += 64; s += 64; n -= 64;
        }
        // A store may overwrite source bytes, but just ones already loaded: with d = s - 4 it
        // covers s - 4 to s + 11, and the next load starts at s + 16.
        while (n >= 16) {
            Store(d, Load<Block16>(s));
            d += 16; s += 16; n -= 16;
        }
        if (n >= 8) {
            Store(d, Load<uint64_t>(s));
            d += 8; s += 8; n -= 8;
        }
        while (n > 0) { *d++ = *s++; --n; }
    } else if (da > sa) {
        CopyBackward(d, s, n);
    }
}

int32_t MemoryCompare(const void* block1, const void* block2, uint32_t n) {
    const uint8_t* a = static_cast<const uint8_t*>(block1);
    const uint8_t* b = static_cast<const uint8_t*>(block2);
    // Words are tested for equality only, because their numeric order would not follow byte order.
    // On a mismatch the pointers stay put, and the byte loop finds the first differing byte within
    // the next eight.
    while (n >= 8 && Load<uint64_t>(a) == Load<uint64_t>(b)) {
        a += 8; b += 8; n -= 8;
    }
    for (; n > 0; ++a, ++b, --n) {
        // The sign matters: 0xFF against 0x01 compares -1 with 1 and returns -1, the opposite of
        // memcmp.
        const int x = static_cast<int8_t>(*a);
        const int y = static_cast<int8_t>(*b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace qv::core::stdc
