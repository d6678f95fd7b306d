// The default allocator over platform::AlignedMalloc. The plain request uses
// alignment 4, as the file system's own requests do.
#include "engine/filesys/filesys_allocator.h"

#include "platform/memory/aligned_heap.h"

namespace qv::core::filesys {
namespace {

class DefaultAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int alignment,
                unsigned int alignmentOffset) override {
        if (alignment < alignof(void*)) alignment = alignof(void*);
        return platform::AlignedMalloc(size, alignment, alignmentOffset);
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override {
        return Alloc(size, name, flags, 4, 0);
    }
    void Free(void* block, size_t) override { platform::AlignedFree(block); }
};

}  // namespace

Vy::Allocator::ICoreAllocator* GetDefaultFileSystemAllocator() {
    static DefaultAllocator allocator;
    return &allocator;
}

}  // namespace qv::core::filesys
