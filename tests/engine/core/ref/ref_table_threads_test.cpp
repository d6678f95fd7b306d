// The reference table used from several threads at once: each thread loads
// and releases its own blocks, resolves its own live handles and keeps its
// released ones. A live handle always reaches its own object; a stale one
// never reaches another thread's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <thread>
#include <vector>

#include "engine/core/debug/assert.h"
#include "engine/core/ref/ref_table.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::ref::kNullRef;
using qv::core::ref::RefBlock;
using qv::core::ref::RefHandle;
using qv::core::ref::RefTable;

std::atomic<uint32_t> gReports{0};

bool CountReport(const char*, const char*, const char*, int, const char*, va_list, int) {
    gReports.fetch_add(1, std::memory_order_relaxed);
    return false;
}

struct Worker {
    // Fewer blocks in all than a slot has generations (256): a slot reused
    // more often could come back to a stale handle's generation, which the
    // table by design no longer tells apart (a thread held up by the
    // scheduler saw that happen).
    static constexpr uint32_t kRounds = 60;
    static constexpr uint32_t kBlockSize = 37;  // odd, so blocks straddle pages and free ranges split
    int objects[kBlockSize] = {};
    std::vector<RefHandle> stale;
    uint32_t wrongLive = 0, staleReached = 0, failures = 0;

    void Run() {
        for (uint32_t round = 0; round < kRounds; ++round) {
            const RefHandle first = RefTable::AcquireBlock(kBlockSize, this);
            if (first == kNullRef) {
                ++failures;
                continue;
            }
            for (uint32_t i = 0; i < kBlockSize; ++i)
                if (!RefTable::Set(first + i, &objects[i])) ++failures;
            for (uint32_t i = 0; i < kBlockSize; ++i)
                if (RefTable::Resolve(first + i) != &objects[i]) ++wrongLive;
            RefBlock block;
            if (!RefTable::FindBlock(first + kBlockSize - 1, &block) || block.owner != this || block.first != first)
                ++failures;
            if (!RefTable::ReleaseBlock(first)) ++failures;
            stale.push_back(first + round % kBlockSize);
            // Stale handles of this thread resolve to null even while other
            // threads reuse their slots.
            for (size_t i = stale.size() > 8 ? stale.size() - 8 : 0; i < stale.size(); ++i)
                if (RefTable::Resolve(stale[i]) != nullptr) ++staleReached;
        }
    }
};

TEST(RefTableThreads, BlocksTakenAndReleasedOnManyThreadsStayApart) {
    qv::core::debug::AssertHook previous = qv::core::debug::GetAssertHook();
    qv::core::debug::SetAssertHook(CountReport);
    constexpr int kThreads = 4;
    std::vector<Worker> workers(kThreads);
    std::vector<std::thread> threads;
    for (Worker& worker : workers) threads.emplace_back([&worker] { worker.Run(); });
    for (std::thread& thread : threads) thread.join();
    qv::core::debug::SetAssertHook(previous);

    uint64_t staleResolves = 0;
    for (const Worker& worker : workers) {
        EXPECT_EQ(worker.failures, 0u);
        EXPECT_EQ(worker.wrongLive, 0u);
        EXPECT_EQ(worker.staleReached, 0u);
        for (size_t n = 0; n < worker.stale.size(); ++n) staleResolves += n < 8 ? n + 1 : 8;
    }
    EXPECT_EQ(gReports.load(), zqtest::kDebugChecksCompiled ? staleResolves : 0u)
        << "every stale resolve is reported where the checks are compiled in";
    EXPECT_EQ(RefTable::GetNumBlocks(), 0u);
}

}  // namespace
