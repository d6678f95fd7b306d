/*
 * Serves SDK allocations from a malloc'd block run by a debug allocator, or from one shared fixed
 * block. In the first kind, construction sets up the heap, Enable must come before allocations and
 * releases, and Disable checks that nothing is left. A positive memory group also ties the heap to
 * the network library, which decides at destruction whether the memory may be freed.
 */
#include "host/online/memory_strategy_concrete.h"

#include <cstdlib>

#include "engine/core/debug/assert.h"
#include "host/framework/host_heap.h"
#include "host/framework/host_switches.h"
#include "host/framework/voro_memory.h"
#include "quib/core/base/memory_util.h"

namespace Voro {

using Vy::Allocator::GeneralAllocatorDebug;

namespace {

// The memory of heaps that went while the network library held blocks in
// them: kept, and still known, so that it is plainly kept rather than lost.
void* gKeptHeaps[8] = {};

// A null block leaves its slot free, since null marks an empty slot.
void KeepForGood(void* block) {
  for (void*& kept : gKeptHeaps)
    if (kept == nullptr) {
      kept = block;
      return;
    }
}

}  // namespace

MemoryStrategyConcrete::MemoryStrategyConcrete(uint32_t size, int32_t memGroup)
    : MemoryStrategy(memGroup), m_uHeapSize(size) {
  m_pBlock = malloc(size);
  // If malloc failed, the allocator gets size 0, so it never takes a null address for usable
  // memory.
  ConfigureHostHeap(m_Heap, m_pBlock, m_pBlock != nullptr ? size : 0);
}

MemoryStrategyConcrete::~MemoryStrategyConcrete() {
  // A heap with blocks the network library still holds is never freed,
  // whether it is switched on or off: its memory stays (reported), and the
  // library's later release of them touches nothing.
  const bool released = GetMemGroup() <= 0 || Quib::MemoryUtil::ForgetNetworkHeap(this);
  // The network library is asked before this, while the heap is still intact; the block under it
  // goes last.
  m_Heap.Shutdown();
  if (released)
    free(m_pBlock);
  else
    KeepForGood(m_pBlock);
}

void* MemoryStrategyConcrete::MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) {
  if (GetAssertionsEnabled()) QV_ASSERT_MSG(m_bEnabled, "Attempt to allocate from a heap when that heap is disabled.");
  if (size > kLargeAllocation) {
    QV_TRACE("Voro", "MemoryStrategyConcrete: Large Allocation [%d bytes] from [%s][%d]", static_cast<int>(size),
             file != nullptr ? file : "", line);
  }
  void* block = m_Heap.MallocDebug(size, HostAllocationFlags(flags & 0xFF), 0, "QUIB", file, line);
  const uint64_t totalUsed = m_Heap.GetMetrics(GeneralAllocatorDebug::kMetricTypeAll).mnAllocationVolume;
  // Only allocations move the mark, and only upwards, so it keeps the peak after blocks are freed.
  if (totalUsed > m_uHighWaterMark) m_uHighWaterMark = totalUsed;
  if (block == nullptr) {
    DumpHeap();
    if (GetAssertionsEnabled()) QV_FAIL_MSG("Allocation of memory failed.");
  }
  return block;
}

void MemoryStrategyConcrete::MemoryDeallocate(void* block) {
  QV_ASSERT_MSG(m_bEnabled, "Attempt to release a pointer from a heap when that heap is disabled.");
  QV_ASSERT_MSG(block != nullptr, "Attempt to release a pointer that is NULL.  Verify that this is correct.");
  if (block != nullptr) m_Heap.Free(block);
}

bool MemoryStrategyConcrete::VerifyHeapIsEmpty() {
  if (!HostHeapHasBlocks(m_Heap)) return true;
  DumpHeap();
  QV_FAIL_MSG("Error, heap is expected to be empty but contains allocated blocks.");
  return false;
}

void MemoryStrategyConcrete::Enable() {
  // The flag test keeps a repeated Enable from binding the group twice.
  if (!m_bEnabled && GetMemGroup() > 0) Quib::MemoryUtil::BindNetworkGroup(GetMemGroup(), this);
  m_bEnabled = true;
}

void MemoryStrategyConcrete::Disable() {
  if (m_bEnabled && GetMemGroup() > 0) Quib::MemoryUtil::UnbindNetworkGroup(GetMemGroup());
  m_bEnabled = false;
  // Leftover blocks are dumped and reported, but the heap stays disabled.
  VerifyHeapIsEmpty();
}

void MemoryStrategyConcrete::DumpHeap() { DumpHostHeap(m_Heap); }

MemoryStrategyConcrete::Statistics MemoryStrategyConcrete::GetStatistics() {
  // The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  const uint64_t capacity = (uint64_t{m_uHeapSizeHigh} << 32) | m_uHeapSize;
  Statistics s;
  s.requestedUsed = m_Heap.GetMetrics(GeneralAllocatorDebug::kMetricTypeUser).mnAllocationVolume;
  s.totalUsed = m_Heap.GetMetrics(GeneralAllocatorDebug::kMetricTypeAll).mnAllocationVolume;
  // Unsigned subtraction would wrap: capacity 1000 with 1200 used gives 0.
  s.totalFree = capacity > s.totalUsed ? capacity - s.totalUsed : 0;
  s.totalHigh = m_uHighWaterMark;
  return s;
}

FixedBlockMemoryStrategy::~FixedBlockMemoryStrategy() {
  if (m_pBlock != nullptr) Memory::GetInstance().Deallocate(m_pBlock);
}

void* FixedBlockMemoryStrategy::MemoryAllocate(size_t size, const char* file, int line, uint32_t flags) {
  if (size > kBlockSize) return nullptr;
  // The first request takes the full size, so 100 bytes followed by 665,600 get the same pointer;
  // 665,601 gets null.
  if (m_pBlock == nullptr) m_pBlock = Memory::GetInstance().Allocate(kBlockSize, file, line, 0);
  return m_pBlock;
}

}  // namespace Voro
