// Asynchronous operations on a device's worker thread: priority order,
// cancellation, waiting, destruction while pending, and opens, reads and
// writes through a drive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/filesys/async_op.h"
#include "engine/filesys/device.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/manager.h"
#include "engine/thread/thread.h"
#include "engine/thread/thread_time.h"
#include "filesys_fixture.h"
#include "test_drivers.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using qv::core::filesys::AsyncOp;
using qv::core::filesys::Handle;

// What a completion callback saw.
struct CallbackRecord {
    // The fields are atomic because the callback may run on the worker while the test reads them.
    std::atomic<int> calls{0};
    // No finished operation is expected to show this status, so it marks a record that no callback
    // has filled yet.
    std::atomic<int> status{AsyncOp::OPSTATUS_NEW};
    std::atomic<Vy::Thread::ThreadId> thread{0};
};

void RecordCallback(AsyncOp* op) {
    CallbackRecord* record = static_cast<CallbackRecord*>(op->GetUserData());
    record->status = op->GetStatus();  // its own result, already set
    record->thread = Vy::Thread::GetThreadId();
    // Counted last, so a thread that sees the new count also sees the status and the thread id
    // stored before it.
    ++record->calls;
}

class AsyncOpTest : public zqtest::FileSysTest {
  protected:
    // The base fixture is set up first, since the device is registered with the manager it
    // provides.
    void SetUp() override {
        FileSysTest::SetUp();
        mBlockingDevice = Manager()->RegisterDevice(&mBlocking);
    }
    // Asking for the result handle waits until the open has ended, so the operation can be a
    // local. A failed open gives null, which is why some tests check the handles before using
    // them.
    Handle* OpenBlocking(const char* name) {
        AsyncOp op;
        op.Open(name, 0);
        return op.GetResultHandle();
    }
    // The operation is a local too, so the close is waited for and has to succeed. The handle must
    // not be used after this call.
    void CloseHandle(Handle* handle) {
        AsyncOp op;
        op.Close(handle);
        EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);
    }

    // The device works through this driver, so the driver has to live until the device has been
    // unregistered.
    zqtest::BlockingDriver mBlocking;
    // Tests that unregister the device themselves set this to null, so that no stale pointer stays
    // behind.
    qv::core::filesys::Device* mBlockingDevice = nullptr;
};

TEST_F(AsyncOpTest, RunsQueuedOperationsByPriorityThenInOrder) {
    // The handles are opened while the gate is still open. From the first read on the worker is
    // held, and the names in the log come from the reads.
    Handle* busy = OpenBlocking("blk:busy");
    Handle* first = OpenBlocking("blk:first0");
    Handle* high = OpenBlocking("blk:high5");
    Handle* second = OpenBlocking("blk:second0");
    ASSERT_TRUE(busy && first && high && second);

    char buffers[4][100];
    // The gate has to close before the first read starts. Otherwise the worker could finish reads
    // as they come in, and their order would show nothing about the queue.
    mBlocking.CloseGate();
    AsyncOp hold, a, b, c;
    hold.Read(busy, buffers[0], 0, 10);
    mBlocking.WaitForReads(1);  // the worker is inside the first read
    // The priorities are 0, 5 and 0. The read with 5 overtakes the one queued before it, and the
    // two with 0 keep the order in which they were queued.
    a.Read(first, buffers[1], 0, 10, nullptr, nullptr, 0);
    b.Read(high, buffers[2], 0, 10, nullptr, nullptr, 5);
    c.Read(second, buffers[3], 0, 10, nullptr, nullptr, 0);
    EXPECT_EQ(a.GetStatus(), AsyncOp::OPSTATUS_PENDING) << "time-out 0 only polls";
    mBlocking.OpenGate();
    // All four have to end before the log is compared and the buffers go out of scope.
    for (AsyncOp* op : {&hold, &a, &b, &c}) EXPECT_EQ(op->WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);

    const std::vector<std::string> expected = {"busy", "high5", "first0", "second0"};
    EXPECT_EQ(mBlocking.Log(), expected);
    for (Handle* handle : {busy, first, high, second}) CloseHandle(handle);
}

TEST_F(AsyncOpTest, RaisingAQueuedPriorityMovesItForward) {
    Handle* busy = OpenBlocking("blk:busy");
    Handle* low = OpenBlocking("blk:low");
    Handle* raised = OpenBlocking("blk:raised");
    char buffer[3][10];
    mBlocking.CloseGate();
    AsyncOp hold, a, b;
    hold.Read(busy, buffer[0], 0, 10);
    mBlocking.WaitForReads(1);
    a.Read(low, buffer[1], 0, 10, nullptr, nullptr, 1);
    b.Read(raised, buffer[2], 0, 10, nullptr, nullptr, 0);
    // The second read moves from 0 to 3 while it waits, which puts it ahead of the first one with
    // 1. Had the priority only counted when the read was queued, "low" would run first.
    b.SetPriority(3);
    mBlocking.OpenGate();
    for (AsyncOp* op : {&hold, &a, &b}) op->WaitForCompletion();
    const std::vector<std::string> expected = {"busy", "raised", "low"};
    EXPECT_EQ(mBlocking.Log(), expected);
    for (Handle* handle : {busy, low, raised}) CloseHandle(handle);
}

TEST_F(AsyncOpTest, CancelOfAQueuedOperationCallsBackOnTheCancellingThread) {
    Handle* busy = OpenBlocking("blk:busy");
    Handle* queued = OpenBlocking("blk:queued");
    char buffer[2][10];
    mBlocking.CloseGate();
    AsyncOp hold, op;
    hold.Read(busy, buffer[0], 0, 10);
    mBlocking.WaitForReads(1);
    CallbackRecord record;
    op.Read(queued, buffer[1], 0, 10, RecordCallback, &record);
    // The worker is still held in the other read, so only the cancelling thread can make this
    // callback. The three checks that follow depend on that.
    op.Cancel();
    EXPECT_EQ(record.calls.load(), 1) << "called back before Cancel returned";
    EXPECT_EQ(record.status.load(), AsyncOp::OPSTATUS_CANCELLED);
    EXPECT_EQ(record.thread.load(), Vy::Thread::GetThreadId());
    EXPECT_EQ(op.GetStatus(), AsyncOp::OPSTATUS_CANCELLED);
    op.Cancel();  // finished: nothing happens
    EXPECT_EQ(record.calls.load(), 1);

    mBlocking.OpenGate();
    hold.WaitForCompletion();
    // The cancelled read must not reach the driver even after the worker is free again.
    EXPECT_EQ(mBlocking.Log(), std::vector<std::string>{"busy"});
    CloseHandle(busy);
    CloseHandle(queued);
}

// The open's copy of its path is freed by its run; an open that never runs
// must free it too (the fixture counts what is left).
TEST_F(AsyncOpTest, ACancelledQueuedOpenMakesNoHandleAndKeepsNoMemory) {
    Handle* busy = OpenBlocking("blk:busy");
    char buffer[10];
    mBlocking.CloseGate();
    AsyncOp hold, open;
    hold.Read(busy, buffer, 0, 10);
    mBlocking.WaitForReads(1);
    // The worker is busy, so this open stays queued until it is cancelled and its run never
    // happens.
    open.Open("blk:never", 0);
    open.Cancel();
    EXPECT_EQ(open.GetStatus(), AsyncOp::OPSTATUS_CANCELLED);
    EXPECT_EQ(open.GetResultHandle(), nullptr);

    mBlocking.OpenGate();
    hold.WaitForCompletion();
    CloseHandle(busy);
}

TEST_F(AsyncOpTest, CancelOfARunningOperationLetsItCompleteOnTheWorker) {
    Handle* busy = OpenBlocking("blk:busy");
    char buffer[10];
    mBlocking.CloseGate();
    CallbackRecord record;
    AsyncOp op;
    op.Read(busy, buffer, 0, 10, RecordCallback, &record);
    // Cancelling only counts as too late once the worker is inside the read, so the test waits for
    // that first.
    mBlocking.WaitForReads(1);
    op.Cancel();
    // Cancel has returned without a callback. The operation is left to finish with its normal
    // result.
    EXPECT_EQ(record.calls.load(), 0);
    mBlocking.OpenGate();
    EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);
    EXPECT_EQ(op.GetResultSize(), 10u);
    EXPECT_EQ(record.calls.load(), 1);
    EXPECT_EQ(record.status.load(), AsyncOp::OPSTATUS_COMPLETE);
    // The callback comes from the device's worker, unlike that of an operation cancelled in the
    // queue.
    EXPECT_NE(record.thread.load(), Vy::Thread::GetThreadId());
    CloseHandle(busy);
}

TEST_F(AsyncOpTest, DestroyingAQueuedOperationCancelsIt) {
    Handle* busy = OpenBlocking("blk:busy");
    Handle* queued = OpenBlocking("blk:queued");
    char buffer[2][10];
    mBlocking.CloseGate();
    AsyncOp hold;
    hold.Read(busy, buffer[0], 0, 10);
    mBlocking.WaitForReads(1);
    // Declared outside the block, because the destructor of the operation still calls back into
    // it.
    CallbackRecord record;
    {
        AsyncOp op;
        op.Read(queued, buffer[1], 0, 10, RecordCallback, &record);
    }
    // No wait is needed: the destructor cancels on this thread, and the callback is done when the
    // block ends.
    EXPECT_EQ(record.calls.load(), 1);
    EXPECT_EQ(record.status.load(), AsyncOp::OPSTATUS_CANCELLED);
    mBlocking.OpenGate();
    hold.WaitForCompletion();
    EXPECT_EQ(mBlocking.Log(), std::vector<std::string>{"busy"}) << "the destroyed operation never ran";
    CloseHandle(busy);
    CloseHandle(queued);
}

TEST_F(AsyncOpTest, DestroyingARunningOperationWaitsForTheWorker) {
    Handle* busy = OpenBlocking("blk:busy");
    char buffer[10];
    mBlocking.CloseGate();
    CallbackRecord record;
    // The thread outlives the block and is joined after it, so nothing but the operation's
    // destructor makes the test wait for the read.
    std::thread opener;
    {
        AsyncOp op;
        op.Read(busy, buffer, 0, 10, RecordCallback, &record);
        mBlocking.WaitForReads(1);
        // Whenever the gate opens, the destructor must not return before the
        // callback has run.
        opener = std::thread([this] { mBlocking.OpenGate(); });
    }
    // The record can be read right away only because the destructor waited for the callback. If it
    // returned early, the worker would go on with a dead operation.
    EXPECT_EQ(record.calls.load(), 1);
    EXPECT_EQ(record.status.load(), AsyncOp::OPSTATUS_COMPLETE);
    opener.join();
    CloseHandle(busy);
}

// A device that goes while operations wait in its queue cancels them at
// once: their waiters wake while the worker is still busy, an open frees its
// copy of the path (the fixture counts what is left), and the running
// operation still ends.
TEST_F(AsyncOpTest, AGoingDeviceCancelsWhatItsQueueHolds) {
    mBlocking.CloseGate();
    AsyncOp held, open, waited;
    CallbackRecord record;
    held.Open("blk:held", 0);
    mBlocking.WaitForReads(1);  // the worker is inside the held open
    open.Open("blk:never", 0, RecordCallback, &record);
    waited.Open("blk:neither", 0);

    std::atomic<int> woken{AsyncOp::OPSTATUS_NEW};
    // The wait has a limit, so a waiter that is never woken fails the check below instead of
    // hanging the test.
    std::thread waiter([&] { woken = waited.GetStatus(Vy::Thread::GetThreadTime() + 10000); });
    // Unregistering has to wait for the worker, which is held at the gate that this test opens
    // later. On the test's own thread it would block for good.
    std::thread stopper([&] { EXPECT_TRUE(Manager()->UnregisterDevice(mBlockingDevice)); });
    // This join comes before the gate opens, which shows that the cancelled operation woke its
    // waiter while the worker was still held.
    waiter.join();
    EXPECT_EQ(woken.load(), AsyncOp::OPSTATUS_CANCELLED) << "the waiter was not woken";
    EXPECT_EQ(record.calls.load(), 1);
    EXPECT_EQ(record.status.load(), AsyncOp::OPSTATUS_CANCELLED);

    mBlocking.OpenGate();
    // Only after this join has the device gone, so its pointer is dropped here and not earlier.
    stopper.join();
    mBlockingDevice = nullptr;
    // The device is gone: only the operations' own statuses are read.
    EXPECT_EQ(held.GetStatus(Vy::Thread::kTimeoutImmediate), AsyncOp::OPSTATUS_FAILED);
    EXPECT_EQ(open.GetStatus(Vy::Thread::kTimeoutImmediate), AsyncOp::OPSTATUS_CANCELLED);
    EXPECT_EQ(mBlocking.Log(), std::vector<std::string>{"held"}) << "a cancelled operation ran";
}

// A file counts as open on its device from its open to its close. A device
// that goes with files still open, a close its end cancelled among them,
// reports them: their handles can no longer be closed through it.
TEST_F(AsyncOpTest, ADeviceCountsItsOpenFilesAndReportsThoseLeftAsItGoes) {
    ZQ_NEEDS_ASSERTIONS();
    // Each case registers a blocking device of its own under the same name.
    EXPECT_TRUE(Manager()->UnregisterDevice(mBlockingDevice));
    mBlockingDevice = nullptr;
    struct Case {
        const char* what;
        int opened;
        // These closes complete before the device goes and lower its count of open files.
        int closedBefore;
        bool closeCancelledByTheEnd;  // the last file's close waits in the queue as the device goes
    };
    // The files left open are 2 - 2 = 0, 2 - 1 = 1 and 1 - 0 = 1. In the last row a close is
    // requested, but it never runs.
    const Case cases[] = {
        {"every file closed", 2, 2, false},
        {"one file left open", 2, 1, false},
        {"a close the device's end cancels", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The driver is made anew for each row and outlives its device, which is unregistered
        // before the row ends. The files left over still need it afterwards.
        zqtest::BlockingDriver driver;
        qv::core::filesys::Device* device = Manager()->RegisterDevice(&driver);
        ASSERT_NE(device, nullptr);
        // A capture for each row keeps its reports apart, so the exact number of failed checks can
        // be compared below.
        zqtest::DispatchCapture capture;
        std::vector<Handle*> files;
        for (int i = 0; i < c.opened; ++i) files.push_back(OpenBlocking("blk:file"));
        for (int i = 0; i < c.closedBefore; ++i) CloseHandle(files[i]);
        const int left = c.opened - c.closedBefore;
        EXPECT_EQ(device->GetOpenFileCount(), uint32_t(left));

        if (c.closeCancelledByTheEnd) {
            AsyncOp read, close;
            char buffer[10];
            driver.CloseGate();
            // This read keeps the worker busy, so the close that follows stays in the queue until
            // the device goes.
            read.Read(files.back(), buffer, 0, sizeof buffer);
            driver.WaitForReads(1);
            close.Close(files.back());
            // A thread of its own, because unregistering returns only after the gate has been
            // opened below.
            std::thread stopper([&] { EXPECT_TRUE(Manager()->UnregisterDevice(device)); });
            // The device lives until its worker, held in the read, has ended.
            EXPECT_EQ(close.GetStatus(Vy::Thread::GetThreadTime() + 10000), AsyncOp::OPSTATUS_CANCELLED);
            // The gate opens after the close has been seen as cancelled. If it opened earlier, the
            // worker might still run the close and the file would not be left over.
            driver.OpenGate();
            stopper.join();
        } else {
            EXPECT_TRUE(Manager()->UnregisterDevice(device));
        }
        const std::string report =
            std::to_string(left) + " file(s) still open on device blk: as it goes: their owners must close them first.";
        // With no file left, the text must not appear at all. The next check also rules out any
        // other failed check.
        EXPECT_EQ(capture.ReportedMessage(report), left != 0);
        EXPECT_EQ(capture.asserts.size(), left != 0 ? 1u : 0u);
        // What Handle::Destroy does for the files left, without the device.
        for (int i = c.closedBefore; i < c.opened; ++i) {
            // The driver's handle is read from the object, so the driver closes it before the
            // object's memory is freed.
            files[i]->mpDriver->Close(files[i]->mpDriverHandle);
            qv::core::filesys::Manager::Free(files[i]);
        }
    }
}

TEST_F(AsyncOpTest, OtherThreadsSeePendingUntilTheCallbackHasReturned) {
    Handle* file = OpenBlocking("blk:file");
    // Lets the test stop the worker inside the callback: the callback sets entered and waits for
    // released, and the test does the reverse. The fields are shared under the mutex.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        int seenStatus = AsyncOp::OPSTATUS_NEW;
    } gate;
    // The lambda captures nothing, since the state has to travel through the operation's user
    // data.
    auto holdCallback = [](AsyncOp* op) {
        Gate* g = static_cast<Gate*>(op->GetUserData());
        std::unique_lock<std::mutex> lock(g->mutex);
        g->seenStatus = op->GetStatus();
        g->entered = true;
        g->changed.notify_all();
        // Waiting gives up the mutex, so the test thread can look at entered and set released. The
        // condition is tested again on each wake, so a chance wake does not end the callback
        // early.
        g->changed.wait(lock, [g] { return g->released; });
    };
    char buffer[10];
    AsyncOp op;
    op.Read(file, buffer, 0, 10, holdCallback, &gate);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // Once entered is set, the worker stays in the callback until released is set. The two
        // status checks below therefore cannot race with its end.
        gate.changed.wait(lock, [&] { return gate.entered; });
    }
    EXPECT_EQ(gate.seenStatus, AsyncOp::OPSTATUS_COMPLETE) << "the callback sees its own result";
    // The same operation shows two statuses at one moment: its callback already sees the result,
    // and other threads still see it pending.
    EXPECT_EQ(op.GetStatus(), AsyncOp::OPSTATUS_PENDING) << "the callback still runs";
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        // Set under the mutex, so the change cannot fall between the callback's test of the flag
        // and its sleep.
        gate.released = true;
        gate.changed.notify_all();
    }
    EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);
    CloseHandle(file);
}

TEST_F(AsyncOpTest, ReadsInPiecesOfTheDriversPreferredSize) {
    // A drive whose driver reads 7 bytes at a time.
    class SmallReads : public qv::core::filesys::PCFileDeviceDriver {
      public:
        using PCFileDeviceDriver::PCFileDeviceDriver;
        // With pieces of 7 bytes, the read of 90 takes twelve full ones (84 bytes) and a last one
        // of 6.
        int GetOptimalReadSize() override { return 7; }
    } driver("S:", mDriveRoot.c_str());
    Manager()->RegisterDevice(&driver);
    std::string content;
    // The pattern repeats after 26 characters, which is no multiple of 7, so pieces put in the
    // wrong order would change the text.
    for (int i = 0; i < 100; ++i) content += static_cast<char>('a' + i % 26);
    WriteHostFile("pieces.txt", content);

    AsyncOp op;
    op.Open("S:/pieces.txt", 0);
    Handle* handle = op.GetResultHandle();
    ASSERT_NE(handle, nullptr);
    char buffer[100];
    // The start at 3 also checks that each piece adds to the requested offset and does not begin
    // at 0.
    op.Read(handle, buffer, 3, 90);
    EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);
    EXPECT_EQ(op.GetResultSize(), 90u);
    EXPECT_EQ(std::string(buffer, 90), content.substr(3, 90));
    op.Close(handle);
    op.WaitForCompletion();
    // The driver is a local object, so its device has to be unregistered before the test returns.
    Manager()->UnregisterDevice(qv::core::filesys::Device::GetInstance("S:"));
}

TEST_F(AsyncOpTest, OpensReadsAndWritesThroughADrive) {
    WriteHostFile("data/file.bin", std::string(100, 'x'));
    AsyncOp op;
    op.Open("T:/data/file.bin", qv::core::filesys::FOPEN_WRITE);
    Handle* handle = op.GetResultHandle();
    ASSERT_NE(handle, nullptr);
    // No wait comes before this, because asking for the handle already waited for the open.
    EXPECT_EQ(op.GetStatus(), AsyncOp::OPSTATUS_COMPLETE);
    EXPECT_EQ(handle->mSize, 100u);

    // A read past the end returns what is there.
    char buffer[100];
    // Only 100 - 60 = 40 bytes are there. The read still completes, and the result size tells how
    // many bytes of the buffer are valid.
    op.Read(handle, buffer, 60, 100);
    EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);
    EXPECT_EQ(op.GetResultSize(), 40u);

    // Writing at offset 100, the old end, extends the file by 4 bytes. The size kept in the handle
    // must follow to 104 without a new open.
    op.Write(handle, "tail", 100, 4);
    EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);
    EXPECT_EQ(op.GetResultSize(), 4u);
    EXPECT_EQ(handle->mSize, 104u);
    op.Close(handle);
    EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);
    EXPECT_EQ(ReadHostFile("data/file.bin"), std::string(100, 'x') + "tail");
}

TEST_F(AsyncOpTest, AFailedWriteEndsAsFailed) {
    WriteHostFile("read_only.txt", "abc");
    AsyncOp op;
    op.Open("T:/read_only.txt", 0);  // read access only
    Handle* handle = op.GetResultHandle();
    ASSERT_NE(handle, nullptr);
    // The open succeeds and only the write fails, so the handle is still valid and has to be
    // closed as usual.
    op.Write(handle, "x", 0, 1);
    EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_FAILED);
    EXPECT_EQ(op.GetResultSize(), 0u);
    op.Close(handle);
    op.WaitForCompletion();
    EXPECT_EQ(ReadHostFile("read_only.txt"), "abc");
}

TEST_F(AsyncOpTest, FailedOpensGiveNoHandle) {
    zqtest::DispatchCapture capture;
    WriteHostFile("exists.txt", "abc");
    const struct {
        const char* path;
        uint32_t flags;
    } cases[] = {
        {"T:/missing.txt", 0},
        {"T:/exists.txt", qv::core::filesys::FOPEN_WRITE | qv::core::filesys::FOPEN_CREATE_NEW},
        {"T:/missing.txt", qv::core::filesys::FOPEN_WRITE | qv::core::filesys::FOPEN_TRUNCATE},
        {"T:/", 0},                     // a directory is not a file
        {"T:/../outside.txt", 0},       // above the drive's directory
        {"nope:/x.txt", 0},             // no such device: fails at once
        {"blk:missing", 0},
    };
    // The file really exists one level above the drive, so the failure below comes from the path
    // leaving the drive and not from a missing file.
    std::ofstream(mRoot / "outside.txt") << "secret";
    for (const auto& c : cases) {
        // A new record for each path shows that a failed open calls back exactly once. This
        // includes the unknown device, where the open fails at once.
        CallbackRecord record;
        AsyncOp op;
        op.Open(c.path, c.flags, RecordCallback, &record);
        EXPECT_EQ(op.GetResultHandle(), nullptr) << c.path;
        EXPECT_EQ(op.GetStatus(), AsyncOp::OPSTATUS_FAILED) << c.path;
        EXPECT_EQ(record.calls.load(), 1) << c.path;
    }
}

TEST_F(AsyncOpTest, CreationModesFollowTheFlags) {
    using namespace qv::core::filesys;
    WriteHostFile("old.txt", "old content");
    const struct {
        const char* path;
        uint32_t flags;
        const char* content;  // after writing "new"
    } cases[] = {
        {"T:/fresh.txt", FOPEN_WRITE | FOPEN_CREATE_NEW, "new"},
        {"T:/old.txt", FOPEN_WRITE | FOPEN_TRUNCATE, "new"},
        {"T:/other.txt", FOPEN_WRITE | FOPEN_CREATE_ALWAYS, "new"},
    };
    for (const auto& c : cases) {
        AsyncOp op;
        op.Open(c.path, c.flags);
        Handle* handle = op.GetResultHandle();
        ASSERT_NE(handle, nullptr) << c.path;
        op.Write(handle, "new", 0, 3);
        op.WaitForCompletion();
        op.Close(handle);
        op.WaitForCompletion();
        // Skipping the three characters of "T:/" gives the name below the drive's directory on the
        // host.
        EXPECT_EQ(ReadHostFile(c.path + 3), c.content) << c.path;
    }
}

TEST_F(AsyncOpTest, FindsARelativePathInTheSecondSearchLocation) {
    // This makes the first location exist without the wanted file, so the search has to go on to
    // the second.
    WriteHostFile("first/only_first.txt", "1");
    WriteHostFile("second/wanted.txt", "second");
    ASSERT_TRUE(Manager()->SetSearchPath("T:/first;T:/second"));
    for (const char* path : {"wanted.txt", "./wanted.txt"}) {
        AsyncOp op;
        op.Open(path, 0);
        Handle* handle = op.GetResultHandle();
        ASSERT_NE(handle, nullptr) << path;
        EXPECT_EQ(handle->mpDevice, mDevice) << "the location's device runs the file";
        char buffer[16] = {};
        // The buffer is larger than the file, so the result size of 6 is needed to build the text.
        op.Read(handle, buffer, 0, sizeof(buffer));
        op.WaitForCompletion();
        EXPECT_EQ(std::string(buffer, op.GetResultSize()), "second");
        op.Close(handle);
        op.WaitForCompletion();
    }
}

TEST_F(AsyncOpTest, CallbacksMayStartTheNextOperation) {
    WriteHostFile("chain.txt", "0123456789");
    // The state has to outlive both operations. The callback finds it through the user data, as
    // the lambda captures nothing.
    struct Chain {
        Handle* handle = nullptr;
        char buffer[10];
        std::atomic<int> step{0};
    } chain;
    AsyncOp op;
    auto onDone = [](AsyncOp* self) {
        Chain* c = static_cast<Chain*>(self->GetUserData());
        // Only the first call starts a read. The read itself has no callback, so step stays at 1.
        if (c->step++ == 0) {
            c->handle = self->GetResultHandle();  // its own result, no wait
            // The operation is started again from within its own callback. It is therefore in use
            // once more before the open has been reported as finished to other threads.
            self->Read(c->handle, c->buffer, 0, 10, nullptr, c);
        }
    };
    op.Open("T:/chain.txt", 0, onDone, &chain);
    // The wait covers the read that the first callback started.
    EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);
    // The size belongs to the read, which shows that the wait did not end with the open.
    EXPECT_EQ(op.GetResultSize(), 10u);
    EXPECT_EQ(chain.step.load(), 1);
    EXPECT_EQ(std::string(chain.buffer, 10), "0123456789");
    op.Close(chain.handle);
    op.WaitForCompletion();
}

// A deferred wake can only be seen while the worker sleeps on its queue: it
// has finished its last operation and been left alone for a while.
void LetTheWorkerFallAsleep() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

TEST_F(AsyncOpTest, AWakeScopeWakesTheWorkerWhenItClosesAndOthersAtOnce) {
    using WakeScope = qv::core::filesys::Device::DeferredWakeScope;
    Handle* low = OpenBlocking("blk:low");
    Handle* high = OpenBlocking("blk:high");
    WriteHostFile("other.txt", "0123456789");
    AsyncOp openOther;
    openOther.Open("T:/other.txt", 0);
    Handle* other = openOther.GetResultHandle();
    ASSERT_TRUE(low && high && other);
    // A worker that was still awake could pick up the reads without any wake, and the checks
    // inside the scope would prove nothing.
    LetTheWorkerFallAsleep();

    char buffers[3][10];
    AsyncOp a, b, c;
    // One point in time for all waits below, so together they cannot exceed it.
    const Vy::Thread::ThreadTime limit = Vy::Thread::GetThreadTime() + 10000;
    {
        const WakeScope outer;
        {
            const WakeScope inner;
            // Queued first but with the lower priority. If the worker ran it before the second
            // read was queued, the log would begin with "low".
            a.Read(low, buffers[0], 0, 10, nullptr, nullptr, 0);
            b.Read(high, buffers[1], 0, 10, nullptr, nullptr, 5);
            // Another device's wake is not held back behind the first one's.
            c.Read(other, buffers[2], 0, 10);
            EXPECT_EQ(c.GetStatus(limit), AsyncOp::OPSTATUS_COMPLETE);
            // Gives the worker time to run in case it was woken too early. The two checks that
            // follow would then see a finished read or a log entry.
            LetTheWorkerFallAsleep();
            EXPECT_EQ(a.GetStatus(), AsyncOp::OPSTATUS_PENDING) << "the worker woke inside the scope";
            EXPECT_TRUE(mBlocking.Log().empty());
        }
        // The inner scope held the wake and gave it at its close.
        EXPECT_EQ(a.GetStatus(limit), AsyncOp::OPSTATUS_COMPLETE);
        // Both waits succeed while the outer scope is still open, so it did not take over the wake
        // of the inner one.
        EXPECT_EQ(b.GetStatus(limit), AsyncOp::OPSTATUS_COMPLETE);
    }
    const std::vector<std::string> expected = {"high", "low"};
    EXPECT_EQ(mBlocking.Log(), expected) << "both were queued before the worker woke";
    EXPECT_EQ(std::string(buffers[2], 10), "0123456789");
    for (Handle* handle : {low, high, other}) CloseHandle(handle);
}

TEST_F(AsyncOpTest, ADeviceThatGoesWhileAScopeHoldsItsWakeIsNotWokenAfter) {
    // The record and the operation stand outside the block, since the callback may come as late as
    // the unregistering inside it.
    CallbackRecord record;
    AsyncOp op;
    {
        const qv::core::filesys::Device::DeferredWakeScope scope;
        op.Open("blk:missing", 0, RecordCallback, &record);
        // The scope still holds a wake for this device. When the scope closes, it must not touch
        // the device any more.
        EXPECT_TRUE(Manager()->UnregisterDevice(mBlockingDevice));
        mBlockingDevice = nullptr;
    }  // the device's memory is gone here
    EXPECT_EQ(record.calls.load(), 1);
    const int status = record.status.load();
    // Two endings are possible: the worker took the open before it stopped and failed on the
    // missing file, or the end of the device cancelled it.
    EXPECT_TRUE(status == AsyncOp::OPSTATUS_CANCELLED || status == AsyncOp::OPSTATUS_FAILED) << status;
}

// A waiter comes back with the callback done whether the read ends at once
// or long after the wait began (its callback still running when the status
// is set), and a time-out still ends the wait.
TEST_F(AsyncOpTest, AWaitEndsWithTheCallbackDoneWhenTheReadEndsSoonOrLate) {
    Handle* file = OpenBlocking("blk:slow");
    struct Finished {
        std::atomic<bool> callbackDone{false};
    };
    auto slowCallback = [](AsyncOp* op) {
        // The delay keeps the callback running for a while after the read. A waiter released as
        // soon as the result is known would see the flag unset.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        static_cast<Finished*>(op->GetUserData())->callbackDone = true;
    };
    // From no delay to 40 ms, so that the wait is tested both with the read ending at once and
    // with a waiter that has been waiting for long.
    const int holdMicroseconds[] = {0, 100, 5000, 40000};
    for (int hold : holdMicroseconds) {
        // Closed anew in each round, because the opener of the round before has left the gate
        // open.
        mBlocking.CloseGate();
        Finished finished;
        char buffer[10];
        AsyncOp op;
        op.Read(file, buffer, 0, sizeof buffer, slowCallback, &finished);
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(hold));
            mBlocking.OpenGate();
        });
        EXPECT_EQ(op.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE) << "held " << hold << " us";
        EXPECT_TRUE(finished.callbackDone.load()) << "held " << hold << " us";
        // The opener refers to locals of this round, so it has to end before they do.
        opener.join();
    }

    mBlocking.CloseGate();
    char buffer[10];
    AsyncOp held;
    held.Read(file, buffer, 0, sizeof buffer);
    // The reads are counted over the whole test: four from the rounds above and this one make
    // five.
    mBlocking.WaitForReads(5);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(held.GetStatus(Vy::Thread::GetThreadTime()), AsyncOp::OPSTATUS_PENDING) << "a time-out already passed";
    EXPECT_EQ(held.GetStatus(Vy::Thread::GetThreadTime() + 5), AsyncOp::OPSTATUS_PENDING);
    // A wide limit, so a slow machine passes, while a wait that ignores its time-out does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The gate must open before the operation goes out of scope, as destroying a running operation
    // waits for its read.
    mBlocking.OpenGate();
    EXPECT_EQ(held.WaitForCompletion(), AsyncOp::OPSTATUS_COMPLETE);
    CloseHandle(file);
}

// Many waiters on their own threads, each woken by the worker that finished
// its operation; none is lost, and each sees its callback's work done.
TEST_F(AsyncOpTest, EveryWaiterIsWokenWithItsCallbackDone) {
    WriteHostFile("w.txt", std::string(4096, 'w'));
    AsyncOp opener;
    opener.Open("T:/w.txt", 0);
    Handle* file = opener.GetResultHandle();
    ASSERT_NE(file, nullptr);
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    // The threads only count their failures here, and the test thread checks the sum after they
    // have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index t is copied, because the loop changes it while the threads run. The shared
        // file and counter are taken by reference.
        threads.emplace_back([&, t] {
            char buffer[512];
            std::atomic<int> called{0};
            auto count = [](AsyncOp* op) { static_cast<std::atomic<int>*>(op->GetUserData())->fetch_add(1); };
            AsyncOp op;
            for (int round = 0; round < kRounds; ++round) {
                // The offset picks one of the eight 512-byte blocks of the file: thread 1 in round
                // 2 reads block (7 + 2) % 8 = 1, at byte 512. The highest, 3584, still leaves a
                // full block. The priorities go from 0 to 2, so the queue is reordered all the
                // time.
                op.Read(file, buffer, static_cast<uint64_t>((t * 7 + round) % 8) * 512, sizeof buffer, count,
                        &called, round % 3);
                // With a limit, a lost wake shows up as a wrong status instead of a thread that
                // never ends.
                const int status = op.GetStatus(Vy::Thread::GetThreadTime() + 10000);
                // The callback must have run exactly once for each round so far by the time the
                // wait returns, so the count is round + 1.
                if (status != AsyncOp::OPSTATUS_COMPLETE || called.load() != round + 1 || buffer[511] != 'w')
                    ++wrong;
            }
        });
    }
    // All reads have to be over before the handle they share is closed.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    CloseHandle(file);
}

}  // namespace
