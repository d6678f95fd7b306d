#include "kiv/script/gc/kiv_collector_print.h"

#include <cstdarg>
#include <cstdio>

namespace {
KivCollectorPrintSink sSink = nullptr;
}

void KivSetCollectorPrintSink(KivCollectorPrintSink sink) { sSink = sink; }
KivCollectorPrintSink KivGetCollectorPrintSink() { return sSink; }

void KivCollectorPrintf(int32_t level, const char* format, ...) {
    if (sSink == nullptr) return;
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    sSink(level, buffer);
}
