/*
 * What the sign-in dialogue may cost pelld, charged to what is costly to
 * make: an address, not a connection or an account name. Password tries
 * and new accounts wait one at a time per key (OneAtATime), and new
 * accounts come at a bounded rate per address (KeyedBuckets) and in all
 * (shared_bound.h).
 * Server thread only; the clock is the caller's (milliseconds of a steady
 * clock).
 */
#ifndef PELLNET_SERVER_SIGN_IN_BOUNDS_H
#define PELLNET_SERVER_SIGN_IN_BOUNDS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "pellnet/server/session_bounds.h"

namespace pelld {

// Keys (an account, an address) that one session's sign-in holds: its
// address while its try waits for its slow-down or its hash (a second try
// of the address is refused at once), the account while it hashes (a try
// of the account that falls due meanwhile queues behind it), so that tries
// side by side cannot fall due together.
class OneAtATime {
public:
    // The session holding the key, 0 when none does.
    uint64_t Holder(const std::string& key) const;
    void Hold(const std::string& key, uint64_t session) { m_Holders[key] = session; }
    // Every key the session holds is free again (its try is answered, or it closed).
    void Release(uint64_t session);

private:
    std::map<std::string, uint64_t> m_Holders;
};

// A rate bucket per key, bounded in keys: when full, the key whose bucket
// was last touched longest ago is forgotten (it had the most time to fill
// up again, so forgetting it gives away the least).
class KeyedBuckets {
public:
    static constexpr size_t kMaxKeys = 4096;
    // Takes one token of the key's bucket; false when none is left.
    bool Take(const std::string& key, int64_t nowMs, double perSecond, int32_t burst);
    bool Ready(const std::string& key, int64_t nowMs, double perSecond, int32_t burst) const;

private:
    std::map<std::string, RateBucket> m_Buckets;
};

}  // namespace pelld

#endif
