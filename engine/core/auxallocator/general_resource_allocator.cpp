/*
 * Places an allocator object and the heap it manages in one piece of main memory. The caller
 * enlarges its descriptor with GetResourceDescriptor, allocates that, and passes the resource with
 * the original descriptor to Initialize. Both steps use ObjectSize, so they must be given the same
 * alignment to agree on where the heap begins. Afterwards DoAllocate and DoFree translate between
 * multi-part resources and single heap blocks.
 */
#include "engine/core/auxallocator/general_resource_allocator.h"

#include <new>

#include "engine/core/debug/assert.h"

namespace qv::core {

namespace {
using Vy::Allocator::GeneralAllocator;

// A function, not a macro, so these checks also run without ZQ_DEBUG; the caller passes its own
// name and line. It returns even on failure.
void Check(bool ok, const char* expression, const char* function, int line) {
    if (ok) return;
    const Vy::AssertFailureInfo info{expression, function, __FILE__, line};
    if (info.Report("%s", "none")) qv::core::debug::BreakIfDebugging();
}

uint32_t RoundUp(uint32_t size, uint32_t alignment) { return (size + alignment - 1) & ~(alignment - 1); }
}  // namespace

// Rounding the object size up keeps the heap behind it as aligned as the resource: an object of
// 200 bytes with alignment 64 would take 256. Alignment 0 becomes 1, because a mask built from 0
// would turn the size into 0.
uint32_t GeneralResourceAllocator::ObjectSize(uint32_t alignment) {
    return RoundUp(uint32_t(sizeof(GeneralResourceAllocator)), alignment ? alignment : 1);
}

ResourceDescriptor GeneralResourceAllocator::GetResourceDescriptor(const ResourceDescriptor& heapDescriptor) {
    ResourceDescriptor result = heapDescriptor;
    const uint32_t alignment = heapDescriptor.GetAlignment();
    result.GetBaseResourceDescriptor(BASERESOURCE_MAINMEMORY) += BaseResourceDescriptor(ObjectSize(alignment), alignment);
    return result;
}

ResourceDescriptor GeneralResourceAllocator::GetResourceDescriptor(uint32_t size, uint32_t alignment) {
    return GetResourceDescriptor(ResourceDescriptor(size, alignment));
}

GeneralResourceAllocator* GeneralResourceAllocator::Initialize(const Resource& resource,
                                                               const ResourceDescriptor& heapDescriptor) {
    void* heap = resource.GetMainMemory();
    Check(heap != nullptr, "heap != NULL", __func__, __LINE__);
    // Only reported: parts of other types don't stop the construction, and only main memory is
    // used.
    Check((resource.GetBaseResource(BASERESOURCE_DISPOSABLE) == nullptr) &&
              (resource.GetBaseResource(BASERESOURCE_DISPOSABLE_UNINITIALIZED) == nullptr) &&
              (resource.GetBaseResource(BASERESOURCE_UNINITIALIZED) == nullptr),
          "((resource.GetDisposableResource() == NULL) && (resource.GetDisposableUninitializedResource() == NULL) "
          "&& (resource.GetUninitializedResource() == NULL))",
          __func__, __LINE__);
    if (!heap) return nullptr;
    return new (heap) GeneralResourceAllocator(resource, heapDescriptor);
}

GeneralResourceAllocator* GeneralResourceAllocator::Initialize(const Resource& resource, uint32_t size,
                                                               uint32_t alignment) {
    return Initialize(resource, ResourceDescriptor(size, alignment));
}

// The heap member starts without memory, has system allocation switched off, and only then
// receives its core: the range after the rounded object, with the size of the caller's own
// descriptor.
GeneralResourceAllocator::GeneralResourceAllocator(const Resource& resource, const ResourceDescriptor& heapDescriptor)
    : m_allocator(nullptr, 0, true, false, nullptr, nullptr) {
    m_allocator.SetOption(GeneralAllocator::kOptionEnableSystemAlloc, 0);
    char* core = static_cast<char*>(resource.GetMainMemory()) + ObjectSize(heapDescriptor.GetAlignment());
    m_allocator.Init(core, heapDescriptor.GetSize(), false, false, nullptr, nullptr);
}

GeneralResourceAllocator::~GeneralResourceAllocator() = default;

// The pointer must not be used afterwards, as the object it names is gone.
void GeneralResourceAllocator::Release() { this->~GeneralResourceAllocator(); }

// All or nothing: if one part fails, those already obtained are freed and an empty Resource is
// returned. Parts of size 0 are skipped and stay unset, so a descriptor with only such parts gives
// an empty Resource as well. The name is not used.
Resource GeneralResourceAllocator::DoAllocate(const ResourceDescriptor& resourceDescriptor, const char*) {
    Resource result;
    for (uint32_t type = 0; type < BASERESOURCE_NUMBEROFBASERESOURCETYPES; ++type) {
        const BaseResourceDescriptor& part = resourceDescriptor.GetBaseResourceDescriptor(type);
        if (part.GetSize() == 0) continue;
        const bool disposable = type == BASERESOURCE_DISPOSABLE || type == BASERESOURCE_DISPOSABLE_UNINITIALIZED;
        void* memory = m_allocator.MallocAligned(part.GetSize(), part.GetAlignment(), 0,
                                                 disposable ? Vy::Allocator::kAllocationFlagHigh : 0);
        if (!memory) {
            DoFree(result);
            return Resource();
        }
        result.GetBaseResource(type) = memory;
    }
    return result;
}

// Frees in the reverse of DoAllocate's order and skips null parts, which lets it take a
// half-filled result. The decrement in the condition makes the unsigned counter run from the last
// type down to 0 and stop.
void GeneralResourceAllocator::DoFree(const Resource& resource) {
    for (uint32_t type = BASERESOURCE_NUMBEROFBASERESOURCETYPES; type-- > 0;)
        if (void* memory = resource.GetBaseResource(type)) m_allocator.Free(memory);
}

}  // namespace qv::core
