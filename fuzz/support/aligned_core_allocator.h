// Fuzz helper: the audio core's allocator for fuzz targets, over the C
// library's aligned allocation (16 bytes at least, one spare block).
#pragma once

#include <cstddef>
#include <cstdlib>

#include "engine/core/memory/core_allocator.h"

namespace zqfuzz {

class AlignedCoreAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned, unsigned alignment, unsigned) override {
        if (alignment < 16) alignment = 16;
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment + alignment);
    }
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override { std::free(block); }
};

}  // namespace zqfuzz
