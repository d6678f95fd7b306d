// Quib::LogTelemetryEvent, the one telemetry entry point of the host, the
// SDK and every other subsystem: a module code, a group code (four
// characters each, the first in the top byte) and a text of at most 16
// bytes. The SDK's logger receives the events while it exists and telemetry
// is on; otherwise they are dropped. May be called from any thread; the
// sink guards its own buffer.
#pragma once

#include <cstdint>

namespace Quib {

class TelemetrySink {
  public:
    virtual void LogEvent(uint32_t moduleCode, uint32_t groupCode, const char* text) = 0;

  protected:
    ~TelemetrySink() = default;
};

// The logger installs itself (and removes itself before it goes) on the
// game's thread; swaps come from one thread at a time. Other threads may be
// logging at that moment: the call returns only once none of them can still
// reach the previous sink, so its owner may destroy it right after. It never
// waits for calls that began after it, nor for the calling thread's own (a
// sink may swap from inside its LogEvent).
void SetTelemetrySink(TelemetrySink* sink);
TelemetrySink* GetTelemetrySink();

void LogTelemetryEvent(uint32_t moduleCode, uint32_t groupCode, const char* text);

}  // namespace Quib
