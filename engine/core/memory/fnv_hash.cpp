// FNV-1 hashes.
#include "engine/core/memory/fnv_hash.h"

#include "engine/core/debug/assert.h"

namespace qv {

uint32_t QvHash32Buffer(const void* buffer, size_t length, uint32_t hash) {
    QV_ASSERT(buffer != NULL);
    QV_ASSERT(length > 0);
    if (buffer == nullptr) return hash;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i) hash = (hash * kFnv32Prime) ^ bytes[i];
    return hash;
}

uint32_t QvHash32String(const char* str, uint32_t hash) {
    QV_ASSERT(str != NULL);
    if (str == nullptr) return hash;
    for (const auto* p = reinterpret_cast<const uint8_t*>(str); *p != 0; ++p) hash = (hash * kFnv32Prime) ^ *p;
    return hash;
}

uint64_t QvHash64Buffer(const void* buffer, size_t length, uint64_t hash64) {
    QV_ASSERT(buffer != NULL);
    QV_ASSERT(length > 0);
    if (buffer == nullptr) return hash64;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i) hash64 = (hash64 * kFnv64Prime) ^ bytes[i];
    return hash64;
}

uint64_t QvHash64String(const char* str, uint64_t hash64) {
    QV_ASSERT(str != NULL);
    if (str == nullptr) return hash64;
    for (const auto* p = reinterpret_cast<const uint8_t*>(str); *p != 0; ++p) hash64 = (hash64 * kFnv64Prime) ^ *p;
    return hash64;
}

uint32_t QvHash32UInt32(uint32_t value, uint32_t hash) {
    for (int i = 0; i < 4; ++i) hash = (hash * kFnv32Prime) ^ ((value >> (8 * i)) & 0xFFu);
    return hash;
}

}  // namespace qv
