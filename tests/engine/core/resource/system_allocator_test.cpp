// System resource allocators: one aligned block per non-empty part, all or
// nothing, optionally zeroed.
#include "engine/core/resource/system_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/support/counting_hooks.h"
#include "tests/support/dispatch_capture.h"

namespace {

using qv::Resource;
using qv::ResourceDescriptor;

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
        memset(four.GetBaseResource(i), 0x5A, d.GetBaseResourceDescriptor(i).GetSize());
    }
    allocator.Free(single);
    allocator.Free(four);
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
}

TEST(SystemAllocatorGeneric, AFailedPartGivesBackTheOthersAndAnAllNullResource) {
    zqtest::CountingHooks hooks;
    zqtest::DispatchCapture capture;
    qv::SystemAllocatorGeneric allocator;
    zqtest::CountingHooks::failAt = 3;
    const Resource r = allocator.Allocate(FourParts(), "fails at part 2");
    EXPECT_FALSE(r.HasBaseResource());
    EXPECT_EQ(zqtest::CountingHooks::allocs, 2);
    EXPECT_EQ(zqtest::CountingHooks::Live(), 0);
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
            ASSERT_NE(bytes, nullptr);
            for (uint32_t b = 0; b < d.GetBaseResourceDescriptor(i).GetSize(); ++b) ASSERT_EQ(bytes[b], 0) << i;
            memset(r.GetBaseResource(i), 0xFF, d.GetBaseResourceDescriptor(i).GetSize());
        }
        allocator.Free(r);
    }
}

TEST(SystemAllocatorGeneric, LivesInsideAResourceOfItsOwnShape) {
    qv::SystemAllocatorGeneric outer;
    const ResourceDescriptor d = qv::SystemAllocatorGenericZeroFill::GetResourceDescriptor();
    const Resource home = outer.Allocate(d, "home");
    qv::SystemAllocatorGeneric* inner = qv::SystemAllocatorGenericZeroFill::Initialize(home);
    ASSERT_EQ(static_cast<void*>(inner), home.GetMainMemory());
    auto* block = static_cast<uint8_t*>(inner->Alloc(32, "inner", 0, 32));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[31], 0);
    inner->Free(block);
    inner->~SystemAllocatorGeneric();
    outer.Free(home);
}

}  // namespace
