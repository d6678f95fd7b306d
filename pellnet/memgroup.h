/*
 * Memory groups: every block the library allocates is charged to the group
 * that is current when it is allocated, and comes from the heap that the
 * caller bound to that group. Callers bracket calls with
 * PellMemGroupEnter(group) / PellMemGroupLeave(); groups nest as a stack (one
 * per thread). A group bound to no heap, and allocation outside any group,
 * use the process heap. A block always returns to the heap it came from.
 */
#ifndef PELLNET_MEMGROUP_H
#define PELLNET_MEMGROUP_H

#include "pellnet/pellnet_api.h"

#define PELLMEM_GROUP_NONE 0u
#define PELLMEM_MAX_HEAPS 16   /* groups that can be bound at once */
#define PELLMEM_STACK_DEPTH 32 /* nesting recorded; deeper entries keep the top group */

#define PELLMEM_ERR_FULL (-1)  /* PELLMEM_MAX_HEAPS groups are bound already */
#define PELLMEM_ERR_BUSY (-2)  /* blocks of the group's current heap are still alive */
#define PELLMEM_ERR_BADARG (-3)

PELLNET_EXTERN_C_BEGIN

typedef void *(*PellMemAllocFuncT)(void *pHeap, size_t uSize, uint32_t uGroup);
typedef void (*PellMemFreeFuncT)(void *pHeap, void *pBlock, uint32_t uGroup);

/* Binds uGroup to a heap (pAlloc and pFree both set) or unbinds it (both
   NULL). Answers 0, or a PELLMEM_ERR code. A heap with live blocks is never
   dropped: unbinding it answers PELLMEM_ERR_BUSY and takes it out of service
   (the group's new blocks come from the process heap, or from a heap bound
   next), and binding another heap to its group puts the new one in its
   place; either way its blocks still return to it alone, and its binding
   ends with the last of them. Binding the same heap again changes nothing. */
PELLNET_API int32_t PellMemGroupRegister(uint32_t uGroup, PellMemAllocFuncT pAlloc,
                                         PellMemFreeFuncT pFree, void *pHeap);
PELLNET_API void PellMemGroupEnter(uint32_t uGroup);
/* Leaving more often than entering is ignored. */
PELLNET_API void PellMemGroupLeave(void);
/* The current group, PELLMEM_GROUP_NONE outside every group; the nesting
   depth goes to *pDepth when it is not NULL. */
PELLNET_API uint32_t PellMemGroupQuery(int32_t *pDepth);
/* Live blocks and bytes charged to a bound group; PELLMEM_ERR_BADARG when the
   group is not bound. */
PELLNET_API int32_t PellMemGroupUsage(uint32_t uGroup, int32_t *pBlocks, int64_t *pBytes);

/* The owner of pHeap is going: every binding to it ends. Answers the blocks
   of it the library still holds: 0, and the owner may free the heap; more,
   and the owner must keep the heap's memory (never free it), since those
   blocks still live; their release then calls nothing. */
PELLNET_API int32_t PellMemHeapForget(void *pHeap);

/* The library's own allocation, charged to the current group. */
PELLNET_API void *PellMemAlloc(size_t uSize);
PELLNET_API void PellMemFree(void *pBlock);

PELLNET_EXTERN_C_END

#endif
