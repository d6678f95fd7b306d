// FNV-1 string and buffer hashes in 32 and 64 bits: each byte multiplies by
// the prime first, then is xor-ed in. The caller passes the initial value,
// normally the offset basis below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

constexpr uint32_t kFnv32OffsetBasis = 0x811C9DC5u;
constexpr uint32_t kFnv32Prime = 0x01000193u;
constexpr uint64_t kFnv64OffsetBasis = 0xCBF29CE484222325ull;
constexpr uint64_t kFnv64Prime = 0x100000001B3ull;

// Null buffers and texts are reported and leave the hash unchanged.
uint32_t QvHash32Buffer(const void* buffer, size_t length, uint32_t hash);
uint32_t QvHash32String(const char* str, uint32_t hash);
uint64_t QvHash64Buffer(const void* buffer, size_t length, uint64_t hash64);
uint64_t QvHash64String(const char* str, uint64_t hash64);
// The 32-bit step over the four bytes of `value`, least significant first.
uint32_t QvHash32UInt32(uint32_t value, uint32_t hash);

}  // namespace qv
