// The places of the hosts' windows on a display: the first hosts stand
// apart where the display has room for them, and no window stands over
// another's place.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/host_sample/window_place.h"

namespace {

// The area two windows share.
int Overlap(const WindowSpot& a, const WindowSpot& b) {
    const int w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const int h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

struct Display {
    WindowSpot bounds;
    int apart;  // how many of the first places overlap none of the others
};

TEST(WindowPlaces, TheFirstPlacesStandApartWhereTheDisplayHasRoom) {
    constexpr int kWidth = 1280, kHeight = 768;
    const Display displays[] = {
        {{0, 0, 2560, 1536}, 4},   // room for four
        {{0, 0, 2560, 1000}, 2},   // two side by side
        {{0, 0, 1920, 1080}, 1},   // room for one: the places overlap, none covers another
        {{100, 40, 1280, 768}, 1},  // the window's own size, with a panel at its top left
    };
    for (const Display& d : displays) {
        SCOPED_TRACE(std::to_string(d.bounds.w) + "x" + std::to_string(d.bounds.h));
        WindowSpot spots[8];
        for (int place = 0; place < 8; ++place) {
            spots[place] = WindowPlace(place, d.bounds, kWidth, kHeight);
            EXPECT_GE(spots[place].x, d.bounds.x) << place;
            EXPECT_GE(spots[place].y, d.bounds.y) << place;
        }
        for (int a = 0; a < d.apart; ++a)
            for (int b = a + 1; b < d.apart; ++b) EXPECT_EQ(Overlap(spots[a], spots[b]), 0) << a << " and " << b;
        // No two places coincide, and where the display has room for two or
        // more, the third window covers less than half of the first.
        for (int a = 0; a < 8; ++a)
            for (int b = a + 1; b < 8; ++b)
                EXPECT_FALSE(spots[a].x == spots[b].x && spots[a].y == spots[b].y) << a << " and " << b;
        if (d.bounds.w >= 2 * kWidth || d.bounds.h >= 2 * kHeight) {
            EXPECT_LT(Overlap(spots[0], spots[2]) * 2, kWidth * kHeight);
        }
    }
}

// On a display with room to spare the third host's window, which stood a
// step from the first and covered most of it, stands in a corner of its own.
TEST(WindowPlaces, TheThirdHostsWindowStandsClearOfTheFirstTwo) {
    const WindowSpot display{0, 0, 2560, 1600};
    const WindowSpot first = WindowPlace(0, display, 1280, 768), second = WindowPlace(1, display, 1280, 768),
                     third = WindowPlace(2, display, 1280, 768);
    EXPECT_EQ(Overlap(first, third), 0);
    EXPECT_EQ(Overlap(second, third), 0);
    EXPECT_EQ(third.x, 1280);
    EXPECT_EQ(third.y, 0);
}

}  // namespace
