// Operations on the calling thread and the library-wide settings: priority
// and processor rules, alertable sleep, early exit, run wrappers, version.
#include <atomic>

#include "engine/thread/assertion.h"
#include "engine/thread/thread.h"
#include "engine/thread/thread_record.h"
#include "engine/thread/thread_time.h"
#include "platform/thread/native_thread.h"

namespace Vy::Thread {
namespace {

std::atomic<RunWrapper> gRunWrapper{nullptr};
std::atomic<RunnableRunWrapper> gObjectRunWrapper{nullptr};

const Version kVersion = {1, 9, 0};

bool SetCallingThreadPriority(void*, int priority) { return platform::SetCurrentThreadPriority(priority); }

}  // namespace

namespace Detail {

// Tries the wanted priority, then one higher each time until the setter accepts. If 5 is refused,
// 6, 7 and so on follow; on reaching time critical that value is tried once and its result
// returned, so the loop ends. A refused value at or below idle goes straight to idle instead of
// climbing.
bool ApplyPriority(int nPriority, PrioritySetter setter, void* target) {
    VY_THREAD_CHECK(nPriority != kThreadPriorityUnknown);
    int priority = nPriority;
    for (;;) {
        if (setter(target, priority)) return true;
        if (priority <= kThreadPriorityIdle) return setter(target, kThreadPriorityIdle);
        ++priority;
        if (priority >= kThreadPriorityTimeCritical) return setter(target, kThreadPriorityTimeCritical);
    }
}

// The processor rule shared by threads and the calling thread.
int ResolveProcessor(int processor) {
    // The count is read once, on the first call. With 8 processors, 10 becomes 2 and 8 becomes 0,
    // while any negative value means no preference.
    static const int count = platform::GetProcessorCount();
    if (processor < 0) return platform::kNoProcessorPreference;
    return processor >= count ? processor % count : processor;
}

}  // namespace Detail

int GetThreadPriority() { return platform::GetCurrentThreadPriority(); }

bool SetThreadPriority(int priority) { return Detail::ApplyPriority(priority, SetCallingThreadPriority, nullptr); }

void SetThreadProcessor(int processor) { platform::SetCurrentThreadProcessor(Detail::ResolveProcessor(processor)); }

int Sleep(const ThreadTime& relativeMs) {
    // Values from kRelativeInfinite upward are cut to one below it, so a huge duration stays a
    // finite sleep. The test comes before the cast, which could otherwise truncate a large value
    // to a short one.
    const uint32_t ms = relativeMs >= kRelativeInfinite ? kRelativeInfinite - 1 : static_cast<uint32_t>(relativeMs);
    return platform::SleepAlertable(ms);
}

void ExitThread(int32_t returnValue) {
    // Found through the thread's own identity, so heap records count too.
    if (ThreadDynamicData* record = GetCurrentThreadRecord()) {
        // Control never returns to ThreadEntry, so its closing steps are done here: store the
        // result, mark the end, forget the identity, and only then release the thread's reference.
        record->mnReturnValue.store(returnValue);
        record->mnStatus.store(Thread::kStatusEnded);
        SetCurrentThreadId(nullptr, kThreadIdInvalid, nullptr, true);
        ReleaseThreadRecord(record);
    } else {
        // A thread without a record may have a handle in the handle table; passing true with a
        // null handle removes and closes it.
        SetCurrentThreadId(nullptr, kThreadIdInvalid, nullptr, true);
    }
    platform::ExitCurrentNativeThread(static_cast<uint32_t>(returnValue));
}

RunWrapper GetThreadRunWrapper() { return gRunWrapper.load(); }

void SetThreadRunWrapper(RunWrapper wrapper) {
    RunWrapper expected = nullptr;
    // The exchange succeeds only while the slot is null, so of two racing callers one wins and the
    // other is reported. Setting null on an empty slot succeeds and leaves it open for a later
    // wrapper.
    if (!gRunWrapper.compare_exchange_strong(expected, wrapper)) VY_THREAD_CHECK(false);
}

RunnableRunWrapper GetObjectThreadRunWrapper() { return gObjectRunWrapper.load(); }

void SetObjectThreadRunWrapper(RunnableRunWrapper wrapper) {
    RunnableRunWrapper expected = nullptr;
    if (!gObjectRunWrapper.compare_exchange_strong(expected, wrapper)) VY_THREAD_CHECK(false);
}

const Version& GetVersion() { return kVersion; }

bool CheckVersion(uint32_t major, uint32_t minor, uint32_t patch) {
    return major == kVersion.mnMajor && minor == kVersion.mnMinor && patch == kVersion.mnPatch;
}

}  // namespace Vy::Thread
