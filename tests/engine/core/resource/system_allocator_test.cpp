// System resource allocators: one aligned block per non-empty part, all or
// nothing, optionally zeroed.
#include "engine/core/resource/system_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/support/counting_hooks.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::Resource;
using qv::ResourceDescriptor;

// Four parts whose size and alignment do not follow from each other: 48 bytes aligned to 16, 8 to
// 64, 100 to 4 and 1 to 128. In parts 1 and 3 the alignment is larger than the size, so an
// allocator that derived one from the other would fail the checks below.
ResourceDescriptor FourParts() {
    ResourceDescriptor d(48, 16);
    d.GetBaseResourceDescriptor(1) = {8, 64};
    d.GetBaseResourceDescriptor(2) = {100, 4};
    d.GetBaseResourceDescriptor(3) = {1, 128};
    return d;
}

TEST(SystemAllocatorGeneric, OneAlignedBlockPerNonEmptyPart) {
    zqtest::CountingHooks hooks;
    qv::SystemAllocatorGeneric allocator;
    // Only the main part has a size here, so parts 1 to 3 must come back null and exactly one
    // block is live.
    const Resource single = allocator.Allocate(ResourceDescriptor(16, 8), "single");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(single.GetMainMemory()) % 8, 0u);
    for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(single.GetBaseResource(i), nullptr);
    EXPECT_EQ(zqtest::CountingHooks::Live(), 1);

    const ResourceDescriptor d = FourParts();
    const Resource four = allocator.Allocate(d, "four");
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_NE(four.GetBaseResource(i), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(four.GetBaseResource(i)) % d.GetBaseResourceDescriptor(i).GetAlignment(),
                  0u);
        // Writes every byte the part asked for, so a block shorter than its descriptor would be
        // overrun here rather than pass unnoticed.
        memset(four.GetBaseResource(i), 0x5A, d.GetBaseResourceDescriptor(i).GetSize());
    }
    // Five blocks are live at this point, one from the first resource and four from the second.
    // Free takes the whole resource, so two calls must bring the count to 0.
    allocator.Free(single);
    allocator.Free(four);
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
}

TEST(SystemAllocatorGeneric, AFailedPartGivesBackTheOthersAndAnAllNullResource) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::CountingHooks hooks;
    zqtest::DispatchCapture capture;
    qv::SystemAllocatorGeneric allocator;
    // Requests are numbered from 1, so parts 0 and 1 are granted and part 2 is refused.
    zqtest::CountingHooks::failAt = 3;
    const Resource r = allocator.Allocate(FourParts(), "fails at part 2");
    EXPECT_FALSE(r.HasBaseResource());
    // Granted requests are counted here, not refused ones. Two means that part 3 was not obtained
    // after the failure, and the zero live count below means that the two granted blocks went
    // back.
    EXPECT_EQ(zqtest::CountingHooks::allocs, 2);
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
    // One failed Allocate gives one report, whose expression names the part check and not the
    // caller's resource name.
    ASSERT_EQ(capture.asserts.size(), 1u);
    EXPECT_EQ(capture.asserts[0].expression, "resource.GetBaseResource(index)");
    EXPECT_EQ(capture.asserts[0].message, "Memory allocation failed.");
}

TEST(SystemAllocatorGenericZeroFill, ClearsEveryPartOverItsSize) {
    qv::SystemAllocatorGenericZeroFill allocator;
    const ResourceDescriptor d = FourParts();
    // Dirty blocks of the same sizes first, so reuse would show.
    for (int round = 0; round < 2; ++round) {
        const Resource r = allocator.Allocate(d, "zeroed");
        for (uint32_t i = 0; i < 4; ++i) {
            const auto* bytes = static_cast<const uint8_t*>(r.GetBaseResource(i));
            // Stops the test before the loop below would read through a null part.
            ASSERT_NE(bytes, nullptr);
            for (uint32_t b = 0; b < d.GetBaseResourceDescriptor(i).GetSize(); ++b) ASSERT_EQ(bytes[b], 0) << i;
            // Leaves the block full of 0xFF when it is freed. Without this the second round could
            // read zeros that were merely left over from the first.
            memset(r.GetBaseResource(i), 0xFF, d.GetBaseResourceDescriptor(i).GetSize());
        }
        allocator.Free(r);
    }
}

TEST(SystemAllocatorGeneric, PlainBlocksComeStraightFromTheHooksAndOddRequestsKeepTheirReports) {
    ZQ_NEEDS_ASSERTIONS();
    zqtest::CountingHooks hooks;
    zqtest::DispatchCapture capture;
    qv::SystemAllocatorGeneric allocator;
    qv::IResourceAllocator& general = allocator;
    // The last argument is an offset, here 2, 8 and 128. Each is a multiple of its alignment, so a
    // block aligned at its start is also aligned at the offset and the request is accepted without
    // a report.
    for (unsigned int alignment : {1u, 4u, 64u}) {
        void* block = general.Alloc(24, "plain", 0, alignment, alignment * 2);
        ASSERT_NE(block, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        memset(block, 0x33, 24);
        general.Free(block);
    }
    // Freeing null is allowed and must not count as a release: three blocks were handed out and
    // three given back, so the live count stays at 0.
    general.Free(nullptr);
    EXPECT_EQ(zqtest::CountingHooks::allocs, 3);
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
    EXPECT_TRUE(capture.asserts.empty());

    // Nothing to hand out, or an offset that would misalign the block.
    EXPECT_EQ(general.Alloc(0, "empty", 0, 8), nullptr);
    // Offset 4 is not a multiple of 16, so the request is refused with a report. Like the empty
    // request before it, it never reaches the hooks: the request count stays at the 3 made in the
    // loop.
    EXPECT_EQ(general.Alloc(16, "offset", 0, 16, 4), nullptr);
    EXPECT_EQ(zqtest::CountingHooks::requests, 3);
    EXPECT_TRUE(capture.ReportedMessage(
        "IResourceAllocator alignment offset not supported, while trying to allocate: 'offset'"));

    // The failing request is given by its running number, so it is set relative to the requests
    // already counted: 3 so far, hence the fourth fails.
    zqtest::CountingHooks::failAt = zqtest::CountingHooks::requests + 1;
    // Drops the report about the offset, so that the count of exactly one below belongs to the
    // failed request alone.
    capture.Clear();
    EXPECT_EQ(general.Alloc(40, "fails", 0, 8), nullptr);
    ASSERT_EQ(capture.asserts.size(), 1u);
    EXPECT_EQ(capture.asserts[0].message, "Memory allocation failed.");
}

TEST(SystemAllocatorGenericZeroFill, PlainBlocksAreClearedToo) {
    qv::SystemAllocatorGenericZeroFill allocator;
    qv::IResourceAllocator& general = allocator;
    for (int round = 0; round < 2; ++round) {
        auto* bytes = static_cast<uint8_t*>(general.Alloc(200, "zeroed", 0, 16));
        ASSERT_NE(bytes, nullptr);
        for (int b = 0; b < 200; ++b) ASSERT_EQ(bytes[b], 0) << b;
        // As with resources, the block goes back dirty, so the second round tests the clearing and
        // not fresh memory.
        memset(bytes, 0xFF, 200);
        general.Free(bytes);
    }
}

TEST(SystemAllocatorGeneric, LivesInsideAResourceOfItsOwnShape) {
    qv::SystemAllocatorGeneric outer;
    const ResourceDescriptor d = qv::SystemAllocatorGenericZeroFill::GetResourceDescriptor();
    const Resource home = outer.Allocate(d, "home");
    // The allocator is built in the main memory of the resource, and comes back as a pointer to
    // the plain type. The zero byte read further down therefore shows that the zero-filling
    // behaviour is reached through that pointer.
    qv::SystemAllocatorGeneric* inner = qv::SystemAllocatorGenericZeroFill::Initialize(home);
    ASSERT_EQ(static_cast<void*>(inner), home.GetMainMemory());
    auto* block = static_cast<uint8_t*>(inner->Alloc(32, "inner", 0, 32));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[31], 0);
    inner->Free(block);
    // The object lives in memory that belongs to the outer allocator, so it is ended by an
    // explicit destructor call and not by delete. The order matters: its own block goes first,
    // then the object, then the memory it stood in.
    inner->~SystemAllocatorGeneric();
    outer.Free(home);
}

}  // namespace
