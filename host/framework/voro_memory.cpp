/*
 * Routes the host's allocations to a debug allocator laid over a single malloc block. Initialize
 * has to run before the first allocation; Shutdown stops the allocator but leaves the block in
 * mpHeap, so a later Initialize reuses it. When the allocator returns null, both allocation calls
 * dump the heap before raising the failure message.
 */
#include "host/framework/voro_memory.h"

#include <cstdlib>

#include "engine/core/debug/assert.h"
#include "host/framework/host_heap.h"

namespace Voro {

Memory& Memory::GetInstance() {
  static Memory sInstance;
  return sInstance;
}

// The library's unload: nothing runs on the heap any more.
Memory::~Memory() {
  // The allocator stops before its block is freed, because it manages memory inside that block.
  // After an earlier Shutdown this call does nothing.
  Shutdown();
  std::free(mpHeap);
}

void Memory::Initialize() {
  if (mbInitialized) return;  // the block must never be added twice
  mbInitialized = true;
  if (mpHeap == nullptr) mpHeap = malloc(kHeapSize);
  // If malloc failed, the size passed is 0 rather than kHeapSize.
  ConfigureHostHeap(mAllocator, mpHeap, mpHeap != nullptr ? kHeapSize : 0);
}

void Memory::Shutdown() {
  if (!mbInitialized) return;
  mbInitialized = false;
  mAllocator.Shutdown();
}

void* Memory::Allocate(size_t size, const char* file, int line, uint32_t flag) {
  void* block = mAllocator.MallocDebug(size, HostAllocationFlags(flag), 0, "QUIB", file, line);
  if (block == nullptr) {
    DumpHeap();
    QV_FAIL_MSG("Allocation of memory failed.");
  }
  return block;
}

void* Memory::AllocateAligned(size_t size, size_t alignment, size_t alignmentOffset, const char* file, int line,
                              uint32_t flag) {
  void* block =
      mAllocator.MallocAlignedDebug(size, alignment, alignmentOffset, HostAllocationFlags(flag), 0, "QUIB", file, line);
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

void Memory::DumpHeap() { DumpHostHeap(mAllocator); }

}  // namespace Voro
