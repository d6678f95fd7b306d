// A packed point carries x in its low half and y in its high half.
#include "engine/graphics/packed_point16.h"

#include <gtest/gtest.h>

namespace {

TEST(PackedPoint16, SplitsIntoUnsignedHalves) {
    struct Case {
        uint32_t point;
        uint16_t x, y;
    };
    const Case cases[] = {
        {0x00140010u, 16, 20},
        {0x0000FFFFu, 0xFFFF, 0},   // a full x does not spill into y
        {0xFFFF0000u, 0, 0xFFFF},   // nor y into x, and neither is signed
        {0x80008000u, 0x8000, 0x8000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackedPoint16::GetX(c.point), c.x) << std::hex << c.point;
        EXPECT_EQ(PackedPoint16::GetY(c.point), c.y) << std::hex << c.point;
    }
}

}  // namespace
