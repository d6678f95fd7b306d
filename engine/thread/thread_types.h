// The values every part of the thread library shares: thread ids, the
// millisecond thread time with its two special time-outs, priorities,
// thread functions, run wrappers and the creation parameters of a thread.
//
// Thread time is 64 bits wide and counts from a fixed origin above 10000, so
// absolute time-outs never wrap; kTimeoutNone is the largest value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
struct NativeThread;
}

namespace Vy::Thread {

class IRunnable;

// Identifies one thread for the whole process; never given to another
// thread, even after this one has ended. 0 is no thread.
using ThreadId = uint64_t;
constexpr ThreadId kThreadIdInvalid = 0;

// The handle of a thread object of the platform; null when there is none.
using ThreadHandle = platform::NativeThread*;

// Absolute milliseconds of GetThreadTime.
using ThreadTime = uint64_t;
constexpr ThreadTime kTimeoutNone = ~ThreadTime(0);  // wait forever
constexpr ThreadTime kTimeoutImmediate = 0;          // try once
// Absolute time-outs at or below this are relative times passed by mistake.
constexpr ThreadTime kMinimumAbsoluteTimeout = 10000;
// A relative wait this long or longer is a miscomputed time-out.
constexpr uint32_t kMaximumRelativeTimeout = 100000000;
constexpr uint32_t kRelativeInfinite = 0xFFFFFFFFu;

// Priorities: 0 normal, -2 lowest, -1 below normal, 1 above normal,
// 2 highest, -15 idle, 15 time critical.
constexpr int kThreadPriorityDefault = 0;
constexpr int kThreadPriorityUnknown = static_cast<int>(0x80000000u);
constexpr int kThreadPriorityLowest = -2;
constexpr int kThreadPriorityHighest = 2;
constexpr int kThreadPriorityIdle = -15;
constexpr int kThreadPriorityTimeCritical = 15;

constexpr int kProcessorDefault = -1;

using ThreadFunction = int32_t (*)(void* context);
// A run wrapper decides how and when to call the thread's function or object.
using RunWrapper = int32_t (*)(ThreadFunction function, void* context);
using RunnableRunWrapper = int32_t (*)(IRunnable* runnable, void* context);

struct ThreadParameters {
    void* mpStack = nullptr;      // must stay null: the system places stacks itself
    uint32_t mnStackSize = 0;     // 0: the platform default
    int mnPriority = kThreadPriorityDefault;  // 0: no priority call is made
    int mnProcessor = kProcessorDefault;      // negative: the library chooses
    bool mbDisablePriorityBoost = false;      // kept for callers; starting ignores it
    const char* mpName = "";
};

constexpr size_t kThreadNameSize = 64;  // 63 characters and the terminator

}  // namespace Vy::Thread
