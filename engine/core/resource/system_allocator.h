// The system resource allocators: one aligned block from the memory hooks per
// requested base resource. Thread-safe as far as the hooks are. A request
// either gets every part it asked for or none: when one part fails, the parts
// already obtained are freed and the resource is all null.
#pragma once

#include "engine/core/resource/resource_allocator.h"

namespace qv {

class SystemAllocatorGeneric : public IResourceAllocator {
  public:
    // Main memory for the allocator object itself.
    static ResourceDescriptor GetResourceDescriptor();
    // Constructs one in the resource's main memory.
    static SystemAllocatorGeneric* Initialize(const Resource& resource);

    // Main memory straight from the hooks, as DoAllocate would give it, for
    // the many small blocks (strings, containers) asked for one at a time.
    using IResourceAllocator::Alloc;
    using IResourceAllocator::Free;
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset = 0) override;
    void Free(void* block, size_t size = 0) override;

  protected:
    Resource DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) override;
    void DoFree(const Resource& resource) override;
};

// Clears every block it hands out over its requested size.
class SystemAllocatorGenericZeroFill : public SystemAllocatorGeneric {
  public:
    static ResourceDescriptor GetResourceDescriptor();
    static SystemAllocatorGenericZeroFill* Initialize(const Resource& resource);

    // Through DoAllocate, which clears.
    using SystemAllocatorGeneric::Alloc;
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset = 0) override {
        return IResourceAllocator::Alloc(size, name, flags, alignment, alignmentOffset);
    }

  protected:
    Resource DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) override;
};

}  // namespace qv
