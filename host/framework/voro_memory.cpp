#include "host/framework/voro_memory.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "platform/debug/debug_output.h"

namespace Voro {
namespace {

using Vy::Allocator::GeneralAllocator;
using Vy::Allocator::GeneralAllocatorDebug;

constexpr size_t kDumpWorkBufferSize = 1024;
constexpr size_t kDumpTextSize = 1536;
constexpr uint32_t kDumpReportFlags = 6;  // allocated and free blocks

// Allocation flags of the host's requests: a zero caller flag asks for the
// allocator's flag 1.
uint32_t AllocationFlags(uint32_t callerFlag) { return callerFlag == 0 ? 1u : 0u; }

void WriteTrimmed(char* text) {
  size_t length = strlen(text);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) text[--length] = '\0';
  if (length == 0) return;
  platform::DebugOutput(text, length);
  platform::DebugOutput("\n", 1);
}

bool DumpBlock(const GeneralAllocator::BlockInfo* info, void* context) {
  auto* allocator = static_cast<GeneralAllocator*>(context);
  char text[kDumpTextSize];
  text[0] = '\0';
  if (info->mBlockType == GeneralAllocator::kBlockTypeFree) {
    snprintf(text, sizeof text, "Free Block (%zu)", info->mnBlockSize);
  } else if (info->mBlockType != GeneralAllocator::kBlockTypeCore && info->mpData != nullptr) {
    allocator->DescribeData(info->mpData, text, sizeof text);
  }
  WriteTrimmed(text);
  return true;
}

}  // namespace

Memory& Memory::GetInstance() {
  static Memory sInstance;
  return sInstance;
}

void Memory::Initialize() {
  mAllocator.Init(nullptr, 0, false, false, nullptr, nullptr);
  mAllocator.SetOption(GeneralAllocator::kOptionEnableHighAllocation, 1);
  mAllocator.SetOption(GeneralAllocator::kOptionEnableSystemAlloc, 0);
  mAllocator.SetOption(GeneralAllocatorDebug::kOptionEnableMetrics, 1);
  mAllocator.SetOption(GeneralAllocatorDebug::kOptionEnableDebugDataMap, 1);
  mAllocator.SetAutoHeapValidation(3, 1);
  for (uint32_t field : {GeneralAllocatorDebug::kDebugDataIdSize, GeneralAllocatorDebug::kDebugDataIdFlags,
                         GeneralAllocatorDebug::kDebugDataIdPlace, GeneralAllocatorDebug::kDebugDataIdCallStack,
                         GeneralAllocatorDebug::kDebugDataIdTime, GeneralAllocatorDebug::kDebugDataIdGuard}) {
    mAllocator.SetDefaultDebugDataFlag(field);
  }
  if (mpHeap == nullptr) mpHeap = malloc(kHeapSize);
  if (mpHeap != nullptr) mAllocator.AddCore(mpHeap, kHeapSize, false, false, nullptr, nullptr);
}

void Memory::Shutdown() { mAllocator.Shutdown(); }

void* Memory::Allocate(size_t size, const char* file, int line, uint32_t flag) {
  void* block = mAllocator.MallocDebug(size, AllocationFlags(flag), 0, "QUIB", file, line);
  if (block == nullptr) {
    DumpHeap();
    QV_FAIL_MSG("Allocation of memory failed.");
  }
  return block;
}

void* Memory::AllocateAligned(size_t size, size_t alignment, size_t alignmentOffset, const char* file, int line,
                              uint32_t flag) {
  void* block =
      mAllocator.MallocAlignedDebug(size, alignment, alignmentOffset, AllocationFlags(flag), 0, "QUIB", file, line);
  if (block == nullptr) {
    DumpHeap();
    QV_FAIL_MSG("Allocation of memory failed.");
  }
  return block;
}

void Memory::Deallocate(void* block) {
  QV_ASSERT_MSG(block != nullptr, "Attempt to release a pointer that is NULL.  Verify that this is correct.");
  if (block != nullptr) mAllocator.Free(block);
}

void Memory::DumpHeap() {
  platform::DebugOutput("\nHeap Dump");
  alignas(16) char work[kDumpWorkBufferSize];
  mAllocator.ReportHeap(DumpBlock, &mAllocator, kDumpReportFlags, false, work, sizeof work);
  platform::DebugOutput("End of Heap Dump\n");
}

}  // namespace Voro
