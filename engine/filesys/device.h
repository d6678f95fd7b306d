// A file-system device: one driver and, unless virtual, one worker thread
// that runs the device's queue of operations in priority order.
//
// Locks: the queue mutex guards the queue and the running and stop flags;
// the completion mutex is held while a finished operation's status is set
// and its callback runs. A worker takes the completion mutex and then, when
// a callback queues work, the queue mutex; nothing takes them the other way
// round except callbacks of cancelled operations that wait on another
// operation. Operations of a virtual device run on the default device.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/filesys/filesys_types.h"
#include "engine/filesys/list_single.h"
#include "engine/thread/sync/condition.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/thread.h"

namespace qv::core::filesys {

class AsyncOp;
class DeviceDriver;

class Device {
  public:
    Device(DeviceDriver* driver, bool isVirtual);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The device of `path`. With a buffer the fully qualified path is built
    // there first and examined; null when it does not fit. Without a colon
    // the default device; an unknown or over-long prefix gives null.
    static Device* GetInstance(const char* path, char* fullyQualifiedPathBuffer = nullptr,
                               size_t bufferSize = kMaxPathLength);

    void InsertOp(AsyncOp* op);
    void ChangeOpPriority(AsyncOp* op, int priority);
    void RemoveOp(AsyncOp* op);
    // Until the operation has finished (its callback included) or the
    // absolute time-out has passed.
    void Wait(AsyncOp* op, const Vy::Thread::ThreadTime& timeoutAbsolute);
    // Starts the device unless it runs; true when it runs.
    bool Start();

    bool IsVirtual() const { return mIsVirtual; }
    bool IsRunning() const { return mRunning.load(std::memory_order_acquire); }
    DeviceDriver* GetDriver() const { return mpDriver; }
    // Files open on the device: handles whose operations it runs. Their
    // owners close them before the device goes; its end reports any left,
    // which can then neither be closed nor freed.
    uint32_t GetOpenFileCount() const { return mOpenFiles.load(std::memory_order_acquire); }

    Device* mpNext = nullptr;  // registration list link

    // While one is open on a thread, the operations that thread queues wake
    // their worker only when the scope closes. A caller that queues while it
    // holds a lock the operation's callback takes opens the scope before it
    // takes the lock, so the worker does not wake only to wait for that lock.
    class DeferredWakeScope {
      public:
        DeferredWakeScope();
        ~DeferredWakeScope();
        DeferredWakeScope(const DeferredWakeScope&) = delete;
        DeferredWakeScope& operator=(const DeferredWakeScope&) = delete;

      private:
        friend class Device;
        // Takes over the wake of `device`; false when another device's wake
        // is already held (that one is woken at once instead).
        bool Hold(Device* device);

        DeferredWakeScope* mpOuter;
        Device* mpDevice = nullptr;
    };

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

  private:
    friend struct Handle;  // counts the files it opens and closes here

    static int32_t ThreadEntry(void* context);
    void Run();
    void StartLocked();
    // The device's end: cancels what waits in the queue and stops the worker.
    void Stop();
    void InsertLocked(AsyncOp* op);
    // An operation that will never run here: its status becomes cancelled
    // and its callback runs on the calling thread.
    void CancelUnrunLocked(AsyncOp* op);
    // Stores the final status and runs the callback on this thread.
    void Finish(AsyncOp* op, int status);
    void SignalCompletion();

    std::atomic<bool> mRunning{false};
    bool mStopRequest = false;  // guarded by mQueueMutex
    bool mEnding = false;       // guarded by mQueueMutex; set for good by Stop
    bool mIsVirtual;
    detail::ListSingle<AsyncOp> mQueue;  // guarded by mQueueMutex, highest priority first
    Vy::Thread::Mutex mQueueMutex;
    Vy::Thread::Condition mQueueCondition;
    Vy::Thread::Thread mThread;
    Vy::Thread::Mutex mCompletionMutex;
    Vy::Thread::Condition mCompletionCondition;
    DeviceDriver* mpDriver;
    // Opened and closed on whichever thread runs the operation.
    std::atomic<uint32_t> mOpenFiles{0};
};

}  // namespace qv::core::filesys
