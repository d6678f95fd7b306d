// The local queue: adding runs, making them ready, choosing and running
// them, and the questions callers ask about a run.
#include "engine/jobs/local_backend.h"

#include <new>

#include "engine/jobs/job_allocator.h"
#include "engine/stdc/stopwatch/stopwatch.h"

namespace Vy::Jobs::LocalBackend {
namespace {

using namespace Vy::Jobs::Detail;

// How long an add waits for a free slot before it gives up (or, with a
// time-out callback, asks it).
constexpr float kQueueFullSeconds = 12.0f;

uint64_t Now() { return qv::core::stdc::Stopwatch::ReadPerformanceCounter(); }

// Raises the count unless it is 0 (the slot is idle or being recycled).
bool RaiseUnlessZero(Vy::Thread::AtomicInteger& count) {
    for (;;) {
        const int32_t value = count.GetValue();
        if (value == 0) return false;
        // AtomicInteger takes the new value first and the expected one second, the reverse of
        // PriorityQueueEntry. A failed swap means the count has changed, so the loop reads it
        // again and retests for 0.
        if (count.CompareAndSwap(value + 1, value)) return true;
    }
}

// Lowers the count unless it is below 2 (only the run itself holds it).
void LowerUnlessBelowTwo(Vy::Thread::AtomicInteger& count) {
    for (;;) {
        const int32_t value = count.GetValue();
        // The 1 set by InitializeInstance must survive, since the collector takes the slot by
        // swapping exactly 1 for 0: a count of 3 goes to 2, a count of 1 stays.
        if (value < 2) return;
        if (count.CompareAndSwap(value - 1, value)) return;
    }
}

}  // namespace

void JobInstance::SleepOn() {
    VY_ASSERT_MSG(GetAllowSleepOn(), "Job Manager: Did you forget to call SetAllowSleepOn?");
    // There is no semaphore when the run disallows sleeping or its allocation failed; the caller
    // then returns at once, whether or not the run is done.
    if (mpSleepOnSemaphore == nullptr) return;
    mpSleepOnSemaphore->Wait(Vy::Thread::kTimeoutNone);
    mpSleepOnSemaphore->Post(1);  // each woken sleeper wakes the next
}

LocalBackend::LocalBackend(int queueSize, Detail::ThreadEvent* threadEvent)
    : mpJobInstances(nullptr), mPriorityQueue(nullptr), mQueueSize(0), mpThreadEvent(threadEvent) {
    VY_ASSERT(queueSize > 0 && queueSize <= kMaxQueueSize);
    // Each early return leaves mQueueSize at 0, which makes the loops over the slots do nothing
    // and AddNotReady hand back an empty handle.
    if (queueSize <= 0 || queueSize > kMaxQueueSize) return;
    Vy::Allocator::ICoreAllocator* allocator = GetAllocator();
    void* instances =
        allocator->Alloc(sizeof(JobInstance) * queueSize, "Vy::Jobs::LocalBackend::JobInstance", 1, 16);
    void* entries = allocator->Alloc(sizeof(PriorityQueueEntry) * queueSize, "Vy::Jobs::PriorityQueueEntry", 0, 128);
    if (instances == nullptr || entries == nullptr) {
        VY_FAIL_MSG("Job Manager: out of memory for a queue of %d entries", queueSize);
        allocator->Free(instances);
        allocator->Free(entries);
        return;
    }
    mpJobInstances = static_cast<JobInstance*>(instances);
    mPriorityQueue = static_cast<PriorityQueueEntry*>(entries);
    for (int i = 0; i < queueSize; ++i) {
        JobInstance* instance = ::new (&mpJobInstances[i]) JobInstance();
        instance->mpBackend = this;
        instance->mnIndex = static_cast<uint32_t>(i);
        ::new (&mPriorityQueue[i]) PriorityQueueEntry();
    }
    mQueueSize = queueSize;
}

LocalBackend::~LocalBackend() {
    // All threads are asked to end before the first wait, so they can finish side by side. The
    // slots must outlive them, because a job still running uses its instance.
    for (JobThread& thread : mJobThreads) thread.RequestEnd();
    for (JobThread& thread : mJobThreads) thread.WaitForEnd();
    CollectGarbage();
    Vy::Allocator::ICoreAllocator* allocator = mQueueSize > 0 ? GetAllocator() : nullptr;
    for (int i = 0; i < mQueueSize; ++i) {
        JobInstance& instance = mpJobInstances[i];
        // Runs that were not collected, such as those still awaiting, still own a semaphore. It
        // was built by placement new, so its destructor is called by hand.
        if (instance.mpSleepOnSemaphore != nullptr) {
            instance.mpSleepOnSemaphore->~Semaphore();
            allocator->Free(instance.mpSleepOnSemaphore, sizeof(Vy::Thread::Semaphore));
        }
        instance.~JobInstance();
    }
    if (allocator != nullptr) {
        allocator->Free(mpJobInstances, sizeof(JobInstance) * mQueueSize);
        allocator->Free(mPriorityQueue, sizeof(PriorityQueueEntry) * mQueueSize);
    }
}

int LocalBackend::GetNumPending() const {
    int pending = 0;
    for (int i = 0; i < mQueueSize; ++i) {
        const uint64_t entry = mPriorityQueue[i].Load();
        pending += entry != kEntryFree && StateOf(entry) != kStateDone ? 1 : 0;
    }
    return pending;
}

void LocalBackend::WakeAll() { mpThreadEvent->WakeAll(); }

bool LocalBackend::TryClaimFrom(int first, uint64_t entry, int* claimed) {
    for (int i = first; i < mQueueSize; ++i) {
        if (mPriorityQueue[i].Load() == kEntryFree && mPriorityQueue[i].CompareAndSwap(kEntryFree, entry)) {
            *claimed = i;
            return true;
        }
    }
    return false;
}

JobInstanceHandle LocalBackend::AddNotReady(const EntryPoint& entryPoint, const JobParameter* parameters) {
    VY_ASSERT(JOB_ENVIRONMENT_LOCAL == entryPoint.GetEnvironment());
    VY_ASSERT_MSG(GetNumThreads() > 0,
                  "Job Manager: trying to add a local job without at least one thread available to run it. Did you "
                  "forget to call StartWithDefaultThreads(JobScheduler&) or JobScheduler::AddThread(...) perhaps?");
    if (mQueueSize == 0) return JobInstanceHandle();
    const uint64_t tag = mRunCounter.Increment() & kTagMask;
    const uint64_t start = Now();
    const uint64_t entry = MakeEntry(kStateAwaiting, entryPoint.GetPriority(), entryPoint.GetThreadMask(), tag);
    int slot = -1;
    // The search starts after the last claimed slot, and later rounds start at 0. With 4 slots and
    // last slot 3 it starts at 4, finds nothing, collects garbage and then scans from 0, so
    // wrapping round also triggers a collection.
    int first = mLastSlot.load(std::memory_order_relaxed) + 1;
    while (!TryClaimFrom(first, entry, &slot)) {
        CollectGarbage();
        // A full queue gives up after a bounded time even without a
        // time-out callback: the runs that would free a slot may be waiting
        // for this very thread.
        if (SecondsSince(start) > kQueueFullSeconds) {
            const TimeoutCallback timeout = GetTimeoutCallback();
            // The start time is not reset, so once the 12 seconds are over the callback is asked
            // again on each round until it returns false or a slot is claimed.
            if (timeout == nullptr || !timeout()) {
                VY_FAIL_MSG("Job Manager - Failed to add job to queue, too dangerous to continue");
                return JobInstanceHandle();
            }
        }
        Vy::Thread::Sleep(0);
        first = 0;
    }
    // The entry already shows the run as awaiting, which keeps job threads and the collector away
    // from the instance while it is filled in.
    InitializeInstance(mpJobInstances[slot], entryPoint, parameters);
    mLastSlot.store(slot, std::memory_order_relaxed);
    return JobInstanceHandle(tag, static_cast<uint32_t>(slot), this);
}

void LocalBackend::InitializeInstance(JobInstance& instance, const EntryPoint& entryPoint,
                                      const JobParameter* parameters) {
    instance.mEntryPoint = entryPoint;
    instance.mQueuedTime = Now();
    for (int i = 0; i < kJobParameterCount; ++i) instance.mParameters[i] = parameters != nullptr ? parameters[i] : 0;
    instance.mbBreak = entryPoint.GetBreak();
    instance.mBarrierCount = 0;
    instance.mSleeperCount.SetValue(1);
    instance.mpSleepOnSemaphore = nullptr;
    if (entryPoint.GetAllowSleepOn()) {
        void* memory = GetAllocator()->Alloc(sizeof(Vy::Thread::Semaphore),
                                             "Vy::Jobs::LocalBackend::JobInstance::Initialize::SleepOnSemaphore", 0, 16);
        VY_ASSERT(memory != nullptr);
        if (memory != nullptr) instance.mpSleepOnSemaphore = ::new (memory) Vy::Thread::Semaphore(0);
    }
    instance.mEvents[Event::WHEN_START].Clear();
    instance.mEvents[Event::WHEN_END].Clear();
}

JobInstance* LocalBackend::ToJobInstance(const JobInstanceHandle& handle) const {
    VY_ASSERT(static_cast<int>(handle.GetIndex()) < mQueueSize);
    if (static_cast<int>(handle.GetIndex()) >= mQueueSize) return nullptr;
    const uint64_t entry = mPriorityQueue[handle.GetIndex()].Load();
    // A slot whose tag differs has been recycled since.
    if (entry == kEntryFree || TagOf(entry) != (handle.GetTag() & kTagMask)) return nullptr;
    return &mpJobInstances[handle.GetIndex()];
}

void LocalBackend::GetEnabler(const JobInstanceHandle& handle, unsigned*& address, unsigned& value) {
    address = nullptr;
    value = 0;
    if (static_cast<int>(handle.GetIndex()) >= mQueueSize) return;
    PriorityQueueEntry& actualPqe = mPriorityQueue[handle.GetIndex()];
    const uint64_t entry = actualPqe.Load();
    const bool awaiting = TagOf(entry) == (handle.GetTag() & kTagMask) && actualPqe.AwaitingNotification();
    VY_ASSERT(awaiting);
    if (!awaiting) return;
    address = actualPqe.GetUpperHalf();
    // The upper half holds state, mask, priority and the tag's top 16 bits. With priority 128,
    // mask 0x3F and tag 5 it reads 0x80800000 while awaiting, and the value handed out is
    // 0x00800000: only the state bits differ.
    value = static_cast<unsigned>(WithState(entry, kStateReady) >> 32);
}

// Readiness is one 64-bit compare-and-swap, so that the job thread that
// later takes the run also sees everything written before (a 32-bit store
// into half of the word would order nothing for the other half's readers).
bool LocalBackend::MakeSlotReady(uint32_t index) {
    PriorityQueueEntry& entry = mPriorityQueue[index];
    for (;;) {
        const uint64_t value = entry.Load();
        if (value == kEntryFree || StateOf(value) != kStateAwaiting) return false;
        if (entry.CompareAndSwap(value, WithState(value, kStateReady))) return true;
    }
}

void LocalBackend::MakeReady(const JobInstanceHandle& handle) {
    // The tag is checked first, because MakeSlotReady knows only the index and would release
    // whichever run has the slot.
    [[maybe_unused]] const bool awaiting = ToJobInstance(handle) != nullptr && MakeSlotReady(handle.GetIndex());
    VY_ASSERT_MSG(awaiting, "Job Manager: only a run awaiting notification can be enabled");
}

void LocalBackend::OnLastBarrier(void* context) {
    JobInstance* instance = static_cast<JobInstance*>(context);
    instance->mpBackend->MakeSlotReady(instance->mnIndex);
}

bool LocalBackend::IsDone(const JobInstanceHandle& handle) const {
    if (ToJobInstance(handle) == nullptr) return true;
    // A slot freed between the two reads still answers true, because the all-ones free word has
    // the state bits of kStateDone.
    return StateOf(mPriorityQueue[handle.GetIndex()].Load()) == kStateDone;
}

void LocalBackend::AddEvent(const JobInstanceHandle& handle, const Event& event, Event::When when) {
    JobInstance* ji = ToJobInstance(handle);
    // Events are accepted only while the run awaits; once it is ready, a job thread may already be
    // walking these lists.
    const bool accepted = ji && mPriorityQueue[handle.GetIndex()].AwaitingNotification();
    VY_ASSERT(accepted);
    if (accepted) ji->mEvents[when].Append(event);
}

Event LocalBackend::AddBarrier(const JobInstanceHandle& handle) {
    JobInstance* ji = ToJobInstance(handle);
    const bool accepted = ji && mPriorityQueue[handle.GetIndex()].AwaitingNotification();
    VY_ASSERT(accepted);
    if (!accepted) return Event();
    // The last of the run's barriers makes it ready; none of them wakes a
    // thread, which finds the run on its next look.
    std::atomic_ref<uint32_t>(ji->mBarrierCount).fetch_add(1);
    return Event(Event::EVENT_TYPE_CALLBACK, OnLastBarrier, ji, &ji->mBarrierCount);
}

void LocalBackend::SleepOn(const JobInstanceHandle& handle) {
    JobInstance* ji = ToJobInstance(handle);
    if (ji == nullptr || IsDone(handle)) return;
    VY_ASSERT_MSG(ji->GetAllowSleepOn(), "Job Manager: Did you forget to call SetAllowSleepOn?");
    // The count is raised before the second look: at 2 or more the collector's swap of 1 for 0
    // fails, so the semaphore stays while this thread waits. The second look catches a run that
    // ended in the meantime.
    if (RaiseUnlessZero(ji->mSleeperCount) && !IsDone(handle)) ji->SleepOn();
    LowerUnlessBelowTwo(ji->mSleeperCount);
}

bool LocalBackend::RunOneJob(uint32_t threadMask) {
    // One pass: the smallest entry, with this thread's inverted mask folded
    // into the job's, is the best ready run this thread may take.
    const uint64_t threadBits = static_cast<uint64_t>(~threadMask & kThreadMaskBits) << kMaskShift;
    uint64_t best = kEntryFree;
    uint64_t chosen = kEntryFree;
    int index = -1;
    for (int i = 0; i < mQueueSize; ++i) {
        const uint64_t entry = mPriorityQueue[i].Load();
        // Mask bits are inverted, so the OR leaves a 0 only where job and thread share a group.
        // Thread mask 0x01 gives 0x3E; job mask 0x03 is stored as 0x3C and the OR is 0x3E, a
        // match, while job mask 0x02 is stored as 0x3D and the OR is 0x3F, no match.
        if ((entry | threadBits) < best) {
            best = entry | threadBits;
            // The word is kept as stored, since the swap below must match it without the folded-in
            // thread bits.
            chosen = entry;
            index = i;
        }
    }
    // Ready is state 0, so if the smallest word is not ready, none was. A full mask field sorts
    // last among ready runs, so finding it here means that none shares a group with this thread.
    if (index < 0 || StateOf(chosen) != kStateReady || (best & kMaskField) == kMaskField) return false;
    if (!mPriorityQueue[index].CompareAndSwap(chosen, WithState(chosen, kStateTaken))) return false;

    JobInstance& instance = mpJobInstances[index];
    Execute(instance);
    if (instance.mpSleepOnSemaphore != nullptr) {
        // The extra count holds off the collector between the done state and the Post: at 2 its
        // swap of 1 for 0 fails, so the semaphore is not freed before it is posted.
        const bool raised = RaiseUnlessZero(instance.mSleeperCount);
        mPriorityQueue[index].Store(WithState(chosen, kStateDone));
        instance.mpSleepOnSemaphore->Post(1);
        if (raised) LowerUnlessBelowTwo(instance.mSleeperCount);
    } else {
        // MakeSlotReady changes only awaiting entries and the collector only done ones, so a plain
        // store suffices. From here on the slot may be recycled, so the instance must not be
        // touched again.
        mPriorityQueue[index].Store(WithState(chosen, kStateDone));
    }
    return true;
}

void LocalBackend::Execute(JobInstance& instance) {
    // Start events run before the start time is read and end events after the end time, so neither
    // counts in the job's measured time. The entry is still taken during the end events, so IsDone
    // returns false inside them.
    instance.mEvents[Event::WHEN_START].ForEach([](const Event& event) { event.Run(); });
    if (instance.mbBreak) qv::core::debug::BreakIfDebugging();
    instance.mStartTime = Now();
    const LocalJobFunction function = instance.mEntryPoint.GetLocalJob();
    if (function != nullptr) {
        function(instance.mParameters[0], instance.mParameters[1], instance.mParameters[2], instance.mParameters[3]);
    }
    instance.mRunnerThreadId = Vy::Thread::GetThreadId();
    instance.mEndTime = Now();
    instance.mEvents[Event::WHEN_END].ForEach([](const Event& event) { event.Run(); });
}

}  // namespace Vy::Jobs::LocalBackend
