// Diagnostics of the UI runtime: formatted into a fixed buffer and handed to
// the host's pfnDebugPrint with "%s". The level (0, 3 or 4) is accepted and
// does not filter. A longer text is cut at the buffer, still terminated.
#pragma once

#include <cstdint>

constexpr int32_t kKivDebugPrintBufferSize = 4096;

void KivDebugPrintf(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
