/*
 * Stores the function a job will run together with its scheduling settings; code set for the local
 * environment is kept as a plain function pointer, which GetLocalJob hands back only for that
 * environment.
 */
#include "engine/jobs/entry_point.h"

#include <cstring>

namespace Vy::Jobs {

EntryPoint::EntryPoint()
    : mName{}, mPriority(128), mThreadMask(kThreadMaskBits), mEnvironment(JOB_ENVIRONMENT_LOCAL),
      mRemoteSettings{0, 1}, mbBreak(false), mbAllowSleepOn(false), mpLocalJob(nullptr) {}

// Delegating to the default constructor first gives the scheduling fields their defaults before
// SetCode fills in the function.
EntryPoint::EntryPoint(LocalJobFunction code) : EntryPoint() { SetCode(code); }

EntryPoint::EntryPoint(JobEnvironment environment, const void* code, int codeSize) : EntryPoint() {
    SetCode(environment, code, codeSize);
}

void EntryPoint::SetCode(JobEnvironment environment, const void* code, int codeSize) {
    mEnvironment = environment;
    if (environment != JOB_ENVIRONMENT_LOCAL) {
        VY_FAIL_MSG("Job Manager: unknown job environment %d", static_cast<int>(environment));
        return;
    }
    VY_ASSERT(0 == codeSize);
    mpLocalJob = reinterpret_cast<LocalJobFunction>(const_cast<void*>(code));
}

void EntryPoint::SetCode(LocalJobFunction code) {
    mEnvironment = JOB_ENVIRONMENT_LOCAL;
    mpLocalJob = code;
}

LocalJobFunction EntryPoint::GetLocalJob() const {
    VY_ASSERT(JOB_ENVIRONMENT_LOCAL == mEnvironment);
    return mpLocalJob;
}

void EntryPoint::SetName(const char* name) {
    if (name == nullptr) name = "";
    // The scan stops at 15, so the terminator always fits: a 20-character name copies 15
    // characters and puts the terminator at index 15.
    size_t length = strnlen(name, kNameSize - 1);
    memcpy(mName, name, length);
    mName[length] = '\0';
}

}  // namespace Vy::Jobs
