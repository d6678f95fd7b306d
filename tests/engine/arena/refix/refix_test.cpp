// The refix copy list, the growable vector and the subreference storage.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/arena/refix/dynamic_subreferences.h"
#include "engine/arena/refix/refix_copy_list.h"
#include "engine/arena/refix/simple_vector.h"
#include "engine/core/resource/system_allocator.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::core::arena;

// Saving the same object twice keeps both copies. Restore takes the oldest copy with that address,
// writes it back and drops it from the list, so two restores give "first" and then "second", and
// the list ends empty.
TEST(RefixCopyList, RestoresTheFirstCopyOfAnObject) {
    zqtest::DispatchCapture capture;
    RefixCopyList list(qv::GetDefaultAllocator());
    char object[8] = "first";
    ASSERT_TRUE(list.SaveCopy(object, sizeof object));
    std::strcpy(object, "second");
    ASSERT_TRUE(list.SaveCopy(object, sizeof object));
    std::strcpy(object, "third");
    EXPECT_TRUE(list.Restore(object));
    EXPECT_STREQ(object, "first");
    EXPECT_TRUE(list.Restore(object));
    EXPECT_STREQ(object, "second") << "the second copy stayed in the list";
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(capture.asserts.empty());
}

TEST(RefixCopyList, RestoringAnUnsavedObjectChangesNothing) {
    zqtest::DispatchCapture capture;
    RefixCopyList list(qv::GetDefaultAllocator());
    char saved[4] = "abc", other[4] = "xyz";
    ASSERT_TRUE(list.SaveCopy(saved, 4));
    EXPECT_FALSE(list.Restore(other));
    EXPECT_STREQ(other, "xyz");
    // The report depends on debug checks, but the false result and the untouched object do not.
    // The copy of the other object also stays in the list.
    EXPECT_EQ(capture.ReportedMessage(
        "Can't auto-refix an object that has not been registered for auto-refixing. This can also be caused by an "
        "object being refixed more than once."), zqtest::kDebugChecksCompiled);
    EXPECT_FALSE(list.empty());
}

TEST(RefixCopyList, TheAllocatorChangesOnlyWhileEmpty) {
    zqtest::DispatchCapture capture;
    RefixCopyList list(qv::GetDefaultAllocator());
    qv::SystemAllocatorGeneric other;
    int object = 1;
    ASSERT_TRUE(list.SaveCopy(&object, sizeof object));
    // The list's copies came from its current allocator and must go back to it, so a different one
    // is refused while a copy is held. Free empties the list and lifts the refusal.
    EXPECT_FALSE(list.SetAllocator(&other));
    EXPECT_EQ(list.GetAllocator(), qv::GetDefaultAllocator());
    EXPECT_TRUE(list.SetAllocator(qv::GetDefaultAllocator())) << "the same allocator is accepted";
    list.Free();
    EXPECT_TRUE(list.SetAllocator(&other));
    // A list made without an allocator can be constructed, but it has nothing to allocate a copy
    // with, so SaveCopy fails.
    RefixCopyList none;
    EXPECT_FALSE(none.SaveCopy(&object, sizeof object));
    EXPECT_EQ(capture.ReportedMessage("No allocator defined when allocating copy"), zqtest::kDebugChecksCompiled);
}

TEST(SimpleVector, GrowsWhenARequestReachesItsCapacity) {
    // A requested capacity of 0 still gives 16. The vector grows as soon as the wanted size equals
    // the capacity, one element before it would be full, so 15 elements leave it at 16 and the
    // 16th doubles it to 32.
    qv::SimpleVector<uint32_t> vector(qv::GetDefaultAllocator(), 0);
    EXPECT_EQ(vector.capacity(), 16u);
    for (uint32_t i = 0; i < 15; ++i) ASSERT_TRUE(vector.push_back(i));
    EXPECT_EQ(vector.capacity(), 16u);
    ASSERT_TRUE(vector.push_back(15));  // size 16 asks for 16: grows
    EXPECT_EQ(vector.capacity(), 32u);
    // Doubling 32 would give 64, less than the 100 asked for, so the request wins. The loop below
    // checks that both moves kept the elements.
    ASSERT_TRUE(vector.reserve(100));
    EXPECT_EQ(vector.capacity(), 100u) << "a request beyond twice the capacity is taken as is";
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(vector[i], i);
}

TEST(DynamicArenaSubreferencesData, RecordsAndEntriesGrowTogether) {
    DynamicArenaSubreferencesData data(qv::GetDefaultAllocator());
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t index = data.AddNewSubreference();
        ASSERT_EQ(index, i);
        // Records() is fetched again on each turn, because adding a subreference can grow the
        // array and move it.
        data.Records()[index].Fill(0x400000 | i, 4 * i);
    }
    EXPECT_EQ(data.Size(), 16u);
    EXPECT_EQ(data.RecordArray().capacity(), 32u) << "the 16th subreference already grows both arrays";
    EXPECT_EQ(data.DictArray().capacity(), 32u);
    // The last record was filled with offset 4 * 15 = 60. Its dictionary entry was never filled
    // and reads as type 0.
    EXPECT_EQ(data.Records()[15].GetOffset(), 60u);
    EXPECT_EQ(data.Dict()[15].GetTypeId(), 0u);
    data.clear();
    EXPECT_EQ(data.Size(), 0u);
}

}  // namespace
