// The engine's block-memory functions: copy, overlap-safe move, pattern
// fills, zero and a signed byte comparison. They check no pointers and report
// nothing; sizes are 32-bit byte counts.
//
// A fill pattern repeats from the first byte of the destination in its own
// byte order (16- and 32-bit values least significant byte first) and the last
// repetition is cut where the block ends, whatever the destination's alignment.
#pragma once

#include <cstdint>

namespace qv::core::stdc {

// The blocks must not overlap.
void MemoryCopy(void* dest, const void* src, uint32_t n);
// The blocks may overlap.
void MemoryMove(void* dest, const void* src, uint32_t n);

void MemoryFill8(void* dest, uint32_t value, uint32_t n);       // low 8 bits of value
void MemoryFill16(void* dest, uint32_t value, uint32_t n);      // low 16 bits of value
void MemoryFill24(void* dest, const void* pattern, uint32_t n); // 3 pattern bytes
void MemoryFill32(void* dest, uint32_t pattern, uint32_t n);
void MemoryFill128(void* dest, const void* pattern, uint32_t n); // 16 pattern bytes
// Any pattern size; a pattern size of 0 writes nothing.
void MemoryFill(void* dest, const void* pattern, uint32_t n, uint32_t patternSize);
void MemoryZero(void* dest, uint32_t n);

// Bytes compare as signed values (0x80 orders below 0x7F); -1, 0 or 1.
int32_t MemoryCompare(const void* block1, const void* block2, uint32_t n);

}  // namespace qv::core::stdc
