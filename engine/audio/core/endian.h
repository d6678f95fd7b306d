// Byte-order conversions between stored values and native ones. Stored
// data here is big-endian (AIFF, seek tables, impulse responses) on a
// little-endian machine: the "BigEndian" forms reverse the bytes, the
// "Native" forms copy them. A destination smaller than the source takes the
// low bytes; a larger one is refused.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/audio/core/audio_check.h"

namespace qv::audio::core {

// Copies `srcSize` bytes of value at src into dst of `dstSize` bytes,
// reversed when `reverse`.
inline void ConvertBytes(void* dst, size_t dstSize, const void* src, size_t srcSize, bool reverse) {
    if (dstSize > srcSize) {
        QVA_CLIB_CHECK(false, "Endian.h: Cannot swap from smaller source type to larger destination.");
        return;
    }
    if (!(srcSize == 1 || srcSize == 2 || srcSize == 4 || srcSize == 8) ||
        !(dstSize == 1 || dstSize == 2 || dstSize == 4 || dstSize == 8)) {
        QVA_CLIB_CHECK(false, "Endian.h: Unsupported conversion sizes.");
        return;
    }
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    // The low bytes of a little-endian source are its first ones.
    uint8_t low[8];
    std::memcpy(low, s, dstSize);
    for (size_t i = 0; i < dstSize; ++i) d[i] = reverse ? low[dstSize - 1 - i] : low[i];
}

inline uint16_t ReadBigEndian16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint16_t(b[0] << 8 | b[1]);
}
inline uint32_t ReadBigEndian32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
inline uint64_t ReadBigEndian64(const void* p) {
    return uint64_t(ReadBigEndian32(p)) << 32 | ReadBigEndian32(static_cast<const uint8_t*>(p) + 4);
}
inline void WriteBigEndian16(void* p, uint16_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
}
inline void WriteBigEndian32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (24 - 8 * i));
}
inline void WriteBigEndian64(void* p, uint64_t v) {
    WriteBigEndian32(p, uint32_t(v >> 32));
    WriteBigEndian32(static_cast<uint8_t*>(p) + 4, uint32_t(v));
}
inline uint16_t ReadNative16(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t ReadNative32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void WriteNative16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void WriteNative32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Exchanges the two bytes of each of n 16-bit words in place.
inline void SwapBytes16(void* p, size_t n) {
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t t = b[2 * i];
        b[2 * i] = b[2 * i + 1];
        b[2 * i + 1] = t;
    }
}

}  // namespace qv::audio::core
