// A thread body as an object: threads and the thread pool call Run with the
// context they were given; its result is the thread's or the job's result.
#pragma once

#include <cstdint>

namespace Vy::Thread {

class IRunnable {
  public:
    IRunnable() = default;
    virtual ~IRunnable() = default;
    virtual int32_t Run(void* context) = 0;

  protected:
    IRunnable(const IRunnable&) = default;
    IRunnable& operator=(const IRunnable&) = default;
};

}  // namespace Vy::Thread
