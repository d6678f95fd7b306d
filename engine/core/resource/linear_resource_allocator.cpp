// The linear resource allocator. Each part's usage is the offset of its next
// free byte; alignment padding is counted in the usage and in paddingUsed.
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

// One pass of plain integer arithmetic per part; the result equals the
// descriptor sum usage + padding + request (each step raised to the added
// part's alignment), formed in 64 bits so that a huge request cannot wrap
// around and appear to fit.
Resource LinearResourceAllocator::DoAllocate(const ResourceDescriptor& allocationRequired, const char* name) {
    void* aligned[BASERESOURCE_NUMBEROFBASERESOURCETYPES];
    uint32_t padding[BASERESOURCE_NUMBEROFBASERESOURCETYPES];
    uint64_t newUsage[BASERESOURCE_NUMBEROFBASERESOURCETYPES];
    bool fits = true;
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) {
        const BaseResourceDescriptor& request = allocationRequired.GetBaseResourceDescriptor(i);
        const uint32_t usage = m_currentUsage.GetBaseResourceDescriptor(i).GetSize();
        if (request.GetSize() == 0 && request.GetAlignment() <= 1) {  // the part is not asked for
            aligned[i] = nullptr;
            padding[i] = 0;
            newUsage[i] = usage;
            continue;
        }
        char* const heap = static_cast<char*>(m_heapResource.GetBaseResource(i));
        aligned[i] = heap != nullptr ? MemAlign(heap + usage, request.GetAlignment()) : nullptr;
        padding[i] = heap != nullptr ? static_cast<uint32_t>(static_cast<char*>(aligned[i]) - (heap + usage)) : 0;
        newUsage[i] = SizeAlign(uint64_t{usage} + padding[i], uint64_t{request.GetAlignment()}) + request.GetSize();
        fits = fits && newUsage[i] <= m_heapCapacity.GetBaseResourceDescriptor(i).GetSize();
    }
    QV_ASSERT_MSG(fits, "Not enough capacity remaining in LinearResourceAllocator for allocation.");
    if (!fits) return Resource();

    Resource result;
    for (uint32_t i = 0; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) {
        if (allocationRequired.GetBaseResourceDescriptor(i).GetSize() != 0) result.GetBaseResource(i) = aligned[i];
        m_currentUsage.GetBaseResourceDescriptor(i) = BaseResourceDescriptor(static_cast<uint32_t>(newUsage[i]), 1);
        BaseResourceDescriptor& paddingUsed = m_paddingUsed.GetBaseResourceDescriptor(i);
        paddingUsed = BaseResourceDescriptor(paddingUsed.GetSize() + padding[i], paddingUsed.GetAlignment());
    }
    ++m_numAllocations;
    return result;
}

void LinearResourceAllocator::DoFree(const Resource&) {}

}  // namespace qv
