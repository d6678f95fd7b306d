// Linear resource allocator: offsets and padding, exhaustion without change,
// restore points, and the object placed in front of its own heap.
#include "engine/core/resource/linear_resource_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/align.h"
#include "engine/core/resource/system_allocator.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::BaseResourceDescriptor;
using qv::LinearResourceAllocator;
using qv::Resource;
using qv::ResourceDescriptor;

// Lends one 64-byte-aligned buffer to the allocators under test and captures what they report. A
// test builds its allocator with Make, then checks where blocks land through Offset and compares
// usage, padding and count.
class LinearHeap : public ::testing::Test {
  protected:
    alignas(64) char mHeap[256] = {};
    zqtest::DispatchCapture capture;

    // The capacity may be smaller than the 256-byte buffer, so it is the descriptor and not the
    // array that decides when the heap is full. The 16 is the alignment that a cleared allocator
    // shows again in its usage.
    LinearResourceAllocator Make(uint32_t capacity) {
        return LinearResourceAllocator(Resource(mHeap), ResourceDescriptor(capacity, 16));
    }
    // Only meaningful for a successful allocation: a refused one has a null main memory, which has
    // no offset in the buffer.
    ptrdiff_t Offset(const Resource& r) const { return static_cast<char*>(r.GetMainMemory()) - mHeap; }
};

TEST_F(LinearHeap, PadsEachRequestToItsAlignment) {
    LinearResourceAllocator a = Make(100);
    EXPECT_EQ(Offset(a.Allocate(ResourceDescriptor(10, 1), "ten")), 0);
    // The first 10 bytes end at 10. Alignment 16 moves this block to 16, which adds 6 bytes of
    // padding and brings usage to 16 + 4 = 20, leaving 80 of 100.
    const Resource four = a.Allocate(ResourceDescriptor(4, 16), "four");
    EXPECT_EQ(Offset(four), 16);
    EXPECT_EQ(a.GetPaddingUsed().GetSize(), 6u);
    EXPECT_EQ(a.GetCurrentUsage().GetSize(), 20u);
    // Padding depends on each request's own alignment, and the running usage does not take over
    // the 16 of the last one.
    EXPECT_EQ(a.GetCurrentUsage().GetAlignment(), 1u);
    EXPECT_EQ(a.GetNumAllocations(), 2u);
    EXPECT_EQ(a.GetRemainingCapacity().GetSize(), 80u);
    // Parts that were not requested must come back null, so that callers can tell them from real
    // blocks.
    for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(four.GetBaseResource(i), nullptr);
    EXPECT_TRUE(capture.asserts.empty());
}

TEST_F(LinearHeap, ARequestThatDoesNotFitChangesNothing) {
    LinearResourceAllocator a = Make(64);
    a.Allocate(ResourceDescriptor(40, 1), "forty");
    const ResourceDescriptor usage = a.GetCurrentUsage(), padding = a.GetPaddingUsed();
    ResourceDescriptor otherPart(8, 1);
    otherPart.GetBaseResourceDescriptor(1) = {1, 1};  // part 1 has no capacity at all
    // With 40 of 64 bytes used, 25 is one byte too many. 17 bytes at alignment 16 would start at
    // 48 and end at 65. 0xFFFFFFF0 + 40 wraps to 24 in 32 bits and must still be refused. The last
    // request fits in main memory but not in part 1, so the whole request has to fail without
    // taking the 8 bytes.
    const ResourceDescriptor cases[] = {ResourceDescriptor(25, 1), ResourceDescriptor(17, 16),
                                        ResourceDescriptor(0xFFFFFFF0u, 1), otherPart};
    for (const ResourceDescriptor& request : cases) {
        // Reports are dropped before each case so that the count below covers one refusal only.
        capture.Clear();
        const Resource r = a.Allocate(request, "too big");
        EXPECT_FALSE(r.HasBaseResource());
        EXPECT_EQ(a.GetCurrentUsage(), usage);
        EXPECT_EQ(a.GetPaddingUsed(), padding);
        EXPECT_EQ(a.GetNumAllocations(), 1u);
        ASSERT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u));
        // The message can be read only where the checks are compiled in; indexing an empty list
        // would be undefined.
        if (zqtest::kDebugChecksCompiled) {
            EXPECT_EQ(capture.asserts[0].message, "Not enough capacity remaining in LinearResourceAllocator for allocation.");
        }
    }
    // Lands at 40 and ends at exactly 64, which shows that a full heap is allowed and that the
    // refused requests took nothing.
    EXPECT_EQ(Offset(a.Allocate(ResourceDescriptor(24, 1), "exact fit")), 40);
}

// The inline bump of Alloc and the general path of Allocate keep the same
// books: pointers, usage, padding and count match request by request, and the
// cases the bump leaves alone (size 0, odd offsets, no room) still report.
TEST_F(LinearHeap, AllocBumpsExactlyAsAllocateDoes) {
    // Aligned like mHeap, since the two allocators can only pad alike, up to the request for
    // alignment 64, if their bases are aligned alike.
    alignas(64) static char other[256];
    LinearResourceAllocator bumped = Make(200);
    LinearResourceAllocator general(Resource(other), ResourceDescriptor(200, 16));
    // The blocks land at 0, 16, 20, 24, 64 and 68, so usage ends at 75, of which 26 bytes are
    // padding. The list mixes requests that need padding with ones that need none, and includes
    // alignment 0.
    const struct {
        uint32_t size, alignment;
    } requests[] = {{10, 1}, {4, 16}, {3, 0}, {24, 8}, {1, 64}, {7, 4}};
    for (const auto& r : requests) {
        char* a = static_cast<char*>(bumped.Alloc(r.size, "bumped", 0, r.alignment));
        // Alignment 0 becomes 1 here because a descriptor with alignment 0 raises a report of its
        // own, which would upset the counts below.
        char* b = static_cast<char*>(general.Allocate(ResourceDescriptor(r.size, r.alignment ? r.alignment : 1), "x")
                                         .GetMainMemory());
        EXPECT_EQ(a - mHeap, b - other) << r.size;
        EXPECT_EQ(bumped.GetCurrentUsage(), general.GetCurrentUsage());
        EXPECT_EQ(bumped.GetPaddingUsed(), general.GetPaddingUsed());
        EXPECT_EQ(bumped.GetNumAllocations(), general.GetNumAllocations());
    }
    EXPECT_EQ(bumped.Alloc(0, "empty", 0), nullptr);
    // The six requests above and the empty one: a size of 0 gives null but is still counted.
    EXPECT_EQ(bumped.GetNumAllocations(), 7u);
    // An offset of 4 is no multiple of 16, so the request is refused and the count stays at 7.
    EXPECT_EQ(bumped.Alloc(8, "odd offset", 0, 16, 4), nullptr);
    EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u));
    // 75 of 200 bytes are used, so 125 remain and 150 cannot fit.
    EXPECT_EQ(bumped.Alloc(150, "no room", 0, 1), nullptr);
    ASSERT_EQ(capture.asserts.size(), zqtest::WhereChecked(2u));
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_EQ(capture.asserts[1].message, "Not enough capacity remaining in LinearResourceAllocator for allocation.");
    }
    if (zqtest::kDebugChecksCompiled) {
        EXPECT_TRUE(capture.asserts.size() == 2 && bumped.GetNumAllocations() == 7u);
    }
}

TEST_F(LinearHeap, ClearingToARestorePointReleasesEverythingAfterIt) {
    LinearResourceAllocator a = Make(200);
    a.Allocate(ResourceDescriptor(3, 1), "before");
    LinearResourceAllocator::RestorePoint point;
    a.GetRestorePoint(point);
    // From usage 3 the blocks go to 8, 32 and 39, ending at 40. Clearing to the point drops all
    // three at once together with their padding.
    a.Allocate(ResourceDescriptor(5, 8), "1");
    a.Allocate(ResourceDescriptor(7, 32), "2");
    a.Allocate(ResourceDescriptor(1, 1), "3");
    a.Clear(point);
    EXPECT_EQ(a.GetCurrentUsage(), point.currentUsage);
    EXPECT_EQ(a.GetPaddingUsed(), point.paddingUsed);
    EXPECT_EQ(a.GetNumAllocations(), point.numAllocations);
    // Usage is back at 3, which rounds up to 8 just as it did for the first block after the point.
    EXPECT_EQ(Offset(a.Allocate(ResourceDescriptor(5, 8), "again")), 8) << "the same block is handed out again";
    EXPECT_TRUE(capture.asserts.empty());

    // Without a point everything goes, including the block taken before the point, and the next
    // block starts at offset 0.
    a.Clear();
    EXPECT_EQ(a.GetCurrentUsage(), ResourceDescriptor(0, 16));
    EXPECT_EQ(a.GetNumAllocations(), 0u);
    EXPECT_EQ(Offset(a.Allocate(ResourceDescriptor(1, 1), "first")), 0);
}

TEST_F(LinearHeap, ARestorePointFromLaterIsReportedAndRestoredAnyway) {
    ZQ_NEEDS_ASSERTIONS();
    LinearResourceAllocator a = Make(200);
    a.Allocate(ResourceDescriptor(30, 1), "x");
    LinearResourceAllocator::RestorePoint later;
    a.GetRestorePoint(later);
    a.Clear();
    // The point holds usage 30 and count 1 while the allocator is at 0 and 0, so two comparisons
    // fail. Padding is 0 on both sides and adds no third report.
    a.Clear(later);
    EXPECT_EQ(capture.asserts.size(), 2u) << "usage and count are behind the point";
    EXPECT_EQ(a.GetCurrentUsage().GetSize(), 30u);
}

TEST_F(LinearHeap, EveryPartIsServedFromItsOwnHeap) {
    // One buffer per part, so a block taken from the wrong heap shows up as a wrong address.
    alignas(64) static char parts[4][64];
    Resource heap;
    ResourceDescriptor capacity;
    for (uint32_t i = 0; i < 4; ++i) {
        heap.GetBaseResource(i) = parts[i];
        capacity.GetBaseResourceDescriptor(i) = {64, 64};
    }
    LinearResourceAllocator a(heap, capacity);
    ResourceDescriptor request(4, 1);
    // Part 2 is used up to 8 after the first request, so the second one pads 24 bytes to reach 32.
    // Part 0 needs no padding and simply moves on by 4. Part 1 has memory but was not asked for,
    // so it stays null.
    request.GetBaseResourceDescriptor(2) = {8, 32};
    a.Allocate(request, "first");
    const Resource second = a.Allocate(request, "second");
    EXPECT_EQ(second.GetBaseResource(0), parts[0] + 4);
    EXPECT_EQ(second.GetBaseResource(1), nullptr);
    EXPECT_EQ(second.GetBaseResource(2), parts[2] + 32);
    EXPECT_EQ(a.GetPaddingUsed().GetBaseResourceDescriptor(2).GetSize(), 24u);
}

TEST(LinearResourceAllocatorPlacement, TheObjectSitsInFrontOfItsHeap) {
    qv::SystemAllocatorGeneric system;
    const ResourceDescriptor heapRequirements(1000, 32);
    const ResourceDescriptor d = LinearResourceAllocator::GetResourceDescriptor(heapRequirements);
    // The object's size is rounded up to 32 so that the heap behind it starts aligned; the 1000
    // bytes of heap round up to 1024.
    const uint32_t objectBytes = SizeAlign(static_cast<uint32_t>(sizeof(LinearResourceAllocator)), 32u);
    EXPECT_EQ(d.GetSize(), 1024u + objectBytes) << "both rounded to the heap's alignment";
    EXPECT_EQ(d.GetAlignment(), 32u);

    const Resource home = system.Allocate(d, "home");
    // Starts after the system allocation, so the count below holds only reports made from here on.
    zqtest::DispatchCapture capture;
    LinearResourceAllocator* a = LinearResourceAllocator::Initialize(home, heapRequirements);
    ASSERT_EQ(static_cast<void*>(a), home.GetMainMemory());
    EXPECT_EQ(a->GetHeapResource().GetMainMemory(), static_cast<char*>(home.GetMainMemory()) + objectBytes);
    auto* block = static_cast<char*>(a->Alloc(1000, "all", 0, 32));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, static_cast<char*>(home.GetMainMemory()) + objectBytes);
    // The capacity is the 1000 bytes asked for, not the 1024 reserved, so one more byte is refused
    // even though the rounding left space behind it.
    EXPECT_EQ(a->Alloc(1, "full", 0), nullptr);
    EXPECT_EQ(capture.asserts.size(), zqtest::WhereChecked(1u)) << "the heap is full";
    // The object lives inside the block, so it has to be destroyed before the block is freed.
    // Destroy leaves the memory to the caller, who still holds it as home.
    LinearResourceAllocator::Destroy(a);
    system.Free(home);
}

TEST(LinearResourceAllocatorPlacement, AHeapWithSmallAlignmentStillAlignsTheObject) {
    const ResourceDescriptor d = LinearResourceAllocator::GetResourceDescriptor(ResourceDescriptor(10, 1));
    // The object comes first in the block, so a heap alignment of 1 has to be raised to the
    // object's own. Without heap requirements only the object itself is counted.
    EXPECT_GE(d.GetAlignment(), alignof(LinearResourceAllocator));
    EXPECT_EQ(LinearResourceAllocator::GetResourceDescriptor().GetSize(), sizeof(LinearResourceAllocator));
}

TEST(LinearResourceAllocatorPlacement, DeprecatedFormsPrintANoticeAndWork) {
    zqtest::DispatchCapture capture;
    const ResourceDescriptor d = LinearResourceAllocator::GetResourceDescriptor(64, 16);
    EXPECT_EQ(d, LinearResourceAllocator::GetResourceDescriptor(ResourceDescriptor(64, 16)));
    qv::SystemAllocatorGeneric system;
    const Resource home = system.Allocate(d, "home");
    LinearResourceAllocator* a = LinearResourceAllocator::Initialize(home, 64, 16);
    EXPECT_NE(a->Alloc(64, "x", 0, 16), nullptr);
    // One notice from each deprecated form; the descriptor overload used for the comparison prints
    // none.
    ASSERT_EQ(capture.messages.size(), 2u);
    EXPECT_NE(capture.messages[0].find("Deprecated function GetResourceDescriptor. Use GetResourceDescriptor("),
              std::string::npos);
    EXPECT_NE(capture.messages[1].find("Deprecated function Initialize. Use Initialize(const Resource& resource"),
              std::string::npos);
    LinearResourceAllocator::Destroy(a);
    system.Free(home);
}

}  // namespace
