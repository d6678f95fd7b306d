// The host's SDK heaps: switching, the empty check, the large-allocation
// trace, the high-water mark, and the net radio's fixed block.
#include <gtest/gtest.h>

#include "host/framework/voro_memory.h"
#include "host/online/memory_strategy_concrete.h"
#include "pellnet/memgroup.h"
#include "quib/core/base/facade_link.h"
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

// What the network library holds in a heap: its blocks charged to the
// heap's group, as it allocates them.
void* NetworkBlock(size_t size) {
  PellMemGroupEnter(kGroup);
  void* block = PellMemAlloc(size);
  PellMemGroupLeave();
  return block;
}

uint64_t Used(MemoryStrategyConcrete& heap) { return heap.GetStatistics().totalUsed; }

// The network library's blocks reach the host's heaps through the SDK,
// which must be up.
class NetworkHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { Quib::SetQuibAvailable(true); }
  void TearDown() override { Quib::SetQuibAvailable(false); }
  zqtest::DispatchCapture capture;
};

// Switched off while the network library holds a block in it, a heap
// serves no new block of its group, takes its own block back, and is freed
// at its end only when nothing of it is held any more.
TEST_F(NetworkHeapTest, AHeapSwitchedOffWithANetworkBlockServesNoMoreButTakesItBack) {
  auto* heap = new MemoryStrategyConcrete(0x200000, kGroup);
  heap->Enable();
  void* held = NetworkBlock(100);
  ASSERT_NE(held, nullptr);
  const uint64_t withBlock = Used(*heap);
  EXPECT_GT(withBlock, 0u);
  heap->Disable();  // reported: a block is alive
  void* later = NetworkBlock(50);  // from the process heap now
  EXPECT_EQ(Used(*heap), withBlock);
  PellMemFree(later);
  heap->Enable();  // bound again: serves again
  void* again = NetworkBlock(60);
  EXPECT_GT(Used(*heap), withBlock);
  PellMemFree(again);
  PellMemFree(held);  // back into the heap it came from
  EXPECT_EQ(Used(*heap), 0u);
  heap->Disable();
  delete heap;
  int32_t blocks = -1;
  EXPECT_EQ(PellMemGroupUsage(kGroup, &blocks, nullptr), PELLMEM_ERR_BADARG);  // no binding is left
}

// A heap that goes while the network library holds its block keeps its
// memory; after a restart the block's release goes to nothing, never into
// the new heap of the same group, which serves the group from then on.
TEST_F(NetworkHeapTest, BlocksKeptPastARestartNeverReachTheNewHeap) {
  for (const bool switchedOff : {false, true}) {
    SCOPED_TRACE(switchedOff ? "switched off first" : "switched on at its end");
    auto* first = new MemoryStrategyConcrete(0x200000, kGroup);
    first->Enable();
    void* kept = NetworkBlock(100);
    ASSERT_NE(kept, nullptr);
    if (switchedOff) first->Disable();
    delete first;  // reported: its memory is kept

    MemoryStrategyConcrete second(0x200000, kGroup);
    second.Enable();
    void* fresh = NetworkBlock(80);
    const uint64_t withFresh = Used(second);
    EXPECT_GT(withFresh, 0u);
    PellMemFree(kept);
    EXPECT_EQ(Used(second), withFresh);
    PellMemFree(fresh);
    EXPECT_EQ(Used(second), 0u);
    second.Disable();
  }
}

// Two heaps of one group alive at once: each block goes back to its own.
TEST_F(NetworkHeapTest, EachBlockReturnsToTheHeapItCameFrom) {
  MemoryStrategyConcrete first(0x200000, kGroup);
  first.Enable();
  void* a = NetworkBlock(100);
  MemoryStrategyConcrete second(0x200000, kGroup);
  second.Enable();  // takes the group's new blocks
  void* b = NetworkBlock(100);
  const uint64_t firstUsed = Used(first);
  const uint64_t secondUsed = Used(second);
  EXPECT_GT(firstUsed, 0u);
  EXPECT_GT(secondUsed, 0u);
  PellMemFree(a);
  EXPECT_EQ(Used(first), 0u);
  EXPECT_EQ(Used(second), secondUsed);
  PellMemFree(b);
  EXPECT_EQ(Used(second), 0u);
  second.Disable();
  first.Disable();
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
