// Helpers of the job manager's suites: the job allocator (set once per
// process, as the job manager requires), a recorder of VY_ASSERT reports
// that job threads may also write to, a gate jobs wait at, and bounded
// polling so that a fault fails a test instead of hanging it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/core/memory/core_allocator.h"
#include "engine/jobs/job_allocator.h"

namespace jobs_test {

class HeapAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int alignment, unsigned int) override {
        const size_t align = alignment < 16 ? 16 : alignment;
        void* block = aligned_alloc(align, (size + align - 1) / align * align);
        if (block != nullptr) mLive.fetch_add(1);
        return block;
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override {
        if (block == nullptr) return;
        mLive.fetch_sub(1);
        free(block);
    }
    int Live() const { return mLive.load(); }

  private:
    std::atomic<int> mLive{0};
};

// The process's job allocator, set on first use.
inline HeapAllocator& JobAllocator() {
    static HeapAllocator allocator;
    static const bool installed = (Vy::Jobs::SetAllocator(allocator), true);
    (void)installed;
    return allocator;
}

struct Report {
    std::string expression;
    std::string message;
};

// Records VY_ASSERT reports (from any thread) while it lives.
class ReportRecorder {
  public:
    ReportRecorder() : mPrevious(Vy::GetAssertFailureHandler()) {
        std::lock_guard<std::mutex> lock(Mutex());
        Reports().clear();
        Vy::SetAssertFailureHandler(Handler);
    }
    ~ReportRecorder() { Vy::SetAssertFailureHandler(mPrevious); }

    int CountMessage(const std::string& text) const {
        std::lock_guard<std::mutex> lock(Mutex());
        int count = 0;
        for (const Report& r : Reports()) count += r.message == text ? 1 : 0;
        return count;
    }
    int CountExpression(const std::string& text) const {
        std::lock_guard<std::mutex> lock(Mutex());
        int count = 0;
        for (const Report& r : Reports()) count += r.expression == text ? 1 : 0;
        return count;
    }
    size_t Total() const {
        std::lock_guard<std::mutex> lock(Mutex());
        return Reports().size();
    }

  private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Report>& Reports() {
        static std::vector<Report> reports;
        return reports;
    }
    static bool Handler(const char* expression, const char*, int, const char*, const char* format, va_list args) {
        char text[512] = {};
        if (format != nullptr) vsnprintf(text, sizeof text, format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        Reports().push_back({expression, text});
        return false;
    }
    Vy::AssertFailureHandler mPrevious;
};

constexpr int kGenerousMs = 20000;

// Polls `condition` until it holds or the generous time-out passes.
template <class Condition>
bool Eventually(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Jobs wait here until the test opens it (bounded, so a fault cannot hang).
struct JobGate {
    std::atomic<bool> open{false};
    std::atomic<bool> reached{false};
    void Pass() {
        reached.store(true);
        Eventually([this] { return open.load(); });
    }
};

}  // namespace jobs_test
