// The core allocator the host makes at start-up over one large block (64 MiB
// aligned to 16): a general resource allocator built inside a resource from
// the process default engine allocator. Every category of the auxiliary core
// and of the engine adapter allocates from it.
#pragma once

#include <cstddef>

#include "engine/core/memory/core_allocator.h"
#include "engine/core/resource/resource_descriptor.h"

namespace qv::core {
class GeneralResourceAllocator;
}

namespace Vy::kivaux::runtime {

class QvCoreAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    QvCoreAllocator(uint32_t size, uint32_t alignment);
    ~QvCoreAllocator() override;
    QvCoreAllocator(const QvCoreAllocator&) = delete;
    QvCoreAllocator& operator=(const QvCoreAllocator&) = delete;

    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset = 0) override;
    void* Alloc(size_t size, const char* name, unsigned int flags) override;
    void Free(void* block, size_t size = 0) override;

    // The resource allocator textures and disposable arenas allocate through.
    qv::core::GeneralResourceAllocator* GetResourceAllocator() const { return mpAllocator; }

  private:
    qv::Resource mResource;
    qv::core::GeneralResourceAllocator* mpAllocator = nullptr;
};

}  // namespace Vy::kivaux::runtime
