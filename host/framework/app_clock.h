// The application's clock in milliseconds: the stopwatch the application
// object starts at its initialisation. Tests set their own time source.
#pragma once

#include <cstdint>

namespace Voro {

using ClockSource = uint64_t (*)();

// Restarts the application's stopwatch at 0.
void RestartAppClock();
uint64_t GetAppMilliseconds();
// Null restores the stopwatch.
void SetAppClockSource(ClockSource source);

}  // namespace Voro
