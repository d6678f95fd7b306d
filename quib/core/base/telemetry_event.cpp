// The telemetry entry point; see telemetry_event.h.
#include "quib/core/base/telemetry_event.h"

#include <atomic>

namespace Quib {
namespace {
std::atomic<TelemetrySink*> gSink{nullptr};
}  // namespace

void SetTelemetrySink(TelemetrySink* sink) { gSink.store(sink); }
TelemetrySink* GetTelemetrySink() { return gSink.load(); }

void LogTelemetryEvent(uint32_t moduleCode, uint32_t groupCode, const char* text) {
    if (TelemetrySink* sink = gSink.load()) sink->LogEvent(moduleCode, groupCode, text);
}

}  // namespace Quib
