// The engine's memory manager (per-thread allocators, block ownership,
// labels) and its node pools.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/debug/assert.h"
#include "kodb/engine/base/engine_lock.h"
#include "kodb/engine/base/print.h"
#include "kodb/engine/memory/mem_pool.h"
#include "kodb/engine/memory/memory_manager.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace Vy::Kodb;

// Exercises the memory manager and its node pools on top of two counting heaps, the first of which
// the tests also switch to refusing. The fixture builds a manager on that heap and swaps the
// assertion handler and the print function for recorders, so a test can look up which messages
// were raised. Teardown deletes the manager and then expects both heaps to count zero, so a test
// that leaks a block or returns it to the wrong heap fails there even if its own checks pass.
class Heap : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int, unsigned int) override {
        ++live;
        return std::malloc(size);
    }
    // Refuses before the count is touched, so a failed request leaves `live` as it was and the
    // expected block totals stay valid.
    void* Alloc(size_t size, const char* name, unsigned int flags) override {
        if (fail) return nullptr;
        return Alloc(size, name, flags, 16, 0);
    }
    void Free(void* block, size_t) override {
        if (block != nullptr) --live;
        std::free(block);
    }
    std::atomic<int> live{0};
    bool fail = false;
};

// Globals because the handler and the print function are plain function pointers that carry no
// context; SetUp empties both lists.
std::vector<std::string> gAsserts;
std::vector<std::string> gMemoryPrinted;
// The buffer starts zeroed, so a null format is recorded as an empty message instead of being
// read.
bool Capture(const char*, const char*, int, const char*, const char* format, va_list args) {
    char text[512] = {};
    if (format) vsnprintf(text, sizeof text, format, args);
    gAsserts.push_back(text);
    return false;
}
int Print(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gMemoryPrinted.push_back(text);
    return n;
}
// Compares whole messages, so the text must match exactly after formatting, and one match since
// the last clear is enough.
bool Asserted(const char* message) {
    for (const std::string& text : gAsserts)
        if (text == message) return true;
    return false;
}

class KodbMemory : public ::testing::Test {
  protected:
    // The recorders go in before the manager is built, so that anything its constructor reports is
    // captured too. The manager gets two thread slots, which the thread table test fills exactly.
    void SetUp() override {
        gAsserts.clear();
        gMemoryPrinted.clear();
        previous = Vy::GetAssertFailureHandler();
        Vy::SetAssertFailureHandler(Capture);
        SetPrintFunction(Print);
        manager = new MemoryManager(8, 2, &heapA);
        SetEngineMemoryManager(manager);
    }
    void TearDown() override {
        // The engine lets go of the manager before it is deleted. The heaps are counted last,
        // because the manager's own two tables stay allocated from heapA until then.
        SetEngineMemoryManager(nullptr);
        delete manager;
        SetPrintFunction(nullptr);
        Vy::SetAssertFailureHandler(previous);
        EXPECT_EQ(heapA.live.load(), 0);
        EXPECT_EQ(heapB.live.load(), 0);
    }
    Heap heapA, heapB;
    MemoryManager* manager = nullptr;
    Vy::AssertFailureHandler previous = nullptr;
};

TEST_F(KodbMemory, BlocksGoBackToTheAllocatorThatMadeThem) {
    DbLock lock;
    void* fromDefault = manager->Alloc(40, __FILE__, __LINE__);
    ASSERT_NE(fromDefault, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fromDefault) % 16, 0u);
    // SetAllocatorForCurrentThread returns the allocator it replaces, which is how the test knows
    // heapA was current before and heapB after.
    EXPECT_EQ(manager->SetAllocatorForCurrentThread(&heapB), &heapA);
    void* fromB = manager->Alloc(40, __FILE__, __LINE__);
    EXPECT_EQ(heapB.live.load(), 1);
    // Freed while B is current: the first block still goes to A.
    manager->Free(fromDefault, 40);
    EXPECT_EQ(heapA.live.load(), 2);  // the two tables
    EXPECT_EQ(manager->SetAllocatorForCurrentThread(&heapA), &heapB);
    manager->Free(fromB, 40);
    EXPECT_EQ(heapB.live.load(), 0);
}

TEST_F(KodbMemory, ThreadTableFindsEachThreadsAllocator) {
    manager->AddAllocatorForThread(11, &heapB);
    manager->AddAllocatorForThread(12, &heapA);
    // With 11 and 12 both slots are taken. Removing 11 frees one, 13 takes it, and 14 finds none
    // left, which raises the assertion in builds that compile it.
    manager->RemoveAllocatorForThread(11);
    // The other slot is still found wherever it lies.
    manager->AddAllocatorForThread(13, &heapB);
    manager->AddAllocatorForThread(14, &heapB);
    EXPECT_EQ(Asserted("threadAllocator table is full. Cannot add more elements in it."), zqtest::kDebugChecksCompiled);
    std::atomic<Vy::Allocator::ICoreAllocator*> seen{nullptr};
    std::thread other([&] { seen = manager->GetAllocatorForCurrentThread(); });
    other.join();
    EXPECT_EQ(seen.load(), &heapA);  // no slot of its own: the default
    manager->RemoveAllocatorForThread(12);
    manager->RemoveAllocatorForThread(13);
}

TEST_F(KodbMemory, LabelsArePairedAndChecked) {
    ZQ_NEEDS_ASSERTIONS();
    {
        DbLock lock;
        // One push is followed by two pops, so the second pop meets an empty stack and must report
        // it. The inner scope then drops the lock, and the next push runs without one.
        manager->PushMemInfo(KDB_MEMINFO_LOAD, 7);
        EXPECT_EQ(manager->GetPushCount(), 1);
        manager->PopMemInfo();
        manager->PopMemInfo();
        EXPECT_TRUE(Asserted("No info was stored on the stack!"));
    }
    manager->PushMemInfo(KDB_MEMINFO_SETUP);
    EXPECT_TRUE(Asserted("DbManager::sCountRunningThreads>0"));
    DbLock lock;
    manager->PopMemInfo();
    EXPECT_EQ(manager->GetPushCount(), 0);
}

TEST_F(KodbMemory, ReallocKeepsTheOldBlockOnFailure) {
    ZQ_NEEDS_ASSERTIONS();
    DbLock lock;
    auto* block = static_cast<uint8_t*>(manager->Alloc(8, __FILE__, __LINE__));
    // Eight bytes copy the seven letters and the terminator, so the grown block can be compared as
    // a string. The old block has to survive the refused call, since the second Realloc reads from
    // it.
    std::memcpy(block, "abcdefg", 8);
    heapA.fail = true;
    EXPECT_EQ(manager->Realloc(block, 8, 64, __FILE__, __LINE__), nullptr);
    EXPECT_TRUE(Asserted("Not enough memory!"));
    heapA.fail = false;
    auto* grown = static_cast<uint8_t*>(manager->Realloc(block, 8, 64, __FILE__, __LINE__));
    EXPECT_STREQ(reinterpret_cast<char*>(grown), "abcdefg");
    manager->Free(grown, 64);
}

TEST_F(KodbMemory, PoolGrowsByChunksAndReusesFreedNodes) {
    DbLock lock;
    MemPoolBase pool;
    ASSERT_EQ(pool.Init(10, 10, 20), KDB_ERROR_NONE);
    EXPECT_EQ(pool.GetNodeSize() % 8, 0u);
    EXPECT_GE(pool.GetNodeSize(), 10u);
    void* nodes[11];
    // The first chunk holds ten nodes, so the eleventh request makes the pool add its second
    // chunk.
    for (void*& node : nodes) ASSERT_EQ(pool.Alloc(&node), KDB_ERROR_NONE);
    EXPECT_EQ(heapA.live.load(), 4);  // two tables, two chunks
    pool.Free(nodes[3]);
    const auto* bytes = static_cast<const uint8_t*>(nodes[3]);
    // A freed node is filled with 0x55 except for its first pointer's width, which the loop skips.
    // The next Alloc must hand back this same node.
    for (unsigned i = sizeof(void*); i < pool.GetNodeSize(); ++i) EXPECT_EQ(bytes[i], 0x55);
    void* again = nullptr;
    ASSERT_EQ(pool.Alloc(&again), KDB_ERROR_NONE);
    EXPECT_EQ(again, nodes[3]);
    pool.Destroy();
    EXPECT_EQ(heapA.live.load(), 2);
}

TEST_F(KodbMemory, PoolWithoutGrowthRunsOut) {
    DbLock lock;
    MemPoolBase pool;
    // Three initial nodes are raised to ten, so ten requests succeed, and with a growth of 0 the
    // eleventh fails.
    ASSERT_EQ(pool.Init(16, 3, 0), KDB_ERROR_NONE);
    EXPECT_NE(gMemoryPrinted.size(), 0u);
    EXPECT_EQ(gMemoryPrinted[0], "MemPool(): WARNING:  initCount < 5.  Changed to 10.\n");
    void* nodes[10];
    for (void*& node : nodes) ASSERT_EQ(pool.Alloc(&node), KDB_ERROR_NONE);
    void* extra = nullptr;
    EXPECT_EQ(pool.Alloc(&extra), KDB_ERROR_NOMEMORY);
    EXPECT_EQ(Asserted("Kodb: Out of nodes, see _KdbMemPoolInit()"), zqtest::kDebugChecksCompiled);
    pool.Free(nodes[0]);
    EXPECT_EQ(pool.Alloc(&extra), KDB_ERROR_NONE);
    EXPECT_EQ(extra, nodes[0]);
    pool.Free(extra);
    // The second free of the same node is noticed because the node is already the head of the free
    // list.
    pool.Free(extra);
    EXPECT_EQ(Asserted("pBlock != mFreeList"), zqtest::kDebugChecksCompiled);
    pool.Destroy();
}

TEST_F(KodbMemory, FailedChunkLeavesThePoolUnchanged) {
    DbLock lock;
    MemPoolBase pool;
    ASSERT_EQ(pool.Init(16, 5, 5), KDB_ERROR_NONE);
    void* nodes[5];
    for (void*& node : nodes) ASSERT_EQ(pool.Alloc(&node), KDB_ERROR_NONE);
    // All five nodes are in use, so the next request needs a new chunk, which the heap refuses.
    // Once the heap recovers the same request succeeds, so the failure left the pool usable.
    heapA.fail = true;
    void* extra = nullptr;
    EXPECT_EQ(pool.Alloc(&extra), KDB_ERROR_NOMEMORY);
    heapA.fail = false;
    EXPECT_EQ(pool.Alloc(&extra), KDB_ERROR_NONE);
    pool.Destroy();
}

}  // namespace
