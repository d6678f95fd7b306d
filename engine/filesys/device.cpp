// Devices: path lookup, the priority queue, the worker thread, cancellation
// and waiting.
#include "engine/filesys/device.h"

#include "engine/core/debug/assert.h"
#include "engine/filesys/async_op.h"
#include "engine/filesys/device_driver.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/path_text.h"
#include "engine/thread/thread_time.h"

namespace qv::core::filesys {

namespace {
constinit thread_local Device::DeferredWakeScope* tInnermostWakeScope = nullptr;
}  // namespace

Device::DeferredWakeScope::DeferredWakeScope() : mpOuter(tInnermostWakeScope) { tInnermostWakeScope = this; }

Device::DeferredWakeScope::~DeferredWakeScope() {
    tInnermostWakeScope = mpOuter;
    if (mpDevice != nullptr) mpDevice->mQueueCondition.Signal(false);
}

bool Device::DeferredWakeScope::Hold(Device* device) {
    if (mpDevice != nullptr && mpDevice != device) return false;
    mpDevice = device;
    return true;
}

void* Device::operator new(size_t size) noexcept { return Manager::Allocate(size); }
void Device::operator delete(void* block) noexcept { Manager::Free(block); }

Device::Device(DeviceDriver* driver, bool isVirtual) : mIsVirtual(isVirtual), mpDriver(driver) {}

Device::~Device() {
    Stop();
    // With the worker gone nothing closes a file here any more. A handle
    // still open has lost its device: its owner can no longer close it, so
    // the owners of files must close them before the device is unregistered.
    [[maybe_unused]] const uint32_t openFiles = GetOpenFileCount();
    QV_ASSERT_MSG(openFiles == 0, "%u file(s) still open on device %s as it goes: their owners must close them first.",
                  openFiles, mpDriver->GetName());
}

Device* Device::GetInstance(const char* path, char* fullyQualifiedPathBuffer, size_t bufferSize) {
    Manager* manager = Manager::PeekInstance();
    QV_ASSERT_MSG(manager != nullptr,
                  "FileSys library must be initalized with qv::core::filesys::Init before any file operations are done.");
    if (manager == nullptr || path == nullptr) return nullptr;
    QV_ASSERT_MSG(path != fullyQualifiedPathBuffer, "FilePath != fullyQualifiedPathBuffer");
    if (path == fullyQualifiedPathBuffer) return nullptr;
    if (fullyQualifiedPathBuffer != nullptr) {
        if (!QualifyPath(path, manager->GetCWD(), fullyQualifiedPathBuffer, bufferSize)) return nullptr;
        path = fullyQualifiedPathBuffer;
    }
    const size_t prefix = DevicePrefixLength(path);
    if (prefix == 0) return manager->GetDefaultDevice();
    Device* device = manager->FindDevice(path, prefix);
    if (device == nullptr) {
        // The engine's formatter has no "%.*s": the name is cut here.
        [[maybe_unused]] char name[65];  // read only by the check, which release builds leave out
        const size_t length = prefix < 64 ? prefix : 64;
        for (size_t i = 0; i < length; ++i) name[i] = path[i];
        name[length] = '\0';
        QV_FAIL_MSG("A device with name %s is not registered with the File System Manager.  Install a driver for "
                    "this device with qv::core::filesys::RegisterDevice.",
                    name);
    }
    return device;
}

bool Device::Start() {
    Vy::Thread::ScopedLock lock(mQueueMutex);
    if (!IsRunning()) StartLocked();
    return IsRunning();
}

void Device::StartLocked() {
    if (mEnding || !mpDriver->Init()) return;
    if (mIsVirtual) {
        mRunning.store(true, std::memory_order_release);
        return;
    }
    mStopRequest = false;
    Manager* manager = Manager::PeekInstance();
    const Vy::Thread::ThreadParameters parameters =
        manager != nullptr ? manager->GetDeviceThreadParameters() : Vy::Thread::ThreadParameters();
    if (mThread.Start(ThreadEntry, this, &parameters, Vy::Thread::GetThreadRunWrapper()) ==
        Vy::Thread::kThreadIdInvalid) {
        mpDriver->Shutdown();
        return;
    }
    // The thread marks the device running before it takes the queue mutex,
    // which this caller holds.
    while (!IsRunning()) Vy::Thread::Sleep(1);
}

void Device::Stop() {
    // A wake this thread still holds must not reach the device once it is gone.
    for (DeferredWakeScope* scope = tInnermostWakeScope; scope != nullptr; scope = scope->mpOuter)
        if (scope->mpDevice == this) scope->mpDevice = nullptr;
    // The queued operations belong to their callers, who may be waiting for
    // them: each is cancelled, and so is any operation queued from now on
    // (by a callback, or a worker's next piece), so that no waiter waits for
    // ever and no open keeps its copy of the path. The operation the worker
    // runs finishes first.
    mQueueMutex.Lock();
    mEnding = true;
    const bool wasRunning = IsRunning();
    bool cancelled = false;
    while (AsyncOp* op = mQueue.RemoveHead()) {
        CancelUnrunLocked(op);
        cancelled = true;
    }
    const bool stopThread = wasRunning && !mIsVirtual;
    if (stopThread) mStopRequest = true;
    mQueueMutex.Unlock();
    if (cancelled) SignalCompletion();
    if (stopThread) {
        mQueueCondition.Signal(true);
        mThread.WaitForExit();
    }
    mRunning.store(false, std::memory_order_release);
    if (wasRunning) mpDriver->Shutdown();
}

int32_t Device::ThreadEntry(void* context) {
    static_cast<Device*>(context)->Run();
    return 0;
}

void Device::Run() {
    mRunning.store(true, std::memory_order_release);
    mQueueMutex.Lock();
    while (!mStopRequest) {
        AsyncOp* op = mQueue.RemoveHead();
        if (op == nullptr) {
            if (mQueueCondition.Wait(&mQueueMutex) < 0) break;
            continue;
        }
        mQueueMutex.Unlock();
        const int status = op->mpExecute(op);
        // Zero: the operation has queued itself again and may already be
        // running elsewhere or be gone; it is not touched again here.
        if (status != 0) Finish(op, status);
        mQueueMutex.Lock();
    }
    mQueueMutex.Unlock();
}

void Device::Finish(AsyncOp* op, int status) {
    mCompletionMutex.Lock();
    op->mCallbacksRunning.fetch_add(1);
    op->mCallbackThread.store(Vy::Thread::GetThreadId());
    op->mStatus.store(status);
    op->mpCallback(op);
    // The callback may have started the operation again: leave its fields.
    op->mCallbacksRunning.fetch_sub(1);
    // Waiters count themselves under the mutex before they sleep, so the
    // broadcast may follow the unlock; a waiter woken while the mutex was
    // still held here would only wake to block on it.
    mCompletionMutex.Unlock();
    mCompletionCondition.Signal(true);
}

void Device::InsertLocked(AsyncOp* op) {
    AsyncOp* previous = nullptr;
    for (AsyncOp* current = mQueue.GetHead(); current != nullptr; current = current->mpNext) {
        if (current->mPriority < op->mPriority) break;
        previous = current;
    }
    mQueue.InsertAfter(previous, op);
}

void Device::InsertOp(AsyncOp* op) {
    QV_ASSERT_MSG(!mIsVirtual, "Illegal virtual device call");
    mQueueMutex.Lock();
    if (mEnding) {
        CancelUnrunLocked(op);
        mQueueMutex.Unlock();
        SignalCompletion();
        return;
    }
    if (!IsRunning()) StartLocked();
    InsertLocked(op);
    mQueueMutex.Unlock();
    if (tInnermostWakeScope != nullptr && tInnermostWakeScope->Hold(this)) return;
    mQueueCondition.Signal(false);
}

void Device::ChangeOpPriority(AsyncOp* op, int priority) {
    QV_ASSERT_MSG(!mIsVirtual, "Illegal virtual device call");
    Vy::Thread::ScopedLock lock(mQueueMutex);
    if (mQueue.Remove(op)) {
        op->mPriority = priority;
        InsertLocked(op);
    }
}

void Device::RemoveOp(AsyncOp* op) {
    QV_ASSERT_MSG(!mIsVirtual, "Illegal virtual device call");
    mQueueMutex.Lock();
    const bool removed = mQueue.Remove(op);
    if (removed) CancelUnrunLocked(op);
    mQueueMutex.Unlock();
    if (removed) SignalCompletion();
}

void Device::CancelUnrunLocked(AsyncOp* op) {
    op->DropUnrunOpen();
    op->mCallbacksRunning.fetch_add(1);
    op->mCallbackThread.store(Vy::Thread::GetThreadId());
    op->mStatus.store(AsyncOp::OPSTATUS_CANCELLED);
    op->mpCallback(op);
    op->mCallbacksRunning.fetch_sub(1);
}

void Device::SignalCompletion() {
    // Under the completion mutex, so that a waiter between its check and its
    // wait cannot miss the signal.
    mCompletionMutex.Lock();
    mCompletionCondition.Signal(true);
    mCompletionMutex.Unlock();
}

void Device::Wait(AsyncOp* op, const Vy::Thread::ThreadTime& timeoutAbsolute) {
    QV_ASSERT_MSG(!mIsVirtual, "Illegal virtual device call");
    if (op->IsFinishedForCaller()) return;
    mCompletionMutex.Lock();
    while (!op->IsFinishedForCaller() &&
           (timeoutAbsolute == Vy::Thread::kTimeoutNone || Vy::Thread::GetThreadTime() < timeoutAbsolute)) {
        if (mCompletionCondition.Wait(&mCompletionMutex, timeoutAbsolute) == Vy::Thread::Condition::kResultError)
            break;
    }
    mCompletionMutex.Unlock();
}

}  // namespace qv::core::filesys
