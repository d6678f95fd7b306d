// The small pieces under the threads: atomics, spin locks, thread time and
// time-out conversion, TLS slots and the check report.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/thread/atomic.h"
#include "engine/thread/spin_lock.h"
#include "engine/thread/thread_time.h"
#include "engine/thread/tls_slot.h"
#include "tests/engine/thread/thread_test_support.h"

namespace {

using namespace Vy::Thread;
using thread_test::AssertionRecorder;

// Each call is checked for what it returns as well as what it stores, because some return the old
// value and others the new one.
TEST(AtomicInteger, OperationsReturnWhatTheirCallersRelyOn) {
    AtomicInteger value(5);
    // The new value comes first and the expected value second. With 5 stored, (9, 4) fails and
    // changes nothing, while (9, 5) stores 9.
    EXPECT_FALSE(value.CompareAndSwap(9, 4));
    EXPECT_EQ(value.GetValue(), 5);
    EXPECT_TRUE(value.CompareAndSwap(9, 5));
    EXPECT_EQ(value.SetValue(3), 9);
    EXPECT_EQ(&(value = 7), &value);
    EXPECT_EQ(value.GetValue(), 7);
    // Increment and Decrement return the value after the change, but the postfix form returns the
    // one before it: 7 comes back while 6 is stored.
    EXPECT_EQ(value.Increment(), 8);
    EXPECT_EQ(value.Decrement(), 7);
    EXPECT_EQ(value--, 7);
    EXPECT_EQ(value.GetValue(), 6);
    EXPECT_EQ(value.Add(10), 16);
    EXPECT_EQ(value.Subtract(20), -4);
    value = 0x7FFFFFFF;
    EXPECT_EQ(value.Increment(), static_cast<int32_t>(0x80000000u)) << "wraps like the processor";
}

TEST(AtomicInteger, ConcurrentIncrementsAreNotLost) {
    AtomicInteger counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) counter.Increment();
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Four threads add 20000 each. An increment that was not atomic could overwrite another and
    // leave the total short of 80000.
    EXPECT_EQ(counter.GetValue(), 80000);
}

TEST(AtomicUint64, IncrementCarriesIntoTheHighHalf) {
    Vy::Jobs::Detail::AtomicUint64 word;
    EXPECT_EQ(word.Exchange(0x00000000FFFFFFFFull), 0u);
    // The low 32 bits are all ones, so adding one clears them and must set bit 32. Two separately
    // updated halves could lose that carry.
    EXPECT_EQ(word.Increment(), 0x0000000100000000ull);
    EXPECT_FALSE(word.CompareAndSwap(1, 0));
    EXPECT_TRUE(word.CompareAndSwap(1, 0x0000000100000000ull));
    EXPECT_EQ(word.GetValue(), 1u);
}

TEST(SpinLock, UnlockingAFreeLockIsReportedAndLeavesItFree) {
    AssertionRecorder reports;
    SpinLock lock;
    lock.Unlock();
    // Reports are looked up by the text of the failed check, so rewording that check breaks this
    // count.
    EXPECT_EQ(reports.Count("IsLocked()"), 1);
    EXPECT_FALSE(lock.IsLocked());
    lock.Lock();
    EXPECT_TRUE(lock.IsLocked());
    lock.Unlock();
    // Still one report: the matched Lock and Unlock added none.
    EXPECT_EQ(reports.Total(), 1u);
}

TEST(SpinLock, ScopedGuardsExcludeEachOther) {
    SpinLock lock;
    long long counter = 0;  // guarded by lock
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                ScopedSpinLock guard(lock);
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_FALSE(lock.IsLocked());
}

TEST(ThreadTime, StartsAboveTheAbsoluteCheckAndNeverRunsBack) {
    const ThreadTime first = GetThreadTime();
    // ToRelativeTimeout reports absolute times of 10000 or less, other than kTimeoutImmediate, so
    // a clock starting lower would make early deadlines fail that check.
    EXPECT_GT(first, 10000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // One millisecond less than the sleep is accepted, which leaves room for rounding in a
    // millisecond clock.
    EXPECT_GE(GetThreadTime(), first + 4);
}

TEST(ThreadTime, AbsoluteTimeoutsBecomeRelativeWaits) {
    AssertionRecorder reports;
    EXPECT_EQ(ToRelativeTimeout(kTimeoutNone), kRelativeInfinite);
    EXPECT_EQ(ToRelativeTimeout(kTimeoutImmediate), 0u);
    EXPECT_EQ(ToRelativeTimeout(GetThreadTime() - 100), 0u) << "a passed time-out waits no more";
    const uint32_t left = ToRelativeTimeout(GetThreadTime() + 500);
    EXPECT_LE(left, 500u);
    // The clock moves on between computing the deadline and converting it, so up to 99 ms may be
    // gone from the 500.
    EXPECT_GT(left, 400u);
    EXPECT_EQ(reports.Total(), 0u);

    ToRelativeTimeout(5000);
    EXPECT_EQ(reports.Count("(timeoutAbsolute == kTimeoutImmediate) || (timeoutAbsolute > 10000)"), 1);
    // This is 200000000 ms ahead, past the 100000000 limit on a relative wait, so the second check
    // reports it.
    ToRelativeTimeout(GetThreadTime() + 200000000);
    EXPECT_EQ(reports.Count("(timeoutRelative == INFINITE) || (timeoutRelative < 100000000)"), 1);
    EXPECT_FALSE(HasTimedOut(kTimeoutNone));
    EXPECT_TRUE(HasTimedOut(GetThreadTime()));
}

TEST(TlsSlot, EachThreadSeesItsOwnValue) {
    TlsSlot slot;
    int mine = 1;
    int theirs = 2;
    EXPECT_EQ(slot.GetValue(), nullptr);
    EXPECT_TRUE(slot.SetValue(&mine));
    // Starts non-null, so the null expected below can only come from the new thread's own read of
    // the slot.
    void* seenThere = &mine;
    void* keptThere = nullptr;
    std::thread([&] {
        seenThere = slot.GetValue();
        slot.SetValue(&theirs);
        keptThere = slot.GetValue();
    }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(keptThere, &theirs);
    EXPECT_EQ(slot.GetValue(), &mine);
}

TEST(AssertionFailure, WithoutAHandlerWritesTheExpressionAndGoesOn) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(AssertionFailure("x == y"));
    const std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("Vy::Thread::AssertionFailure: x == y\n"), std::string::npos);
}

}  // namespace
