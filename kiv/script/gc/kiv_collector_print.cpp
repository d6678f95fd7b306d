#include "kiv/script/gc/kiv_collector_print.h"

#include <cstdarg>
#include <cstdio>

#include "kiv/script/core/kiv_debug_print.h"

namespace {
KivCollectorPrintSink sSink = nullptr;
}

void KivSetCollectorPrintSink(KivCollectorPrintSink sink) { sSink = sink; }
KivCollectorPrintSink KivGetCollectorPrintSink() { return sSink; }

// Without a sink of its own the collector prints like the rest of the runtime.
void KivCollectorPrintf(int32_t level, const char* format, ...) {
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (sSink != nullptr) sSink(level, buffer);
    else KivDebugPrintf(level, "%s", buffer);
}
