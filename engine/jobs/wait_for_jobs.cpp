// Waiting for any or all of a set of jobs or runs. Every form looks at all
// items, then runs the wait step, and stops once the set is done or the
// wait step says so.
#include "engine/jobs/job.h"
#include "engine/jobs/job_allocator.h"

namespace Vy::Jobs {
namespace {

// Reduces each item to absent, pending or done, so that one loop serves arrays of jobs, of run
// handles and of pointers to either. The public functions differ only in the any flag and the item
// type they pass to WaitFor, which recounts the whole set on each pass and returns what the wait
// step last said.
enum ItemState { kItemAbsent, kItemPending, kItemDone };

ItemState StateOf(const Job& job) { return job.IsDone() ? kItemDone : kItemPending; }
// A null pointer is an empty slot, neither pending nor done, so callers may leave gaps in a
// pointer array.
ItemState StateOf(const Job* job) { return job == nullptr ? kItemAbsent : StateOf(*job); }
ItemState StateOf(const JobInstanceHandle& handle) { return handle.IsDone() ? kItemDone : kItemPending; }
ItemState StateOf(const JobInstanceHandle* handle) { return handle == nullptr ? kItemAbsent : StateOf(*handle); }

template <class Item>
bool WaitFor(bool any, const Item* items, int count, WaitCallback callback, void* userValue, int sleepMs) {
    const uint64_t start = Detail::WaitClock();
    for (;;) {
        int present = 0;
        int done = 0;
        for (int i = 0; i < count; ++i) {
            const ItemState state = StateOf(items[i]);
            present += state != kItemAbsent ? 1 : 0;
            done += state == kItemDone ? 1 : 0;
        }
        // Absent items drop out of the test: with three pointers, one null and two done, present
        // and done are both 2 and a wait for all is finished. An empty set finishes a wait for all
        // on the first pass, while a wait for any on it ends only when the wait step returns
        // false.
        const bool finished = any ? done > 0 : done == present;
        // The step runs at least once even for a finished set, and its refusal wins: the result is
        // false even if the set finished in the same pass.
        const bool goOn = Detail::WaitStep(callback, userValue, sleepMs, start);
        if (finished || !goOn) return goOn;
    }
}

}  // namespace

bool WaitForAnyJob(const Job* jobs, int count, WaitCallback callback, void* userValue, int sleepMs) {
    return WaitFor(true, jobs, count, callback, userValue, sleepMs);
}
bool WaitForAnyJob(const Job* const* jobs, int count, WaitCallback callback, void* userValue, int sleepMs) {
    return WaitFor(true, jobs, count, callback, userValue, sleepMs);
}
bool WaitForAnyJob(const JobInstanceHandle* handles, int count, WaitCallback callback, void* userValue, int sleepMs) {
    return WaitFor(true, handles, count, callback, userValue, sleepMs);
}
bool WaitForAnyJob(const JobInstanceHandle* const* handles, int count, WaitCallback callback, void* userValue,
                   int sleepMs) {
    return WaitFor(true, handles, count, callback, userValue, sleepMs);
}
bool WaitForAllJobs(const Job* jobs, int count, WaitCallback callback, void* userValue, int sleepMs) {
    return WaitFor(false, jobs, count, callback, userValue, sleepMs);
}
bool WaitForAllJobs(const Job* const* jobs, int count, WaitCallback callback, void* userValue, int sleepMs) {
    return WaitFor(false, jobs, count, callback, userValue, sleepMs);
}
bool WaitForAllJobs(const JobInstanceHandle* handles, int count, WaitCallback callback, void* userValue, int sleepMs) {
    return WaitFor(false, handles, count, callback, userValue, sleepMs);
}
bool WaitForAllJobs(const JobInstanceHandle* const* handles, int count, WaitCallback callback, void* userValue,
                    int sleepMs) {
    return WaitFor(false, handles, count, callback, userValue, sleepMs);
}

}  // namespace Vy::Jobs
