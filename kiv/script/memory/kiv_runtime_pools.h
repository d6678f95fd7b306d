// The runtime's two pooled allocators: the general pool (strings, string
// values, stacks, tables and every other runtime block, through MemAlloc and
// MemFree) and the value pool (the garbage-collected script values). Both
// objects come from the host's pfnMemAlloc. Start-up creates them before
// anything else of the runtime and destroys them last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/script/memory/ferul_pool_manager.h"
#include "kiv/script/memory/kiv_value_gc_allocator.h"

// Largest block of the general pool; larger requests are tracked outside
// allocations.
constexpr uint32_t kKivGeneralPoolLargestBlock = 256;

// Creates both pools from the host table; the value pool serves the size
// range of `valueSizes` (bytes per type). False, with nothing created, when
// the host refuses memory or the pools exist already.
bool KivCreateRuntimePools(const KivUserFunctions& host, uint32_t gcPoolSize, uint32_t gcOverflowSize,
                           uint32_t poolSize, uint32_t overflowSize, const uint32_t (&valueSizes)[KivVFT_NumVFTs],
                           KivValueSizeFn sizeOf);
void KivDestroyRuntimePools();

// Null before creation and after destruction.
FERUL_PoolManager* KivGetGeneralPool();
KivValueGCAllocator* KivGetValuePool();

// A general-pool block that remembers its length; freed without one.
void* KivAllocateSized(size_t size);
void KivFreeSized(void* block);
