// Memory hooks with install-on-first-use stubs. The pointers are atomics so
// that a stub racing a setter (or another stub) never loses a hook: a stub
// replaces a hook only while it is still that stub.
#include "engine/core/memory/memory_hooks.h"

#include <atomic>
#include <cstdlib>

#include "engine/core/debug/assert.h"
#include "platform/memory/aligned_heap.h"

namespace {

void* DefaultAlloc(size_t size, const char*, int) { return malloc(size); }
void* DefaultRealloc(void* block, size_t size, const char*, int) { return realloc(block, size); }
void DefaultFree(void* block) { free(block); }
void* DefaultAlignedAlloc(size_t size, size_t alignment, const char* file, int line) {
    return platform::AlignedMalloc(size, alignment, 0, file, line);
}
void* DefaultAlignedRealloc(void* block, size_t size, size_t alignment, const char* file, int line) {
    return platform::AlignedRealloc(block, size, alignment, 0, file, line);
}
void DefaultAlignedFree(void* block) { platform::AlignedFree(block); }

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

template <typename Hook>
void ReplaceStub(std::atomic<Hook>& slot, Hook stub, Hook defaultHook) {
    slot.compare_exchange_strong(stub, defaultHook);
}

void InstallPlainDefaultsWhereUnset() {
    ReplaceStub<QvAllocHook>(gAlloc, StubAlloc, DefaultAlloc);
    ReplaceStub<QvReallocHook>(gRealloc, StubRealloc, DefaultRealloc);
    ReplaceStub<QvFreeHook>(gFree, StubFree, DefaultFree);
}

void InstallAlignedDefaultsWhereUnset() {
    ReplaceStub<QvAlignedAllocHook>(gAlignedAlloc, StubAlignedAlloc, DefaultAlignedAlloc);
    ReplaceStub<QvAlignedReallocHook>(gAlignedRealloc, StubAlignedRealloc, DefaultAlignedRealloc);
    ReplaceStub<QvAlignedFreeHook>(gAlignedFree, StubAlignedFree, DefaultAlignedFree);
}

void* StubAlloc(size_t size, const char* file, int line) {
    InstallPlainDefaultsWhereUnset();
    return QvHookAlloc(size, file, line);
}
void* StubRealloc(void* block, size_t size, const char* file, int line) {
    InstallPlainDefaultsWhereUnset();
    return QvHookRealloc(block, size, file, line);
}
void StubFree(void* block) {
    InstallPlainDefaultsWhereUnset();
    QvHookFree(block);
}
void* StubAlignedAlloc(size_t size, size_t alignment, const char* file, int line) {
    InstallAlignedDefaultsWhereUnset();
    return QvHookAlignedAlloc(size, alignment, file, line);
}
void* StubAlignedRealloc(void* block, size_t size, size_t alignment, const char* file, int line) {
    InstallAlignedDefaultsWhereUnset();
    return QvHookAlignedRealloc(block, size, alignment, file, line);
}
void StubAlignedFree(void* block) {
    InstallAlignedDefaultsWhereUnset();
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
