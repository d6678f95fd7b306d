// qv::LinearResourceAllocator: a bump allocator over one resource given to
// it, for setup data. Allocation is a few additions; nothing is freed one by
// one: Clear rewinds to the start or to a restore point. It never grows; a
// request that does not fit is reported and gets an all-null resource.
// Not synchronised: it belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/align.h"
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

    // Main memory only: bumped here, inline; anything the bump does not cover
    // (no heap, a size of 0 or above 32 bits, an odd alignment or offset, no
    // room) takes the general path, which reports as it always has.
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset = 0) final {
        if (void* block = TryBump(size, alignment, alignmentOffset)) return block;
        return IResourceAllocator::Alloc(size, name, flags, alignment, alignmentOffset);
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) final {
        if (void* block = TryBump(size, 1, 0)) return block;
        return IResourceAllocator::Alloc(size, name, flags);
    }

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
    // DoAllocate's arithmetic for a main-memory request, or null without any
    // change when the request is not the plain case.
    void* TryBump(size_t size, unsigned int alignment, unsigned int alignmentOffset) {
        char* const heap = static_cast<char*>(m_heapResource.GetMainMemory());
        if (heap == nullptr || size == 0 || size > UINT32_MAX || (alignment & (alignment - 1)) != 0 ||
            (alignment > 1 && (alignmentOffset & (alignment - 1)) != 0))
            return nullptr;
        BaseResourceDescriptor& usage = m_currentUsage.GetBaseResourceDescriptor(BASERESOURCE_MAINMEMORY);
        char* const next = heap + usage.GetSize();
        char* const aligned = static_cast<char*>(MemAlign(next, alignment));
        const uint32_t padding = static_cast<uint32_t>(aligned - next);
        const uint64_t newUsage = SizeAlign(uint64_t{usage.GetSize()} + padding, uint64_t{alignment}) + size;
        if (newUsage > m_heapCapacity.GetBaseResourceDescriptor(BASERESOURCE_MAINMEMORY).GetSize()) return nullptr;
        // As DoAllocate leaves them: every part's usage at alignment 1.
        usage = BaseResourceDescriptor(static_cast<uint32_t>(newUsage), 1);
        for (uint32_t i = 1; i < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++i) {
            BaseResourceDescriptor& part = m_currentUsage.GetBaseResourceDescriptor(i);
            if (part.GetAlignment() != 1) part = BaseResourceDescriptor(part.GetSize(), 1);
        }
        BaseResourceDescriptor& paddingUsed = m_paddingUsed.GetBaseResourceDescriptor(BASERESOURCE_MAINMEMORY);
        paddingUsed = BaseResourceDescriptor(paddingUsed.GetSize() + padding, paddingUsed.GetAlignment());
        ++m_numAllocations;
        return aligned;
    }

    Resource m_heapResource;
    ResourceDescriptor m_heapCapacity;
    ResourceDescriptor m_currentUsage;  // bytes taken per part, padding included
    ResourceDescriptor m_paddingUsed;   // of which alignment padding
    uint32_t m_numAllocations = 0;
};

}  // namespace qv
