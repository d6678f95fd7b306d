// Sign-in tries one at a time and keyed rate buckets; see sign_in_bounds.h.
#include "pellnet/server/sign_in_bounds.h"

#include <algorithm>

namespace pelld {

uint64_t OneAtATime::Holder(const std::string& key) const {
    const auto it = m_Holders.find(key);
    return it == m_Holders.end() ? 0 : it->second;
}

void OneAtATime::Release(uint64_t session) {
    for (auto it = m_Holders.begin(); it != m_Holders.end();)
        it = it->second == session ? m_Holders.erase(it) : std::next(it);
}

bool KeyedBuckets::Take(const std::string& key, int64_t nowMs, double perSecond, int32_t burst) {
    if (m_Buckets.size() >= kMaxKeys && m_Buckets.count(key) == 0) {
        auto oldest = std::min_element(m_Buckets.begin(), m_Buckets.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastMs < b.second.lastMs; });
        m_Buckets.erase(oldest);
    }
    return m_Buckets[key].Take(nowMs, perSecond, burst);
}

bool KeyedBuckets::Ready(const std::string& key, int64_t nowMs, double perSecond, int32_t burst) const {
    const auto it = m_Buckets.find(key);
    return it == m_Buckets.end() ? burst >= 1 : it->second.Ready(nowMs, perSecond, burst);
}

}  // namespace pelld
