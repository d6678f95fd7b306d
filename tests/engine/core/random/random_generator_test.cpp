// Known sequences and the 192-bit counter's carry into the result.
#include "engine/core/random/random_generator.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// The process-wide instance starts at seed 0. Any case of this program may
// have drawn from it already, so the first draw is made in a process of its
// own (the death test's "threadsafe" style runs the program afresh).
TEST(RandomGenerator, GlobalInstanceStartsAtSeedZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(qv::GetGlobalRandom32() == 1436176877u ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(RandomGenerator, GlobalInstanceReseeds) {
    qv::SeedGlobalRandom(1);
    EXPECT_EQ(qv::GetGlobalRandom32(), 1436176883u);
    qv::SeedGlobalRandom(0);
    EXPECT_EQ(qv::GetGlobalRandom32(), 1436176877u);
    EXPECT_EQ(qv::GetGlobalRandom32(), 659466229u);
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
