// 32-bit FNV-1 hashes of texts and buffers, seeded by the caller (the usual
// seed is the offset basis kFnvOffsetBasis).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quib {

inline constexpr uint32_t kFnvOffsetBasis = 2166136261u;
inline constexpr uint32_t kFnvPrime = 16777619u;

// Each byte up to the terminator: hash = (hash * prime) XOR byte. Null: the seed.
uint32_t HashString(const char* text, uint32_t seed);
// The same over exactly `size` bytes, a zero byte mixed in as 2 so that it
// still changes the hash.
uint32_t HashBuffer(const void* data, size_t size, uint32_t seed);

}  // namespace Quib
