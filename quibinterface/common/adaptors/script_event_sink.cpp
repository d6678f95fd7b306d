/*
 * Stores one sink pointer, not owned and null until installed.
 */
#include "quibinterface/common/adaptors/script_event_sink.h"

namespace {
IScriptEventSink* sSink = nullptr;
}

void SetScriptEventSink(IScriptEventSink* sink) { sSink = sink; }
IScriptEventSink* GetScriptEventSink() { return sSink; }
