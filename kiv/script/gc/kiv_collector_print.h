// The collector's leveled output (sweep counts, reference dumps): a text and
// its level go to the sink a caller installs; without one they go to the
// runtime's debug output. Level 0 is always wanted; 4 is chatter.
#pragma once

#include <cstdint>

using KivCollectorPrintSink = void (*)(int32_t level, const char* text);
void KivSetCollectorPrintSink(KivCollectorPrintSink sink);
KivCollectorPrintSink KivGetCollectorPrintSink();

// Formats into a bounded buffer (longer output is cut) and hands it over.
void KivCollectorPrintf(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
