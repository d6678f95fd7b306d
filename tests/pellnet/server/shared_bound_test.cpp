// The shared rule of pelld's bounds in all, on small tables: who finds
// room, whose place a newcomer takes, and when it is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellnet/server/shared_bound.h"

namespace shared_bound_test {

using pelld::HeldPlace;
using pelld::JudgeShare;
using pelld::PlaceHolder;
using pelld::ShareVerdict;

// A place held by an address and an account; established, may it give way.
HeldPlace Place(uint32_t address, const char* account, bool established = false, bool sheddable = true) {
    // The member after sheddable is left at its default here; Unproven below is the one that sets
    // it.
    return HeldPlace{PlaceHolder{address, account, established}, sheddable};
}
// A place that has proven nothing (a session whose password never passed).
HeldPlace Unproven(uint32_t address, bool sheddable = true) {
    // An unproven place carries the empty account name, and the last initializer marks it as one
    // that may go even when no address holds more than its share.
    return HeldPlace{PlaceHolder{address, "", false}, sheddable, true};
}

// Each row is one independent call of JudgeShare on a table written out by hand. The order in the
// vector stands for age, so the lowest index among equals is the oldest place and the one expected
// to go.
TEST(SharedBound, NewcomersTakeFromWhoeverHoldsMostAndNeverFromTheirShare) {
    struct Case {
        const char* what;
        std::vector<HeldPlace> places;
        PlaceHolder newcomer;
        size_t capacity, reserved;
        ShareVerdict::Kind kind;
        size_t shed;  // kShed: the index that gives way
        // Defaults to true, so only the row about spent charges has to spell it out.
        bool ownPlaces = true;
    };
    // In the second row address 2 holds three of the four places and its account b two of those,
    // at 1 and 2, so index 1 goes. Where capacity is 4 and the reserve 2, two ordinary holders
    // already fill the 4 - 2 places open to them: a third ordinary one gets kFull although two
    // places are empty, while an established one gets kRoom.
    const Case cases[] = {
        {"room left", {Place(1, "a")}, {2, "", false}, 2, 0, ShareVerdict::kRoom, 0},
        {"full: the address holding most gives its oldest",
         {Place(1, "a"), Place(2, "b"), Place(2, "b"), Place(2, "c")}, {3, "", false}, 4, 0, ShareVerdict::kShed, 1},
        {"within the address, the account holding most",
         {Place(2, "c"), Place(2, "b"), Place(2, "b"), Place(1, "a")}, {3, "", false}, 4, 0, ShareVerdict::kShed, 1},
        {"the newcomer's own address holds most: it takes its own oldest",
         {Place(2, "b"), Place(1, "a"), Place(1, "a")}, {1, "", false}, 3, 0, ShareVerdict::kShed, 1},
        {"its own address: the account holding most there",
         {Place(1, "c"), Place(1, "a"), Place(1, "a"), Place(2, "b")}, {1, "", false}, 4, 0, ShareVerdict::kShed, 1},
        {"every address holds one: nobody holds more than its share",
         {Place(1, "a"), Place(2, "b"), Place(3, "c")}, {4, "", false}, 3, 0, ShareVerdict::kFull, 0},
        {"one more than the newcomer's: a swap gains nothing, its own place goes",
         {Place(2, "b"), Place(1, "a"), Place(2, "b")}, {1, "", false}, 3, 0, ShareVerdict::kShed, 1},
        {"charges spent: nothing of its own gives way",
         {Place(2, "b"), Place(1, "a"), Place(2, "b")}, {1, "", false}, 3, 0, ShareVerdict::kFull, 0, false},
        {"nothing of its own may give way: refused",
         {Place(1, "a", false, false), Place(2, "b"), Place(2, "b")}, {1, "", false}, 3, 0, ShareVerdict::kFull, 0},
        {"two more than the newcomer's: shed",
         {Place(1, "a"), Place(2, "b"), Place(2, "b"), Place(2, "b")}, {1, "", false}, 4, 0, ShareVerdict::kShed, 1},
        {"places that may not give way are passed over",
         {Place(2, "b", false, false), Place(2, "b"), Place(2, "b", false, false)}, {1, "", false}, 3, 0,
         ShareVerdict::kShed, 1},
        {"an address none of whose places may give way is passed over for the next",
         {Place(2, "b", false, false), Place(2, "b", false, false), Place(2, "b", false, false), Place(3, "c"),
          Place(3, "c")},
         {1, "", false}, 5, 0, ShareVerdict::kShed, 3},
        {"others leave the reserve free",
         {Place(1, "a"), Place(2, "b")}, {3, "", false}, 4, 2, ShareVerdict::kFull, 0},
        {"an established newcomer takes the reserve",
         {Place(1, "a"), Place(2, "b")}, {3, "e", true}, 4, 2, ShareVerdict::kRoom, 0},
        {"others never take an established holder's place",
         {Place(2, "e", true), Place(2, "e", true), Place(2, "e", true), Place(3, "c")}, {1, "", false}, 4, 1,
         ShareVerdict::kFull, 0},
        {"an established newcomer whose reserve others hold takes from them, fair or not",
         {Place(2, "b"), Place(3, "c"), Place(4, "d")}, {1, "e", true}, 3, 1, ShareVerdict::kShed, 0},
        {"every address holds one: the oldest that proved nothing gives way",
         {Place(1, "a"), Unproven(2, false), Unproven(3), Unproven(4)}, {5, "", false}, 4, 0, ShareVerdict::kShed, 2},
        {"one that proved nothing, after whoever holds the most",
         {Unproven(1), Place(2, "b"), Place(2, "b"), Place(2, "b")}, {3, "", false}, 4, 0, ShareVerdict::kShed, 1},
        {"nothing unproven may give way: full",
         {Place(1, "a"), Unproven(2, false)}, {5, "", false}, 2, 0, ShareVerdict::kFull, 0},
        {"established among themselves: the same rule",
         {Place(2, "e", true), Place(2, "f", true), Place(2, "f", true), Place(3, "c")}, {1, "g", true}, 4, 2,
         ShareVerdict::kShed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table goes in as it stands, and the verdict only names a place. Removing it and
        // adding the newcomer is left to the caller, as the next test does.
        const ShareVerdict verdict = JudgeShare(c.places, c.newcomer, pelld::SharedBound{c.capacity, c.reserved, c.ownPlaces});
        EXPECT_EQ(verdict.kind, c.kind);
        // The other kinds name no place, so the 0 written in those rows is a filler and is not
        // compared.
        if (c.kind == ShareVerdict::kShed) {
            EXPECT_EQ(verdict.place, c.shed);
        }
    }
}

// Newcomers one after another from fresh addresses into a table that one
// address filled: each takes a place of the address until every address
// holds no more than two more than another, and the established keep theirs.
TEST(SharedBound, ACrowdOfNewcomersEndsEvenlyShared) {
    // 60 crowd places and 4 established ones make exactly the capacity of 64, so the first
    // newcomer already finds no room.
    std::vector<HeldPlace> places(60, Place(9, "crowd"));
    for (int i = 0; i < 4; ++i) places.push_back(Place(8, "old", true));
    const pelld::SharedBound bound{64, 8};
    // Thirty addresses, 10 to 39, each seen once, so a newcomer holds nothing when it is judged.
    // Even the last one faces a crowd that still has 31 places.
    for (uint32_t address = 10; address < 40; ++address) {
        const ShareVerdict verdict = JudgeShare(places, PlaceHolder{address, "", false}, bound);
        // Fatal on purpose: the index in the verdict is used right below and means something only
        // for kShed.
        ASSERT_EQ(verdict.kind, ShareVerdict::kShed) << address;
        ASSERT_FALSE(places[verdict.place].holder.established);
        // Erasing in place and appending at the end keeps the vector in order of age, which the
        // choice of the oldest relies on. The size stays at 64, so the next newcomer meets a full
        // table again.
        places.erase(places.begin() + long(verdict.place));
        places.push_back(Place(address, ""));
    }
    size_t crowd = 0, old = 0;
    // Both sums add a bool, 1 for each place that matches.
    for (const HeldPlace& place : places) crowd += place.holder.address == 9, old += place.holder.established;
    // 60 less one for each of the 30 newcomers.
    EXPECT_EQ(crowd, 30u);
    EXPECT_EQ(old, 4u);
}

}  // namespace shared_bound_test
