// Rate buckets and password slow-down; see session_bounds.h.
#include "pellnet/server/session_bounds.h"

#include <algorithm>

namespace pelld {

bool RateBucket::Take(int64_t nowMs, double perSecond, int32_t burst) {
    if (tokens < 0) {
        tokens = burst;
    } else {
        tokens = std::min<double>(burst, tokens + double(nowMs - lastMs) * perSecond / 1000.0);
    }
    lastMs = nowMs;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
}

int64_t SignInTries::WaitMs(const std::string& key, int64_t nowMs) const {
    const auto it = m_Failures.find(key);
    if (it == m_Failures.end() || it->second.count < kFreeFailures || nowMs - it->second.lastMs >= kForgetMs) return 0;
    const int32_t doublings = std::min(it->second.count - kFreeFailures, 16);
    const int64_t wait = std::min(kLongestWaitMs, kFirstWaitMs << doublings);
    return std::max<int64_t>(0, it->second.lastMs + wait - nowMs);
}

int32_t SignInTries::FailureCount(const std::string& key, int64_t nowMs) const {
    const auto it = m_Failures.find(key);
    return it == m_Failures.end() || nowMs - it->second.lastMs >= kForgetMs ? 0 : it->second.count;
}

bool SignInTries::HasFailures(const std::string& key, int64_t nowMs) const {
    const auto it = m_Failures.find(key);
    return it != m_Failures.end() && it->second.count > 0 && nowMs - it->second.lastMs < kForgetMs;
}

void SignInTries::Failed(const std::string& key, int64_t nowMs) {
    if (m_Failures.size() >= kMaxKeys && m_Failures.count(key) == 0) {
        // Forget the key whose last failure is oldest.
        auto oldest = std::min_element(m_Failures.begin(), m_Failures.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastMs < b.second.lastMs; });
        m_Failures.erase(oldest);
    }
    Failures& f = m_Failures[key];
    if (nowMs - f.lastMs >= kForgetMs) f.count = 0;
    f.count += 1;
    f.lastMs = nowMs;
}

}  // namespace pelld
