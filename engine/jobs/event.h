// An action that fires when a run starts or ends: a 32-bit store or a
// callback, optionally held back by a counter until its last condition.
// Events run on the job thread that runs the job.
#pragma once

#include <cstdint>

namespace Vy::Jobs {

class Event {
  public:
    enum Type : uint32_t { EVENT_TYPE_NONE = 0, EVENT_TYPE_WRITE = 1, EVENT_TYPE_CALLBACK = 2 };
    enum When : uint32_t { WHEN_START = 0, WHEN_END = 1, WHEN_NUM = 2 };
    using Callback = void (*)(void* context);

    Event() = default;
    // Stores `value` at `address` (atomically, so others may poll it).
    Event(Type type, unsigned value, unsigned* address, unsigned* counter);
    Event(Type type, Callback callback, void* context, unsigned* counter);

    // With a counter, only the run that brings it to 0 acts.
    void Run() const;
    Type GetType() const { return mType; }

  private:
    Type mType = EVENT_TYPE_NONE;
    unsigned mValue = 0;
    Callback mpCallback = nullptr;
    void* mpTarget = nullptr;  // the address to write or the callback's context
    unsigned* mpCounter = nullptr;
};

}  // namespace Vy::Jobs
