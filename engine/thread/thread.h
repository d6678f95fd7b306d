// Threads of the thread library: a Thread object starts a named thread with
// a function or a runnable object and shares the thread's record with its
// copies; the free functions act on the calling thread.
//
// A record holds the thread's handle, status and result. It lives while the
// thread runs or any Thread object refers to it, and the handle stays open
// for as long as the record lives, so ids and waits stay valid until then.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/thread/runnable.h"
#include "engine/thread/thread_types.h"

namespace Vy::Thread {

struct ThreadDynamicData;

class Thread {
  public:
    enum Status : int { kStatusNone = 0, kStatusRunning = 1, kStatusEnded = 2 };

    Thread();
    Thread(const Thread& other);
    Thread& operator=(const Thread& other);
    ~Thread();

    // The id of the new thread, 0 on failure (the object then has no record).
    // Pass GetThreadRunWrapper() / GetObjectThreadRunWrapper() for library
    // threads; a null wrapper calls the function or Run directly.
    ThreadId Start(ThreadFunction function, void* context, const ThreadParameters* pTP = nullptr,
                   RunWrapper runWrapper = nullptr);
    ThreadId Start(IRunnable* runnable, void* context, const ThreadParameters* pTP = nullptr,
                   RunnableRunWrapper runWrapper = nullptr);

    // kStatusEnded (and the thread's result) once it has ended, kStatusRunning
    // on time-out, kStatusNone when no thread was started in time, -1 when
    // the wait itself failed. Waiting before Start polls for the start.
    int WaitForExit(const ThreadTime& timeoutAbsolute = kTimeoutNone, int32_t* pReturnValue = nullptr);
    int GetStatus(int32_t* pReturnValue = nullptr) const;

    ThreadId GetId() const;  // kThreadIdInvalid without a record
    int GetPriority() const;  // kThreadPriorityUnknown without a running thread
    bool SetPriority(int priority);
    void SetProcessor(int processor);
    // Ends an alertable Sleep of the thread (or the next one it begins).
    void Wake();
    const char* GetName() const;
    // Keeps the first 63 characters.
    void SetName(const char* name);

    // Thread objects made with new come from the library's allocator, so
    // delete releases the record's reference and then the object's memory.
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept;
    static void operator delete(void*, void*) noexcept {}

  private:
    void Attach(ThreadDynamicData* record);
    void Detach();
    ThreadId StartRecord(ThreadDynamicData* record, const ThreadParameters* pTP);

    struct ThreadData {
        std::atomic<ThreadDynamicData*> mpData{nullptr};  // null until the first start
    } mThreadData;
};

namespace Detail {
// The calling thread's id once it is known, else kThreadIdInvalid; read
// inline because every mutex lock and unlock asks for it.
extern constinit thread_local ThreadId tKnownThreadId;
ThreadId LearnThreadId();
}  // namespace Detail

// The calling thread's id; threads started elsewhere get one on first call.
inline ThreadId GetThreadId() {
    const ThreadId id = Detail::tKnownThreadId;
    return id != kThreadIdInvalid ? id : Detail::LearnThreadId();
}
// The kernel's id of a thread handle, 0 for none.
uint32_t GetSysThreadId(ThreadHandle hThread);

int GetThreadPriority();
// Retries refused priorities upward: -14..-3 end at lowest, 3..14 and higher
// at time critical, -15 and lower at idle.
bool SetThreadPriority(int priority);
// Negative: no preference; values past the processor count wrap around.
void SetThreadProcessor(int processor);
// Alertable: Thread::Wake ends it early. 0 when the time passed, 1 when woken.
int Sleep(const ThreadTime& relativeMs);
// Ends the calling thread with `returnValue`, which its waiters receive.
[[noreturn]] void ExitThread(int32_t returnValue);

// Each wrapper can be set once; a second set is reported and ignored.
RunWrapper GetThreadRunWrapper();
void SetThreadRunWrapper(RunWrapper wrapper);
RunnableRunWrapper GetObjectThreadRunWrapper();
void SetObjectThreadRunWrapper(RunnableRunWrapper wrapper);

struct Version {
    uint32_t mnMajor;
    uint32_t mnMinor;
    uint32_t mnPatch;
};
const Version& GetVersion();
bool CheckVersion(uint32_t major, uint32_t minor, uint32_t patch);

namespace Detail {
// The retry rule of SetPriority and SetThreadPriority over any setter, so
// the rule is the same whatever the platform accepts.
using PrioritySetter = bool (*)(void* target, int priority);
bool ApplyPriority(int priority, PrioritySetter setter, void* target);
}  // namespace Detail

}  // namespace Vy::Thread
