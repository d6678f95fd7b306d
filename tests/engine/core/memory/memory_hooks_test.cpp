// Memory hooks: the stubs install defaults on first use without replacing
// hooks the program set, and a removed family fails cleanly. Stub behaviour
// needs a fresh process, so those tests run in re-executed children.
#include "engine/core/memory/memory_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/dispatch_capture.h"

namespace {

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
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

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

TEST_F(MemoryHookStubs, ALoneAllocateHookSurvivesTheFirstFree) {
    EXPECT_EXIT(
        {
            QvSetAllocHook(CustomAlloc);
            void* block = QvHookAlloc(8, __FILE__, __LINE__);
            QvHookFree(block);  // the free stub fills in the unset hooks only
            void* again = QvHookAlloc(8, __FILE__, __LINE__);
            QvHookFree(again);
            const bool filled = QvGetFreeHook() != nullptr && QvGetReallocHook() != nullptr;
            exit(QvGetAllocHook() == CustomAlloc && gCustomAllocs == 2 && filled ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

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
    zqtest::DispatchCapture capture;
    QvRemoveMemoryHooks();
    EXPECT_EQ(QvHookAlloc(16, __FILE__, __LINE__), nullptr);
    QvHookFree(nullptr);
    EXPECT_EQ(capture.asserts.size(), 2u);
    // The aligned family is unaffected.
    void* aligned = QvHookAlignedAlloc(16, 16, __FILE__, __LINE__);
    EXPECT_NE(aligned, nullptr);
    QvHookAlignedFree(aligned);

    QvInstallDefaultMemoryHooks();
    void* block = QvHookRealloc(nullptr, 32, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    QvHookFree(block);
    EXPECT_EQ(capture.asserts.size(), 2u);
}

}  // namespace
