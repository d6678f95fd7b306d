// Test helper: a UI runtime host table over the process heap that counts
// blocks and bytes, can be told to fail the n-th request, and records every
// runtime report. Install() puts it in gKivFuncs; the destructor clears it.
// One at a time per process.
#pragma once

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "kiv/script/core/kiv_user_functions.h"
#include "tests/support/failure_plan.h"

namespace zqtest {

class KivHost {
  public:
    static inline std::atomic<int> liveBlocks{0};
    static inline std::atomic<long> liveBytes{0};
    static inline std::atomic<int> requests{0};
    static inline int failAt = 0;  // 1-based request to fail; 0 never
    static inline FailurePlan* plan = nullptr;  // when set, decides instead of failAt
    static inline std::vector<size_t> requestSizes;

    KivHost() {
        liveBlocks = 0;
        liveBytes = 0;
        requests = 0;
        failAt = 0;
        plan = nullptr;
        requestSizes.clear();
        Reports().clear();
        gKivFuncs = Functions();
    }
    ~KivHost() { gKivFuncs = {}; }

    static KivUserFunctions Functions() { return {Alloc, Free, FreeSize, OnAssert}; }

    static std::vector<std::string>& Reports() {
        static std::vector<std::string> reports;
        return reports;
    }
    // True when some report's expression contains `text`.
    static bool Reported(const std::string& text) {
        std::lock_guard<std::mutex> lock(Mutex());
        for (const std::string& r : Reports()) {
            if (r.find(text) != std::string::npos) return true;
        }
        return false;
    }
    static size_t ReportCount() {
        std::lock_guard<std::mutex> lock(Mutex());
        return Reports().size();
    }

  private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    // Each block carries its size in front so sized frees can be checked.
    static void* Alloc(size_t size) {
        const int n = ++requests;
        if (plan != nullptr ? plan->Refuse() : n == failAt) return nullptr;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            requestSizes.push_back(size);
        }
        auto* block = static_cast<size_t*>(std::malloc(size + 16));
        block[0] = size;
        ++liveBlocks;
        liveBytes += static_cast<long>(size);
        return block + 2;
    }
    static void Free(void* p) {
        if (p == nullptr) return;
        auto* block = static_cast<size_t*>(p) - 2;
        --liveBlocks;
        liveBytes -= static_cast<long>(block[0]);
        std::free(block);
    }
    static void FreeSize(void* p, size_t size) {
        if (p != nullptr && (static_cast<size_t*>(p) - 2)[0] != size) {
            std::lock_guard<std::mutex> lock(Mutex());
            Reports().push_back("host: sized free with a wrong size");
        }
        Free(p);
    }
    static void OnAssert(const char* expression, const char*, int) {
        std::lock_guard<std::mutex> lock(Mutex());
        Reports().push_back(expression);
    }
};

}  // namespace zqtest
