// Test helper: allocation-failure sweeps. A scenario runs once with no
// failure to count the requests that reach its allocators, then once more
// for each request number k (every k up to a limit, a seeded sample beyond
// it) with the k-th request refused. Every run must end in a reported
// failure or a success; the scenario itself checks its results and that
// nothing is left behind, and ASan catches crashes and leaks.
//
// The allocators of one scenario share one FailurePlan, so "the k-th
// request" counts across all of them (including requests on worker threads).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <unordered_set>
#include <vector>

#include "engine/core/memory/core_allocator.h"
#include "engine/core/memory/memory_hooks.h"
#include "platform/memory/aligned_heap.h"
#include "tests/support/failure_plan.h"

namespace zqtest {

// A core allocator over the process heap whose requests count in a plan
// and which keeps the number of live blocks.
class FailingCoreAllocator : public Vy::Allocator::ICoreAllocator {
  public:
    explicit FailingCoreAllocator(FailurePlan* plan) : mPlan(plan) {}
    void* Alloc(size_t size, const char*, unsigned int, unsigned int alignment,
                unsigned int alignmentOffset) override {
        if (mPlan->Refuse()) return nullptr;
        if (alignment < 16) alignment = 16;
        // Room for the offset form: the block starts so that block + offset
        // is aligned; the heap block's address sits just before it.
        const size_t extra = alignment + alignmentOffset + sizeof(void*);
        auto* raw = static_cast<unsigned char*>(std::malloc(size + extra));
        if (raw == nullptr) return nullptr;
        uintptr_t user = reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + alignmentOffset;
        user = (user + alignment - 1) & ~uintptr_t(alignment - 1);
        user -= alignmentOffset;
        reinterpret_cast<void**>(user)[-1] = raw;
        ++mLive;
        return reinterpret_cast<void*>(user);
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override {
        return Alloc(size, name, flags, 16, 0);
    }
    void Free(void* block, size_t) override {
        if (block == nullptr) return;
        --mLive;
        std::free(static_cast<void**>(block)[-1]);
    }
    long Live() const { return mLive.load(); }

  private:
    FailurePlan* mPlan;
    std::atomic<long> mLive{0};
};

// The engine's six memory hooks over the process heap, their requests
// counted in a plan. Live() counts only blocks these hooks handed out, so
// blocks from before Install() may come back through them. The destructor
// puts the defaults back; one instance at a time.
class FailingMemoryHooks {
  public:
    explicit FailingMemoryHooks(FailurePlan* plan) {
        sPlan = plan;
        QvSetAllocHook(Alloc);
        QvSetReallocHook(Realloc);
        QvSetFreeHook(Free);
        QvSetAlignedAllocHook(AlignedAlloc);
        QvSetAlignedReallocHook(AlignedRealloc);
        QvSetAlignedFreeHook(AlignedFree);
    }
    ~FailingMemoryHooks() {
        QvInstallDefaultMemoryHooks();
        QvInstallDefaultAlignedMemoryHooks();
        sPlan = nullptr;
    }
    FailingMemoryHooks(const FailingMemoryHooks&) = delete;
    FailingMemoryHooks& operator=(const FailingMemoryHooks&) = delete;

    static long Live() {
        std::lock_guard<std::mutex> lock(Mutex());
        return static_cast<long>(Blocks().size());
    }

  private:
    static inline FailurePlan* sPlan = nullptr;
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::unordered_set<void*>& Blocks() {
        static std::unordered_set<void*> blocks;
        return blocks;
    }
    static void* Track(void* block) {
        if (block == nullptr) return nullptr;
        std::lock_guard<std::mutex> lock(Mutex());
        Blocks().insert(block);
        return block;
    }
    static void Untrack(void* block) {
        std::lock_guard<std::mutex> lock(Mutex());
        Blocks().erase(block);
    }
    static bool Refuse() { return sPlan != nullptr && sPlan->Refuse(); }

    static void* Alloc(size_t size, const char*, int) { return Refuse() ? nullptr : Track(std::malloc(size)); }
    static void* Realloc(void* block, size_t size, const char*, int) {
        if (Refuse()) return nullptr;
        if (block != nullptr) Untrack(block);
        void* moved = std::realloc(block, size);
        if (moved == nullptr && block != nullptr) Track(block);  // still the caller's
        return Track(moved);
    }
    static void Free(void* block) {
        if (block != nullptr) Untrack(block);
        std::free(block);
    }
    static void* AlignedAlloc(size_t size, size_t alignment, const char*, int) {
        return Refuse() ? nullptr : Track(platform::AlignedMalloc(size, alignment));
    }
    static void* AlignedRealloc(void* block, size_t size, size_t alignment, const char*, int) {
        if (Refuse()) return nullptr;
        if (block != nullptr) Untrack(block);
        void* moved = platform::AlignedRealloc(block, size, alignment);
        if (moved == nullptr && block != nullptr) Track(block);  // still the caller's
        return Track(moved);
    }
    static void AlignedFree(void* block) {
        if (block != nullptr) Untrack(block);
        platform::AlignedFree(block);
    }
};

struct SweepCounts {
    long points = 0;      // requests in the run with no failure
    long tried = 0;       // runs with one request refused
    long succeeded = 0;   // of those, runs that still ended in success
    long failed = 0;      // runs that reported a failure
};

// `run(plan)` sets up, runs and tears down one scenario with `plan` already
// armed, returns true on success and false on a reported failure, and
// checks its own invariants with EXPECT. The first run must succeed. Up to
// `limit` failure points are tried: all of them when there are no more,
// otherwise the first and last few and a seeded sample in between.
template <class Run>
SweepCounts SweepAllocationFailures(const char* scenario, FailurePlan& plan, Run&& run, long limit = 300) {
    SweepCounts counts;
    plan.Arm(0);
    const bool clean = run(plan);
    EXPECT_TRUE(clean) << scenario << ": the run with no failure must succeed";
    counts.points = plan.Requests();
    EXPECT_GT(counts.points, 0) << scenario << ": no request reached the allocators";
    if (!clean || counts.points == 0) return counts;

    std::vector<long> points;
    if (counts.points <= limit) {
        for (long k = 1; k <= counts.points; ++k) points.push_back(k);
    } else {
        const long edge = std::min<long>(limit / 4, 32);
        for (long k = 1; k <= edge; ++k) points.push_back(k);
        for (long k = counts.points - edge + 1; k <= counts.points; ++k) points.push_back(k);
        std::mt19937 random(0x5eed);
        std::uniform_int_distribution<long> pick(edge + 1, counts.points - edge);
        while (static_cast<long>(points.size()) < limit) points.push_back(pick(random));
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
    }
    const bool trace = std::getenv("ZQ_SWEEP_TRACE") != nullptr;  // names each point before it runs
    for (long k : points) {
        if (trace) std::fprintf(stderr, "%s: refusing request %ld\n", scenario, k);
        plan.Arm(k);
        const bool ok = run(plan);
        ++counts.tried;
        ++(ok ? counts.succeeded : counts.failed);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << scenario << ": the fault was the refusal of request " << k << " of "
                          << counts.points;
            break;
        }
    }
    std::printf("allocation sweep %s: %ld requests, %ld failure points tried, %ld reported failures, "
                "%ld successes\n",
                scenario, counts.points, counts.tried, counts.failed, counts.succeeded);
    return counts;
}

}  // namespace zqtest
