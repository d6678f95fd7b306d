// The values the whole job manager shares: environments, job parameters and
// functions, the callbacks of the waits and the check texts of its failures.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace Vy::Jobs {

enum JobEnvironment : int32_t {
    JOB_ENVIRONMENT_LOCAL = 0,  // the job threads of this process
    JOB_ENVIRONMENT_NUM = 1
};

// Job parameters are pointer-sized: the second one carries the job's data
// address (the 32-bit design passed four 32-bit words).
using JobParameter = uintptr_t;
static_assert(sizeof(JobParameter) == sizeof(void*), "a job parameter holds an address");
constexpr int kJobParameterCount = 4;

using LocalJobFunction = void (*)(JobParameter, JobParameter, JobParameter, JobParameter);

// Decides after a wait has lasted too long whether it goes on (true).
using TimeoutCallback = bool (*)();
// Called on every round of a wait: 0 ends the wait, 2 also gives up the
// rest of the time slice after the sleep, anything else just goes on.
using WaitCallback = int (*)(void* userValue);

constexpr int kMaxJobThreads = 32;
// The thread and job masks use their low six bits: six groups of threads.
constexpr uint32_t kThreadMaskBits = 0x3F;

}  // namespace Vy::Jobs

// A check that has already failed: reports under the text "VY_FAIL".
#if defined(ZQ_DEBUG)
#define VY_FAIL_MSG(...)                                                                           \
    do {                                                                                           \
        const ::Vy::AssertFailureInfo vy_fail_info_{"VY_FAIL", __func__, __FILE__, __LINE__};      \
        if (vy_fail_info_.Report(__VA_ARGS__)) ::qv::core::debug::BreakIfDebugging();              \
    } while (0)
#else
#define VY_FAIL_MSG(...) ((void)0)
#endif
