// Small arithmetic and memory helpers shared by the whole audio core: the
// alignment rules every carved allocation follows, four-character ids and
// the frame constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/audio/core/audio_check.h"

namespace qv::audio::core {

constexpr int MIXER_FRAME_SIZE = 256;
constexpr int GAIN_DECLICK_FRAME_SIZE = 64;
constexpr int MAX_ROUTE_CHANNELS = 64;

constexpr uint32_t MakeId(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

inline uintptr_t AlignUp(uintptr_t value, uintptr_t alignment) {
    QVA_CLIB_CHECK(alignment != 0 && !(alignment & (alignment - 1)), "!(alignment & mask)");
    return (value + alignment - 1) & ~(alignment - 1);
}

template <typename T>
inline void AddAlignedSize(T& size, uintptr_t bytes, uintptr_t alignment) {
    size = static_cast<T>(AlignUp(static_cast<uintptr_t>(size), alignment) + bytes);
}

// out = the next aligned address at the cursor; the cursor moves past it.
template <typename P>
inline void CarveAligned(P*& out, uintptr_t& cursor, uintptr_t bytes, uintptr_t alignment) {
    cursor = AlignUp(cursor, alignment);
    out = reinterpret_cast<P*>(cursor);
    cursor += bytes;
}

void* MemSet(void* dst, int value, size_t count);
void* MemoryCopy(void* dst, const void* src, size_t count);
// Zeroes count bytes, reaching 8-byte alignment first.
void MemClear(void* dst, size_t count);

}  // namespace qv::audio::core

#define viRORAREVEVMAKEID(a, b, c, d) (::qv::audio::core::MakeId((a), (b), (c), (d)))
