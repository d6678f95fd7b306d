// The six replaceable memory hooks: the engine's only route to the process
// heap. Blocks from the aligned family go back to the aligned free hook,
// blocks from the plain family to the plain free hook.
//
// Each hook starts as a stub. On first use a stub installs the whole default
// family (plain or aligned) and then calls through: a family is replaced as
// a unit, so a lone hook set earlier never pairs with a default partner that
// allocates or frees on another heap. A program that replaces a family sets
// all three of its hooks before their first use. Sizes are size_t here; file and
// line tag each request and are ignored by the defaults.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Blocks the default hooks of both families hand out and have not taken
// back. Only the debug configuration counts (the release defaults are the
// bare heap); there the number feeds the leak report at exit.
uint32_t QvGetDefaultHeapBlockCount();
