// The process heap with alignment, in place of the C runtime's debug and
// aligned heap functions. File and line are accepted for the debug forms and
// kept for nothing here; leak reports come from the engine's own allocators.
#pragma once

#include <cstddef>

namespace platform {

// Returns a block of at least `size` bytes whose address plus `offset` is a
// multiple of `alignment` (a power of two), or null. Size 0 gives a valid
// unique block. Blocks must be released with AlignedFree.
void* AlignedMalloc(size_t size, size_t alignment, size_t offset = 0,
                    const char* file = nullptr, int line = 0);
// Resizes an AlignedMalloc block keeping its alignment and offset; null keeps
// the old block unchanged. A null block allocates; size 0 frees and returns null.
void* AlignedRealloc(void* block, size_t size, size_t alignment, size_t offset = 0,
                     const char* file = nullptr, int line = 0);
void AlignedFree(void* block);
// Usable size of an AlignedMalloc block.
size_t AlignedSize(const void* block);

}  // namespace platform
