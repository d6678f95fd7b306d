// qv::LinearResourceAllocator: a bump allocator over one resource given to
// it, for setup data. Allocation is a few additions; nothing is freed one by
// one: Clear rewinds to the start or to a restore point. It never grows; a
// request that does not fit is reported and gets an all-null resource.
// Not synchronised: it belongs to one thread.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_allocator.h"

namespace qv {

class LinearResourceAllocator : public IResourceAllocator {
  public:
    struct RestorePoint {
        ResourceDescriptor currentUsage;
        ResourceDescriptor paddingUsed;
        uint32_t numAllocations = 0;
    };

    // The heap is `heapResource`, `heapCapacity` bytes per part.
    LinearResourceAllocator(const Resource& heapResource, const ResourceDescriptor& heapCapacity);

    // Memory for the object followed by its heap: main memory becomes the
    // object's size and the heap's, each rounded to the placement alignment.
    static ResourceDescriptor GetResourceDescriptor(const ResourceDescriptor& heapRequirements);
    // Places the object at the resource's main memory with its heap behind it.
    static LinearResourceAllocator* Initialize(const Resource& resource, const ResourceDescriptor& heapRequirements);
    // Places the object at the resource's main memory over a separate heap.
    static LinearResourceAllocator* Initialize(const Resource& resource, const Resource& heapResource,
                                               const ResourceDescriptor& heapCapacity);
    // The object alone.
    static ResourceDescriptor GetResourceDescriptor();
    // Deprecated forms taking the heap's main-memory size and alignment.
    static ResourceDescriptor GetResourceDescriptor(uint32_t size, uint32_t alignment);
    static LinearResourceAllocator* Initialize(const Resource& resource, uint32_t size, uint32_t alignment);
    // Ends an object made by Initialize without freeing its memory.
    static void Destroy(LinearResourceAllocator* allocator);

    const Resource& GetHeapResource() const { return m_heapResource; }
    const ResourceDescriptor& GetHeapCapacity() const { return m_heapCapacity; }
    const ResourceDescriptor& GetCurrentUsage() const { return m_currentUsage; }
    const ResourceDescriptor& GetPaddingUsed() const { return m_paddingUsed; }
    uint32_t GetNumAllocations() const { return m_numAllocations; }
    ResourceDescriptor GetRemainingCapacity() const;

    void GetRestorePoint(RestorePoint& restorePoint) const;
    // Rewinds to a restore point; one taken later or from another allocator
    // is reported, and restored anyway.
    void Clear(const RestorePoint& restorePoint);
    // Rewinds to empty.
    void Clear();

  protected:
    Resource DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) override;
    // Nothing: memory comes back only through Clear.
    void DoFree(const Resource& resource) override;

  private:
    Resource m_heapResource;
    ResourceDescriptor m_heapCapacity;
    ResourceDescriptor m_currentUsage;  // bytes taken per part, padding included
    ResourceDescriptor m_paddingUsed;   // of which alignment padding
    uint32_t m_numAllocations = 0;
};

}  // namespace qv
