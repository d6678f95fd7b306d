// qv::IResourceAllocator: the core allocator interface extended with
// multi-part allocations. Engine objects are created in two steps: a static
// GetResourceDescriptor states the memory needed, the caller allocates a
// Resource of that shape from any IResourceAllocator, and a static Initialize
// constructs the object inside it.
//
// Implementers provide DoAllocate and DoFree. DoAllocate returns null for
// empty entries and otherwise at least the entry's size at its alignment
// (null on failure); DoFree releases every non-null pointer it is given.
#pragma once

#include <cstddef>

#include "engine/core/memory/core_allocator.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv {

class IResourceAllocator : public Vy::Allocator::ICoreAllocator {
  public:
    ~IResourceAllocator() override = default;

    // The alignment offset is honoured only when it keeps the block aligned
    // (a multiple of the alignment); any other offset is reported and gives
    // null. Sizes above 32 bits are reported and give null. Flags are unused.
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset = 0) override;
    void* Alloc(size_t size, const char* name, unsigned int flags) override;
    // Frees a block from Alloc (main memory only); the size is not used.
    void Free(void* block, size_t size = 0) override;

    // Reports an empty descriptor (all entries {0, 1}) but still allocates;
    // reports parts the allocator returned for entries of size 0.
    Resource Allocate(const ResourceDescriptor& resourceDescriptor, const char* name);
    void Free(const Resource& resource);
    // Main memory of `size` bytes at `alignment`, without the emptiness check.
    void* AllocWithAlignment(size_t size, unsigned int alignment, const char* name);

    // Frees the disposable parts (types 1 and 3) and nulls them in `resource`;
    // main and uninitialized memory stay.
    virtual void FreeDisposable(Resource& resource);

  protected:
    virtual Resource DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) = 0;
    virtual void DoFree(const Resource& resource) = 0;
};

// The process default allocator: on first use a static SystemAllocatorGeneric
// that becomes the default unless one was set before. Not locked: the first
// call happens during start-up on the game's thread.
IResourceAllocator* GetDefaultAllocator();
void SetDefaultAllocator(IResourceAllocator* allocator);

}  // namespace qv
