// Test helper: plain and aligned memory hooks over the process heap that
// count blocks and can be told to fail the n-th request. Install() sets all
// six; the destructor puts the defaults back.
#pragma once

#include <cstdlib>

#include "engine/core/memory/memory_hooks.h"
#include "platform/memory/aligned_heap.h"

namespace zqtest {

struct CountingHooks {
    static inline int allocs = 0;
    static inline int frees = 0;
    static inline int failAt = 0;  // 1-based request number to fail; 0 never
    static inline int requests = 0;

    CountingHooks() {
        allocs = frees = failAt = requests = 0;
        QvSetAllocHook(Alloc);
        QvSetReallocHook(Realloc);
        QvSetFreeHook(Free);
        QvSetAlignedAllocHook(AlignedAlloc);
        QvSetAlignedReallocHook(AlignedRealloc);
        QvSetAlignedFreeHook(AlignedFree);
    }
    ~CountingHooks() {
        QvInstallDefaultMemoryHooks();
        QvInstallDefaultAlignedMemoryHooks();
    }
    static int Live() { return allocs - frees; }

  private:
    static bool Fails() { return ++requests == failAt; }
    static void* Alloc(size_t size, const char*, int) {
        if (Fails()) return nullptr;
        ++allocs;
        return malloc(size);
    }
    static void* Realloc(void* block, size_t size, const char*, int) { return realloc(block, size); }
    static void Free(void* block) {
        if (block != nullptr) ++frees;
        free(block);
    }
    static void* AlignedAlloc(size_t size, size_t alignment, const char*, int) {
        if (Fails()) return nullptr;
        ++allocs;
        return platform::AlignedMalloc(size, alignment);
    }
    static void* AlignedRealloc(void* block, size_t size, size_t alignment, const char*, int) {
        return platform::AlignedRealloc(block, size, alignment);
    }
    static void AlignedFree(void* block) {
        if (block != nullptr) ++frees;
        platform::AlignedFree(block);
    }
};

}  // namespace zqtest
