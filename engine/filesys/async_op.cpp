// Starting, waiting for and cancelling asynchronous operations, and the
// execute steps the worker threads run.
#include "engine/filesys/async_op.h"

#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/device_driver.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/manager.h"
#include "engine/stdc/string_functions.h"
#include "engine/thread/thread.h"
#include "engine/thread/thread_time.h"

namespace qv::core::filesys {
namespace {

// One driver call moves at most this much; larger transfers go in pieces.
constexpr uint64_t kMaxPieceSize = 0x40000000u;

// Peeks rather than creates, so this is null when no manager exists, and QueueDevice passes that
// null on for virtual devices.
Device* DefaultDevice() {
    Manager* manager = Manager::PeekInstance();
    return manager != nullptr ? manager->GetDefaultDevice() : nullptr;
}

}  // namespace

AsyncOp::~AsyncOp() {
    if (mStatus.load() == OPSTATUS_NEW || mDevice == nullptr) return;
    // Also true on the thread that runs this operation's callback; waiting there would mean
    // waiting for itself.
    if (IsFinishedForCaller()) return;
    // Still queued: cancel it. Already taken by a worker: wait for it, in
    // short steps, as a callback may finish it on another device.
    Cancel();
    WaitFinished(Vy::Thread::kTimeoutNone);
}

void AsyncOp::WaitFinished(const Vy::Thread::ThreadTime& timeoutAbsolute) {
    // A callback may queue the operation again on another device, whose
    // completion wakes only that device's waiters: the wait goes in short
    // steps, each on the device the operation is on then.
    while (!IsFinishedForCaller()) {
        Device* device = QueueDevice();
        if (device == nullptr) return;
        const Vy::Thread::ThreadTime now = Vy::Thread::GetThreadTime();
        const bool bounded = timeoutAbsolute != Vy::Thread::kTimeoutNone;
        if (bounded && now >= timeoutAbsolute) return;
        const Vy::Thread::ThreadTime step = now + 10;
        // Waits until the earlier of the step's end and the caller's limit. With now = 100, a
        // limit of 104 waits until 104, while a limit of 500 waits until 110 and then looks up the
        // device again.
        device->Wait(this, bounded && timeoutAbsolute < step ? timeoutAbsolute : step);
    }
}

// A final status alone is not enough: it is stored before the callback runs, and the callback may
// still use the operation. Other threads therefore see it as unfinished until the running count is
// back at 0.
bool AsyncOp::IsFinishedForCaller() const {
    const int status = mStatus.load();
    if (status == OPSTATUS_PENDING) return false;
    if (mCallbacksRunning.load() == 0) return true;
    // The callback reads its own operation's result.
    return mCallbackThread.load() == Vy::Thread::GetThreadId();
}

// Virtual devices do not queue operations themselves; the default device does it for them.
// Inserting, waiting, reprioritising and removing must all go through here, or they would address
// a queue that does not hold the operation.
Device* AsyncOp::QueueDevice() const {
    Device* device = mDevice.load();
    if (device != nullptr && device->IsVirtual()) return DefaultDevice();
    return device;
}

// Claims the operation and fills the fields common to all kinds, but does not queue it. Handle,
// buffer, position and size keep their old values, so each starter sets the ones its execute step
// reads before it calls InsertOp.
bool AsyncOp::Begin(Device* device, CompletionCallback callback, void* userData, int priority,
                    ExecuteFunction execute) {
    // Unfinished includes a final status whose callback still runs on
    // another thread; the callback itself may start the next operation.
    const bool unfinished = mStatus.load() != OPSTATUS_NEW && !IsFinishedForCaller();
    QV_ASSERT_MSG(!unfinished, "This instance already has an unfinished operation associated with it.");
    if (unfinished) return false;
    mDevice = device;
    mpCallback = callback != nullptr ? callback : DefaultCompletionCallback;
    mpUserData = userData;
    mPriority = priority;
    mResultSize = 0;
    // Besides being the step to run, this tells DropUnrunOpen whether mpBuffer is a path copy
    // owned by the operation or memory of the caller.
    mpExecute = execute;
    mStatus.store(OPSTATUS_PENDING);
    return true;
}

// Finishes an operation that never reaches a queue; the callback runs on the calling thread before
// the starter returns.
void AsyncOp::FailAtOnce(Device* device) {
    mDevice = device;
    // The count and thread go up before the final status, so a thread that sees the failure also
    // sees the callback as running. It is a count because the callback may start another operation
    // that fails at once: 1, 2, 1, 0.
    mCallbacksRunning.fetch_add(1);
    mCallbackThread.store(Vy::Thread::GetThreadId());
    mStatus.store(OPSTATUS_FAILED);
    mpCallback(this);
    // This touches the operation after the callback has returned, so on this path the operation
    // must outlive its callback.
    mCallbacksRunning.fetch_sub(1);
}

// Releases the path copy of an open or replacing close whose execute step did not run. Those steps
// clear mpBuffer after freeing it, so a later call does nothing. For reads and writes the buffer
// belongs to the caller and is left alone.
void AsyncOp::DropUnrunOpen() {
    if ((mpExecute != ExecuteOpen && mpExecute != ExecuteCloseReplacing) || mpBuffer == nullptr) return;
    Manager::Free(mpBuffer);
    mpBuffer = nullptr;
}

void AsyncOp::Open(const char* path, uint32_t openFlags, CompletionCallback callback, void* userData,
                   int priority) {
    QV_ASSERT(path != nullptr);
    Device* device = path != nullptr ? Device::GetInstance(path) : nullptr;
    if (!Begin(device, callback, userData, priority, ExecuteOpen)) return;
    mpHandle = nullptr;
    // An open has no file position, so this field carries the open flags to ExecuteOpen.
    mPosition = openFlags;
    mSize = 0;
    mpBuffer = nullptr;
    char* copy = nullptr;
    if (device != nullptr) {
        // The open runs later on a worker thread, when the caller's path may be gone, so the
        // operation keeps its own copy.
        copy = static_cast<char*>(Manager::Allocate(stdc::StringLength(path) + 1));
        if (copy != nullptr) stdc::StringCopy(copy, path);
    }
    if (copy == nullptr) {
        // A null path, an unknown device and a failed allocation all end here, so the callback
        // still runs and reports the failure.
        FailAtOnce(device != nullptr ? device : DefaultDevice());
        return;
    }
    mpBuffer = copy;
    // Queuing comes last: from here on a worker may run the operation, so its fields must already
    // be complete.
    QueueDevice()->InsertOp(this);
}

void AsyncOp::Close(Handle* handle, CompletionCallback callback, void* userData, int priority) {
    QV_ASSERT(handle != nullptr);
    // No operation starts for a null handle: the callback is not called and the previous status
    // stays. The test also has to come before Begin, whose argument reads the handle's device.
    if (handle == nullptr) return;
    if (!Begin(handle->mpDevice, callback, userData, priority, ExecuteClose)) return;
    mpHandle = handle;
    QueueDevice()->InsertOp(this);
}

void AsyncOp::CloseReplacing(Handle* handle, const char* temporaryPath, const char* path, CompletionCallback callback,
                             void* userData, int priority) {
    QV_ASSERT(handle != nullptr && temporaryPath != nullptr && path != nullptr);
    if (handle == nullptr) return;
    if (!Begin(handle->mpDevice, callback, userData, priority, ExecuteCloseReplacing)) return;
    mpHandle = handle;
    // Both paths in one copy, "temporary\0path\0"; without one the handle
    // still closes, and the commit fails.
    mpBuffer = nullptr;
    mSize = 0;
    if (temporaryPath != nullptr && path != nullptr) {
        const size_t temporaryLength = stdc::StringLength(temporaryPath);
        // For "a.tmp" and "a" this takes 5 + 1 + 2 = 8 bytes; the second path starts at offset 6,
        // and mSize keeps 5 so that ExecuteCloseReplacing can find it.
        char* copy = static_cast<char*>(Manager::Allocate(temporaryLength + stdc::StringLength(path) + 2));
        if (copy != nullptr) {
            stdc::StringCopy(copy, temporaryPath);
            stdc::StringCopy(copy + temporaryLength + 1, path);
            mSize = temporaryLength;
        }
        mpBuffer = copy;
    }
    QueueDevice()->InsertOp(this);
}

void AsyncOp::Flush(Handle* handle, CompletionCallback callback, void* userData, int priority) {
    QV_ASSERT(handle != nullptr);
    if (handle == nullptr) return;
    if (!Begin(handle->mpDevice, callback, userData, priority, ExecuteFlush)) return;
    mpHandle = handle;
    QueueDevice()->InsertOp(this);
}

// The buffer is not copied: it must stay valid until the operation has finished, as the worker
// reads straight into it.
void AsyncOp::Read(Handle* handle, void* buffer, uint64_t position, uint64_t size, CompletionCallback callback,
                   void* userData, int priority) {
    QV_ASSERT(handle != nullptr);
    if (handle == nullptr) return;
    if (!Begin(handle->mpDevice, callback, userData, priority, ExecuteRead)) return;
    mpHandle = handle;
    mpBuffer = buffer;
    mPosition = position;
    mSize = size;
    QueueDevice()->InsertOp(this);
}

void AsyncOp::Write(Handle* handle, const void* buffer, uint64_t position, uint64_t size,
                    CompletionCallback callback, void* userData, int priority) {
    QV_ASSERT(handle != nullptr);
    if (handle == nullptr) return;
    if (!Begin(handle->mpDevice, callback, userData, priority, ExecuteWrite)) return;
    mpHandle = handle;
    // Reads and writes share one buffer field, hence the cast; ExecuteWrite only hands the pointer
    // to the driver's Write.
    mpBuffer = const_cast<void*>(buffer);
    mPosition = position;
    mSize = size;
    QueueDevice()->InsertOp(this);
}

// An immediate timeout only polls; any other value waits up to that absolute time. The result
// stays pending while the callback runs on another thread, even though mStatus is already final.
int AsyncOp::GetStatus(const Vy::Thread::ThreadTime& timeoutAbsolute) {
    QV_ASSERT_MSG(mStatus.load() != OPSTATUS_NEW, "No operation started yet");
    QV_ASSERT_MSG(mDevice != nullptr, "No device is associated with this operation\n");
    if (mStatus.load() == OPSTATUS_NEW) return OPSTATUS_NEW;
    if (timeoutAbsolute != Vy::Thread::kTimeoutImmediate) WaitFinished(timeoutAbsolute);
    return IsFinishedForCaller() ? mStatus.load() : static_cast<int>(OPSTATUS_PENDING);
}

int AsyncOp::WaitForCompletion() { return GetStatus(Vy::Thread::kTimeoutNone); }

// Waits without limit. The handle is null after a failed open, and also after a close, which
// clears it.
Handle* AsyncOp::GetResultHandle() {
    QV_ASSERT_MSG(mDevice != nullptr, "Internal FileSys Error");
    WaitForCompletion();
    return mpHandle;
}

// Counts the bytes of all pieces moved so far, including those before a piece that failed. A
// transfer the driver cut short still completes, so compare this with the requested size.
uint64_t AsyncOp::GetResultSize() {
    WaitForCompletion();
    return mResultSize;
}

void AsyncOp::SetPriority(int priority) {
    QV_ASSERT_MSG(mDevice != nullptr, "No device is associated with this operation.");
    if (mDevice == nullptr || priority == mPriority) return;
    // The new priority is not stored here; that is left to the device whose queue holds the
    // operation.
    QueueDevice()->ChangeOpPriority(this, priority);
}

// Only asks for the removal and does not wait; the outcome shows in the status.
void AsyncOp::Cancel() {
    QV_ASSERT_MSG(mDevice != nullptr, "No device is associated with this operation.");
    if (mDevice == nullptr || mStatus.load() != OPSTATUS_PENDING) return;
    QueueDevice()->RemoveOp(this);
}

int AsyncOp::ExecuteOpen(AsyncOp* op) {
    char* path = static_cast<char*>(op->mpBuffer);
    op->mpHandle = Handle::Build(path, static_cast<uint32_t>(op->mPosition), op->mDevice);
    Manager::Free(path);
    op->mpBuffer = nullptr;
    return op->mpHandle != nullptr ? OPSTATUS_COMPLETE : OPSTATUS_FAILED;
}

// The handle is gone either way; a close the storage reported an error on
// fails, so a writer that waits for it learns its bytes may be lost.
int AsyncOp::ExecuteClose(AsyncOp* op) {
    const bool closed = Handle::Destroy(op->mpHandle);
    op->mpHandle = nullptr;
    return closed ? OPSTATUS_COMPLETE : OPSTATUS_FAILED;
}

int AsyncOp::ExecuteCloseReplacing(AsyncOp* op) {
    Handle* handle = op->mpHandle;
    char* paths = static_cast<char*>(op->mpBuffer);
    bool committed = false;
    // Without the path copy or an open driver handle nothing is committed, but the handle is still
    // destroyed below and the operation fails.
    if (paths != nullptr && handle->mpDriver != nullptr && handle->mpDriverHandle != nullptr) {
        committed = handle->mpDriver->CommitReplacing(handle->mpDriverHandle, paths, paths + op->mSize + 1);
        handle->mpDriverHandle = nullptr;  // the driver let it go
    }
    const bool closed = Handle::Destroy(handle);
    op->mpHandle = nullptr;
    Manager::Free(paths);
    op->mpBuffer = nullptr;
    return committed && closed ? OPSTATUS_COMPLETE : OPSTATUS_FAILED;
}

int AsyncOp::ExecuteFlush(AsyncOp* op) {
    Handle* handle = op->mpHandle;
    return handle->mpDriver->Flush(handle->mpDriverHandle) ? OPSTATUS_COMPLETE : OPSTATUS_FAILED;
}

int AsyncOp::ExecuteRead(AsyncOp* op) {
    Handle* handle = op->mpHandle;
    Handle* io = handle->mpIOHandle;
    DeviceDriver* driver = handle->mpDriver;
    // Every piece seeks again, since other operations on the same handle may run while this one is
    // back in the queue.
    if (driver->Seek(handle->mpDriverHandle, op->mPosition, FSEEK_BEGIN, io->mpDriver, io->mpDriverHandle) ==
        kSeekFailed)
        return OPSTATUS_FAILED;
    // The cap also keeps the 32-bit cast below lossless. A read of 0xA0000000 bytes with no
    // optimal size goes as 0x40000000, 0x40000000 and 0x20000000.
    uint64_t piece = op->mSize < kMaxPieceSize ? op->mSize : kMaxPieceSize;
    const int optimal = driver->GetOptimalReadSize();
    // The driver's preferred size can only shrink a piece: 150 bytes at an optimal 64 go as 64, 64
    // and 22.
    if (optimal > 0 && static_cast<uint64_t>(optimal) < piece) piece = static_cast<uint64_t>(optimal);
    const int64_t count = driver->Read(handle->mpDriverHandle, op->mpBuffer, static_cast<uint32_t>(piece),
                                       io->mpDriver, io->mpDriverHandle);
    if (count < 0) return OPSTATUS_FAILED;
    // Clamped to the piece, so a larger count from the driver cannot take mSize below zero or move
    // the buffer past its end.
    const uint64_t moved = static_cast<uint64_t>(count) < piece ? static_cast<uint64_t>(count) : piece;
    op->mSize -= moved;
    op->mPosition += moved;
    op->mResultSize += moved;
    op->mpBuffer = static_cast<char*>(op->mpBuffer) + moved;
    // Only a full piece with bytes left continues. If 100 of those 150 bytes exist, the pieces
    // move 64 and 36, and the short second one ends the read as complete. Queuing again lets other
    // operations run between pieces.
    if (op->mSize != 0 && moved == piece) {
        op->QueueDevice()->InsertOp(op);  // the last touch of the operation here
        return 0;
    }
    return OPSTATUS_COMPLETE;
}

int AsyncOp::ExecuteWrite(AsyncOp* op) {
    Handle* handle = op->mpHandle;
    Handle* io = handle->mpIOHandle;
    DeviceDriver* driver = handle->mpDriver;
    if (driver->Seek(handle->mpDriverHandle, op->mPosition, FSEEK_BEGIN, io->mpDriver, io->mpDriverHandle) ==
        kSeekFailed)
        return OPSTATUS_FAILED;
    // Writes are limited by the cap alone; no optimal size is asked for.
    const uint64_t piece = op->mSize < kMaxPieceSize ? op->mSize : kMaxPieceSize;
    const int64_t count = driver->Write(handle->mpDriverHandle, op->mpBuffer, static_cast<uint32_t>(piece),
                                        io->mpDriver, io->mpDriverHandle);
    if (count < 0) return OPSTATUS_FAILED;
    const uint64_t moved = static_cast<uint64_t>(count) < piece ? static_cast<uint64_t>(count) : piece;
    op->mSize -= moved;
    op->mPosition += moved;
    op->mResultSize += moved;
    op->mpBuffer = static_cast<char*>(op->mpBuffer) + moved;
    // A write may have extended the file, so the handle's size is refreshed after each piece,
    // before InsertOp can pass the operation to another worker.
    handle->mSize = driver->GetSize(handle->mpDriverHandle);
    if (op->mSize != 0 && moved == piece) {
        op->QueueDevice()->InsertOp(op);
        return 0;
    }
    return OPSTATUS_COMPLETE;
}

}  // namespace qv::core::filesys
