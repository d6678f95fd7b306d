// Byte-order helpers shared by the file modules and the conversion: loads and
// stores of 1 to 4 bytes in either order, and in-place swaps of 16- and
// 32-bit units.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate {

// Sizes other than 1 to 4 load 0 and store nothing.
uint32_t LoadLittleEndian(const void* pointer, int size);
void StoreLittleEndian(void* pointer, int value, int size);
uint32_t LoadBigEndian(const void* pointer, int size);
void StoreBigEndian(void* pointer, int value, int size);

void SwapBytes16(void* units, uint32_t count);
void SwapBytes32(void* units, uint32_t count);

}  // namespace qv::graphics::imageoperate
