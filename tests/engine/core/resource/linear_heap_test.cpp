// The C-style linear heap: offsets, padding, exhaustion and restore points,
// each call announced as deprecated.
#include "engine/core/resource/linear_heap.h"

#include <gtest/gtest.h>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

// Gives each test a fresh 64-byte heap and makes it the current one, because the calls under test
// take no heap argument. The heap that was current before comes back in TearDown, so a test may
// even leave none installed.
class CLinearHeap : public ::testing::Test {
  protected:
    void SetUp() override {
        QvLinearAllocInitializeHeap(&mHeap, mMemory, sizeof mMemory);
        mPrevious = QvLinearAllocSetCurrentHeap(&mHeap);
        // SetUp itself makes heap calls that print notices; dropping them lets a test count only
        // its own messages.
        capture.Clear();
    }
    void TearDown() override { QvLinearAllocSetCurrentHeap(mPrevious); }

    // Aligned to the largest alignment asked for, so an offset in the array is aligned exactly
    // when its address is.
    alignas(64) uint8_t mMemory[64] = {};
    QvLinearHeap mHeap{};
    QvLinearHeap* mPrevious = nullptr;
    zqtest::DispatchCapture capture;
};

TEST_F(CLinearHeap, TakesBytesInOrderWithPadding) {
    EXPECT_EQ(QvLinearAllocAlloc(3, 0), mMemory);
    EXPECT_EQ(QvLinearAllocAlloc(5, 0), mMemory + 3) << "no alignment, no padding";
    // 8 bytes are used, so aligning to 16 costs 8 bytes of padding and the block ends at 16 + 4 =
    // 20.
    EXPECT_EQ(QvLinearAllocAlloc(4, 16), mMemory + 16);
    EXPECT_EQ(mHeap.paddingUsed, 8u);
    EXPECT_EQ(mHeap.currentUsage, 20u);
    EXPECT_EQ(mHeap.allocationCount, 3u);
    EXPECT_EQ(QvLinearAllocGetCurrentHeap(), &mHeap);
}

TEST_F(CLinearHeap, ExhaustionGivesNullAndChangesNothing) {
    QvLinearAllocAlloc(60, 0);
    const QvLinearHeap before = mHeap;
    // Only 4 bytes are left. 5 is one too many; the other two would wrap a 32-bit sum (60 +
    // 0xFFFFFFF0 gives 44) and seem to fit.
    const uint32_t sizes[] = {5, 0xFFFFFFFFu, 0xFFFFFFF0u};
    for (uint32_t size : sizes) EXPECT_EQ(QvLinearAllocAlloc(size, 0), nullptr) << size;
    // Rounding 60 up to 64 leaves no room for even one byte.
    EXPECT_EQ(QvLinearAllocAlloc(1, 64), nullptr) << "the padding does not fit";
    EXPECT_EQ(mHeap.currentUsage, before.currentUsage);
    EXPECT_EQ(mHeap.paddingUsed, before.paddingUsed);
    EXPECT_EQ(mHeap.allocationCount, before.allocationCount);
    EXPECT_EQ(QvLinearAllocAlloc(4, 4), mMemory + 60);
}

TEST_F(CLinearHeap, RestorePointsRewind) {
    QvLinearAllocAlloc(7, 0);
    QvLinearHeapRestorePoint point;
    QvLinearAllocGetCurrentHeapRestorePoint(&point);
    // Pads 7 to 8 and ends at 17, so the rewind has usage, padding and count to undo.
    QvLinearAllocAlloc(9, 8);
    QvLinearAllocSetCurrentHeapRestorePoint(&point);
    EXPECT_EQ(mHeap.currentUsage, 7u);
    EXPECT_EQ(mHeap.paddingUsed, 0u);
    EXPECT_EQ(mHeap.allocationCount, 1u);
    EXPECT_TRUE(capture.asserts.empty());
}

TEST_F(CLinearHeap, EveryCallPrintsADeprecationNotice) {
    QvLinearAllocAlloc(1, 0);
    QvLinearAllocGetCurrentHeap();
    ASSERT_EQ(capture.messages.size(), 2u);
    EXPECT_NE(capture.messages[0].find("Deprecated function QvLinearAllocAlloc. \n"), std::string::npos);
}

TEST_F(CLinearHeap, NoCurrentHeapIsReportedAndGivesNull) {
    ZQ_NEEDS_ASSERTIONS();
    QvLinearAllocSetCurrentHeap(nullptr);
    EXPECT_EQ(QvLinearAllocAlloc(1, 0), nullptr);
    EXPECT_TRUE(capture.Reported("qv_Heap"));
}

}  // namespace
