// Report and print through the debug strategy. The text is formatted here and
// handed on as "%s" data, so a message never acts as a format twice.
#include "quib/core/base/debug_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "platform/debug/debug_output.h"
#include "quib/core/base/game_facade.h"

namespace Quib {
namespace {

// The host's message buffer holds 763 characters; a little more room here
// lets the host decide where to cut.
constexpr size_t kReportTextSize = 1024;

}  // namespace

void ReportFailure(int severity, const char* expression, const char* file, int line, const char* format, ...) {
    char message[kReportTextSize] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);

    DebugStrategy* strategy = GetDebugStrategy();
    if (strategy != nullptr) {
        strategy->DebugSetAssertionMessage("%s", message);
        strategy->DebugAssert(severity, expression, file, static_cast<unsigned>(line));
        return;
    }
    const int flags = severity == kSeverityWarning ? qv::core::debug::kBreakNever : qv::core::debug::kBreakOnFailure;
    const qv::core::debug::AssertRecord record{expression, file, "Quib", line, flags};
    if (record.Report("%s", message)) qv::core::debug::BreakIfDebugging();
}

void PrintText(const char* format, ...) {
    char text[kReportTextSize] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    DebugStrategy* strategy = GetDebugStrategy();
    if (strategy != nullptr) {
        strategy->DebugPrintText("%s", text);
        return;
    }
    platform::DebugOutput(text);
    platform::DebugOutput("\n");
}

}  // namespace Quib
