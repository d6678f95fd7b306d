// The memory-backed archive source.
#include "engine/bigfile/big_source.h"

#include <cstring>

namespace qv::core {

// Clamps the request by subtraction, which cannot wrap after the check: 20 bytes wanted at 90 of
// 100 give 10, at 100 none.
int64_t MemoryBigSource::ReadAt(uint64_t offset, void* buffer, uint32_t size) {
    if (offset >= mSize) return 0;
    const uint64_t left = mSize - offset;
    const uint32_t count = left < size ? static_cast<uint32_t>(left) : size;
    if (count > 0) std::memcpy(buffer, mBytes + offset, count);
    return count;
}

}  // namespace qv::core
