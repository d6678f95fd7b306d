// Thread objects: start, wait, status, name, priority and processor.
//
// Start publishes the record only once its handle exists, so a waiter that
// began before the start sees either no record or a complete one. The
// running thread and the object each hold one reference on the record.
#include "engine/thread/thread.h"

#include <cstring>

#include "engine/thread/assertion.h"
#include "engine/thread/thread_allocator.h"
#include "engine/thread/thread_record.h"
#include "engine/thread/thread_time.h"
#include "platform/thread/native_thread.h"

namespace Vy::Thread {

namespace Detail {
int ResolveProcessor(int processor);
}

namespace {

// The counter itself is not wrapped at the processor count; ResolveProcessor does that when the
// value is applied. With 4 processors a value of 5 selects processor 1.
AtomicInteger gRotatingProcessor;          // the last processor handed out by rotation
constexpr int kDefaultProcessorNone = -2;  // the library's default processor: none, so rotate
const int gDefaultProcessor = kDefaultProcessorNone;

// Runs on the new thread and owns one of the two references taken in StartRecord. A non-null
// mpRunnable selects the object path, otherwise mpFunction is called; on either path a wrapper, if
// set, replaces the direct call and must make it itself.
uint32_t ThreadEntry(void* argument) {
    ThreadDynamicData* record = static_cast<ThreadDynamicData*>(argument);
    // The id was stored before the thread was resumed, so GetThreadId needs no lookup here. With
    // false the handle table is left alone, because the record owns this thread's handle.
    SetCurrentThreadId(nullptr, record->mThreadId, record, false);
    record->mnStatus.store(Thread::kStatusRunning);
    int32_t result;
    if (record->mpRunnable != nullptr) {
        result = record->mpRunnableRunWrapper != nullptr
                     ? record->mpRunnableRunWrapper(record->mpRunnable, record->mpContext)
                     : record->mpRunnable->Run(record->mpContext);
    } else {
        result = record->mpRunWrapper != nullptr ? record->mpRunWrapper(record->mpFunction, record->mpContext)
                                                 : record->mpFunction(record->mpContext);
    }
    // The result is stored before the status and before the thread ends, so a waiter released by
    // the handle reads the final value.
    record->mnReturnValue.store(result);
    // The thread forgets its record before giving up its reference; afterwards the record may be
    // gone, which is why the return below uses the local result.
    SetCurrentThreadId(nullptr, kThreadIdInvalid, nullptr, false);
    record->mnStatus.store(Thread::kStatusEnded);
    ReleaseThreadRecord(record);
    return static_cast<uint32_t>(result);
}

bool SetHandlePriority(void* target, int priority) {
    return platform::SetNativeThreadPriority(static_cast<ThreadHandle>(target), priority);
}

}  // namespace

Thread::Thread() = default;

Thread::Thread(const Thread& other) { Attach(other.mThreadData.mpData.load(std::memory_order_acquire)); }

Thread& Thread::operator=(const Thread& other) {
    if (this != &other) {
        ThreadDynamicData* record = other.mThreadData.mpData.load(std::memory_order_acquire);
        // The new reference is taken before the old one is dropped. If both objects already share
        // a record, its count goes up and back down and never dips below where it began.
        if (record != nullptr) AddThreadRecordReference(record);
        Detach();
        mThreadData.mpData.store(record, std::memory_order_release);
    }
    return *this;
}

Thread::~Thread() { Detach(); }

// Overwrites the pointer without releasing what was there, so it may only be used on an object
// that holds no record, as in the copy constructor.
void Thread::Attach(ThreadDynamicData* record) {
    if (record != nullptr) AddThreadRecordReference(record);
    mThreadData.mpData.store(record, std::memory_order_release);
}

void Thread::Detach() {
    // The exchange hands the pointer to one caller only, so this object's reference cannot be
    // released twice. A running thread is not stopped; it keeps the record through its own
    // reference.
    ThreadDynamicData* record = mThreadData.mpData.exchange(nullptr, std::memory_order_acq_rel);
    if (record != nullptr) ReleaseThreadRecord(record);
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers of new must check for it.
void* Thread::operator new(size_t size) noexcept { return Allocate(size, "Vy::Thread::Thread"); }

void Thread::operator delete(void* block) noexcept { Free(block, sizeof(Thread)); }

ThreadId Thread::Start(ThreadFunction function, void* context, const ThreadParameters* pTP, RunWrapper runWrapper) {
    // A reused object lets go of its earlier thread first. If the start then fails, the object is
    // left without a record and GetId returns kThreadIdInvalid.
    Detach();
    VY_THREAD_CHECK(!pTP || (pTP->mpStack == NULL));
    ThreadDynamicData* record = AcquireThreadRecord();
    if (record == nullptr) return kThreadIdInvalid;
    record->mpFunction = function;
    record->mpRunWrapper = runWrapper;
    record->mpContext = context;
    return StartRecord(record, pTP);
}

ThreadId Thread::Start(IRunnable* runnable, void* context, const ThreadParameters* pTP,
                       RunnableRunWrapper runWrapper) {
    Detach();
    VY_THREAD_CHECK(!pTP || (pTP->mpStack == NULL));
    ThreadDynamicData* record = AcquireThreadRecord();
    if (record == nullptr) return kThreadIdInvalid;
    // ThreadEntry tells the two kinds of start apart by this pointer, so it must not be null here.
    record->mpRunnable = runnable;
    record->mpRunnableRunWrapper = runWrapper;
    record->mpContext = context;
    return StartRecord(record, pTP);
}

ThreadId Thread::StartRecord(ThreadDynamicData* record, const ThreadParameters* pTP) {
    // One reference for this object, one for the running thread.
    AddThreadRecordReference(record);
    // Both references are taken before the thread exists, so neither side can free the record
    // under the other, however soon the thread ends.
    AddThreadRecordReference(record);
    ThreadHandle handle = platform::CreateNativeThread(ThreadEntry, record, pTP != nullptr ? pTP->mnStackSize : 0);
    if (handle == nullptr) {
        // No thread will run to drop its reference, so both are released here. mpData has not been
        // set and stays null.
        ReleaseThreadRecord(record);
        ReleaseThreadRecord(record);
        return kThreadIdInvalid;
    }
    record->mhThread = handle;
    record->mnSystemThreadId = platform::GetNativeThreadSystemId(handle);
    record->mThreadId = platform::GetNativeThreadSerial(handle);
    // The record is complete before anyone else can see it.
    mThreadData.mpData.store(record, std::memory_order_release);
    // Name, priority and processor are applied before ResumeNativeThread, so the thread's function
    // already runs with them. These setters find the record through mpData and therefore have to
    // follow the store above.
    if (pTP != nullptr) SetName(pTP->mpName);
    if (pTP != nullptr && pTP->mnPriority != kThreadPriorityDefault) SetPriority(pTP->mnPriority);

    int processor;
    if (pTP != nullptr && pTP->mnProcessor >= 0) {
        processor = pTP->mnProcessor;
        // An explicit request for the processor the rotation stands at moves the rotation on one
        // step, which keeps the next rotated thread from being counted against the same value.
        if (processor == gRotatingProcessor.GetValue()) gRotatingProcessor.Increment();
    } else if (gDefaultProcessor >= 0) {
        processor = gDefaultProcessor;
    } else {
        processor = gRotatingProcessor.Increment();
    }
    SetProcessor(processor);
    // Copied before the resume: once the thread runs it may end and drop its reference, leaving
    // only this object's to keep the record alive.
    const ThreadId id = record->mThreadId;
    platform::ResumeNativeThread(handle);
    return id;
}

// Waits on the record's handle but takes no reference of its own, so this object must keep its
// record until the call returns.
int Thread::WaitForExit(const ThreadTime& timeoutAbsolute, int32_t* pReturnValue) {
    ThreadDynamicData* record = mThreadData.mpData.load(std::memory_order_acquire);
    if (record == nullptr) {
        CheckAbsoluteTimeout(timeoutAbsolute);
        while ((record = mThreadData.mpData.load(std::memory_order_acquire)) == nullptr) {
            // The record is looked up once more before each of these tests, so an immediate
            // time-out still polls once and then returns kStatusNone.
            if (timeoutAbsolute == kTimeoutImmediate || HasTimedOut(timeoutAbsolute)) return kStatusNone;
            Sleep(1);
        }
    }
    if (record->mThreadId == GetThreadId()) {
        // A thread waiting for itself would never wake.
        VY_THREAD_CHECK_TEXT(false, "mThreadData.mpData->mhThread != Vy::Thread::GetThreadId()");
        return kStatusRunning;
    }
    // The deadline is absolute, so time spent polling for the start is already deducted from the
    // wait.
    const int waited = platform::WaitNativeThread(record->mhThread, ToRelativeTimeout(timeoutAbsolute));
    if (waited == platform::kNativeWaitTimeout) return kStatusRunning;
    if (waited != platform::kNativeWaitDone) return -1;
    record->mnStatus.store(kStatusEnded);
    if (pReturnValue != nullptr) *pReturnValue = record->mnReturnValue.load();
    return kStatusEnded;
}

int Thread::GetStatus(int32_t* pReturnValue) const {
    ThreadDynamicData* record = mThreadData.mpData.load(std::memory_order_acquire);
    if (record == nullptr) return kStatusNone;
    // The handle decides, not mnStatus: a thread that has stored kStatusEnded but is still leaving
    // ThreadEntry counts as running, and so does one not yet resumed.
    if (!platform::HasNativeThreadEnded(record->mhThread, nullptr)) return kStatusRunning;
    record->mnStatus.store(kStatusEnded);
    if (pReturnValue != nullptr) *pReturnValue = record->mnReturnValue.load();
    return kStatusEnded;
}

ThreadId Thread::GetId() const {
    ThreadDynamicData* record = mThreadData.mpData.load(std::memory_order_acquire);
    return record != nullptr ? record->mThreadId : kThreadIdInvalid;
}

int Thread::GetPriority() const {
    ThreadDynamicData* record = mThreadData.mpData.load(std::memory_order_acquire);
    if (record == nullptr) return kThreadPriorityUnknown;
    return platform::GetNativeThreadPriority(record->mhThread);
}

bool Thread::SetPriority(int priority) {
    ThreadDynamicData* record = mThreadData.mpData.load(std::memory_order_acquire);
    if (record == nullptr) return false;
    return Detail::ApplyPriority(priority, SetHandlePriority, record->mhThread);
}

void Thread::SetProcessor(int processor) {
    ThreadDynamicData* record = mThreadData.mpData.load(std::memory_order_acquire);
    if (record != nullptr) platform::SetNativeThreadProcessor(record->mhThread, Detail::ResolveProcessor(processor));
}

void Thread::Wake() {
    ThreadDynamicData* record = mThreadData.mpData.load(std::memory_order_acquire);
    if (record != nullptr) platform::WakeNativeThread(record->mhThread);
}

// The pointer leads into the record: it is valid only while the record lives, and a later SetName
// changes the text behind it.
const char* Thread::GetName() const {
    ThreadDynamicData* record = mThreadData.mpData.load(std::memory_order_acquire);
    return record != nullptr ? record->mName : "";
}

void Thread::SetName(const char* name) {
    ThreadDynamicData* record = mThreadData.mpData.load(std::memory_order_acquire);
    if (record == nullptr || name == nullptr) return;
    strncpy(record->mName, name, kThreadNameSize - 1);
    // strncpy adds no terminator when the name fills the space, so the last byte is set by hand.
    record->mName[kThreadNameSize - 1] = '\0';
    if (record->mhThread != nullptr) platform::SetNativeThreadName(record->mhThread, record->mName);
}

}  // namespace Vy::Thread
