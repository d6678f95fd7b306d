// The six replaceable memory hooks: the engine's only route to the process
// heap. Blocks from the aligned family go back to the aligned free hook,
// blocks from the plain family to the plain free hook.
//
// Each hook starts as a stub. On first use a stub installs the default hook
// into every hook of its family that is still a stub (a hook the program set
// earlier is kept) and then calls through. Sizes are size_t here; file and
// line tag each request and are ignored by the defaults.
#pragma once

#include <cstddef>

using QvAllocHook = void* (*)(size_t size, const char* file, int line);
using QvReallocHook = void* (*)(void* block, size_t size, const char* file, int line);
using QvFreeHook = void (*)(void* block);
using QvAlignedAllocHook = void* (*)(size_t size, size_t alignment, const char* file, int line);
using QvAlignedReallocHook = void* (*)(void* block, size_t size, size_t alignment, const char* file,
                                       int line);
using QvAlignedFreeHook = void (*)(void* block);

void QvSetAllocHook(QvAllocHook hook);
void QvSetReallocHook(QvReallocHook hook);
void QvSetFreeHook(QvFreeHook hook);
void QvSetAlignedAllocHook(QvAlignedAllocHook hook);
void QvSetAlignedReallocHook(QvAlignedReallocHook hook);
void QvSetAlignedFreeHook(QvAlignedFreeHook hook);

QvAllocHook QvGetAllocHook();
QvReallocHook QvGetReallocHook();
QvFreeHook QvGetFreeHook();
QvAlignedAllocHook QvGetAlignedAllocHook();
QvAlignedReallocHook QvGetAlignedReallocHook();
QvAlignedFreeHook QvGetAlignedFreeHook();

// Sets the three hooks of a family to the defaults (the process heap).
void QvInstallDefaultMemoryHooks();
void QvInstallDefaultAlignedMemoryHooks();
// Sets the three hooks of a family to null; calls through a null hook are
// reported and fail (null block).
void QvRemoveMemoryHooks();
void QvRemoveAlignedMemoryHooks();

// Calls through the current hooks.
void* QvHookAlloc(size_t size, const char* file, int line);
void* QvHookRealloc(void* block, size_t size, const char* file, int line);
void QvHookFree(void* block);
void* QvHookAlignedAlloc(size_t size, size_t alignment, const char* file, int line);
void* QvHookAlignedRealloc(void* block, size_t size, size_t alignment, const char* file, int line);
void QvHookAlignedFree(void* block);
