// qv::core::GeneralResourceAllocator: a resource allocator that lives at the
// start of one main-memory resource and serves every request from an embedded
// debug heap over the rest of that resource. The heap never takes memory from
// the system. Disposable parts are asked for at the heap's high end.
//
// Made in place: GetResourceDescriptor gives the memory to allocate, Initialize
// constructs the allocator in it, Release destroys it without freeing it.
#pragma once

#include <cstdint>

#include "allocator/debug/general_allocator_debug.h"
#include "engine/core/resource/resource_allocator.h"

namespace qv::core {

class GeneralResourceAllocator : public IResourceAllocator {
  public:
    // The given descriptor with the allocator object appended to its main memory.
    static ResourceDescriptor GetResourceDescriptor(const ResourceDescriptor& heapDescriptor);
    static ResourceDescriptor GetResourceDescriptor(uint32_t size, uint32_t alignment);
    // Constructs the allocator at the resource's main memory; `heapDescriptor`
    // is the caller's own descriptor, not the enlarged one. Null without main memory.
    static GeneralResourceAllocator* Initialize(const Resource& resource, const ResourceDescriptor& heapDescriptor);
    static GeneralResourceAllocator* Initialize(const Resource& resource, uint32_t size, uint32_t alignment);

    GeneralResourceAllocator(const Resource& resource, const ResourceDescriptor& heapDescriptor);
    ~GeneralResourceAllocator() override;

    // Runs the destructor in place; the owner of the resource frees it afterwards.
    void Release();
    Vy::Allocator::GeneralAllocatorDebug* GetGeneralAllocator() { return &m_allocator; }

  protected:
    Resource DoAllocate(const ResourceDescriptor& resourceDescriptor, const char* name) override;
    void DoFree(const Resource& resource) override;

  private:
    static uint32_t ObjectSize(uint32_t alignment);

    Vy::Allocator::GeneralAllocatorDebug m_allocator;
};

}  // namespace qv::core
