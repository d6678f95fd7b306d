// The allocator platform layer: mutex lock counts, fill checks, hex dumps,
// version, time and page size, reserved and committed memory, call stacks,
// symbol names and class names from virtual tables.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "allocator/platform/call_stack.h"
#include "allocator/platform/dbghelp_loader.h"
#include "allocator/platform/gvm_mutex.h"
#include "allocator/platform/gvm_system.h"
#include "allocator/platform/gvm_text.h"

// A C symbol whose name is longer than any name the loader keeps.
#define ZQ_NAME_10 abcdefghij
#define ZQ_CAT(a, b) a##b
#define ZQ_XCAT(a, b) ZQ_CAT(a, b)
#define ZQ_NAME_100                                                                                     \
    ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_NAME_10, ZQ_NAME_10), ZQ_NAME_10), \
                                                              ZQ_NAME_10),                              \
                                                      ZQ_NAME_10),                                      \
                                              ZQ_NAME_10),                                              \
                                      ZQ_NAME_10),                                                      \
                              ZQ_NAME_10),                                                              \
                      ZQ_NAME_10),                                                                      \
            ZQ_NAME_10)
#define ZQ_NAME_1000                                                                                          \
    ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_XCAT(ZQ_NAME_100, ZQ_NAME_100), ZQ_NAME_100), \
                                                              ZQ_NAME_100),                                   \
                                                      ZQ_NAME_100),                                           \
                                              ZQ_NAME_100),                                                   \
                                      ZQ_NAME_100),                                                           \
                              ZQ_NAME_100),                                                                   \
                      ZQ_NAME_100),                                                                           \
            ZQ_NAME_100)
#define ZQ_LONG_NAME ZQ_XCAT(ZQ_XCAT(ZQ_NAME_1000, ZQ_NAME_10), ZQ_XCAT(ZQ_NAME_10, ZQ_NAME_10))  // 1,030 characters

extern "C" __attribute__((visibility("default"), noinline)) int ZQ_LONG_NAME(int x) { return x * 3 + 1; }

namespace zq_test_classes {
struct __attribute__((visibility("default"))) Widget {
    virtual ~Widget() = default;
    virtual int Value() const { return 1; }
};
}  // namespace zq_test_classes

// Exported, so that symbol lookup can name it.
extern "C" __attribute__((visibility("default"), noinline)) size_t CaptureHere(void** addresses, size_t capacity) {
    const size_t n = Vy::Allocator::GetCallStack(addresses, capacity);
    asm volatile("" ::: "memory");  // keeps this frame from becoming a tail call
    return n;
}

namespace Vy::Allocator {
namespace {

TEST(AllocatorPlatformMutex, IsRecursiveAndCountsItsLocks) {
    alignas(kGVMMutexStorageAlignment) unsigned char storage[kGVMMutexStorageSize];
    EXPECT_EQ(GVMMutexCreate(nullptr), nullptr);
    GVMMutex* mutex = GVMMutexCreate(storage);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GVMMutexGetLockCount(mutex), 0);
    {
        ScopedMutexLock outer(mutex);
        ScopedMutexLock inner(mutex);
        EXPECT_EQ(GVMMutexGetLockCount(mutex), 2);
        int shared = 0;
        std::thread other([&] {
            ScopedMutexLock lock(mutex);
            shared = 1;
        });
        EXPECT_EQ(shared, 0);
        GVMMutexUnlock(mutex);
        GVMMutexUnlock(mutex);
        other.join();
        EXPECT_EQ(shared, 1);
        GVMMutexLock(mutex);
        GVMMutexLock(mutex);
    }
    EXPECT_EQ(GVMMutexGetLockCount(mutex), 0);
    ScopedMutexLock none(nullptr);
    GVMMutexDestroy(mutex);
}

TEST(AllocatorPlatformMutex, ExcludesContendingThreadsAndWakesSleepers) {
    alignas(kGVMMutexStorageAlignment) unsigned char storage[kGVMMutexStorageSize];
    GVMMutex* mutex = GVMMutexCreate(storage);
    ASSERT_NE(mutex, nullptr);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    long counter = 0;  // plain: only the mutex guards it
    int wrongCounts = 0;
    std::vector<std::thread> threads;
    GVMMutexLock(mutex);  // held while the threads start, so that they spin out and sleep
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                ScopedMutexLock outer(mutex);
                ScopedMutexLock inner(mutex);
                if (GVMMutexGetLockCount(mutex) != 2) ++wrongCounts;
                ++counter;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counter, 0);
    GVMMutexUnlock(mutex);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
    EXPECT_EQ(wrongCounts, 0);
    EXPECT_EQ(GVMMutexGetLockCount(mutex), 0);
    GVMMutexDestroy(mutex);
}

// The first thread to take a mutex holds it with plain stores afterwards; the
// first other thread that wants it has to wait for that holder to leave and
// revokes the bias for good. Where the process cannot bias, every thread uses
// the shared lock word and the expectations on the bias owner are skipped.
TEST(AllocatorPlatformMutex, BiasHolderIsExcludedUntilItLeaves) {
    alignas(kGVMMutexStorageAlignment) unsigned char storage[kGVMMutexStorageSize];
    GVMMutex* mutex = GVMMutexCreate(storage);
    ASSERT_NE(mutex, nullptr);
    GVMMutexLock(mutex);  // the shared path claims the bias for this thread
    GVMMutexUnlock(mutex);
    if (GVMMutexBiasAvailable()) {
        EXPECT_EQ(mutex->mnBiasOwner.load(), GVMCurrentThreadTag());
    }
    // Held twice through the bias while another thread asks for it.
    GVMMutexLock(mutex);
    GVMMutexLock(mutex);
    if (GVMMutexBiasAvailable()) {
        EXPECT_TRUE(mutex->mbHeldThroughBias);
    }
    std::atomic<bool> otherGotIn{false};
    int countInOther = 0;
    std::thread other([&] {
        ScopedMutexLock lock(mutex);
        countInOther = GVMMutexGetLockCount(mutex);
        otherGotIn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherGotIn.load());
    GVMMutexUnlock(mutex);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherGotIn.load());  // still held once
    GVMMutexUnlock(mutex);
    other.join();
    EXPECT_TRUE(otherGotIn.load());
    EXPECT_EQ(countInOther, 1);
    EXPECT_EQ(mutex->mnBiasOwner.load(), kGVMMutexBiasRevoked);
    // Afterwards the former bias holder queues on the shared word like everyone else.
    {
        ScopedMutexLock lock(mutex);
        EXPECT_FALSE(mutex->mbHeldThroughBias);
        EXPECT_EQ(GVMMutexGetLockCount(mutex), 1);
    }
    GVMMutexDestroy(mutex);
}

// The first lock claims the bias through the shared word and hands the word
// back at once, so the bias holder's later locks, its locks again included,
// all go through the bias and nothing leaves the word taken.
TEST(AllocatorPlatformMutex, ClaimingTheBiasHandsTheSharedWordBack) {
    if (!GVMMutexBiasAvailable()) GTEST_SKIP() << "no process-wide barrier: mutexes start revoked";
    alignas(kGVMMutexStorageAlignment) unsigned char storage[kGVMMutexStorageSize];
    GVMMutex* mutex = GVMMutexCreate(storage);
    ASSERT_NE(mutex, nullptr);
    GVMMutexLock(mutex);
    EXPECT_EQ(mutex->mnBiasOwner.load(), GVMCurrentThreadTag());
    EXPECT_TRUE(mutex->mbHeldThroughBias);
    EXPECT_EQ(mutex->mnState.load(), 0u) << "the shared word is handed back";
    GVMMutexLock(mutex);
    EXPECT_EQ(GVMMutexGetLockCount(mutex), 2);
    GVMMutexUnlock(mutex);
    GVMMutexUnlock(mutex);
    EXPECT_EQ(GVMMutexGetLockCount(mutex), 0);
    EXPECT_EQ(mutex->mnBiasHeld.load(), 0u);
    ASSERT_EQ(mutex->mnState.load(), 0u);
    bool otherGotIn = false;
    std::thread other([&] {
        ScopedMutexLock lock(mutex);
        otherGotIn = true;
    });
    other.join();
    EXPECT_TRUE(otherGotIn);
    GVMMutexDestroy(mutex);
}

// Held through the bias while another thread revokes it: a lock again by the
// holder is one level deeper, not a wait behind the revoker.
TEST(AllocatorPlatformMutex, ALockAgainDuringARevocationIsOneLevelDeeper) {
    if (!GVMMutexBiasAvailable()) GTEST_SKIP() << "no process-wide barrier: mutexes start revoked";
    alignas(kGVMMutexStorageAlignment) unsigned char storage[kGVMMutexStorageSize];
    GVMMutex* mutex = GVMMutexCreate(storage);
    ASSERT_NE(mutex, nullptr);
    GVMMutexLock(mutex);
    GVMMutexUnlock(mutex);
    GVMMutexLock(mutex);  // through the bias
    std::atomic<bool> otherGotIn{false};
    std::thread other([&] {
        ScopedMutexLock lock(mutex);
        otherGotIn = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mutex->mnBiasOwner.load() != kGVMMutexBiasRevoked && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(mutex->mnBiasOwner.load(), kGVMMutexBiasRevoked);
    GVMMutexLock(mutex);
    EXPECT_EQ(GVMMutexGetLockCount(mutex), 2);
    GVMMutexUnlock(mutex);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherGotIn.load()) << "still held once";
    GVMMutexUnlock(mutex);
    other.join();
    EXPECT_TRUE(otherGotIn.load());
    GVMMutexDestroy(mutex);
}

// A bias holder that keeps locking while another thread arrives: the
// revocation races the holder's own lock and unlock, in every phase.
TEST(AllocatorPlatformMutex, RevocationRacingTheBiasHolderLosesNoExclusion) {
    constexpr int kMutexes = 16;
    constexpr int kRounds = 2000;
    for (int round = 0; round < kMutexes; ++round) {
        alignas(kGVMMutexStorageAlignment) unsigned char storage[kGVMMutexStorageSize];
        GVMMutex* mutex = GVMMutexCreate(storage);
        ASSERT_NE(mutex, nullptr);
        GVMMutexLock(mutex);
        GVMMutexUnlock(mutex);
        long counter = 0;  // plain: only the mutex guards it
        int wrongCounts = 0;
        std::atomic<int> holderRound{0};
        auto work = [&](bool holder) {
            for (int i = 0; i < kRounds; ++i) {
                if (holder) holderRound.store(i);
                ScopedMutexLock outer(mutex);
                ScopedMutexLock inner(mutex);
                if (GVMMutexGetLockCount(mutex) != 2) ++wrongCounts;
                const long seen = counter;
                if (i % 16 == 0) std::this_thread::yield();  // widen the window for the other thread
                counter = seen + 1;
            }
        };
        // The other thread arrives at a different round of the holder's run each time.
        const int arrival = round * (kRounds / 2) / kMutexes;
        std::thread other([&] {
            while (holderRound.load() < arrival) {
            }
            work(false);
        });
        work(true);
        other.join();
        EXPECT_EQ(counter, 2L * kRounds) << "mutex " << round;
        EXPECT_EQ(wrongCounts, 0) << "mutex " << round;
        EXPECT_EQ(mutex->mnBiasOwner.load(), kGVMMutexBiasRevoked);
        GVMMutexDestroy(mutex);
    }
}

TEST(AllocatorPlatformText, VerifyFillComparesEveryByte) {
    alignas(16) unsigned char buffer[64];
    std::memset(buffer, 0xDD, sizeof buffer);
    struct Case {
        size_t offset, length;
        size_t differentAt;  // SIZE_MAX: none
        bool expected;
    };
    const Case cases[] = {
        {1, 7, SIZE_MAX, true},   // short, odd address
        {1, 7, 7, false},         // its last byte differs
        {0, 64, SIZE_MAX, true},  // whole words
        {0, 63, 62, false},       // in the byte tail after the words
        {4, 8, 4, false},         // inside a word
        {0, 0, SIZE_MAX, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
        std::memset(buffer, 0xDD, sizeof buffer);
        if (c.differentAt != SIZE_MAX) buffer[c.differentAt] = 0xDC;
        EXPECT_EQ(VerifyFill(buffer + c.offset, c.length, 0xDD), c.expected);
    }
}

TEST(AllocatorPlatformText, HexDumpShowsPairsTabAndCharacters) {
    const unsigned char abc[] = {0x61, 0x62, 0x0A};
    char narrow[16];
    char16_t wide[16];
    MakeHexDump(abc, 3, narrow, wide, 16);
    const char expected[16] = {'6', '1', ' ', '6', '2', ' ', '0', 'a', '\t', 'a', 'b', '.', ' ', ' ', ' ', 0};
    EXPECT_EQ(std::memcmp(narrow, expected, 16), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(wide[i], char16_t(static_cast<unsigned char>(expected[i]))) << i;

    MakeHexDump(abc, 0, narrow, nullptr, 16);
    EXPECT_EQ(std::string(narrow), std::string(15, ' ')) << "no bytes: spaces only, no tab";

    narrow[0] = 'x';
    MakeHexDump(abc, 3, narrow, nullptr, 4);
    EXPECT_EQ(narrow[0], 0) << "too small a buffer holds an empty text";

    // Control bytes, high bytes, quotes and DEL print as dots; DEL shows in the wide text.
    const unsigned char odd[] = {0x01, 0x80, '"', '\'', 0x7F, 'Z'};
    MakeHexDump(odd, sizeof odd, narrow, nullptr, 16);  // shows (16 - 2) / 4 = 3 bytes
    EXPECT_EQ(std::string(narrow, 12), "01 80 22\t...");
    char big[256];
    char16_t bigWide[256];
    MakeHexDump(odd, sizeof odd, big, bigWide, 256);
    EXPECT_EQ(std::string(big, 24), "01 80 22 27 7f 5a\t.....Z");
    EXPECT_EQ(bigWide[18 + 4], char16_t(0x7F));

    unsigned char many[100];
    for (int i = 0; i < 100; ++i) many[i] = static_cast<unsigned char>('A' + i % 26);
    MakeHexDump(many, sizeof many, big, nullptr, 256);
    EXPECT_EQ(big[3 * 63 - 1], '\t') << "256 characters show 63 bytes";
    EXPECT_EQ(big[3 * 63 + 62], 'A' + 62 % 26);
    EXPECT_EQ(big[255], 0);
}

TEST(AllocatorPlatformText, VersionIsExactlyTheLibraryVersion) {
    EXPECT_EQ(GetVersion().mnMajor, 1);
    EXPECT_EQ(GetVersion().mnMinor, 11);
    EXPECT_TRUE(IsVersionCompatible(1, 11, 0));
    EXPECT_FALSE(IsVersionCompatible(1, 11, 2));
    EXPECT_FALSE(IsVersionCompatible(2, 11, 0));
}

TEST(AllocatorPlatformSystem, TimeAndPageSize) {
    const uint64_t microseconds = GetTimeInMicroseconds();
    EXPECT_GT(microseconds, 13'000'000'000'000'000ull) << "counted from 1601, so well past 2012";
    EXPECT_GT(GetTimeInSeconds() + 1, 0u);
    const size_t page = GetPageSize();
    EXPECT_GE(page, 4096u);
    EXPECT_EQ(page & (page - 1), 0u);
}

TEST(AllocatorPlatformSystem, ReservedSpaceIsCommittedAndDecommittedInPlace) {
    const size_t page = GetPageSize();
    char* p = static_cast<char*>(GVMReserveMemory(16 * page));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QueryMemoryState(p, 16 * page), MemoryState::kReserved);
    ASSERT_TRUE(GVMCommitMemory(p, 4 * page));
    EXPECT_EQ(QueryMemoryState(p, 4 * page), MemoryState::kCommitted);
    EXPECT_EQ(QueryMemoryState(p, 5 * page), MemoryState::kReserved) << "part of the range is not committed";
    std::memset(p, 0x11, 4 * page);
    ASSERT_TRUE(GVMDecommitMemory(p + 2 * page, 2 * page));
    EXPECT_EQ(QueryMemoryState(p + 2 * page, page), MemoryState::kReserved);
    ASSERT_TRUE(GVMCommitMemory(p + 2 * page, 2 * page));
    EXPECT_EQ(p[2 * page], 0) << "decommitted contents are dropped";
    EXPECT_EQ(p[0], 0x11);
    ASSERT_TRUE(GVMReleaseMemory(p, 16 * page));
    EXPECT_EQ(QueryMemoryState(p, page), MemoryState::kFree);

    char* mapped = static_cast<char*>(GVMMapMemory(page));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(QueryMemoryState(mapped, page), MemoryState::kCommitted);
    GVMReleaseMemory(mapped, page);
    int onStack = 0;
    EXPECT_EQ(QueryMemoryState(&onStack, sizeof onStack), MemoryState::kCommitted);
    EXPECT_EQ(QueryMemoryState(nullptr, 1), MemoryState::kFree);
}

TEST(AllocatorPlatformSystem, MappingLinesParseOnlyWhenWellFormed) {
    struct Case {
        const char* line;
        bool ok;
        uintptr_t start, end;
        bool r, w, x;
    };
    const Case cases[] = {
        {"7f00-7f80 r-xp 00000000 08:01 1 /lib/x.so", true, 0x7f00, 0x7f80, true, false, true},
        {"00400000-00401000 rw-p 0 0:0 0", true, 0x400000, 0x401000, true, true, false},
        {"1000-2000 ---p", true, 0x1000, 0x2000, false, false, false},
        {"1000-2000", false},
        {"2000-1000 rw-p", false},  // end before start
        {"1000 2000 rw-p", false},
        {"-2000 rw-p", false},
        {"1000-2000 rq-p", false},
        {"ffffffffffffffffff-1 rw-p", false},  // does not fit a word
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MemoryRegionInfo info;
        ASSERT_EQ(ParseMemoryRegionLine(c.line, std::strlen(c.line), &info), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(info.mStart, c.start);
        EXPECT_EQ(info.mEnd, c.end);
        EXPECT_EQ(info.mbReadable, c.r);
        EXPECT_EQ(info.mbWritable, c.w);
        EXPECT_EQ(info.mbExecutable, c.x);
    }
}

TEST(AllocatorPlatformCallStack, CapturesTheCallerFirstAndEndsWithZero) {
    void* frames[32];
    const size_t n = CaptureHere(frames, 32);
    ASSERT_GE(n, 2u);
    EXPECT_LE(n, 31u);
    EXPECT_EQ(frames[n], nullptr);
    char text[2048];
    const size_t written = DescribeCallStack(frames, 1, text, sizeof text);
    EXPECT_EQ(written, std::strlen(text));
    EXPECT_NE(std::string(text).find("CaptureHere"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("() + "), std::string::npos);

    void* one[1] = {reinterpret_cast<void*>(1)};
    EXPECT_EQ(GetCallStack(one, 1), 0u);
    EXPECT_EQ(one[0], nullptr) << "capacity 1 holds only the closing zero";
    EXPECT_EQ(GetCallStack(one, 0), 0u);

    void* three[3];
    EXPECT_EQ(GetCallStack(three, 3), 2u);
    EXPECT_EQ(three[2], nullptr);
}

TEST(AllocatorPlatformCallStack, DescriptionsFitTheirBuffer) {
    void* addresses[3] = {reinterpret_cast<void*>(&ZQ_LONG_NAME), reinterpret_cast<void*>(0x10), nullptr};
    char text[64];
    // A name too long for the buffer is left out; an unknown address shows in hex.
    const size_t written = DescribeCallStack(addresses, 2, text, sizeof text);
    EXPECT_EQ(written, std::strlen(text));
    EXPECT_LT(written, sizeof text);
    EXPECT_NE(std::string(text).find("0x0000000000000010"), std::string::npos) << text;
    char tiny[1] = {'x'};
    EXPECT_EQ(DescribeCallStack(addresses, 2, tiny, 1), 0u);
    EXPECT_EQ(tiny[0], 0);
}

TEST(AllocatorPlatformCallStack, LongSymbolNamesAreCutAndAlwaysTerminated) {
    DbgHelpLoader& loader = GetDbgHelpLoader();
    char name[2048];
    std::memset(name, 'x', sizeof name);
    ASSERT_TRUE(loader.GetSymbolName(reinterpret_cast<void*>(&ZQ_LONG_NAME), name, sizeof name));
    EXPECT_EQ(std::strlen(name), kSymbolNameCapacity - 1);
    EXPECT_EQ(std::string(name, 10), "abcdefghij");

    char small[16];
    std::memset(small, 'x', sizeof small);
    ASSERT_TRUE(loader.GetSymbolName(reinterpret_cast<void*>(&ZQ_LONG_NAME), small, sizeof small));
    EXPECT_EQ(small[15], 0) << "a name that fills the buffer is still terminated";
    EXPECT_EQ(std::string(small), "abcdefghijabcde");
}

TEST(AllocatorPlatformCallStack, MissingLibraryGivesNoFramesAndNoNamesUntilReloaded) {
    DbgHelpLoader& loader = GetDbgHelpLoader();
    loader.Unload();
    SetDbgHelpLibraryName("libzq-no-such-symbol-library.so.0");
    EXPECT_FALSE(loader.Load());
    EXPECT_EQ(loader.mpBacktrace, nullptr);
    EXPECT_EQ(loader.mpSymbolLookup, nullptr);
    char name[64] = "unchanged";
    EXPECT_FALSE(loader.GetSymbolName(reinterpret_cast<void*>(&ZQ_LONG_NAME), name, sizeof name));
    EXPECT_STREQ(name, "unchanged");
    void* frames[8] = {reinterpret_cast<void*>(1)};
    EXPECT_EQ(GetCallStack(frames, 8), 0u);
    EXPECT_EQ(frames[0], nullptr);
    char text[64] = "x";
    EXPECT_EQ(DescribeCallStack(frames, 1, text, sizeof text), 0u);
    EXPECT_EQ(text[0], 0);

    SetDbgHelpLibraryName(nullptr);
    EXPECT_TRUE(loader.GetSymbolName(reinterpret_cast<void*>(&ZQ_LONG_NAME), name, sizeof name)) << "loads again";
    EXPECT_TRUE(loader.mbSymbolsInitialized);
    loader.Unload();
    EXPECT_FALSE(loader.mbSymbolsInitialized);
    AddRefDbgHelp();
    AddRefDbgHelp();
    EXPECT_NE(loader.mpModule, nullptr);
    ReleaseDbgHelp();
    EXPECT_NE(loader.mpModule, nullptr);
    ReleaseDbgHelp();
    EXPECT_EQ(loader.mpModule, nullptr) << "the last user unloads";
}

TEST(AllocatorPlatformClassName, NamesPolymorphicObjectsAndRefusesOtherMemory) {
    zq_test_classes::Widget widget;
    char name[64];
    ASSERT_TRUE(GetClassNameFromVTable(&widget, sizeof widget, name, sizeof name));
    EXPECT_STREQ(name, "Widget");
    char cut[4];
    ASSERT_TRUE(GetClassNameFromVTable(&widget, sizeof widget, cut, sizeof cut));
    EXPECT_STREQ(cut, "Wid");

    EXPECT_FALSE(GetClassNameFromVTable(&widget, 4, name, sizeof name)) << "too small for a table pointer";
    EXPECT_FALSE(GetClassNameFromVTable(&widget, sizeof widget, name, 0));
    const void* notAnObject[2] = {&name, nullptr};  // points at writable memory
    EXPECT_FALSE(GetClassNameFromVTable(notAnObject, sizeof notAnObject, name, sizeof name));
    const void* intoCode[2] = {reinterpret_cast<void*>(&ZQ_LONG_NAME), nullptr};
    EXPECT_FALSE(GetClassNameFromVTable(intoCode, sizeof intoCode, name, sizeof name));
    uintptr_t garbage = 0x10;
    EXPECT_FALSE(GetClassNameFromVTable(&garbage, sizeof garbage, name, sizeof name));
}

}  // namespace
}  // namespace Vy::Allocator
