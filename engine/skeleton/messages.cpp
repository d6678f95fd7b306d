// Diagnostics and the millisecond clock.
#include <time.h>

#include <cstdio>

#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_state.h"
#include "platform/debug/debug_output.h"
#include "platform/thread/tick.h"

namespace sk {

namespace detail {

// Supplies a monotonic nanosecond counter, turns it into milliseconds, and sends messages to the
// debugger, an error box or stderr.
uint64_t ReadPerformanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t ReadPerformanceFrequency() { return 1000000000ull; }

}  // namespace detail

uint32_t SKGetMilliseconds() {
  uint64_t frequency = detail::State().performanceFrequency;
  if (frequency == 0) return static_cast<uint32_t>(platform::GetTickMs());
  // Counts per millisecond: 1000000000 / 1000 = 1000000, so a counter of 2500000 gives 2. The
  // 32-bit result wraps after about 49.7 days.
  uint64_t perMs = frequency / 1000;
  return static_cast<uint32_t>(detail::ReadPerformanceCounter() / (perMs ? perMs : 1));
}

void SKErrorMessage(const char* text) {
  if (!text) text = "";
  if (platform::IsDebuggerAttached()) {
    platform::DebugOutput("ERROR ");
    platform::DebugOutput(text);
    platform::DebugOutput("\n");
    return;
  }
  // Standard error is the fallback when boxes are switched off or ShowErrorBox returns false.
  if (SKGetAppInfo()->errorBoxes && platform::ShowErrorBox("Tessaform 4 Application", text)) return;
  std::fprintf(stderr, "ERROR %s\n", text);
}

void SKInfoMessage(const char* text) {
  if (!text || !platform::IsDebuggerAttached()) return;
  platform::DebugOutput(text);
  platform::DebugOutput("\n");
}

}  // namespace sk
