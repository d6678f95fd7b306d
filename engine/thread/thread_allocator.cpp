// The library's default allocator hands out 16-byte aligned heap blocks.
#include "engine/thread/thread_allocator.h"

#include <atomic>

#include "platform/memory/aligned_heap.h"

namespace Vy::Thread {
namespace {

class HeapAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int alignment,
                unsigned int alignmentOffset) override {
        // 16 is a floor, not a fixed value: a request for 8 gets 16, a request for 64 keeps 64.
        return platform::AlignedMalloc(size, alignment < 16 ? 16 : alignment, alignmentOffset);
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override {
        return Alloc(size, name, flags, 16, 0);
    }
    void Free(void* block, size_t) override { platform::AlignedFree(block); }
};

HeapAllocator gHeapAllocator;
// Never null: it starts at the library's own allocator and SetAllocator puts that back when given
// null, so Allocate and Free use it unchecked.
std::atomic<Vy::Allocator::ICoreAllocator*> gAllocator{&gHeapAllocator};

}  // namespace

void SetAllocator(Vy::Allocator::ICoreAllocator* allocator) {
    gAllocator.store(allocator != nullptr ? allocator : &gHeapAllocator);
}

Vy::Allocator::ICoreAllocator* GetAllocator() { return gAllocator.load(); }

void* Allocate(size_t size, const char* name) { return GetAllocator()->Alloc(size, name, 0, 16, 0); }

// Null is dropped here and never reaches the allocator. The block goes to whichever allocator is
// set now, with the size the caller passes.
void Free(void* block, size_t size) {
    if (block != nullptr) GetAllocator()->Free(block, size);
}

}  // namespace Vy::Thread
