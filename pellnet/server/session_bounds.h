/*
 * What one sender may cost the others on pelld: a rate bucket for the
 * requests of one session, and the slow-down of password tries that failed,
 * kept per account name and per address. Server thread only; the clock is
 * the caller's (milliseconds of a steady clock).
 */
#ifndef PELLNET_SERVER_SESSION_BOUNDS_H
#define PELLNET_SERVER_SESSION_BOUNDS_H

#include <cstdint>
#include <map>
#include <string>

namespace pelld {

// A token bucket: `perSecond` tokens a second, at most `burst` saved up.
struct RateBucket {
    double tokens = -1;  // -1: full at the first take
    int64_t lastMs = 0;
    // Takes one token; false when none is left (the request is refused).
    bool Take(int64_t nowMs, double perSecond, int32_t burst);
    // Whether Take would succeed now, taking nothing.
    bool Ready(int64_t nowMs, double perSecond, int32_t burst) const {
        RateBucket probe = *this;
        return probe.Take(nowMs, perSecond, burst);
    }
};

// Failed password tries by key (an account name, or an address). After a
// few failures each further try of the key waits, twice as long per
// failure up to a bound; a success clears the account's count, and a key
// with no failure for a while is forgotten. Bounded in keys: the oldest go.
class SignInTries {
public:
    static constexpr int32_t kFreeFailures = 3;
    static constexpr int64_t kFirstWaitMs = 250;
    static constexpr int64_t kLongestWaitMs = 8000;
    static constexpr int64_t kForgetMs = 10 * 60 * 1000;
    static constexpr size_t kMaxKeys = 4096;

    // How long the next try of this key waits from now, 0 for none.
    int64_t WaitMs(const std::string& key, int64_t nowMs) const;
    void Failed(const std::string& key, int64_t nowMs);
    void Succeeded(const std::string& key) { m_Failures.erase(key); }
    // Whether the key has failures not yet forgotten.
    bool HasFailures(const std::string& key, int64_t nowMs) const;
    // How many, 0 when forgotten.
    int32_t FailureCount(const std::string& key, int64_t nowMs) const;

private:
    struct Failures {
        int32_t count = 0;
        int64_t lastMs = 0;
    };
    std::map<std::string, Failures> m_Failures;
};

}  // namespace pelld

#endif
