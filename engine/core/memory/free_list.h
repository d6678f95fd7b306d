// Free lists: pools of fixed-size entries grouped in blocks, each block with a
// use bitmap (bit 7 of byte 0 is entry 0). Fresh entries are filled with 0xAA
// and freed ones with 0xCD so that stale use shows in a debugger.
//
// Every free list is registered with the free-list module, which must be open
// while free lists are created and used; closing it releases them all. Blocks
// come from the memory hooks; a block is freed as soon as its last entry is.
// A list of more than four blocks also takes an index of its blocks from the
// hooks (freed with the list), so that a free finds its block at once.
// Nothing here locks: the module and each free list belong to one thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

struct FreeList;

using FreeListCallback = void (*)(void* entry, void* userData);

// Opens the module (a second open is reported); returns 1.
int FreeListModuleOpen();
// Releases every free list still registered and closes the module.
void FreeListModuleClose();

// Creates a free list in `ptr` (FreeListGetRecordSize() bytes, pointer
// aligned) or, with a null ptr, in memory from the allocate hook. Alignment 0
// means the default of 8. Null when the module is closed, an argument is
// invalid or memory runs out (nothing is left allocated then).
FreeList* FreeListInitialize(void* ptr, uint32_t entrySize, uint32_t entriesPerBlock, uint32_t alignment,
                             uint32_t preallocatedBlocks, uint32_t creationFlags);
// Frees every block and, unless the caller supplied it, the record; returns 1.
int FreeListRelease(FreeList* freeList);

// A free entry (opening a new block when all are used), or null.
void* FreeListAlloc(FreeList* freeList);
// Returns an entry; null when the entry belongs to no block of this list.
// A double free is reported and changes nothing but the entry's fill.
FreeList* FreeListFree(FreeList* freeList, void* entry);
// Frees the blocks with no entry in use; returns the bytes released.
size_t FreeListPurge(FreeList* freeList);
size_t FreeListPurgeAll();
// Calls `callback` for every entry in use, block by block in bitmap order.
// The callback may free the entry it is given. Null when the temporary
// bitmap copy cannot be allocated.
FreeList* FreeListForAllUsed(FreeList* freeList, FreeListCallback callback, void* userData);

size_t FreeListGetRecordSize();
uint32_t FreeListGetDefaultAlignment();

}  // namespace qv
