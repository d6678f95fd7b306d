// An asynchronous file operation: open, close, read, write or flush. The caller
// owns the object; a device's worker thread executes it and then calls its
// completion callback on that thread.
//
// "Finished" means the final status is stored and its callback has returned.
// Other threads see OPSTATUS_PENDING until then; the callback itself sees
// the final status. Destroying an operation that has not finished cancels
// it and waits for the worker first.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/thread/thread_types.h"

namespace qv::core::filesys {

class Device;
struct Handle;

class AsyncOp {
  public:
    enum OpStatus : int {
        OPSTATUS_NEW = -3,
        OPSTATUS_PENDING = 0,
        OPSTATUS_COMPLETE = 1,
        OPSTATUS_CANCELLED = -1,
        OPSTATUS_FAILED = -2,
    };
    using CompletionCallback = void (*)(AsyncOp* op);
    // 0: the operation has queued itself again for its next piece.
    using ExecuteFunction = int (*)(AsyncOp* op);

    AsyncOp() = default;
    ~AsyncOp();
    AsyncOp(const AsyncOp&) = delete;
    AsyncOp& operator=(const AsyncOp&) = delete;

    static void DefaultCompletionCallback(AsyncOp*) {}

    // An open that cannot be queued (unknown device, no memory) finishes at
    // once as OPSTATUS_FAILED, its callback on the calling thread.
    void Open(const char* path, uint32_t openFlags, CompletionCallback callback = nullptr,
              void* userData = nullptr, int priority = 0);
    void Close(Handle* handle, CompletionCallback callback = nullptr, void* userData = nullptr,
               int priority = 0);
    // Closes a handle opened for writing on `temporaryPath`, and the file
    // takes `path`'s name once its bytes are on the storage
    // (DeviceDriver::CommitReplacing). OPSTATUS_FAILED when any step failed;
    // the handle is gone either way.
    void CloseReplacing(Handle* handle, const char* temporaryPath, const char* path,
                        CompletionCallback callback = nullptr, void* userData = nullptr, int priority = 0);
    void Read(Handle* handle, void* buffer, uint64_t position, uint64_t size,
              CompletionCallback callback = nullptr, void* userData = nullptr, int priority = 0);
    void Write(Handle* handle, const void* buffer, uint64_t position, uint64_t size,
               CompletionCallback callback = nullptr, void* userData = nullptr, int priority = 0);
    // Makes the handle's written bytes reach the storage (OPSTATUS_FAILED
    // when the storage refused).
    void Flush(Handle* handle, CompletionCallback callback = nullptr, void* userData = nullptr, int priority = 0);

    // Waits until the absolute time-out (0 only polls).
    int GetStatus(const Vy::Thread::ThreadTime& timeoutAbsolute = Vy::Thread::kTimeoutImmediate);
    int WaitForCompletion();
    Handle* GetResultHandle();
    uint64_t GetResultSize();
    void* GetUserData() const { return mpUserData; }
    int GetPriority() const { return mPriority; }
    void SetPriority(int priority);
    void Cancel();

    AsyncOp* mpNext = nullptr;  // device queue link

  private:
    friend class Device;

    bool Begin(Device* device, CompletionCallback callback, void* userData, int priority,
               ExecuteFunction execute);
    // Finished as seen from the calling thread.
    bool IsFinishedForCaller() const;
    Device* QueueDevice() const;
    // Waits until the operation is finished for this caller, or the time-out.
    void WaitFinished(const Vy::Thread::ThreadTime& timeoutAbsolute);
    void FailAtOnce(Device* device);
    // An open taken off its queue before it ran frees its copy of the path.
    void DropUnrunOpen();

    static int ExecuteOpen(AsyncOp* op);
    static int ExecuteClose(AsyncOp* op);
    static int ExecuteCloseReplacing(AsyncOp* op);
    static int ExecuteRead(AsyncOp* op);
    static int ExecuteWrite(AsyncOp* op);
    static int ExecuteFlush(AsyncOp* op);

    std::atomic<int> mStatus{OPSTATUS_NEW};
    // Callbacks running for this operation, and the thread of the last one:
    // the status is final for others only when none runs.
    std::atomic<int> mCallbacksRunning{0};
    std::atomic<Vy::Thread::ThreadId> mCallbackThread{Vy::Thread::kThreadIdInvalid};
    int mPriority = 0;
    Handle* mpHandle = nullptr;
    void* mpUserData = nullptr;
    CompletionCallback mpCallback = DefaultCompletionCallback;
    uint64_t mPosition = 0;  // for an open: the open flags
    uint64_t mSize = 0;      // bytes still to transfer
    void* mpBuffer = nullptr;  // for an open: the copy of the path
    uint64_t mResultSize = 0;
    // A waiter reads it while the callback on the worker may start the next
    // operation, which stores it again.
    std::atomic<Device*> mDevice{nullptr};
    ExecuteFunction mpExecute = nullptr;
};

}  // namespace qv::core::filesys
