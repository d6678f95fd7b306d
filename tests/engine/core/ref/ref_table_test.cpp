// The process-wide reference table: blocks of handles, resolution, mapping
// a handle back to its block, and reuse of released handles.
#include "engine/core/ref/ref_table.h"

#include <gtest/gtest.h>

#include "engine/core/ref/ref32.h"
#include "tests/support/dispatch_capture.h"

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
        const RefBlock* block = RefTable::FindBlock(c.handle);
        ASSERT_NE(block, nullptr) << c.handle;
        EXPECT_EQ(block->owner, c.owner);
        EXPECT_EQ(block->first, c.first);
    }
    EXPECT_EQ(RefTable::FindBlock(kNullRef), nullptr);
    EXPECT_EQ(RefTable::FindBlock(b + 2), nullptr) << "one past the last block";
    EXPECT_TRUE(RefTable::ReleaseBlock(a));
    EXPECT_TRUE(RefTable::ReleaseBlock(b));
}

TEST(RefTable, ReleasedHandlesAreClearedAndHandedOutAgain) {
    int x = 7;
    const RefHandle first = RefTable::AcquireBlock(4, &x);
    ASSERT_TRUE(RefTable::Set(first + 1, &x));
    ASSERT_TRUE(RefTable::ReleaseBlock(first));
    EXPECT_EQ(RefTable::Resolve(first + 1), nullptr) << "a stale handle no longer reaches the old address";
    EXPECT_EQ(RefTable::FindBlock(first + 1), nullptr);
    const RefHandle again = RefTable::AcquireBlock(4, &x);
    EXPECT_EQ(again, first);
    EXPECT_EQ(RefTable::Resolve(again + 1), nullptr);
    EXPECT_TRUE(RefTable::ReleaseBlock(again));
}

TEST(RefTable, AFreedGapIsReusedBySmallerBlocks) {
    int owner = 0;
    const RefHandle a = RefTable::AcquireBlock(10, &owner);
    const RefHandle b = RefTable::AcquireBlock(10, &owner);
    ASSERT_TRUE(RefTable::ReleaseBlock(a));
    const RefHandle c = RefTable::AcquireBlock(4, &owner);
    const RefHandle d = RefTable::AcquireBlock(6, &owner);
    EXPECT_EQ(c, a);
    EXPECT_EQ(d, a + 4);
    for (RefHandle h : {b, c, d}) EXPECT_TRUE(RefTable::ReleaseBlock(h));
}

TEST(RefTable, MisuseIsRefused) {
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

}  // namespace
