// The host's SDK heaps: switching, the empty check, the large-allocation
// trace, the high-water mark, and the net radio's fixed block.
#include <gtest/gtest.h>

#include "host/framework/voro_memory.h"
#include "host/online/memory_strategy_concrete.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Voro::MemoryStrategyConcrete;

constexpr int32_t kGroup = 0x6D646566;  // "mdef"

bool TracedLargeAllocation(const zqtest::DispatchCapture& capture) {
  for (const std::string& t : capture.traces)
    if (t.find("Large Allocation") != std::string::npos) return true;
  return false;
}

TEST(MemoryStrategyConcrete, AllocationsAbove64KiBAreTraced) {
  zqtest::DispatchCapture capture;
  MemoryStrategyConcrete heap(0x400000, kGroup);
  heap.Enable();
  void* atLimit = heap.MemoryAllocate(65536, "here.cpp", 1, 0);
  EXPECT_FALSE(TracedLargeAllocation(capture));
  void* above = heap.MemoryAllocate(65537, "here.cpp", 2, 0);
  EXPECT_TRUE(TracedLargeAllocation(capture));
  heap.MemoryDeallocate(atLimit);
  heap.MemoryDeallocate(above);
  EXPECT_TRUE(capture.asserts.empty());
}

TEST(MemoryStrategyConcrete, SwitchingOffAHeapWithABlockReportsIt) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  MemoryStrategyConcrete heap(0x200000, kGroup);
  heap.Enable();
  void* block = heap.MemoryAllocate(100, __FILE__, __LINE__, 0);
  heap.Disable();
  EXPECT_TRUE(capture.ReportedMessage("Error, heap is expected to be empty but contains allocated blocks."));
  capture.Clear();
  heap.Enable();
  heap.MemoryDeallocate(block);
  heap.Disable();
  EXPECT_TRUE(capture.asserts.empty());
  EXPECT_TRUE(heap.VerifyHeapIsEmpty());
}

TEST(MemoryStrategyConcrete, UseWhileOffIsReportedButStillServed) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  MemoryStrategyConcrete heap(0x200000, kGroup);
  void* block = heap.MemoryAllocate(10, __FILE__, __LINE__, 0);
  EXPECT_NE(block, nullptr);
  EXPECT_TRUE(capture.ReportedMessage("Attempt to allocate from a heap when that heap is disabled."));
  heap.MemoryDeallocate(block);
  EXPECT_TRUE(capture.ReportedMessage("Attempt to release a pointer from a heap when that heap is disabled."));
  heap.Enable();
  heap.MemoryDeallocate(nullptr);
  EXPECT_TRUE(capture.ReportedMessage("Attempt to release a pointer that is NULL.  Verify that this is correct."));
}

TEST(MemoryStrategyConcrete, HighWaterMarkNeverFalls) {
  MemoryStrategyConcrete heap(0x200000, kGroup);
  heap.Enable();
  void* a = heap.MemoryAllocate(1000, __FILE__, __LINE__, 0);
  void* b = heap.MemoryAllocate(5000, __FILE__, __LINE__, 0);
  const auto peak = heap.GetStatistics();
  EXPECT_GE(peak.requestedUsed, 6000u);
  EXPECT_GE(peak.totalUsed, peak.requestedUsed);
  EXPECT_EQ(peak.totalHigh, peak.totalUsed);
  EXPECT_EQ(peak.totalFree, 0x200000u - peak.totalUsed);
  heap.MemoryDeallocate(b);
  heap.MemoryDeallocate(a);
  const auto after = heap.GetStatistics();
  EXPECT_EQ(after.totalUsed, 0u);
  EXPECT_EQ(after.totalHigh, peak.totalHigh);
}

TEST(MemoryStrategyConcrete, ExhaustionReturnsNullWithAReport) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  MemoryStrategyConcrete heap(0x10000, kGroup);
  heap.Enable();
  EXPECT_EQ(heap.MemoryAllocate(0x20000, __FILE__, __LINE__, 0), nullptr);
  EXPECT_TRUE(capture.ReportedMessage("Allocation of memory failed."));
}

TEST(FixedBlockMemoryStrategy, EveryRequestGetsTheOneBlock) {
  Voro::Memory::GetInstance().Initialize();
  {
    Voro::FixedBlockMemoryStrategy strategy;
    void* first = strategy.MemoryAllocate(100, __FILE__, __LINE__, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(strategy.MemoryAllocate(100, __FILE__, __LINE__, 0), first);
    EXPECT_EQ(strategy.MemoryAllocate(665601, __FILE__, __LINE__, 0), nullptr);
    strategy.MemoryDeallocate(first);
    EXPECT_EQ(strategy.MemoryAllocate(665600, __FILE__, __LINE__, 0), first);
  }
  Voro::Memory::GetInstance().Shutdown();
}

}  // namespace
