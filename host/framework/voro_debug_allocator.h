// The host heap's allocator: the debug general allocator with every new and
// every released block filled with 0xCD over its whole usable size, so reads
// of uninitialised or freed host memory stand out. Failures are reported
// through the SDK's debug sink before the caller sees null.
#pragma once

#include "allocator/debug/general_allocator_debug.h"

namespace Voro {

class VoroDebugAllocator : public Vy::Allocator::GeneralAllocatorDebug {
 public:
  static constexpr uint32_t kFillPattern = 0xCDCDCDCDu;

  VoroDebugAllocator() : GeneralAllocatorDebug(nullptr, 0, true, false, nullptr, nullptr) {}

  void* MallocDebug(size_t size, uint32_t flags, uint32_t debugFlags, const char* name, const char* file,
                    int line) override;
  void* MallocAlignedDebug(size_t size, size_t alignment, size_t alignmentOffset, uint32_t flags,
                           uint32_t debugFlags, const char* name, const char* file, int line) override;
  void* CallocDebug(size_t count, size_t size, uint32_t flags, uint32_t debugFlags, const char* name,
                    const char* file, int line) override;
  void Free(void* data) override;

 private:
  void FillUsable(void* data);
};

}  // namespace Voro
