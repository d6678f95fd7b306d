// The job manager's process-wide settings and the wait step. Elapsed wait
// time is read on the stopwatch's performance counter.
#include "engine/jobs/job_allocator.h"

#include <atomic>

#include "engine/stdc/stopwatch/stopwatch.h"
#include "engine/thread/thread.h"

namespace Vy::Jobs {
namespace {

std::atomic<Vy::Allocator::ICoreAllocator*> gAllocator{nullptr};
std::atomic<TimeoutCallback> gTimeoutCallback{nullptr};

}  // namespace

void SetAllocator(Vy::Allocator::ICoreAllocator& allocator) {
    // Replacing an allocator in use would send later frees to one that did not hand out the
    // memory, so ClearAllocator has to come in between.
    VY_ASSERT(gAllocator.load() == 0);
    gAllocator.store(&allocator);
}

void ClearAllocator() { gAllocator.store(nullptr); }

Vy::Allocator::ICoreAllocator* GetAllocator() {
    // The acquire load pairs with the store in SetAllocator, so a thread that sees the pointer
    // also sees the allocator's earlier setup.
    Vy::Allocator::ICoreAllocator* allocator = gAllocator.load(std::memory_order_acquire);
    VY_ASSERT(allocator != 0);
    return allocator;
}

void SetTimeoutCallback(TimeoutCallback callback) { gTimeoutCallback.store(callback); }
TimeoutCallback GetTimeoutCallback() { return gTimeoutCallback.load(); }

namespace Detail {

uint64_t WaitClock() { return qv::core::stdc::Stopwatch::ReadPerformanceCounter(); }

float SecondsSince(uint64_t start) {
    uint64_t frequency = qv::core::stdc::Stopwatch::GetPerformanceCounterFrequency();
    if (frequency == 0) frequency = 1000000000ull;  // the platform counter's own rate
    // The division is done in double and narrowed last: 4,000,000,000 ticks at 1,000,000,000 per
    // second give 4.0.
    return static_cast<float>(static_cast<double>(WaitClock() - start) / static_cast<double>(frequency));
}

bool WaitStep(WaitCallback callback, void* userValue, int sleepMs, uint64_t start) {
    // A null callback acts like one that returns 2, which adds a yield. A result of 0 ends the
    // wait before any sleep, and a negative sleepMs skips the timed sleep.
    int result = 2;
    if (callback != nullptr) {
        result = callback(userValue);
        if (result == 0) return false;
    }
    if (sleepMs >= 0) Vy::Thread::Sleep(static_cast<Vy::Thread::ThreadTime>(sleepMs));
    if (result == 2) Vy::Thread::Sleep(0);
    const TimeoutCallback timeout = GetTimeoutCallback();
    // Since `start` stays the same through a wait, every round past the limit asks the callback
    // again, until it returns false or the wait's condition is met.
    if (timeout != nullptr && SecondsSince(start) > kWaitTimeoutSeconds) return timeout();
    return true;
}

}  // namespace Detail
}  // namespace Vy::Jobs
