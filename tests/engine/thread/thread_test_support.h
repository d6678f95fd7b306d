// Helpers shared by the thread library's suites: a recorder for the
// library's check reports, a counting heap allocator, bounded time-outs and
// a gate that test threads wait at.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/core_allocator.h"
#include "engine/thread/assertion.h"
#include "engine/thread/thread_allocator.h"
#include "engine/thread/thread_time.h"

namespace thread_test {

// An absolute time-out `ms` from now. Waits that should succeed use a
// generous one, so that a fault fails the test instead of hanging it.
inline Vy::Thread::ThreadTime After(Vy::Thread::ThreadTime ms) { return Vy::Thread::GetThreadTime() + ms; }
constexpr Vy::Thread::ThreadTime kGenerousMs = 10000;

// Records every check report while it lives.
class AssertionRecorder {
  public:
    AssertionRecorder() { Vy::Thread::SetAssertionHandler(&Record, this); }
    ~AssertionRecorder() { Vy::Thread::SetAssertionHandler(nullptr, nullptr); }

    int Count(const std::string& expression) const {
        std::lock_guard<std::mutex> lock(mLock);
        int count = 0;
        for (const std::string& seen : mReports) count += seen == expression ? 1 : 0;
        return count;
    }
    size_t Total() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mReports.size();
    }
    std::vector<std::string> All() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mReports;
    }

  private:
    static bool Record(const char* expression, void* context) {
        auto* self = static_cast<AssertionRecorder*>(context);
        std::lock_guard<std::mutex> lock(self->mLock);
        self->mReports.emplace_back(expression);
        return false;
    }
    mutable std::mutex mLock;
    std::vector<std::string> mReports;
};

// A malloc-backed allocator that counts the blocks it has out, installed as
// the thread library's allocator while it lives.
class CountingAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    CountingAllocator() { Vy::Thread::SetAllocator(this); }
    ~CountingAllocator() override { Vy::Thread::SetAllocator(nullptr); }

    // Refuses every block of this name while set (null refuses none).
    void RefuseBlocksNamed(const char* name) { mRefusedName.store(name); }

    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int alignment,
                unsigned int) override {
        const char* refused = mRefusedName.load();
        if (refused != nullptr && name != nullptr && std::strcmp(name, refused) == 0) return nullptr;
        void* block = aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) / 16 * 16);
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
    std::atomic<const char*> mRefusedName{nullptr};
};

// Threads wait here until the test opens the gate (bounded). The bound is
// longer than the generous one: a test may spend that long on its own
// checks (starting many threads under a sanitizer, say) while earlier
// threads must still be held.
constexpr Vy::Thread::ThreadTime kGateHoldMs = 6 * kGenerousMs;

class Gate {
  public:
    void Open() {
        std::lock_guard<std::mutex> lock(mLock);
        mOpen = true;
        mChanged.notify_all();
    }
    bool Pass() {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::milliseconds(kGateHoldMs), [this] { return mOpen; });
    }

  private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mOpen = false;
};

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

// Holds for `ms` and reports whether `condition` stayed false throughout.
template <class Condition>
bool StaysFalse(Condition condition, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !condition();
}

}  // namespace thread_test
