// Test helper: which allocation request a scenario run refuses. Every
// allocator of one run counts its requests in the same plan, so "the k-th
// request" counts across all of them, on any thread.
#pragma once

#include <atomic>

namespace zqtest {

class FailurePlan {
  public:
    // failAt: 1-based request number to refuse; 0 refuses none.
    void Arm(long failAt) {
        mFailAt = failAt;
        mRequests = 0;
        mRefused = 0;
    }
    // Counts one request; true when it is the one to refuse.
    bool Refuse() {
        const long n = ++mRequests;
        if (n != mFailAt) return false;
        ++mRefused;
        return true;
    }
    long Requests() const { return mRequests.load(); }
    bool Refused() const { return mRefused.load() != 0; }

  private:
    std::atomic<long> mFailAt{0};
    std::atomic<long> mRequests{0};
    std::atomic<long> mRefused{0};
};

}  // namespace zqtest
