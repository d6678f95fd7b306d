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

  protected:
    Resource DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) override;
    void DoFree(const Resource& resource) override;
};

// Clears every block it hands out over its requested size.
class SystemAllocatorGenericZeroFill : public SystemAllocatorGeneric {
  public:
    static ResourceDescriptor GetResourceDescriptor();
    static SystemAllocatorGenericZeroFill* Initialize(const Resource& resource);

  protected:
    Resource DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) override;
};

}  // namespace qv
