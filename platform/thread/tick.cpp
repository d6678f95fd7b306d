// Monotonic tick over CLOCK_MONOTONIC, relative to the first reading, which
// static initialisation takes so that every thread sees the same origin.
#include "platform/thread/tick.h"

#include <ctime>

namespace platform {
namespace {

uint64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

const uint64_t gProcessStartMs = MonotonicMs();

}  // namespace

uint64_t GetTickMs() { return MonotonicMs() - gProcessStartMs + kTickOrigin; }

}  // namespace platform
