// The plain block allocator interface that every engine library takes from
// its caller. Each request carries a name tag for diagnostics; flags are the
// implementation's own. No library allocates through a global heap.
#pragma once

#include <cstddef>

namespace Vy::Allocator {

class ICoreAllocator {
  public:
    virtual ~ICoreAllocator() = default;
    // A block of at least `size` bytes whose address plus `alignmentOffset`
    // is a multiple of `alignment`; null on failure.
    virtual void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                        unsigned int alignmentOffset = 0) = 0;
    virtual void* Alloc(size_t size, const char* name, unsigned int flags) = 0;
    // `size` is the size given to Alloc, or 0 when the caller does not know it.
    virtual void Free(void* block, size_t size = 0) = 0;
};

}  // namespace Vy::Allocator
