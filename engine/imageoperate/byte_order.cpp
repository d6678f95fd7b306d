// Byte-order loads, stores and swaps.
#include "engine/imageoperate/byte_order.h"

namespace qv::graphics::imageoperate {

// The bytes are read one at a time, so pointer needs no alignment and the host's own byte order
// has no effect.
uint32_t LoadLittleEndian(const void* pointer, int size) {
    if (size < 1 || size > 4) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    uint32_t value = 0;
    // Reading from the highest address down leaves p[0] in the lowest bits: bytes 34 12 with size
    // 2 give 0x12, then 0x1234.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

void StoreLittleEndian(void* pointer, int value, int size) {
    if (size < 1 || size > 4) return;
    uint8_t* p = static_cast<uint8_t*>(pointer);
    // Shifting the unsigned copy keeps negative values well defined: -2 with size 2 is stored as
    // FE FF.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t LoadBigEndian(const void* pointer, int size) {
    if (size < 1 || size > 4) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | p[i];
    return value;
}

void StoreBigEndian(void* pointer, int value, int size) {
    if (size < 1 || size > 4) return;
    uint8_t* p = static_cast<uint8_t*>(pointer);
    const uint32_t v = static_cast<uint32_t>(value);
    // The most significant stored byte goes first: size 3 shifts by 16, 8 and 0, so 0x123456
    // becomes 12 34 56.
    for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (size - 1 - i)));
}

void SwapBytes16(void* units, uint32_t count) {
    uint8_t* p = static_cast<uint8_t*>(units);
    for (uint32_t i = 0; i < count; ++i, p += 2) {
        const uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

void SwapBytes32(void* units, uint32_t count) {
    uint8_t* p = static_cast<uint8_t*>(units);
    for (uint32_t i = 0; i < count; ++i, p += 4) {
        // The outer pair is exchanged before the inner one, turning 11 22 33 44 into 44 33 22 11.
        uint8_t t = p[0];
        p[0] = p[3];
        p[3] = t;
        t = p[1];
        p[1] = p[2];
        p[2] = t;
    }
}

}  // namespace qv::graphics::imageoperate
