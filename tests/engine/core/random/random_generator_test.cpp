// Known sequences and the 192-bit counter's carry into the result.
#include "engine/core/random/random_generator.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomGenerator, KnownSequences) {
    qv::RandomGenerator zero(0);
    EXPECT_EQ(zero.Next32(), 1436176877u);
    EXPECT_EQ(zero.Next32(), 659466229u);
    EXPECT_EQ(zero.Next32(), 3894933472u);

    qv::RandomGenerator one(1);
    EXPECT_EQ(one.Next32(), 1436176883u);
}

TEST(RandomGenerator, SameSeedSameSequenceAndDefaultIsSeedZero) {
    qv::RandomGenerator a(77), b(77), byDefault;
    qv::RandomGenerator zero(0);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(a.Next32(), b.Next32());
        ASSERT_EQ(byDefault.Next32(), zero.Next32());
    }
}

TEST(RandomGenerator, GlobalInstanceStartsAtSeedZeroAndReseeds) {
    // Runs first in this program: nothing has drawn from the global instance.
    EXPECT_EQ(qv::GetGlobalRandom32(), 1436176877u);
    qv::SeedGlobalRandom(1);
    EXPECT_EQ(qv::GetGlobalRandom32(), 1436176883u);
}

TEST(RandomGenerator, CounterCarryIntoTopWordChangesTheResult) {
    // (10, 0, 0, 0, 0, ~0): the additions leave s1..s5 all ones and s0 = 9
    // without carries; the counter step then wraps s5..s1 and carries into s0.
    qv::RandomGenerator carried(10, 0, 0, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(carried.Next32(), 10u);

    // s1 = 1 wraps during the additions instead (carry into the sum: 11);
    // the step then stops at s1, so the result stays 11.
    qv::RandomGenerator plain(10, 1, 0, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(plain.Next32(), 11u);
}

}  // namespace
