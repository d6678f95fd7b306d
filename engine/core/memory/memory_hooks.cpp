// Memory hooks with install-on-first-use stubs. A stub installs its whole
// family of defaults; the hooks are set during start-up, before other
// threads run, and the pointers are atomics only so that two stubs running
// at once read and write them cleanly.
#include "engine/core/memory/memory_hooks.h"

#include <atomic>
#include <cstdlib>

#include "engine/core/debug/assert.h"
#include "platform/memory/aligned_heap.h"

namespace {

// Live blocks of the default hooks. Counting keeps every block's layout as
// the heap gives it, so a block may still cross to a program's own hooks.
std::atomic<uint32_t> gDefaultHeapBlocks{0};

// Counts a block coming from the heap; returns it.
void* CountGained(void* block) {
#if ZQ_DEBUG
    if (block != nullptr) gDefaultHeapBlocks.fetch_add(1, std::memory_order_relaxed);
#endif
    return block;
}
// Counts one block going back to the heap.
void CountReturned() {
#if ZQ_DEBUG
    gDefaultHeapBlocks.fetch_sub(1, std::memory_order_relaxed);
#endif
}

// A reallocation gains a block from null, gives it back at size 0 and
// otherwise moves it.
void* CountedRealloc(bool fromNull, size_t size, void* result) {
    if (fromNull) return CountGained(result);
    if (size == 0) CountReturned();
    return result;
}

void* DefaultAlloc(size_t size, const char*, int) { return CountGained(malloc(size)); }
void* DefaultRealloc(void* block, size_t size, const char*, int) {
    const bool fromNull = block == nullptr;
    return CountedRealloc(fromNull, size, realloc(block, size));
}
void DefaultFree(void* block) {
    if (block != nullptr) CountReturned();
    free(block);
}
void* DefaultAlignedAlloc(size_t size, size_t alignment, const char* file, int line) {
    return CountGained(platform::AlignedMalloc(size, alignment, 0, file, line));
}
void* DefaultAlignedRealloc(void* block, size_t size, size_t alignment, const char* file, int line) {
    const bool fromNull = block == nullptr;
    return CountedRealloc(fromNull, size, platform::AlignedRealloc(block, size, alignment, 0, file, line));
}
void DefaultAlignedFree(void* block) {
    if (block != nullptr) CountReturned();
    platform::AlignedFree(block);
}

void* StubAlloc(size_t size, const char* file, int line);
void* StubRealloc(void* block, size_t size, const char* file, int line);
void StubFree(void* block);
void* StubAlignedAlloc(size_t size, size_t alignment, const char* file, int line);
void* StubAlignedRealloc(void* block, size_t size, size_t alignment, const char* file, int line);
void StubAlignedFree(void* block);

std::atomic<QvAllocHook> gAlloc{StubAlloc};
std::atomic<QvReallocHook> gRealloc{StubRealloc};
std::atomic<QvFreeHook> gFree{StubFree};
std::atomic<QvAlignedAllocHook> gAlignedAlloc{StubAlignedAlloc};
std::atomic<QvAlignedReallocHook> gAlignedRealloc{StubAlignedRealloc};
std::atomic<QvAlignedFreeHook> gAlignedFree{StubAlignedFree};

void* StubAlloc(size_t size, const char* file, int line) {
    QvInstallDefaultMemoryHooks();
    return QvHookAlloc(size, file, line);
}
void* StubRealloc(void* block, size_t size, const char* file, int line) {
    QvInstallDefaultMemoryHooks();
    return QvHookRealloc(block, size, file, line);
}
void StubFree(void* block) {
    QvInstallDefaultMemoryHooks();
    QvHookFree(block);
}
void* StubAlignedAlloc(size_t size, size_t alignment, const char* file, int line) {
    QvInstallDefaultAlignedMemoryHooks();
    return QvHookAlignedAlloc(size, alignment, file, line);
}
void* StubAlignedRealloc(void* block, size_t size, size_t alignment, const char* file, int line) {
    QvInstallDefaultAlignedMemoryHooks();
    return QvHookAlignedRealloc(block, size, alignment, file, line);
}
void StubAlignedFree(void* block) {
    QvInstallDefaultAlignedMemoryHooks();
    QvHookAlignedFree(block);
}

}  // namespace

void QvSetAllocHook(QvAllocHook hook) { gAlloc = hook; }
void QvSetReallocHook(QvReallocHook hook) { gRealloc = hook; }
void QvSetFreeHook(QvFreeHook hook) { gFree = hook; }
void QvSetAlignedAllocHook(QvAlignedAllocHook hook) { gAlignedAlloc = hook; }
void QvSetAlignedReallocHook(QvAlignedReallocHook hook) { gAlignedRealloc = hook; }
void QvSetAlignedFreeHook(QvAlignedFreeHook hook) { gAlignedFree = hook; }

QvAllocHook QvGetAllocHook() { return gAlloc; }
QvReallocHook QvGetReallocHook() { return gRealloc; }
QvFreeHook QvGetFreeHook() { return gFree; }
QvAlignedAllocHook QvGetAlignedAllocHook() { return gAlignedAlloc; }
QvAlignedReallocHook QvGetAlignedReallocHook() { return gAlignedRealloc; }
QvAlignedFreeHook QvGetAlignedFreeHook() { return gAlignedFree; }

void QvInstallDefaultMemoryHooks() {
    gAlloc = DefaultAlloc;
    gRealloc = DefaultRealloc;
    gFree = DefaultFree;
}

void QvInstallDefaultAlignedMemoryHooks() {
    gAlignedAlloc = DefaultAlignedAlloc;
    gAlignedRealloc = DefaultAlignedRealloc;
    gAlignedFree = DefaultAlignedFree;
}

void QvRemoveMemoryHooks() {
    gAlloc = nullptr;
    gRealloc = nullptr;
    gFree = nullptr;
}

void QvRemoveAlignedMemoryHooks() {
    gAlignedAlloc = nullptr;
    gAlignedRealloc = nullptr;
    gAlignedFree = nullptr;
}

void* QvHookAlloc(size_t size, const char* file, int line) {
    const QvAllocHook hook = gAlloc;
    QV_ASSERT_MSG(hook != nullptr, "No allocate hook installed.");
    return hook != nullptr ? hook(size, file, line) : nullptr;
}

void* QvHookRealloc(void* block, size_t size, const char* file, int line) {
    const QvReallocHook hook = gRealloc;
    QV_ASSERT_MSG(hook != nullptr, "No reallocate hook installed.");
    return hook != nullptr ? hook(block, size, file, line) : nullptr;
}

void QvHookFree(void* block) {
    const QvFreeHook hook = gFree;
    QV_ASSERT_MSG(hook != nullptr, "No free hook installed.");
    if (hook != nullptr) hook(block);
}

void* QvHookAlignedAlloc(size_t size, size_t alignment, const char* file, int line) {
    const QvAlignedAllocHook hook = gAlignedAlloc;
    QV_ASSERT_MSG(hook != nullptr, "No aligned allocate hook installed.");
    return hook != nullptr ? hook(size, alignment, file, line) : nullptr;
}

void* QvHookAlignedRealloc(void* block, size_t size, size_t alignment, const char* file, int line) {
    const QvAlignedReallocHook hook = gAlignedRealloc;
    QV_ASSERT_MSG(hook != nullptr, "No aligned reallocate hook installed.");
    return hook != nullptr ? hook(block, size, alignment, file, line) : nullptr;
}

void QvHookAlignedFree(void* block) {
    const QvAlignedFreeHook hook = gAlignedFree;
    QV_ASSERT_MSG(hook != nullptr, "No aligned free hook installed.");
    if (hook != nullptr) hook(block);
}

uint32_t QvGetDefaultHeapBlockCount() { return gDefaultHeapBlocks.load(std::memory_order_relaxed); }
