// The non-virtual half of IResourceAllocator and the process default.
#include "engine/core/resource/resource_allocator.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "engine/core/debug/assert.h"
#include "engine/core/resource/system_allocator.h"

namespace qv {

void* IResourceAllocator::Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                                unsigned int alignOffset) {
    // An offset that is a multiple of the alignment keeps an aligned block
    // aligned; any other one cannot be honoured, and a block that ignored it
    // would be misaligned for the caller.
    if (alignment > 1 && (alignOffset & (alignment - 1)) != 0) {
        QV_FAIL_MSG("IResourceAllocator alignment offset not supported, while trying to allocate: '%s'",
                    name ? name : "");
        return nullptr;
    }
    return AllocWithAlignment(size, alignment, name);
}

void* IResourceAllocator::Alloc(size_t size, const char* name, unsigned int flags) {
    return AllocWithAlignment(size, 1, name);
}

void IResourceAllocator::Free(void* block, size_t size) { DoFree(Resource(block)); }

Resource IResourceAllocator::Allocate(const ResourceDescriptor& resourceDescriptor, const char* name) {
    QV_ASSERT_MSG(!(resourceDescriptor == ResourceDescriptor()),
                  "ResourceDescriptor must specify at least one non-zero base-resource");
    Resource resource = DoAllocate(resourceDescriptor, name);
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) {
        if (resourceDescriptor.GetBaseResourceDescriptor(i).GetSize() == 0 && resource.GetBaseResource(i) != nullptr) {
            QV_PRINT(nullptr, "0 size specified for %s base resource, and non-zero ptr returned by allocator",
                     Resource::GetBaseResourceTypeName(i));
            QV_PRINT(nullptr, "*** this message will be replaced with an qvASSERT in a future release ***");
        }
    }
    return resource;
}

void IResourceAllocator::Free(const Resource& resource) { DoFree(resource); }

void* IResourceAllocator::AllocWithAlignment(size_t size, unsigned int alignment, const char* name) {
    if (size > UINT32_MAX) {
        // The engine's formatter reads no "%zu": the size is written as text first.
        char sizeText[24];
        std::snprintf(sizeText, sizeof sizeText, "%zu", size);
        QV_FAIL_MSG("Allocation of %s bytes exceeds a resource's size range: '%s'", sizeText, name ? name : "");
        return nullptr;
    }
    return DoAllocate(ResourceDescriptor(static_cast<uint32_t>(size), alignment), name).GetMainMemory();
}

void IResourceAllocator::FreeDisposable(Resource& resource) {
    Resource disposable;
    for (uint32_t i : {BASERESOURCE_DISPOSABLE, BASERESOURCE_DISPOSABLE_UNINITIALIZED}) {
        disposable.GetBaseResource(i) = resource.GetBaseResource(i);
        resource.GetBaseResource(i) = nullptr;
    }
    DoFree(disposable);
}

namespace {
IResourceAllocator* gDefaultAllocator = nullptr;
}  // namespace

IResourceAllocator* GetDefaultAllocator() {
    static SystemAllocatorGeneric sSystemAllocator;
    static const bool sInstalled = [] {
        if (gDefaultAllocator == nullptr) gDefaultAllocator = &sSystemAllocator;
        return true;
    }();
    (void)sInstalled;
    return gDefaultAllocator;
}

void SetDefaultAllocator(IResourceAllocator* allocator) { gDefaultAllocator = allocator; }

}  // namespace qv
