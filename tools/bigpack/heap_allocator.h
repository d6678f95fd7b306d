// A core allocator over the process heap for the tools and the tests, which
// have no engine heap of their own. It counts live blocks so that a test can
// see that a codec or reader returned everything it took.
#pragma once

#include <cstddef>

#include "engine/core/memory/core_allocator.h"
#include "platform/memory/aligned_heap.h"

namespace tools {

class HeapAllocator : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset = 0) override {
        if (mFailAfter == 0) return nullptr;
        if (mFailAfter > 0) --mFailAfter;
        void* block = platform::AlignedMalloc(size, alignment < 8 ? 8 : alignment, alignmentOffset);
        if (block != nullptr) ++mLiveBlocks;
        return block;
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 8); }
    void Free(void* block, size_t size = 0) override {
        if (block == nullptr) return;
        --mLiveBlocks;
        platform::AlignedFree(block);
    }

    long LiveBlocks() const { return mLiveBlocks; }
    // The next `count` allocations succeed and every later one fails; -1 never fails.
    void FailAfter(long count) { mFailAfter = count; }

  private:
    long mLiveBlocks = 0;
    long mFailAfter = -1;
};

}  // namespace tools
