// The telemetry entry point; see telemetry_event.h.
#include "quib/core/base/telemetry_event.h"

#include <atomic>
#include <thread>

namespace Quib {
namespace {

// Calls on their way through a sink. A caller counts itself in before it
// reads the sink, so once SetTelemetrySink has swapped the sink and seen the
// count fall to zero, no thread can still reach the old one (both sequences
// are sequentially consistent).
std::atomic<TelemetrySink*> gSink{nullptr};
std::atomic<int> gCallsInFlight{0};

}  // namespace

void SetTelemetrySink(TelemetrySink* sink) {
    gSink.store(sink);
    // The old sink is about to go: wait for the calls that may hold it.
    while (gCallsInFlight.load() != 0) std::this_thread::yield();
}

TelemetrySink* GetTelemetrySink() { return gSink.load(); }

void LogTelemetryEvent(uint32_t moduleCode, uint32_t groupCode, const char* text) {
    gCallsInFlight.fetch_add(1);
    if (TelemetrySink* sink = gSink.load()) sink->LogEvent(moduleCode, groupCode, text);
    gCallsInFlight.fetch_sub(1);
}

}  // namespace Quib
