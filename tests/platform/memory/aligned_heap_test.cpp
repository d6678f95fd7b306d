// Aligned heap: every alignment and offset is honoured, reallocation keeps
// content and alignment, and impossible requests fail without harm.
#include "platform/memory/aligned_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(AlignedHeap, HonoursAlignmentAndOffset) {
    struct Case {
        size_t size, alignment, offset;
    };
    // The offset is the distance from the block's start to the byte that must be aligned. With
    // {100, 64, 63} the block itself begins 1 past a multiple of 64. The offset may exceed the
    // alignment, as in {33, 32, 40}, and size 0 still yields a block.
    const Case cases[] = {{0, 1, 0},    {1, 2, 0},    {24, 8, 0},    {100, 16, 4}, {100, 64, 63},
                          {5, 4096, 8}, {33, 32, 40}, {7, 128, 127}, {64, 16, 16}};
    for (const Case& c : cases) {
        auto* block = static_cast<uint8_t*>(platform::AlignedMalloc(c.size, c.alignment, c.offset));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ((reinterpret_cast<uintptr_t>(block) + c.offset) % c.alignment, 0u)
            << c.size << "/" << c.alignment << "/" << c.offset;
        EXPECT_EQ(platform::AlignedSize(block), c.size);
        memset(block, 0xEE, c.size);  // the sanitizer build checks the whole block is ours
        platform::AlignedFree(block);
    }
}

TEST(AlignedHeap, ReallocationKeepsContentAndAlignment) {
    auto* block = static_cast<uint8_t*>(platform::AlignedMalloc(40, 64, 0));
    for (int i = 0; i < 40; ++i) block[i] = static_cast<uint8_t>(i);
    block = static_cast<uint8_t*>(platform::AlignedRealloc(block, 4000, 64, 0));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(block[i], i);
    // Shrinking to 10 bytes keeps only the first 10, so the check stops there.
    block = static_cast<uint8_t*>(platform::AlignedRealloc(block, 10, 64, 0));
    for (int i = 0; i < 10; ++i) ASSERT_EQ(block[i], i);
    EXPECT_EQ(platform::AlignedSize(block), 10u);
    EXPECT_EQ(platform::AlignedRealloc(block, 0, 64, 0), nullptr) << "size 0 frees";

    // With no old block, the call acts as a plain allocation.
    void* fresh = platform::AlignedRealloc(nullptr, 8, 32, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) % 32, 0u);
    platform::AlignedFree(fresh);
}

TEST(AlignedHeap, ImpossibleRequestsFailCleanly) {
    EXPECT_EQ(platform::AlignedMalloc(16, 24, 0), nullptr) << "not a power of two";
    // Even 15 spare bytes for aligning to 16 would wrap this size around to a tiny request.
    EXPECT_EQ(platform::AlignedMalloc(SIZE_MAX - 8, 16, 0), nullptr) << "size overflow";
    void* block = platform::AlignedMalloc(16, 16, 0);
    // The result is compared and not stored in block: the old block still belongs to the caller,
    // and overwriting the pointer with null would leak it.
    EXPECT_EQ(platform::AlignedRealloc(block, SIZE_MAX, 16, 0), nullptr);
    EXPECT_EQ(platform::AlignedSize(block), 16u) << "the old block survives a failed resize";
    platform::AlignedFree(block);
    platform::AlignedFree(nullptr);
    EXPECT_EQ(platform::AlignedSize(nullptr), 0u);
}

}  // namespace
