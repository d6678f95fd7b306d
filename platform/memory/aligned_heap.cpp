// Aligned heap blocks over malloc. Each block is preceded by a small header
// that remembers the raw malloc pointer and the requested size, so alignment
// with an offset (the address plus offset is aligned) works for any offset.
#include "platform/memory/aligned_heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

struct BlockHeader {
    void* raw;
    size_t size;
};

bool IsPowerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

BlockHeader* HeaderOf(const void* block) {
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                          sizeof(BlockHeader));
}

}  // namespace

void* AlignedMalloc(size_t size, size_t alignment, size_t offset, const char*, int) {
    if (alignment < alignof(BlockHeader)) alignment = alignof(BlockHeader);
    if (!IsPowerOfTwo(alignment)) return nullptr;
    offset &= alignment - 1;
    const size_t overhead = sizeof(BlockHeader) + alignment - 1;
    if (size > SIZE_MAX - overhead) return nullptr;
    char* raw = static_cast<char*>(malloc(size + overhead));
    if (raw == nullptr) return nullptr;
    // Smallest address >= raw + header where (address + offset) is aligned;
    // it lies at most alignment - 1 bytes past that point.
    uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(BlockHeader);
    uintptr_t aligned = ((first + offset + alignment - 1) & ~(uintptr_t)(alignment - 1)) - offset;
    char* block = reinterpret_cast<char*>(aligned);
    BlockHeader header{raw, size};
    memcpy(block - sizeof(BlockHeader), &header, sizeof header);
    return block;
}

void* AlignedRealloc(void* block, size_t size, size_t alignment, size_t offset, const char* file,
                     int line) {
    if (block == nullptr) return AlignedMalloc(size, alignment, offset, file, line);
    if (size == 0) {
        AlignedFree(block);
        return nullptr;
    }
    void* moved = AlignedMalloc(size, alignment, offset, file, line);
    if (moved == nullptr) return nullptr;
    const size_t old = AlignedSize(block);
    memcpy(moved, block, old < size ? old : size);
    AlignedFree(block);
    return moved;
}

void AlignedFree(void* block) {
    if (block == nullptr) return;
    BlockHeader header;
    memcpy(&header, HeaderOf(block), sizeof header);
    free(header.raw);
}

size_t AlignedSize(const void* block) {
    if (block == nullptr) return 0;
    BlockHeader header;
    memcpy(&header, HeaderOf(block), sizeof header);
    return header.size;
}

}  // namespace platform
