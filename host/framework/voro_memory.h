// The host application's heap: one 36 MiB block from the C run-time heap,
// managed by the debug general allocator, and also the SDK memory strategy of
// the group 'voro' that the host's game facade hands to the SDK. One static
// instance; the block is taken at the first start and kept for the next
// ones, and goes back to the C run-time heap only when the library is
// unloaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/framework/voro_debug_allocator.h"
#include "quib/core/base/memory_strategy.h"

namespace Voro {

class Memory : public Quib::MemoryStrategy {
 public:
  static constexpr size_t kHeapSize = 0x2400000;  // 36 MiB
  static constexpr int32_t kMemGroup = ('v' << 24) | ('o' << 16) | ('r' << 8) | 'o';

  static Memory& GetInstance();

  // Sets the allocator up over the heap block, before any use; a second call
  // before Shutdown does nothing.
  void Initialize();
  void Shutdown();

  // `flag` 0 asks for an ordinary block; the file and line name the caller.
  void* Allocate(size_t size, const char* file, int line, uint32_t flag);
  void* AllocateAligned(size_t size, size_t alignment, size_t alignmentOffset, const char* file, int line,
                        uint32_t flag);
  void Deallocate(void* block);

  // Every block of the heap to the trace output.
  void DumpHeap();

  void* MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) override {
    return Allocate(size, file, line, flags);
  }
  void MemoryDeallocate(void* block) override { Deallocate(block); }

  VoroDebugAllocator& GetAllocator() { return mAllocator; }

 private:
  Memory() : MemoryStrategy(kMemGroup) {}
  ~Memory() override;

  VoroDebugAllocator mAllocator;
  void* mpHeap = nullptr;
  bool mbInitialized = false;
};

}  // namespace Voro
