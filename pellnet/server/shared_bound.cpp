// The shared rule of pelld's bounds in all; see shared_bound.h.
#include "pellnet/server/shared_bound.h"

#include <map>

namespace pelld {
namespace {

// The places a newcomer competes for: any, or only those of holders that
// are not established.
bool Competes(const HeldPlace& place, bool anyHolder) { return anyHolder || !place.holder.established; }

// Of the competing places that may give way and match `within`, the key
// whose holders hold the most (the first seen wins a tie), with its count.
template <typename Key, typename KeyOf, typename Within>
bool MostHeld(const std::vector<HeldPlace>& places, bool anyHolder, KeyOf keyOf, Within within, Key* most,
              size_t* count) {
    std::map<Key, size_t> held;
    std::map<Key, bool> canShed;
    std::vector<Key> order;
    for (const HeldPlace& place : places) {
        if (!Competes(place, anyHolder) || !within(place)) continue;
        const Key key = keyOf(place);
        if (held[key]++ == 0) order.push_back(key);
        canShed[key] = canShed[key] || place.sheddable;
    }
    bool found = false;
    for (const Key& key : order) {
        if (!canShed[key] || (found && held[key] <= *count)) continue;
        *most = key;
        *count = held[key];
        found = true;
    }
    return found;
}

// The oldest place that proved nothing, when nobody holds more than its share.
ShareVerdict OldestUnproven(const std::vector<HeldPlace>& places) {
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].unproven && places[i].sheddable && !places[i].holder.established) return {ShareVerdict::kShed, i, true};
    return {ShareVerdict::kFull, 0};
}

// The verdict by who holds how much (shared_bound.h), before what proved nothing.
ShareVerdict JudgeShareByHolders(const std::vector<HeldPlace>& places, const PlaceHolder& newcomer,
                                 const SharedBound& bound) {
    size_t established = 0;
    for (const HeldPlace& place : places) established += place.holder.established;
    const size_t others = places.size() - established;
    const size_t othersRoom = bound.capacity - bound.reserved;
    if (places.size() < bound.capacity && (newcomer.established || others < othersRoom)) return {};

    // An established newcomer whose reserve others hold takes from them
    // whatever they hold; else the newcomer competes with its own kind and
    // those below it, and takes only from an address holding more.
    const bool reserveTaken = newcomer.established && established < bound.reserved;
    const bool anyHolder = newcomer.established && !reserveTaken;
    const auto everyPlace = [](const HeldPlace&) { return true; };
    uint32_t address = 0;
    size_t addressHolds = 0;
    if (!MostHeld<uint32_t>(places, anyHolder, [](const HeldPlace& p) { return p.holder.address; }, everyPlace,
                            &address, &addressHolds))
        return {ShareVerdict::kFull, 0};
    if (!reserveTaken) {
        size_t newcomerHolds = 0;
        for (const HeldPlace& place : places)
            newcomerHolds += Competes(place, anyHolder) && place.holder.address == newcomer.address;
        // Nobody holds more than the newcomer's address would: it may only
        // take a place of its own, which changes nobody's share.
        if (address == newcomer.address || addressHolds < newcomerHolds + 2) {
            if (!bound.ownPlaces) return {ShareVerdict::kFull, 0};
            address = newcomer.address;
        }
    }
    const auto ofAddress = [address](const HeldPlace& p) { return p.holder.address == address; };
    std::string account;
    size_t accountHolds = 0;
    MostHeld<std::string>(places, anyHolder, [](const HeldPlace& p) { return p.holder.account; }, ofAddress, &account,
                          &accountHolds);
    for (size_t i = 0; i < places.size(); ++i) {
        const HeldPlace& place = places[i];
        if (Competes(place, anyHolder) && place.sheddable && ofAddress(place) && place.holder.account == account)
            return {ShareVerdict::kShed, i};
    }
    return {ShareVerdict::kFull, 0};
}

}  // namespace

ShareVerdict JudgeShare(const std::vector<HeldPlace>& places, const PlaceHolder& newcomer, const SharedBound& bound) {
    const ShareVerdict verdict = JudgeShareByHolders(places, newcomer, bound);
    return verdict.kind == ShareVerdict::kFull ? OldestUnproven(places) : verdict;
}

ShareVerdict SharedWindow::Judge(const PlaceHolder& holder, int64_t nowMs, int64_t windowMs,
                                 const SharedBound& bound) {
    while (!m_Charges.empty() && nowMs - m_Charges.front().ms >= windowMs) m_Charges.pop_front();
    std::vector<HeldPlace> places;
    places.reserve(m_Charges.size());
    for (const Charge& charge : m_Charges) places.push_back(charge.place);
    SharedBound spent = bound;
    spent.ownPlaces = false;
    return JudgeShare(places, holder, spent);
}

bool SharedWindow::Ready(const PlaceHolder& holder, int64_t nowMs, int64_t windowMs, const SharedBound& bound) {
    return Judge(holder, nowMs, windowMs, bound).kind != ShareVerdict::kFull;
}

bool SharedWindow::Take(const PlaceHolder& holder, int64_t nowMs, int64_t windowMs, const SharedBound& bound) {
    const ShareVerdict verdict = Judge(holder, nowMs, windowMs, bound);
    if (verdict.kind == ShareVerdict::kFull) return false;
    if (verdict.kind == ShareVerdict::kShed) m_Charges.erase(m_Charges.begin() + long(verdict.place));
    m_Charges.push_back(Charge{nowMs, HeldPlace{holder, true}});
    return true;
}

}  // namespace pelld
