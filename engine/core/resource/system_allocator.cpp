// System resource allocators over the aligned memory hooks.
#include "engine/core/resource/system_allocator.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/memory_hooks.h"

namespace qv {

// Turns each non-empty entry of a resource descriptor into one block from the aligned memory
// hooks, and returns blocks through the matching hook. Plain single-block requests go straight to
// the hook; the rest take the base class path. The zero-fill kind reuses the generic multi-part
// allocation and then clears the result. Both allocator objects are built in place, in memory
// their caller obtained using GetResourceDescriptor.
ResourceDescriptor SystemAllocatorGeneric::GetResourceDescriptor() {
    return ResourceDescriptor(sizeof(SystemAllocatorGeneric), alignof(SystemAllocatorGeneric));
}

SystemAllocatorGeneric* SystemAllocatorGeneric::Initialize(const Resource& resource) {
    QV_ASSERT(resource.GetMainMemory());
    if (resource.GetMainMemory() == nullptr) return nullptr;
    // Placement construction allocates nothing, so the memory must outlive the allocator.
    return new (resource.GetMainMemory()) SystemAllocatorGeneric();
}

void* SystemAllocatorGeneric::Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                                    unsigned int alignmentOffset) {
    // What the general path would do with a plain request; everything else
    // (empty, oversized, unaligned offsets) goes through it for its reports.
    const bool plain = size != 0 && size <= UINT32_MAX && alignment != 0 && (alignmentOffset & (alignment - 1)) == 0;
    // The mask test needs a power-of-two alignment: with 16, offset 32 is plain (32 & 15 is 0),
    // while offset 8 goes to the base class.
    if (!plain) return IResourceAllocator::Alloc(size, name, flags, alignment, alignmentOffset);
    void* block = QvHookAlignedAlloc(size, alignment, __FILE__, __LINE__);
    QV_ASSERT_MSG(block, "Memory allocation failed.");
    return block;
}

// The size is ignored, since the hook needs only the pointer.
void SystemAllocatorGeneric::Free(void* block, size_t) {
    if (block != nullptr) QvHookAlignedFree(block);
}

Resource SystemAllocatorGeneric::DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) {
    Resource resource;
    for (uint32_t index = 0; index < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++index) {
        const BaseResourceDescriptor& entry = resourceDescriptor.GetBaseResourceDescriptor(index);
        // A skipped entry stays null, which DoFree later passes over.
        if (entry.GetSize() == 0) continue;
        resource.GetBaseResource(index) = QvHookAlignedAlloc(entry.GetSize(), entry.GetAlignment(), __FILE__, __LINE__);
        QV_ASSERT_MSG(resource.GetBaseResource(index), "Memory allocation failed.");
        if (resource.GetBaseResource(index) == nullptr) {
            // A partly filled resource would leave the caller unable to tell
            // which parts to free; give back what was obtained.
            DoFree(resource);
            // DoFree takes a const resource and leaves its pointers in place, so returning
            // `resource` here would hand out freed blocks.
            return Resource();
        }
    }
    return resource;
}

void SystemAllocatorGeneric::DoFree(const Resource& resource) {
    for (uint32_t index = 0; index < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++index) {
        // Most resources are main memory only: the empty parts need no call.
        if (resource.GetBaseResource(index) != nullptr) QvHookAlignedFree(resource.GetBaseResource(index));
    }
}

ResourceDescriptor SystemAllocatorGenericZeroFill::GetResourceDescriptor() {
    return ResourceDescriptor(sizeof(SystemAllocatorGenericZeroFill), alignof(SystemAllocatorGenericZeroFill));
}

SystemAllocatorGenericZeroFill* SystemAllocatorGenericZeroFill::Initialize(const Resource& resource) {
    QV_ASSERT(resource.GetMainMemory());
    if (resource.GetMainMemory() == nullptr) return nullptr;
    return new (resource.GetMainMemory()) SystemAllocatorGenericZeroFill();
}

Resource SystemAllocatorGenericZeroFill::DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) {
    // The qualified call bypasses virtual dispatch; an unqualified one would recurse into this
    // override.
    Resource resource = SystemAllocatorGeneric::DoAllocate(resourceDescriptor, name);
    for (uint32_t index = 0; index < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++index) {
        // Null covers both entries of size zero and a failed request, where every part is null and
        // nothing is cleared.
        if (resource.GetBaseResource(index) != nullptr)
            memset(resource.GetBaseResource(index), 0, resourceDescriptor.GetBaseResourceDescriptor(index).GetSize());
    }
    return resource;
}

}  // namespace qv
