// What a job runs and how it is scheduled. Copied by value into the queue
// and into profiling records.
#pragma once

#include <cstdint>

#include "engine/jobs/job_types.h"

namespace Vy::Jobs {

class EntryPoint {
  public:
    static constexpr int kNameSize = 16;  // 15 characters and the terminator

    EntryPoint();
    explicit EntryPoint(LocalJobFunction code);
    // The local environment takes a job function and a code size of 0.
    EntryPoint(JobEnvironment environment, const void* code, int codeSize);

    void SetCode(JobEnvironment environment, const void* code, int codeSize);
    void SetCode(LocalJobFunction code);
    LocalJobFunction GetLocalJob() const;
    JobEnvironment GetEnvironment() const { return mEnvironment; }

    // Keeps at most 15 characters; null is "".
    void SetName(const char* name);
    const char* GetName() const { return mName; }
    // The low 8 bits order the queue: smaller runs first.
    void SetPriority(uint32_t priority) { mPriority = priority; }
    uint32_t GetPriority() const { return mPriority; }
    // The low 6 bits name the groups of job threads that may run the job.
    void SetThreadMask(uint32_t mask) { mThreadMask = mask; }
    uint32_t GetThreadMask() const { return mThreadMask; }
    // Allows callers to block in SleepOn until the run is done.
    void SetAllowSleepOn(bool allow) { mbAllowSleepOn = allow; }
    bool GetAllowSleepOn() const { return mbAllowSleepOn; }
    // Breaks into an attached debugger just before the job function runs.
    void SetBreak(bool breakBeforeRun) { mbBreak = breakBeforeRun; }
    bool GetBreak() const { return mbBreak; }

  private:
    char mName[kNameSize];
    uint32_t mPriority;
    uint32_t mThreadMask;
    JobEnvironment mEnvironment;
    uint32_t mRemoteSettings[2];  // kept for other environments; the local one ignores them
    bool mbBreak;
    bool mbAllowSleepOn;
    LocalJobFunction mpLocalJob;
};

}  // namespace Vy::Jobs
