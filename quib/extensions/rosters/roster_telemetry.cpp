// Telemetry texts of the roster download; see roster_telemetry.h.
#include "quib/extensions/rosters/roster_telemetry.h"

#include <cstring>

namespace Quib {

// Cuts a text to its right-hand end for a fixed buffer, and in a separate step replaces unsuitable
// bytes in place.
void RosterTelemetryRight(const char* text, char (&out)[kRosterTelemetryTextSize]) {
    const size_t length = text != nullptr ? strlen(text) : 0;
    // A 20-character text keeps 15, copied from offset 5; null counts as empty and leaves just the
    // terminator.
    const size_t keep = length < kRosterTelemetryTextSize - 1 ? length : kRosterTelemetryTextSize - 1;
    if (keep != 0) memcpy(out, text + length - keep, keep);
    out[keep] = '\0';
}

void RosterTelemetryLogSafe(char* text) {
    for (; *text != '\0'; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c <= ' ' || c == '"' || c == '=' || c >= 0x7F) *text = '_';
    }
}

}  // namespace Quib
