// Memory hooks: the stubs install defaults on first use without replacing
// hooks the program set, and a removed family fails cleanly. Stub behaviour
// needs a fresh process, so those tests run in re-executed children.
#include "engine/core/memory/memory_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Exercises the replaceable allocation hooks in two groups. The fixture's tests look at what the
// first call through a stub does to hooks set beforehand; each runs its body in a child process
// and reports through the exit code, because a failed expectation inside the child would not reach
// the parent. The later tests run in the test process itself and install the default hooks
// explicitly, so they do not depend on which case ran before. The custom hooks count their calls
// in globals, which start at zero in each child.
int gCustomAllocs = 0;
int gCustomFrees = 0;
void* CustomAlloc(size_t size, const char*, int) {
    ++gCustomAllocs;
    return malloc(size);
}
void* CustomRealloc(void* block, size_t size, const char*, int) { return realloc(block, size); }
void CustomFree(void* block) {
    ++gCustomFrees;
    free(block);
}

class MemoryHookStubs : public ::testing::Test {
  protected:
    // The "threadsafe" style runs the program afresh for the death test instead of only forking,
    // so the child has not inherited hooks that earlier cases installed.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// With all three hooks set there is nothing left for a stub to install, so one allocation and one
// free must each arrive at the custom functions exactly once.
TEST_F(MemoryHookStubs, AFullPlainSetBeforeFirstUseIsKept) {
    EXPECT_EXIT(
        {
            QvSetAllocHook(CustomAlloc);
            QvSetReallocHook(CustomRealloc);
            QvSetFreeHook(CustomFree);
            QvHookFree(QvHookAlloc(8, __FILE__, __LINE__));
            const bool kept = QvGetAllocHook() == CustomAlloc && QvGetFreeHook() == CustomFree;
            exit(kept && gCustomAllocs == 1 && gCustomFrees == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A lone allocate hook over a heap of its own: the first stub of the family
// replaces it with the defaults, so every later block is allocated and freed
// by the same heap.
alignas(16) unsigned char gPrivateHeap[256];
size_t gPrivateUsed = 0;
void* PrivateHeapAlloc(size_t size, const char*, int) {
    ++gCustomAllocs;
    // A full heap answers null, as malloc may.
    if (gPrivateUsed + size > sizeof gPrivateHeap) return nullptr;
    void* block = gPrivateHeap + gPrivateUsed;
    // Rounds up to a multiple of 16 so that the next block stays aligned: a request for 8 bytes
    // advances the offset by 16, one for 17 by 32. Nothing is ever handed back to this heap.
    gPrivateUsed += (size + 15) / 16 * 16;
    return block;
}
// Tells by address which heap a block came from; the end of the array is exclusive.
bool InPrivateHeap(const void* block) {
    const auto* p = static_cast<const unsigned char*>(block);
    return p >= gPrivateHeap && p < gPrivateHeap + sizeof gPrivateHeap;
}

// The first allocation goes to the private heap because that hook is set. The free call then finds
// no hook, and its stub swaps the whole family, so the second allocation must come from elsewhere
// and the custom count stays at 1. The first block is deliberately not freed, since the default
// free does not own it.
TEST_F(MemoryHookStubs, ALoneAllocateHookIsReplacedWithItsWholeFamily) {
    EXPECT_EXIT(
        {
            QvSetAllocHook(PrivateHeapAlloc);
            void* first = QvHookAlloc(8, __FILE__, __LINE__);
            const bool firstPrivate = InPrivateHeap(first);
            QvHookFree(nullptr);  // the free stub installs the plain defaults, allocate included
            const bool replaced = QvGetAllocHook() != PrivateHeapAlloc && QvGetFreeHook() != nullptr &&
                                  QvGetReallocHook() != nullptr;
            void* later = QvHookAlloc(8, __FILE__, __LINE__);
            const bool laterFromDefaults = later != nullptr && !InPrivateHeap(later);
            QvHookFree(later);
            const bool ok = firstPrivate && replaced && laterFromDefaults && gCustomAllocs == 1;
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The reverse situation: only the free hook is set, so the allocation meets a stub, which
// overwrites it. The block then comes from and returns to the defaults, and the custom free is
// never called.
TEST_F(MemoryHookStubs, AStubReplacesEveryHookOfItsFamily) {
    EXPECT_EXIT(
        {
            QvSetFreeHook(CustomFree);
            QvHookFree(QvHookAlloc(8, __FILE__, __LINE__));  // the allocate stub runs first
            exit(QvGetFreeHook() != CustomFree && gCustomFrees == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Using the aligned family first must leave the plain allocate hook as it was. Masking the address
// with 63 checks the requested 64-byte alignment.
TEST_F(MemoryHookStubs, FamiliesInstallIndependently) {
    EXPECT_EXIT(
        {
            const QvAllocHook plainBefore = QvGetAllocHook();
            const QvAlignedAllocHook alignedBefore = QvGetAlignedAllocHook();
            void* block = QvHookAlignedAlloc(40, 64, __FILE__, __LINE__);
            const bool aligned = block != nullptr && (reinterpret_cast<uintptr_t>(block) & 63) == 0;
            QvHookAlignedFree(block);
            const bool plainUntouched = QvGetAllocHook() == plainBefore;
            const bool alignedInstalled = QvGetAlignedAllocHook() != alignedBefore;
            exit(aligned && plainUntouched && alignedInstalled ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MemoryHooks, RemovedFamilyReportsAndFailsUntilReinstalled) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    QvRemoveMemoryHooks();
    EXPECT_EQ(QvHookAlloc(16, __FILE__, __LINE__), nullptr);
    // Freeing null is reported too when the family is removed, which makes the second of the two
    // asserts.
    QvHookFree(nullptr);
    EXPECT_EQ(capture.asserts.size(), 2u);
    // The aligned family is unaffected.
    void* aligned = QvHookAlignedAlloc(16, 16, __FILE__, __LINE__);
    EXPECT_NE(aligned, nullptr);
    QvHookAlignedFree(aligned);

    // Puts the plain family back, both for the calls below and for later cases in this process;
    // the unchanged assert count shows that these calls are no longer reported.
    QvInstallDefaultMemoryHooks();
    void* block = QvHookRealloc(nullptr, 32, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    QvHookFree(block);
    EXPECT_EQ(capture.asserts.size(), 2u);
}

#if ZQ_DEBUG
TEST(MemoryHooks, TheDefaultsCountTheirLiveBlocksForTheLeakReport) {
    QvInstallDefaultMemoryHooks();
    QvInstallDefaultAlignedMemoryHooks();
    // Other live blocks may already be counted, so the checks are relative to this value.
    const uint32_t before = QvGetDefaultHeapBlockCount();
    void* plain = QvHookAlloc(24, __FILE__, __LINE__);
    // Reallocating null acts as an allocation and adds a block of its own.
    void* grown = QvHookRealloc(nullptr, 8, __FILE__, __LINE__);
    void* aligned = QvHookAlignedAlloc(24, 64, __FILE__, __LINE__);
    EXPECT_EQ(QvGetDefaultHeapBlockCount(), before + 3);
    grown = QvHookRealloc(grown, 4096, __FILE__, __LINE__);  // moved, still one block
    aligned = QvHookAlignedRealloc(aligned, 4096, 64, __FILE__, __LINE__);
    EXPECT_EQ(QvGetDefaultHeapBlockCount(), before + 3);
    QvHookFree(plain);
    QvHookFree(nullptr);
    QvHookAlignedFree(aligned);
    // Freeing null changes nothing, so of the three blocks only grown is left.
    EXPECT_EQ(QvGetDefaultHeapBlockCount(), before + 1);
    EXPECT_EQ(QvHookRealloc(grown, 0, __FILE__, __LINE__), nullptr);  // size 0 gives it back
    EXPECT_EQ(QvGetDefaultHeapBlockCount(), before);
}
#endif

}  // namespace
