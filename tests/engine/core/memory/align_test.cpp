// Alignment arithmetic: sizes and addresses rounded up to powers of two.
#include "engine/core/memory/align.h"

#include <gtest/gtest.h>

#include "engine/core/memory/result_code.h"

namespace {

// An alignment of 0 or 1 returns the size unchanged, and a size that is already a multiple stays
// put, as 16 does for 16.
TEST(SizeAlign, RoundsUpToPowersOfTwoAndIgnoresZeroAndOne) {
    struct Case {
        uint32_t size, alignment, expected;
    };
    const Case cases[] = {{13, 8, 16}, {13, 1, 13}, {13, 0, 13}, {16, 16, 16}, {0, 16, 0}, {17, 16, 32}, {1, 4096, 4096}};
    for (const Case& c : cases) EXPECT_EQ(SizeAlign(c.size, c.alignment), c.expected) << c.size << "," << c.alignment;
    // This size needs more than 32 bits, so the upper part would be lost if it went through the
    // 32-bit form.
    EXPECT_EQ(SizeAlign(size_t{0x1'0000'0001}, 16), size_t{0x1'0000'0010});
}

TEST(MemAlign, RaisesAddressesAndIsMemAlignedAgrees) {
    // The forced 64 byte alignment makes every offset predictable: buffer + 1 must rise to buffer
    // + 64, and buffer + 8 cannot be a multiple of 16.
    alignas(64) char buffer[128] = {};
    EXPECT_EQ(MemAlign(buffer, 64), buffer);
    EXPECT_EQ(MemAlign(buffer + 1, 64), buffer + 64);
    EXPECT_EQ(MemAlign(buffer + 3, 0), buffer + 3);
    EXPECT_TRUE(IsMemAligned(buffer + 16, 16));
    EXPECT_FALSE(IsMemAligned(buffer + 8, 16));
    EXPECT_TRUE(IsMemAligned(buffer + 3, 1));
    EXPECT_TRUE(IsMemAligned(nullptr, 256));
}

// Zero counts as success, and the smallest int32_t is the far edge of the failures.
TEST(ResultCode, NegativeIsFailure) {
    const int32_t results[] = {-2147483647 - 1, -1, 0, 1};
    for (const int32_t& r : results) EXPECT_EQ(QV_FAILED(r), r < 0) << r;
    for (const int32_t& r : results) EXPECT_EQ(QV_SUCCEEDED(r), r >= 0) << r;
}

}  // namespace
