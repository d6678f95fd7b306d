// The telemetry entry point; see telemetry_event.h.
//
// A call counts itself in one of two slots, chosen by the swap epoch it saw,
// before it reads the sink. A swap stores the new sink, then moves the epoch
// on, so that later calls count in the other slot, and waits for the calls of
// the old slot only: steady logging never keeps it waiting, since no call
// enters that slot any more. The calling thread's own calls in that slot (a
// swap from inside LogEvent) are not waited for. All sequences are
// sequentially consistent.
#include "quib/core/base/telemetry_event.h"

#include <atomic>
#include <thread>

namespace Quib {
namespace {

std::atomic<TelemetrySink*> gSink{nullptr};
std::atomic<uint32_t> gEpoch{0};
std::atomic<int> gCallsInFlight[2] = {};
// This thread's calls in flight, by slot.
thread_local int tCallsInFlight[2] = {};

}  // namespace

void SetTelemetrySink(TelemetrySink* sink) {
    gSink.store(sink);
    const uint32_t slot = gEpoch.fetch_add(1) & 1u;
    // The old sink is about to go: wait for the other threads' calls that
    // may hold it.
    while (gCallsInFlight[slot].load() != tCallsInFlight[slot]) std::this_thread::yield();
}

TelemetrySink* GetTelemetrySink() { return gSink.load(); }

void LogTelemetryEvent(uint32_t moduleCode, uint32_t groupCode, const char* text) {
    uint32_t slot;
    for (;;) {
        const uint32_t epoch = gEpoch.load();
        slot = epoch & 1u;
        gCallsInFlight[slot].fetch_add(1);
        // A swap between the two reads may be waiting on this slot already.
        if (gEpoch.load() == epoch) break;
        gCallsInFlight[slot].fetch_sub(1);
    }
    ++tCallsInFlight[slot];
    if (TelemetrySink* sink = gSink.load()) sink->LogEvent(moduleCode, groupCode, text);
    --tCallsInFlight[slot];
    gCallsInFlight[slot].fetch_sub(1);
}

}  // namespace Quib
