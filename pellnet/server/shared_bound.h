/*
 * The one rule of every bound in all that pelld keeps (the rows of
 * bounds_table.h marked kShared: sessions, sessions not signed in, matches
 * without a result, accounts made in an hour, a receiver's messages,
 * games, invitations, rooms, a game's viewers, leagues): the places are shared. Each place is held by an
 * address and, when it has one, an account; a newcomer finds room, or
 * takes the place of whoever holds the most (the address, then within it
 * the account), or is refused when nobody holds more than it would.
 *
 * Established holders (accounts of the accounts file, and those that
 * settled matches against several established ones, match_results.h; a
 * receiver's friends) keep a reserved part of the places: the
 * others together never hold more than the rest, and never take an
 * established holder's place. So no crowd of names that cost nothing to
 * make can shut out one that cost play to earn.
 *
 * The table is the caller's: it hands over a census of its places, oldest
 * first, and takes out the place the verdict names. Per-address and
 * per-account bounds are the caller's too and stay as they are; this rule
 * only decides among holders within them. Pure, no clock, no state.
 */
#ifndef PELLNET_SERVER_SHARED_BOUND_H
#define PELLNET_SERVER_SHARED_BOUND_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace pelld {

// Who holds a place, or asks for one.
struct PlaceHolder {
    uint32_t address = 0;  // the IPv4 address, network order
    std::string account;   // empty: none (a session not signed in)
    bool established = false;
};

// One place of a table. A place that may not give way (a sign-in whose
// password hashes, a match with a report) still counts for its holder. A
// place that has proven nothing (a session whose password has not passed,
// past the few seconds an honest sign-in takes) gives way when nobody
// holds more than its share: so a crowd of one place per address, which
// no share can shed, holds nothing for long.
struct HeldPlace {
    PlaceHolder holder;
    bool sheddable = true;
    bool unproven = false;
};

struct SharedBound {
    size_t capacity = 0;
    size_t reserved = 0;  // of the capacity, for established holders; below capacity
    // Whether a newcomer may take a place of its own address: where the
    // place goes with it (a session closed, a match given up), not where
    // it is a charge already spent (an account made, a message sent).
    bool ownPlaces = true;
};

struct ShareVerdict {
    enum Kind { kRoom, kShed, kFull };
    Kind kind = kRoom;
    size_t place = 0;  // kShed: the index (in the census) of the place that gives way
    bool unproven = false;  // kShed: it gives way for having proven nothing
};

// What the newcomer gets in a table of `places` (oldest first) under `bound`:
//  - room, while places are free to its kind (the others leave the reserve free);
//  - else the place of the address holding the most of the places it may
//    take (an established holder's only to another established one), when
//    that address holds at least two more than the newcomer's would before
//    it came: within the address, the account holding the most, and of its
//    places the oldest that may give way;
//  - else, when the bound allows it, a place of the newcomer's own
//    address, chosen the same way;
//  - else the oldest place that has proven nothing and may give way;
//  - else full: nobody holds more than its share against the newcomer.
ShareVerdict JudgeShare(const std::vector<HeldPlace>& places, const PlaceHolder& newcomer, const SharedBound& bound);

// A bound in all of what was charged within the last window (an hour's
// accounts made, a second's messages to one receiver), each charge held by
// whom it was charged to, under the same rule: a newcomer past it takes
// the place of whoever was charged the most, which then counts no more.
class SharedWindow {
public:
    // The bound's own places are never the newcomer's (SharedBound::ownPlaces).
    // Whether the holder may be charged now, charging nothing.
    bool Ready(const PlaceHolder& holder, int64_t nowMs, int64_t windowMs, const SharedBound& bound);
    // Charges the holder when it may be, else false.
    bool Take(const PlaceHolder& holder, int64_t nowMs, int64_t windowMs, const SharedBound& bound);

private:
    ShareVerdict Judge(const PlaceHolder& holder, int64_t nowMs, int64_t windowMs, const SharedBound& bound);
    struct Charge {
        int64_t ms;
        HeldPlace place;
    };
    std::deque<Charge> m_Charges;  // oldest first; at most the bound's capacity
};

}  // namespace pelld

#endif
