// How a job thread is started: environment, the thread's stack size,
// priority and processor (as in Vy::Thread::ThreadParameters), the groups of
// jobs it serves and its name.
#pragma once

#include <cstdint>

#include "engine/jobs/job_types.h"
#include "engine/thread/thread_types.h"

namespace Vy::Jobs {

struct JobThreadParameters {
    JobEnvironment environment = JOB_ENVIRONMENT_LOCAL;
    uint32_t stackSize = 0;
    int priority = Vy::Thread::kThreadPriorityDefault;
    int processor = Vy::Thread::kProcessorDefault;
    uint32_t threadMask = kThreadMaskBits;  // low 6 bits: the job groups this thread serves
    const char* name = "Job Manager - Job Thread";
};

}  // namespace Vy::Jobs
