// System resource allocators over the aligned memory hooks.
#include "engine/core/resource/system_allocator.h"

#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/memory_hooks.h"

namespace qv {

ResourceDescriptor SystemAllocatorGeneric::GetResourceDescriptor() {
    return ResourceDescriptor(sizeof(SystemAllocatorGeneric), alignof(SystemAllocatorGeneric));
}

SystemAllocatorGeneric* SystemAllocatorGeneric::Initialize(const Resource& resource) {
    QV_ASSERT(resource.GetMainMemory());
    if (resource.GetMainMemory() == nullptr) return nullptr;
    return new (resource.GetMainMemory()) SystemAllocatorGeneric();
}

Resource SystemAllocatorGeneric::DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) {
    Resource resource;
    for (uint32_t index = 0; index < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++index) {
        const BaseResourceDescriptor& entry = resourceDescriptor.GetBaseResourceDescriptor(index);
        if (entry.GetSize() == 0) continue;
        resource.GetBaseResource(index) = QvHookAlignedAlloc(entry.GetSize(), entry.GetAlignment(), __FILE__, __LINE__);
        QV_ASSERT_MSG(resource.GetBaseResource(index), "Memory allocation failed.");
        if (resource.GetBaseResource(index) == nullptr) {
            // A partly filled resource would leave the caller unable to tell
            // which parts to free; give back what was obtained.
            DoFree(resource);
            return Resource();
        }
    }
    return resource;
}

void SystemAllocatorGeneric::DoFree(const Resource& resource) {
    for (uint32_t index = 0; index < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++index)
        QvHookAlignedFree(resource.GetBaseResource(index));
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
    Resource resource = SystemAllocatorGeneric::DoAllocate(resourceDescriptor, name);
    for (uint32_t index = 0; index < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++index) {
        if (resource.GetBaseResource(index) != nullptr)
            memset(resource.GetBaseResource(index), 0, resourceDescriptor.GetBaseResourceDescriptor(index).GetSize());
    }
    return resource;
}

}  // namespace qv
