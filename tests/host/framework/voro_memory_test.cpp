// The host heap: pattern fills, failures with a heap dump, null release.
#include <gtest/gtest.h>

#include <cstring>

#include "host/framework/voro_memory.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Voro::Memory;

// Checks the pattern bytes, alignment and failure reports of the process-wide heap. The heap is
// set up once for the whole suite and shared by its tests, so each test releases the blocks it
// gets. The failure tests place a capture around the call and then look in it for the expected
// report.
class VoroMemoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Memory::GetInstance().Initialize(); }
};

// Stops at the first byte that differs; a size of zero gives true.
bool AllBytesAre(const void* data, size_t size, unsigned char value) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != value) return false;
  return true;
}

TEST_F(VoroMemoryTest, NewAndReleasedBlocksReadCD) {
  Memory& memory = Memory::GetInstance();
  EXPECT_EQ(memory.GetMemGroup(), 0x766F726F);  // "voro", first character highest
  auto* block = static_cast<unsigned char*>(memory.Allocate(100, __FILE__, __LINE__, 0));
  ASSERT_NE(block, nullptr);
  // The heap may hand out more than the 100 bytes asked for, and the pattern must cover that
  // surplus too.
  const size_t usable = memory.GetAllocator().GetUsableSize(block);
  EXPECT_GE(usable, 100u);
  EXPECT_TRUE(AllBytesAre(block, usable, 0xCD));
  memset(block, 0x11, 100);
  memory.Deallocate(block);

  auto* aligned = memory.AllocateAligned(64, 64, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(aligned, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
  EXPECT_TRUE(AllBytesAre(aligned, 64, 0xCD));
  memory.Deallocate(aligned);
}

TEST_F(VoroMemoryTest, ClearedAllocationStaysZero) {
  Voro::VoroDebugAllocator& allocator = Memory::GetInstance().GetAllocator();
  // Ten elements of seven bytes make 70 bytes that must be zero.
  void* block = allocator.CallocDebug(10, 7, 0, 0, "test", __FILE__, __LINE__);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllBytesAre(block, 70, 0));
  const size_t usable = allocator.GetUsableSize(block);
  // Only the slack past byte 70 carries the pattern; with no slack the size is 0 and the check
  // passes.
  EXPECT_TRUE(AllBytesAre(static_cast<char*>(block) + 70, usable - 70, 0xCD));
  allocator.Free(block);
}

TEST_F(VoroMemoryTest, OversizedRequestFailsWithAReportAndNull) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  // Larger than the whole heap, so it cannot fit however few blocks are live.
  void* block = Memory::GetInstance().Allocate(Memory::kHeapSize + 1024, __FILE__, __LINE__, 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_TRUE(capture.ReportedMessage("Allocation of memory failed."));
  EXPECT_TRUE(capture.Reported("pData != NULL"));
}

TEST_F(VoroMemoryTest, NullReleaseIsReportedAndIgnored) {
  ZQ_NEEDS_ASSERTIONS();
  zqtest::DispatchCapture capture;
  Memory::GetInstance().Deallocate(nullptr);
  EXPECT_TRUE(capture.ReportedMessage("Attempt to release a pointer that is NULL.  Verify that this is correct."));
}

}  // namespace
