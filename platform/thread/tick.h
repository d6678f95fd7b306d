// The millisecond tick of the process: monotonic, counted from process start
// plus a fixed origin, 64 bits wide so it never wraps. The origin keeps every
// tick above the small values that time-out checks treat as mistakes.
#pragma once

#include <cstdint>

namespace platform {

// The first tick a process can read. Absolute time-outs below 10000 are
// rejected as relative values passed by mistake; the origin keeps real ones
// clear of that range from the first millisecond on.
constexpr uint64_t kTickOrigin = 1000000;

uint64_t GetTickMs();

}  // namespace platform
