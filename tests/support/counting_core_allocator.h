// Test helper: a core allocator over the process heap that counts live
// blocks (16-byte aligned at least) and can be told to refuse a request of
// the default-alignment form after a number of them.
#pragma once

#include <atomic>
#include <cstdlib>

#include "engine/core/memory/core_allocator.h"

namespace zqtest {

class CountingCoreAllocator : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int alignment, unsigned int) override {
        ++mLive;
        return std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) & ~size_t(15));
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override {
        if (mFailAfter >= 0 && mFailAfter-- == 0) return nullptr;
        return Alloc(size, name, flags, 16, 0);
    }
    void Free(void* block, size_t) override {
        if (block != nullptr) --mLive;
        std::free(block);
    }
    int Live() const { return mLive.load(); }
    int mFailAfter = -1;  // fail the request after this many; -1 never

  private:
    std::atomic<int> mLive{0};
};

}  // namespace zqtest
