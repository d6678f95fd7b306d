// The file server's places, shared between addresses: who gets one when
// all are taken, and who never loses one.
#include "pellnet/server/pelld/download_places.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pelld::DownloadPlaces;

// Each step is a connection from an address; the places are 4 in all, 2 an
// address.
TEST(DownloadPlaces, ANewcomerTakesAPlaceFromWhoeverHoldsTheMostButNeverFromOneHoldingLess) {
    const struct {
        std::vector<uint32_t> before;  // the places taken, in order
        uint32_t newcomer;
        bool admitted;
        bool shed;
        uint32_t from;
        bool slowest = false;
    } cases[] = {
        {{}, 1, true, false, 0},
        {{1}, 1, true, false, 0},
        {{1, 1}, 1, false, false, 0},        // its own bound
        {{1, 1, 2}, 3, true, false, 0},      // room left
        {{1, 1, 2, 2}, 3, true, true, 1},    // full: from the first of those holding the most
        {{1, 2, 3, 4}, 5, true, false, 0, true},  // full, and nobody holds more than one: the slowest goes
        {{1, 1, 2, 3}, 2, true, false, 0, true},  // it holds one, the most is two: never less than the newcomer
        {{1, 1, 2, 3}, 4, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before) + " then " + std::to_string(c.newcomer));
        DownloadPlaces places({4, 2});
        for (const uint32_t address : c.before) ASSERT_TRUE(places.Take(address).admitted);
        const DownloadPlaces::Verdict verdict = places.Take(c.newcomer);
        EXPECT_EQ(verdict.admitted, c.admitted);
        EXPECT_EQ(verdict.shed, c.shed);
        EXPECT_EQ(verdict.slowest, c.slowest);
        if (c.shed) {
            EXPECT_EQ(verdict.from, c.from);
        }
    }
}

TEST(DownloadPlaces, AReleasedPlaceIsFreeAgain) {
    DownloadPlaces places({2, 1});
    ASSERT_TRUE(places.Take(1).admitted);
    ASSERT_TRUE(places.Take(2).admitted);
    EXPECT_FALSE(places.Take(1).admitted) << "its own bound";
    places.Release(2);
    EXPECT_EQ(places.Held(2), 0u);
    const DownloadPlaces::Verdict verdict = places.Take(3);
    EXPECT_TRUE(verdict.admitted);
    EXPECT_FALSE(verdict.shed);
    places.Release(9);  // never held: nothing changes
    EXPECT_EQ(places.Held(1) + places.Held(3), 2u);
}

}  // namespace
