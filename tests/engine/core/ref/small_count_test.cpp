// Small counts: a hold that would reach the maximum is refused, one that
// cannot be refused leaves the count full for good, and no drop lowers a
// full count or one at zero.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "engine/core/ref/small_count.h"

namespace {

using qv::core::ref::Drop;
using qv::core::ref::DropResult;
using qv::core::ref::StickyHold;
using qv::core::ref::TryHold;

TEST(SmallCount, HoldsBelowTheMaximumAreCountedAndTheirDropsEndAtTheLast) {
    uint16_t count = 0;
    for (int i = 0; i < 0xFFFE; ++i) ASSERT_TRUE(TryHold(count)) << i;
    EXPECT_FALSE(TryHold(count));  // the maximum itself is never reached by a refusable hold
    EXPECT_EQ(count, 0xFFFE);
    for (int i = 0; i < 0xFFFD; ++i) ASSERT_EQ(Drop(count), DropResult::kHeld) << i;
    EXPECT_EQ(Drop(count), DropResult::kLast);
    EXPECT_EQ(Drop(count), DropResult::kNotHeld);
    EXPECT_EQ(count, 0);
}

TEST(SmallCount, AFullCountStaysFullForEveryKindOfCount) {
    int16_t signedCount = 0x7FFE;
    EXPECT_FALSE(StickyHold(signedCount));
    EXPECT_FALSE(StickyHold(signedCount));
    EXPECT_EQ(signedCount, 0x7FFF);
    EXPECT_EQ(Drop(signedCount), DropResult::kHeld);
    EXPECT_EQ(signedCount, 0x7FFF);

    // A field of six bits of a wider word.
    int32_t bits = 61;
    EXPECT_TRUE(StickyHold(bits, 63));
    EXPECT_FALSE(StickyHold(bits, 63));
    EXPECT_FALSE(TryHold(bits, 63));
    EXPECT_EQ(Drop(bits, 63), DropResult::kHeld);
    EXPECT_EQ(bits, 63);

    std::atomic<uint16_t> atomicCount{0xFFFD};
    EXPECT_TRUE(StickyHold(atomicCount));
    EXPECT_FALSE(StickyHold(atomicCount));
    EXPECT_FALSE(StickyHold(atomicCount));
    EXPECT_EQ(atomicCount.load(), 0xFFFF);
    EXPECT_EQ(Drop(atomicCount), DropResult::kHeld);
    EXPECT_EQ(atomicCount.load(), 0xFFFF);
    std::atomic<uint16_t> one{1};
    EXPECT_EQ(Drop(one), DropResult::kLast);
    EXPECT_EQ(Drop(one), DropResult::kNotHeld);
}

}  // namespace
