// Handles forward to the back end they carry.
#include "engine/jobs/handles.h"

#include "engine/jobs/job_allocator.h"
#include "engine/jobs/scheduler_backend.h"

namespace Vy::Jobs {

// The validity test comes first because an invalid handle may have no back end to call.
bool JobInstanceHandle::IsDone() const { return !Valid() || mpBackend->IsDone(*this); }

void JobInstanceHandle::GetEnabler(unsigned*& address, unsigned& value) const {
    // Both outputs are cleared first, so an invalid handle yields a null address and 0 instead of
    // leaving the caller's variables unset.
    address = nullptr;
    value = 0;
    if (Valid()) mpBackend->GetEnabler(*this, address, value);
}

void JobInstanceHandle::AddEvent(const Event& event, Event::When when) const {
    if (Valid()) mpBackend->AddEvent(*this, event, when);
}

// The default event has type NONE and no counter, so running it does nothing.
Event JobInstanceHandle::AddBarrier() const { return Valid() ? mpBackend->AddBarrier(*this) : Event(); }

void JobInstanceHandle::SleepOn() const {
    if (Valid()) mpBackend->SleepOn(*this);
}

void JobInstanceHandle::Enable() const {
    if (!Valid()) return;
    // The run is made ready before the wake-up, so that a woken thread can find it.
    mpBackend->MakeReady(*this);
    mpBackend->WakeAll();
}

bool JobInstanceHandle::Wait(WaitCallback callback, void* userValue, int sleepMs) const {
    // Taken once, so the time-out covers the whole wait and not a single round. A run that is
    // already done returns true without calling the callback.
    const uint64_t start = Detail::WaitClock();
    while (!IsDone()) {
        if (!Detail::WaitStep(callback, userValue, sleepMs, start)) return false;
    }
    return true;
}

void JobThreadHandle::RequestEnd() const {
    VY_ASSERT(0 != mSchedulerBackend);
    if (mSchedulerBackend != nullptr) mSchedulerBackend->RequestEnd(*this);
}

void JobThreadHandle::WaitForEnd() {
    VY_ASSERT(0 != mSchedulerBackend);
    if (mSchedulerBackend == nullptr) return;
    mSchedulerBackend->WaitForEnd(*this);
    // Clearing the handle makes Valid false afterwards; copies of it are not changed.
    mSchedulerBackend = nullptr;
    mIndex = 0;
}

uint64_t JobThreadHandle::GetThreadId() const {
    VY_ASSERT(0 != mSchedulerBackend);
    return mSchedulerBackend != nullptr ? mSchedulerBackend->GetThreadId(*this) : 0;
}

const JobThreadParameters* JobThreadHandle::GetThreadParameters() const {
    return mSchedulerBackend != nullptr ? mSchedulerBackend->GetThreadParameters(*this) : nullptr;
}

}  // namespace Vy::Jobs
