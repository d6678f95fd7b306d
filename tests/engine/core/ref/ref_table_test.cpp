// The process-wide reference table: blocks of handles, resolution, mapping
// a handle back to its block, and reuse of released handles under a new
// generation, so that stale handles are reported and resolve to null.
#include "engine/core/ref/ref_table.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/memory/memory_hooks.h"
#include "engine/core/ref/ref32.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::ref::kNullRef;
using qv::core::ref::Ref32;
using qv::core::ref::RefBlock;
using qv::core::ref::RefHandle;
using qv::core::ref::RefTable;

TEST(RefTable, HandlesResolveToTheAddressesStoredInThem) {
    int objects[3] = {1, 2, 3};
    const RefHandle first = RefTable::AcquireBlock(3, &objects);
    ASSERT_NE(first, kNullRef);
    for (RefHandle h = first; h < first + 3; ++h) EXPECT_EQ(RefTable::Resolve(h), nullptr) << "new handles are null";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(RefTable::Set(first + i, &objects[i]));
    const auto ref = Ref32<int>::FromHandle(first + 2);
    EXPECT_EQ(ref.Get(), &objects[2]);
    EXPECT_EQ(*ref, 3);
    EXPECT_TRUE(Ref32<int>().IsNull());
    EXPECT_EQ(Ref32<int>().Get(), nullptr);
    EXPECT_EQ(RefTable::Resolve(kNullRef), nullptr);
    EXPECT_TRUE(RefTable::ReleaseBlock(first));
}

TEST(RefTable, AHandleMapsBackToItsBlockAndOwner) {
    int ownerA = 0, ownerB = 0;
    const RefHandle a = RefTable::AcquireBlock(5000, &ownerA);  // spans a page boundary
    const RefHandle b = RefTable::AcquireBlock(2, &ownerB);
    ASSERT_NE(a, kNullRef);
    ASSERT_NE(b, kNullRef);
    struct Case {
        RefHandle handle;
        const void* owner;
        RefHandle first;
    };
    const Case cases[] = {{a, &ownerA, a}, {a + 4999, &ownerA, a}, {b, &ownerB, b}, {b + 1, &ownerB, b}};
    for (const Case& c : cases) {
        RefBlock block;
        ASSERT_TRUE(RefTable::FindBlock(c.handle, &block)) << c.handle;
        EXPECT_EQ(block.owner, c.owner);
        EXPECT_EQ(block.first, c.first);
    }
    RefBlock block;
    EXPECT_FALSE(RefTable::FindBlock(kNullRef, &block));
    EXPECT_FALSE(RefTable::FindBlock(b + 2, &block)) << "one past the last block";
    EXPECT_TRUE(RefTable::ReleaseBlock(a));
    EXPECT_TRUE(RefTable::ReleaseBlock(b));
}

// Released ranges stay free for the whole process, so the blocks below are
// larger than any an earlier case leaves behind: first fit finds their own.
TEST(RefTable, AStaleHandleIsReportedAndNeverReachesTheObjectThatReusesItsSlot) {
    ZQ_NEEDS_ASSERTIONS();
    int x = 7, y = 8;
    const RefHandle first = RefTable::AcquireBlock(1000, &x);
    ASSERT_TRUE(RefTable::Set(first + 1, &x));
    ASSERT_TRUE(RefTable::ReleaseBlock(first));
    RefBlock block;
    EXPECT_FALSE(RefTable::FindBlock(first + 1, &block));

    const RefHandle again = RefTable::AcquireBlock(1000, &y);
    // The released range may have joined a free neighbour: find first + 1's
    // slot in the new block.
    const uint32_t offset = qv::core::ref::RefIndex(first) + 1 - qv::core::ref::RefIndex(again);
    ASSERT_LT(offset, 1000u) << "the slots are reused";
    const RefHandle reused = again + offset;
    EXPECT_NE(reused, first + 1) << "under a new generation";
    ASSERT_TRUE(RefTable::Set(reused, &y));
    EXPECT_EQ(RefTable::Resolve(reused), &y);
    {
        zqtest::DispatchCapture capture;
        EXPECT_EQ(RefTable::Resolve(first + 1), nullptr) << "the stale handle does not reach y";
        EXPECT_FALSE(RefTable::Set(first + 1, &x)) << "nor can it store";
        EXPECT_FALSE(RefTable::FindBlock(first + 1, &block));
        ASSERT_EQ(capture.asserts.size(), 2u);
        EXPECT_NE(capture.asserts[0].message.find("Stale reference"), std::string::npos);
    }
    EXPECT_TRUE(RefTable::ReleaseBlock(again));
}

// A one-handle block (a graphics object's handle) released and taken again
// moves one generation each time: the first handle stays stale for every
// generation but its own.
TEST(RefTable, ASlotTakenAgainAndAgainKeepsItsOldHandlesStale) {
    int owner = 0, objects[2] = {};
    const RefHandle original = RefTable::AcquireBlock(1, &owner);
    ASSERT_TRUE(RefTable::ReleaseBlock(original));
    zqtest::DispatchCapture capture;
    for (uint32_t round = 1; round < qv::core::ref::kRefGenerationMask + 1; ++round) {
        const RefHandle h = RefTable::AcquireBlock(1, &objects[round & 1]);
        ASSERT_EQ(qv::core::ref::RefIndex(h), qv::core::ref::RefIndex(original));
        ASSERT_NE(h, original) << round;
        ASSERT_TRUE(RefTable::Set(h, &objects[round & 1]));
        ASSERT_EQ(RefTable::Resolve(original), nullptr) << round;
        ASSERT_TRUE(RefTable::ReleaseBlock(h));
    }
    EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(size_t(qv::core::ref::kRefGenerationMask)));
}

TEST(RefTable, AFreedGapIsReusedBySmallerBlocks) {
    int owner = 0;
    const RefHandle a = RefTable::AcquireBlock(50000, &owner);
    const RefHandle b = RefTable::AcquireBlock(50000, &owner);
    ASSERT_TRUE(RefTable::ReleaseBlock(a));
    const RefHandle c = RefTable::AcquireBlock(21000, &owner);
    const RefHandle d = RefTable::AcquireBlock(29000, &owner);
    // Both fill the gap before b (joined with any free neighbour of a's
    // generation), one after the other.
    EXPECT_EQ(qv::core::ref::RefIndex(d), qv::core::ref::RefIndex(c) + 21000);
    EXPECT_LE(qv::core::ref::RefIndex(d) + 29000, qv::core::ref::RefIndex(b));
    for (RefHandle h : {b, c, d}) EXPECT_TRUE(RefTable::ReleaseBlock(h));
}

TEST(RefTable, MisuseIsRefused) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::DispatchCapture capture;
    int owner = 0;
    EXPECT_EQ(RefTable::AcquireBlock(0, &owner), kNullRef);
    const RefHandle first = RefTable::AcquireBlock(3, &owner);
    EXPECT_FALSE(RefTable::ReleaseBlock(first + 1)) << "only a block's first handle releases it";
    EXPECT_TRUE(RefTable::ReleaseBlock(first));
    EXPECT_FALSE(RefTable::ReleaseBlock(first)) << "twice";
    EXPECT_FALSE(RefTable::Set(first, &owner)) << "a handle of no live block";
    EXPECT_FALSE(RefTable::Set(kNullRef, &owner));
    EXPECT_EQ(capture.asserts.size(), 4u);
}

TEST(RefTable, ItsStorageIsGivenBackOnlyWhenNoBlockLives) {
    int object = 7;
    const RefHandle handle = RefTable::AcquireBlock(5000, &object);  // two pages
    ASSERT_TRUE(RefTable::Set(handle + 4500, &object));
    EXPECT_FALSE(RefTable::ReleaseStorage());
    EXPECT_EQ(RefTable::Resolve(handle + 4500), &object) << "a refused release keeps every slot";
    ASSERT_TRUE(RefTable::ReleaseBlock(handle));

    const uint32_t held = QvGetDefaultHeapBlockCount();
    ASSERT_TRUE(RefTable::ReleaseStorage());
    const uint32_t empty = QvGetDefaultHeapBlockCount();
    // The default heap counts its blocks in the debug configuration only.
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_LT(empty, held);
    }
    // The table starts afresh and gives back all it takes again.
    const RefHandle again = RefTable::AcquireBlock(1, &object);
    ASSERT_NE(again, kNullRef);
    ASSERT_TRUE(RefTable::Set(again, &object));
    EXPECT_EQ(RefTable::Resolve(again), &object);
    ASSERT_TRUE(RefTable::ReleaseBlock(again));
    ASSERT_TRUE(RefTable::ReleaseStorage());
    EXPECT_EQ(QvGetDefaultHeapBlockCount(), empty);
}

}  // namespace
