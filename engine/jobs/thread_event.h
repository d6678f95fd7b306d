// The event the job threads wait on between looks at the queue: pulsed to
// wake the threads waiting at that moment, never left signalled.
#pragma once

#include <cstdint>

namespace platform {
struct NativeEvent;
}

namespace Vy::Jobs::Detail {

class ThreadEvent {
  public:
    ThreadEvent();
    ~ThreadEvent();
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;

    void WakeAll();
    // Waits for the next pulse at most `ms` milliseconds.
    void Wait(uint32_t ms);

  private:
    platform::NativeEvent* mEvent;
};

}  // namespace Vy::Jobs::Detail
