/*
 * Reads the installed time source if there is one, otherwise a stopwatch; a restart affects the
 * stopwatch alone.
 */
#include "host/framework/app_clock.h"

#include "engine/stdc/stopwatch/stopwatch.h"

namespace Voro {
namespace {

// Built on first use, so it does not depend on static initialisation order.
qv::core::stdc::Stopwatch& Watch() {
  static qv::core::stdc::Stopwatch watch(qv::core::stdc::Stopwatch::kUnitsMilliseconds, true);
  return watch;
}

ClockSource gSource = nullptr;

}  // namespace

void RestartAppClock() { Watch().Start(); }

uint64_t GetAppMilliseconds() {
  if (gSource != nullptr) return gSource();
  return static_cast<uint64_t>(Watch().GetElapsedTime());
}

void SetAppClockSource(ClockSource source) { gSource = source; }

}  // namespace Voro
