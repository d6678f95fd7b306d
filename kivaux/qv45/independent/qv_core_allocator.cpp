#include "kivaux/qv45/independent/qv_core_allocator.h"

#include "engine/core/auxallocator/general_resource_allocator.h"
#include "engine/core/resource/resource_allocator.h"

namespace Vy::kivaux::runtime {

QvCoreAllocator::QvCoreAllocator(uint32_t size, uint32_t alignment) {
    const qv::ResourceDescriptor descriptor = qv::core::GeneralResourceAllocator::GetResourceDescriptor(size, alignment);
    mResource = qv::GetDefaultAllocator()->Allocate(descriptor, "QvCoreAllocator");
    if (mResource.GetMainMemory() != nullptr)
        mpAllocator = qv::core::GeneralResourceAllocator::Initialize(mResource, size, alignment);
}

QvCoreAllocator::~QvCoreAllocator() {
    if (mpAllocator != nullptr) mpAllocator->Release();
    if (mResource.GetMainMemory() != nullptr) qv::GetDefaultAllocator()->Free(mResource);
}

void* QvCoreAllocator::Alloc(size_t size, const char* name, unsigned int, unsigned int alignment, unsigned int) {
    if (mpAllocator == nullptr) return nullptr;
    return mpAllocator->AllocWithAlignment(size, alignment, name);
}

void* QvCoreAllocator::Alloc(size_t size, const char* name, unsigned int flags) {
    return Alloc(size, name, flags, 16, 0);
}

void QvCoreAllocator::Free(void* block, size_t) {
    if (mpAllocator == nullptr || block == nullptr) return;
    mpAllocator->Free(qv::Resource(block));
}

}  // namespace Vy::kivaux::runtime
