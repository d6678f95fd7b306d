// What every host heap shares: the debug allocator's set-up over one block of
// the C run-time heap, the heap dump, and the flag a caller's request maps to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/framework/voro_debug_allocator.h"

namespace Voro {

// Options, validation and the debug-data kinds of a host heap, then `block`
// of `size` bytes as its only core (none when null).
void ConfigureHostHeap(VoroDebugAllocator& allocator, void* block, size_t size);

// "\nHeap Dump", one line per block, "End of Heap Dump\n", to the debug output.
void DumpHostHeap(VoroDebugAllocator& allocator);

// True when the heap holds at least one allocated block.
bool HostHeapHasBlocks(VoroDebugAllocator& allocator);

// A caller's flag 0 asks for the allocator's flag 1.
inline uint32_t HostAllocationFlags(uint32_t callerFlag) { return callerFlag == 0 ? 1u : 0u; }

}  // namespace Voro
