// The host heap as a plain block allocator, for the libraries that take one
// from their caller (the table database among them).
#pragma once

#include "engine/core/memory/core_allocator.h"

namespace Voro {

class HostCoreAllocator : public Vy::Allocator::ICoreAllocator {
 public:
  static HostCoreAllocator& GetInstance();

  void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
              unsigned int alignmentOffset = 0) override;
  void* Alloc(size_t size, const char* name, unsigned int flags) override;
  void Free(void* block, size_t size = 0) override;
};

}  // namespace Voro
