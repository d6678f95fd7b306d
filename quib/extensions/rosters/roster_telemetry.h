// Telemetry texts of the roster download: the right-hand end of a name or
// version (what tells rosters apart), cut to the event's 16 bytes, and made
// safe for the lobby logger's text field.
#pragma once

#include <cstdint>

namespace Quib {

inline constexpr uint32_t kRosterTelemetryTextSize = 16;

// The last 15 characters of `text` (all of a shorter one).
void RosterTelemetryRight(const char* text, char (&out)[kRosterTelemetryTextSize]);
// Spaces, quotes, '=' and control bytes become '_'.
void RosterTelemetryLogSafe(char* text);

}  // namespace Quib
