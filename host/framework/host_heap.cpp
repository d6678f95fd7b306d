/*
 * Sets up a debug heap, dumps its blocks and tells whether any is allocated. Both queries walk the
 * heap through ReportHeap with a callback for each block, whose return value says whether the walk
 * goes on. The context pointer carries the allocator in one case and the result flag in the other.
 */
#include "host/framework/host_heap.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/debug/debug_output.h"

namespace Voro {
namespace {

using Vy::Allocator::GeneralAllocator;
using Vy::Allocator::GeneralAllocatorDebug;

constexpr size_t kDumpWorkBufferSize = 1024;
constexpr size_t kDumpTextSize = 1536;
constexpr uint32_t kAllocatedAndFree = GeneralAllocator::kBlockTypeAllocated | GeneralAllocator::kBlockTypeFree;

// Strips trailing line ends and writes exactly one, so "abc\r\n" comes out as "abc\n". An empty
// text writes no line at all.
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
  // Core blocks and blocks without data keep this empty text, so WriteTrimmed skips them.
  text[0] = '\0';
  if (info->mBlockType == GeneralAllocator::kBlockTypeFree) {
    snprintf(text, sizeof text, "Free Block (%zul)", info->mnBlockSize);
  } else if (info->mBlockType != GeneralAllocator::kBlockTypeCore && info->mpData != nullptr) {
    allocator->DescribeData(info->mpData, text, sizeof text);
  }
  WriteTrimmed(text);
  return true;
}

bool StopAtFirstBlock(const GeneralAllocator::BlockInfo* info, void* context) {
  *static_cast<bool*>(context) = true;
  // False ends the walk: one block is enough for the answer.
  return false;
}

}  // namespace

// Init gets no memory; the options and debug-data kinds are set first and the block is added last,
// so they are in force before the heap can serve a request.
void ConfigureHostHeap(VoroDebugAllocator& allocator, void* block, size_t size) {
  allocator.Init(nullptr, 0, false, false, nullptr, nullptr);
  allocator.SetOption(GeneralAllocator::kOptionEnableHighAllocation, 1);
  // With system allocation off, the heap lives on the block added below.
  allocator.SetOption(GeneralAllocator::kOptionEnableSystemAlloc, 0);
  allocator.SetOption(GeneralAllocatorDebug::kOptionEnableMetrics, 1);
  allocator.SetOption(GeneralAllocatorDebug::kOptionEnableDebugDataMap, 1);
  allocator.SetAutoHeapValidation(3, 1);
  for (uint32_t kind : {GeneralAllocatorDebug::kDebugDataIdSize, GeneralAllocatorDebug::kDebugDataIdFlags,
                        GeneralAllocatorDebug::kDebugDataIdPlace, GeneralAllocatorDebug::kDebugDataIdCallStack,
                        GeneralAllocatorDebug::kDebugDataIdTime, GeneralAllocatorDebug::kDebugDataIdGuard}) {
    allocator.SetDefaultDebugDataFlag(kind);
  }
  if (block != nullptr) allocator.AddCore(block, size, false, false, nullptr, nullptr);
}

void DumpHostHeap(VoroDebugAllocator& allocator) {
  platform::DebugOutput("\nHeap Dump");
  alignas(16) char work[kDumpWorkBufferSize];
  allocator.ReportHeap(DumpBlock, &allocator, kAllocatedAndFree, false, work, sizeof work);
  platform::DebugOutput("End of Heap Dump\n");
}

bool HostHeapHasBlocks(VoroDebugAllocator& allocator) {
  bool found = false;
  alignas(16) char work[kDumpWorkBufferSize];
  // Only allocated blocks are reported, so free space does not count and an empty heap leaves the
  // flag false.
  allocator.ReportHeap(StopAtFirstBlock, &found, GeneralAllocator::kBlockTypeAllocated, false, work, sizeof work);
  return found;
}

}  // namespace Voro
