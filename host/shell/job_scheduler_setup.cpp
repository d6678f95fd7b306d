// The shell's job scheduler: 128 queue entries and three job threads, set
// up on first use and shut down at stop. A library started again in the
// same process sets it up again. The job manager takes its allocator once
// per process, so it gets the process default allocator: the shell
// allocator does not outlive a stop.
#include "engine/core/resource/resource_allocator.h"
#include "engine/jobs/job_allocator.h"
#include "engine/jobs/job_scheduler.h"
#include "host/shell/shell.h"
#include "host/shell/shell_state.h"

namespace voro {
namespace {

constexpr int kJobQueueEntries = 128;

struct JobThreadPlacement {
  int processor;
  uint32_t threadMask;
};
constexpr JobThreadPlacement kJobThreads[] = {{3, 1}, {4, 1}, {5, 63}};

Vy::Jobs::JobScheduler* gScheduler = nullptr;
bool gRunning = false;
bool gAllocatorSet = false;

}  // namespace

Vy::Jobs::JobScheduler* GetJobScheduler() {
  static Vy::Jobs::JobScheduler scheduler;
  gScheduler = &scheduler;
  if (gRunning) return gScheduler;
  if (!gAllocatorSet) {
    Vy::Jobs::SetAllocator(*qv::GetDefaultAllocator());
    gAllocatorSet = true;
  }
  scheduler.Initialize(kJobQueueEntries);
  for (const JobThreadPlacement& placement : kJobThreads) {
    Vy::Jobs::JobThreadParameters parameters;
    parameters.processor = placement.processor;
    parameters.threadMask = placement.threadMask;
    scheduler.AddThread(parameters);
  }
  gRunning = true;
  ShellNote("job manager: %d job threads", scheduler.GetNumThreads(Vy::Jobs::JOB_ENVIRONMENT_LOCAL));
  return gScheduler;
}

void ShutdownJobScheduler() {
  if (!gRunning) return;
  gScheduler->Shutdown();
  gRunning = false;
}

}  // namespace voro
