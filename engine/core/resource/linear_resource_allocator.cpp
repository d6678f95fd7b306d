// The linear resource allocator. Usage entries keep alignment 1 between
// allocations (the capacity's right after Clear), so stepping the heap
// resource by the usage never trips the resource's alignment check.
#include "engine/core/resource/linear_resource_allocator.h"

#include <cstddef>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/core/memory/align.h"

namespace qv {
namespace {

// The object in front of its heap is placed at least at its own alignment,
// which follows sizeof(void*) here.
constexpr uint32_t kObjectAlignment = alignof(LinearResourceAllocator);

uint32_t PlacementAlignment(const ResourceDescriptor& heapRequirements) {
    return Max(heapRequirements.GetAlignment(), kObjectAlignment);
}

uint32_t PlacedObjectSize(uint32_t alignment) {
    return SizeAlign(static_cast<uint32_t>(sizeof(LinearResourceAllocator)), alignment);
}

}  // namespace

LinearResourceAllocator::LinearResourceAllocator(const Resource& heapResource, const ResourceDescriptor& heapCapacity)
    : m_heapResource(heapResource), m_heapCapacity(heapCapacity) {
    QV_ASSERT(heapResource.HasBaseResource());
}

ResourceDescriptor LinearResourceAllocator::GetResourceDescriptor(const ResourceDescriptor& heapRequirements) {
    const uint32_t alignment = PlacementAlignment(heapRequirements);
    ResourceDescriptor descriptor = heapRequirements;
    descriptor += ResourceDescriptor(PlacedObjectSize(alignment), alignment);
    return descriptor;
}

LinearResourceAllocator* LinearResourceAllocator::Initialize(const Resource& resource,
                                                             const ResourceDescriptor& heapRequirements) {
    QV_ASSERT(resource.GetMainMemory());
    if (resource.GetMainMemory() == nullptr) return nullptr;
    const uint32_t alignment = PlacementAlignment(heapRequirements);
    Resource heap = resource;
    heap += ResourceDescriptor(PlacedObjectSize(alignment), alignment);
    return new (resource.GetMainMemory()) LinearResourceAllocator(heap, heapRequirements);
}

LinearResourceAllocator* LinearResourceAllocator::Initialize(const Resource& resource, const Resource& heapResource,
                                                             const ResourceDescriptor& heapCapacity) {
    QV_ASSERT(resource.GetMainMemory());
    if (resource.GetMainMemory() == nullptr) return nullptr;
    return new (resource.GetMainMemory()) LinearResourceAllocator(heapResource, heapCapacity);
}

ResourceDescriptor LinearResourceAllocator::GetResourceDescriptor() {
    return ResourceDescriptor(sizeof(LinearResourceAllocator), kObjectAlignment);
}

ResourceDescriptor LinearResourceAllocator::GetResourceDescriptor(uint32_t size, uint32_t alignment) {
    QV_REPORT_DEPRECATED("Use GetResourceDescriptor(ResourceDescriptor& heapRequirements)");
    return GetResourceDescriptor(ResourceDescriptor(size, alignment));
}

LinearResourceAllocator* LinearResourceAllocator::Initialize(const Resource& resource, uint32_t size,
                                                             uint32_t alignment) {
    QV_REPORT_DEPRECATED("Use Initialize(const Resource& resource, ResourceDescriptor& heapRequirements)");
    return Initialize(resource, ResourceDescriptor(size, alignment));
}

void LinearResourceAllocator::Destroy(LinearResourceAllocator* allocator) {
    if (allocator != nullptr) allocator->~LinearResourceAllocator();
}

ResourceDescriptor LinearResourceAllocator::GetRemainingCapacity() const {
    ResourceDescriptor remaining = m_heapCapacity;
    remaining -= m_currentUsage;
    return remaining;
}

void LinearResourceAllocator::GetRestorePoint(RestorePoint& restorePoint) const {
    QV_ASSERT(m_heapResource.HasBaseResource());
    restorePoint.currentUsage = m_currentUsage;
    restorePoint.paddingUsed = m_paddingUsed;
    restorePoint.numAllocations = m_numAllocations;
}

void LinearResourceAllocator::Clear(const RestorePoint& restorePoint) {
    QV_ASSERT(m_heapResource.HasBaseResource());
    QV_ASSERT(restorePoint.currentUsage <= m_currentUsage);
    QV_ASSERT(restorePoint.paddingUsed <= m_paddingUsed);
    QV_ASSERT(restorePoint.numAllocations <= m_numAllocations);
    m_currentUsage = restorePoint.currentUsage;
    m_paddingUsed = restorePoint.paddingUsed;
    m_numAllocations = restorePoint.numAllocations;
}

void LinearResourceAllocator::Clear() {
    m_currentUsage = ResourceDescriptor(0, m_heapCapacity.GetAlignment());
    m_paddingUsed = ResourceDescriptor();
    m_numAllocations = 0;
}

Resource LinearResourceAllocator::DoAllocate(const ResourceDescriptor& allocationRequired, const char* name) {
    Resource base = m_heapResource;
    base += m_currentUsage;
    Resource result;
    ResourceDescriptor paddingRequired;
    // The running sum usage + padding + request, formed as the descriptor sum
    // does (raised to the request's alignment), but in 64 bits so that a huge
    // request cannot wrap around and appear to fit.
    bool fits = true;
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) {
        const BaseResourceDescriptor& request = allocationRequired.GetBaseResourceDescriptor(i);
        void* aligned = base.GetBaseResource(i) != nullptr ? MemAlign(base.GetBaseResource(i), request.GetAlignment())
                                                           : nullptr;
        const auto padding = static_cast<uint32_t>(static_cast<char*>(aligned) - static_cast<char*>(base.GetBaseResource(i)));
        paddingRequired.GetBaseResourceDescriptor(i) = BaseResourceDescriptor(padding, 1);
        if (request.GetSize() != 0) result.GetBaseResource(i) = aligned;
        const uint64_t needed =
            SizeAlign(uint64_t{m_currentUsage.GetBaseResourceDescriptor(i).GetSize()} + padding,
                      uint64_t{request.GetAlignment()}) +
            request.GetSize();
        if (needed > m_heapCapacity.GetBaseResourceDescriptor(i).GetSize()) fits = false;
    }
    QV_ASSERT_MSG(fits, "Not enough capacity remaining in LinearResourceAllocator for allocation.");
    if (!fits) return Resource();

    m_currentUsage += paddingRequired;
    m_currentUsage += allocationRequired;
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) {
        BaseResourceDescriptor& usage = m_currentUsage.GetBaseResourceDescriptor(i);
        usage = BaseResourceDescriptor(usage.GetSize(), 1);
    }
    m_paddingUsed += paddingRequired;
    ++m_numAllocations;
    return result;
}

void LinearResourceAllocator::DoFree(const Resource&) {}

}  // namespace qv
