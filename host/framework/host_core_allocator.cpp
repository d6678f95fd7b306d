/*
 * Passes block requests to the host's memory singleton, the short form through the aligned one, so
 * that Free returns each block to the same place.
 */
#include "host/framework/host_core_allocator.h"

#include "host/framework/voro_memory.h"

namespace Voro {

HostCoreAllocator& HostCoreAllocator::GetInstance() {
  static HostCoreAllocator instance;
  return instance;
}

void* HostCoreAllocator::Alloc(size_t size, const char* name, unsigned int, unsigned int alignment,
                               unsigned int alignmentOffset) {
  // Alignment is at least 16: 4 becomes 16, 64 stays. An unnamed block carries this file's path.
  return Memory::GetInstance().AllocateAligned(size, alignment < 16 ? 16 : alignment, alignmentOffset,
                                               name != nullptr ? name : __FILE__, 0, 0);
}

void* HostCoreAllocator::Alloc(size_t size, const char* name, unsigned int flags) {
  return Alloc(size, name, flags, 16, 0);
}

void HostCoreAllocator::Free(void* block, size_t) {
  if (block != nullptr) Memory::GetInstance().Deallocate(block);
}

}  // namespace Voro
