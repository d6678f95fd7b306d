// The host's SDK heaps: each a fixed block from the C run-time heap under the
// host's debug allocator, switched on and off with the SDK state by the game
// facade. A heap that is switched off must be empty; allocations keep a
// high-water mark for the developer menu. Game's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/framework/voro_debug_allocator.h"
#include "quib/core/base/memory_strategy.h"

namespace Voro {

class MemoryStrategyConcrete : public Quib::MemoryStrategy {
 public:
  static constexpr size_t kLargeAllocation = 0x10000;

  struct Statistics {
    uint64_t requestedUsed;  // the sum of the callers' requested sizes
    uint64_t totalUsed;      // bytes the allocator holds for them
    uint64_t totalFree;      // capacity - total used
    uint64_t totalHigh;      // the high-water mark of total used
  };

  MemoryStrategyConcrete(uint32_t size, int32_t memGroup);
  ~MemoryStrategyConcrete() override;

  void* MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) override;
  void MemoryDeallocate(void* block) override;

  // True when no block is allocated; otherwise dumps the heap and reports.
  bool VerifyHeapIsEmpty();
  // Switched on, the heap also serves the network library's allocations
  // inside its memory group; switched off, the library takes that group's
  // memory from the process heap again.
  void Enable();
  // Clears the flag, then checks that nothing is left behind.
  void Disable();
  bool IsEnabled() const { return m_bEnabled; }
  void DumpHeap();
  Statistics GetStatistics();

 private:
  VoroDebugAllocator m_Heap;
  void* m_pBlock = nullptr;
  uint32_t m_uHeapSize;
  uint32_t m_uHeapSizeHigh = 0;  // with the size, the 64-bit capacity
  uint64_t m_uHighWaterMark = 0;
  bool m_bEnabled = false;
};

// One 665,600-byte block for the net radio's stream buffer: every request up
// to that size gets the same block; releases do nothing.
class FixedBlockMemoryStrategy : public Quib::MemoryStrategy {
 public:
  static constexpr size_t kBlockSize = 665600;

  FixedBlockMemoryStrategy() : MemoryStrategy(0) {}
  ~FixedBlockMemoryStrategy() override;

  void* MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) override;
  void MemoryDeallocate(void*) override {}

 private:
  void* m_pBlock = nullptr;
};

}  // namespace Voro
