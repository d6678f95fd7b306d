// Fixed-size block lists: the order blocks go out in, growth by half plus
// one, reuse of freed blocks, and the checks on frees and exhaustion.
#include "engine/graphics/free_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::graphics::D3D9FreeList;

// Capacity goes from n to n + n/2 + 1 whenever the list is full, so the first three blocks take it
// through 1, 2 and 4 elements. The pointer differences of 20 and 40 show that blocks go out lowest
// address first, with no gap between them.
TEST(FreeList, AnEmptyListGrowsByHalfPlusOneAndHandsOutBlocksInOrder) {
    D3D9FreeList list;
    // A count of 0 commits nothing up front, which forces the first Alloc to grow the list.
    ASSERT_TRUE(list.Initialize(20, 0));
    EXPECT_EQ(list.GetNumElements(), 0u);
    uint8_t* first = static_cast<uint8_t*>(list.Alloc());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list.GetNumElements(), 1u);
    uint8_t* second = static_cast<uint8_t*>(list.Alloc());
    EXPECT_EQ(second - first, 20);
    EXPECT_EQ(list.GetNumElements(), 2u);
    uint8_t* third = static_cast<uint8_t*>(list.Alloc());
    EXPECT_EQ(third - first, 40);
    // Two elements were full, so the list grew by 2/2 + 1 = 2, leaving one block spare.
    EXPECT_EQ(list.GetNumElements(), 4u);
    // Blocks already handed out never move while the list grows.
    std::memset(first, 0x5A, 20);
    // With the three blocks above this makes 103, so capacity has to pass through 7, 11, 17, 26,
    // 40, 61, 92 and 139. Callers hold raw pointers, and the pattern in the first block would be
    // lost if growth moved the storage.
    for (int i = 0; i < 100; ++i) ASSERT_NE(list.Alloc(), nullptr);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(first[i], 0x5A);
    list.Release();
    EXPECT_EQ(list.GetNumElements(), 0u);
}

TEST(FreeList, FreedBlocksAreTheNextOnesOut) {
    D3D9FreeList list;
    ASSERT_TRUE(list.Initialize(16, 4));
    void* blocks[4];
    for (void*& b : blocks) b = list.Alloc();
    for (int i = 1; i < 4; ++i) EXPECT_EQ(static_cast<uint8_t*>(blocks[i]) - static_cast<uint8_t*>(blocks[0]), 16 * i);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(*static_cast<uint8_t*>(blocks[i]), 0) << "committed blocks start zeroed";
    list.Free(blocks[2]);
    // All four blocks were out, so the freed one is the sole candidate. The count staying at 4
    // shows that it was reused and the list did not grow.
    EXPECT_EQ(list.Alloc(), blocks[2]);
    EXPECT_EQ(list.GetNumElements(), 4u);
    list.Release();
}

TEST(FreeList, ForeignAndSurplusFreesAreReportedAndIgnored) {
    ZQ_NEEDS_ASSERTIONS();
    D3D9FreeList list;
    ASSERT_TRUE(list.Initialize(8, 2));
    void* a = list.Alloc();
    zqtest::DispatchCapture capture;
    list.Free(nullptr);
    EXPECT_TRUE(capture.ReportedMessage("Invalid block to free"));
    int outside = 0;
    list.Free(&outside);
    EXPECT_TRUE(capture.ReportedMessage("Block does not appear to be in the FreeList"));
    // This free is valid. One of the two blocks was never handed out, so the list is now
    // completely free and the next free is one too many.
    list.Free(a);
    capture.Clear();
    list.Free(a);  // both blocks are free already
    EXPECT_TRUE(capture.ReportedMessage("Unable to free more blocks"));
    // The refused free must not raise the count above the two elements the list has.
    EXPECT_EQ(list.GetNumAvailable(), 2u);
    list.Release();
}

TEST(FreeList, TheLargestListIsExhaustedWithAMessage) {
    D3D9FreeList list;
    // One-byte elements keep the largest list down to 64 KB.
    ASSERT_TRUE(list.Initialize(1, D3D9FreeList::s_maxEntries));
    for (uint32_t i = 0; i < D3D9FreeList::s_maxEntries; ++i) ASSERT_NE(list.Alloc(), nullptr);
    // Capturing starts after the loop, so the one expected message can come from the failing Alloc
    // alone.
    zqtest::DispatchCapture capture;
    EXPECT_EQ(list.Alloc(), nullptr);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_NE(capture.messages[0].find("no free entries (max is 65535)"), std::string::npos);
    list.Release();
}

TEST(FreeList, BadSizesAreRefused) {
    ZQ_NEEDS_ASSERTIONS();
    D3D9FreeList list;
    zqtest::DispatchCapture capture;
    EXPECT_FALSE(list.Initialize(0, 4));
    EXPECT_TRUE(capture.ReportedMessage("Element size must be greater than zero"));
    EXPECT_FALSE(list.Initialize(4, D3D9FreeList::s_maxEntries + 1));
    EXPECT_TRUE(capture.ReportedMessage("Initial number of elements is greater than the largest size"));
    // Both Initialize calls failed, so Alloc has to return null here and not grow, as it does for
    // a list set up with 0 elements.
    EXPECT_EQ(list.Alloc(), nullptr);
}

}  // namespace
