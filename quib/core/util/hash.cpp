// FNV-1 over texts and buffers.
#include "quib/core/util/hash.h"

namespace Quib {

// Both functions carry the hash on from the seed, so passing one piece's result as the next seed
// chains pieces together.
uint32_t HashString(const char* text, uint32_t seed) {
    uint32_t hash = seed;
    if (text == nullptr) return hash;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        hash = (hash * kFnvPrime) ^ *p;
    return hash;
}

uint32_t HashBuffer(const void* data, size_t size, uint32_t seed) {
    uint32_t hash = seed;
    if (data == nullptr) return hash;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A zero byte and a byte of 2 therefore hash alike.
    for (size_t i = 0; i < size; ++i) hash = (hash * kFnvPrime) ^ (bytes[i] != 0 ? bytes[i] : 2u);
    return hash;
}

}  // namespace Quib
