// Read-write mutexes: stacking readers, a writer that waits for them, the
// writer's own requests, time-outs, and readers released together.
#include "engine/thread/sync/read_write_mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/engine/thread/thread_test_support.h"

namespace {

using namespace Vy::Thread;
using thread_test::After;
using thread_test::AssertionRecorder;
using thread_test::kGenerousMs;

constexpr int kRead = ReadWriteMutex::kLockTypeRead;
constexpr int kWrite = ReadWriteMutex::kLockTypeWrite;

TEST(ReadWriteMutex, ReadersStackAndAWriterWaitsForAllOfThem) {
    ReadWriteMutex rw;
    EXPECT_EQ(rw.Lock(kRead), 1);
    // The count is of read locks, not of threads: one thread takes two and has to give back two.
    EXPECT_EQ(rw.Lock(kRead, After(kGenerousMs)), 2);
    EXPECT_EQ(rw.GetLockCount(kRead), 2);
    std::atomic<int> written{0};
    std::thread writer([&] {
        written = rw.Lock(kWrite, After(kGenerousMs));
        rw.Unlock();
    });
    // Any result of the writer's Lock is non-zero, so this catches a refusal as well as a lock
    // granted too early.
    EXPECT_TRUE(thread_test::StaysFalse([&] { return written.load() != 0; }, 30));
    EXPECT_EQ(rw.Unlock(), 1);
    // One reader of two has left and Unlock said 1, so the writer must still be out; only the
    // Unlock that returns 0 lets it in.
    EXPECT_TRUE(thread_test::StaysFalse([&] { return written.load() != 0; }, 20));
    EXPECT_EQ(rw.Unlock(), 0);
    writer.join();
    EXPECT_EQ(written.load(), 1);
    EXPECT_EQ(rw.GetLockCount(kWrite), 0);
}

TEST(ReadWriteMutex, TheWritersOwnRequestsAreReportedAndRefused) {
    AssertionRecorder reports;
    ReadWriteMutex rw;
    ASSERT_EQ(rw.Lock(kWrite), 1);
    EXPECT_EQ(rw.GetLockCount(kWrite), 1);
    // The writer would be waiting for itself, which no amount of time resolves, so the answer is
    // -1 and not the time-out's -2.
    EXPECT_EQ(rw.Lock(kRead, After(kGenerousMs)), -1);
    EXPECT_EQ(rw.Lock(kWrite, After(kGenerousMs)), -1);
    EXPECT_EQ(reports.Count("mRWMutexData.mThreadIdWriter != GetThreadId()"), 2);
    // A single Unlock reaches 0, so the two refused requests added nothing to the writer's hold.
    EXPECT_EQ(rw.Unlock(), 0);
    EXPECT_EQ(rw.Lock(kRead), 1);
    EXPECT_EQ(rw.Unlock(), 0);
}

TEST(ReadWriteMutex, TimeoutsAndOtherLockTypes) {
    ReadWriteMutex rw;
    // An unknown type gives 0, which is neither a depth nor a negative error, so a caller that
    // tests only for less than 0 takes it for success. Nothing is held after it: the read lock
    // below is the first.
    EXPECT_EQ(rw.Lock(7), 0);
    EXPECT_EQ(rw.GetLockCount(7), 0);
    ASSERT_EQ(rw.Lock(kRead), 1);
    int immediate = 0;
    int shortWait = 0;
    std::thread([&] {
        immediate = rw.Lock(kWrite, kTimeoutImmediate);
        shortWait = rw.Lock(kWrite, After(20));
    }).join();
    EXPECT_EQ(immediate, -2);
    EXPECT_EQ(shortWait, -2);
    EXPECT_EQ(rw.Unlock(), 0);
    EXPECT_EQ(rw.Lock(kWrite, kTimeoutImmediate), 1) << "time-outs left nothing held";
    EXPECT_EQ(rw.Unlock(), 0);
}

TEST(ReadWriteMutex, AWritersReleaseLetsAllWaitingReadersIn) {
    ReadWriteMutex rw;
    ASSERT_EQ(rw.Lock(kWrite), 1);
    std::atomic<int> inside{0};
    std::atomic<int> peak{0};
    thread_test::Gate leave;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            if (rw.Lock(kRead, After(kGenerousMs)) <= 0) return;
            const int now = inside.fetch_add(1) + 1;
            int seen = peak.load();
            // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends
            // when the value is stored or another reader has stored one as high: with now 2 and
            // seen 1, finding 3 there ends it.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            // Each reader keeps its read lock until the gate opens, so a peak of 3 is possible
            // only with all three inside together.
            leave.Pass();
            inside.fetch_sub(1);
            rw.Unlock();
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(inside.load(), 0);
    // This one release has to admit all three; if it woke a single reader, that one would stop at
    // the gate and the peak would stay at 1.
    EXPECT_EQ(rw.Unlock(), 0);
    ASSERT_TRUE(thread_test::Eventually([&] { return peak.load() == 3; }));
    leave.Open();
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(rw.GetLockCount(kRead), 0);
}

}  // namespace
