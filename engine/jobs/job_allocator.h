// Process-wide settings of the job manager: the allocator every part of it
// takes memory from (set before the first scheduler, and set again only
// after ClearAllocator), the callback
// that decides about waits that last too long, and the wait step that all
// waits share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/core_allocator.h"
#include "engine/jobs/job_types.h"

namespace Vy::Jobs {

void SetAllocator(Vy::Allocator::ICoreAllocator& allocator);
Vy::Allocator::ICoreAllocator* GetAllocator();
// Forgets the allocator, so that a program whose allocator ends with its
// stop can set the next one; only once every scheduler is shut down (no
// part of the job manager holds memory from it then).
void ClearAllocator();
void SetTimeoutCallback(TimeoutCallback callback);
TimeoutCallback GetTimeoutCallback();

namespace Detail {

// Seconds a wait may last before the time-out callback is asked.
constexpr float kWaitTimeoutSeconds = 8.0f;

// The performance-counter value a wait starts from.
uint64_t WaitClock();
// Seconds since `start` on the performance counter.
float SecondsSince(uint64_t start);
// One round of a wait: the callback, the sleep, and after kWaitTimeoutSeconds
// the time-out callback. False ends the wait.
bool WaitStep(WaitCallback callback, void* userValue, int sleepMs, uint64_t start);

}  // namespace Detail
}  // namespace Vy::Jobs
