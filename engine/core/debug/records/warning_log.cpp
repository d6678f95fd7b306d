// Warning sink and its default output.
#include "engine/core/debug/records/warning_log.h"

#include "engine/core/memory/text_utils.h"
#include "platform/debug/debug_output.h"

namespace qv::core::debug {
namespace {
constexpr size_t kWarningTextSize = 256;
}  // namespace

WarningSink& WarningSink::Instance() {
    static WarningSink sSink(DefaultWarningOutput);
    return sSink;
}

WarningSink* SetWarningOutput(WarningOutputFunction output) {
    WarningSink& sink = WarningSink::Instance();
    sink.SetOutput(output);
    return &sink;
}

void DefaultWarningOutput(const char*, int, int, const char* format, va_list args) {
    char text[kWarningTextSize];
    qvSafeVsnprintf(text, sizeof text, format, args);
    if (text[0] == '\0') return;
    platform::DebugOutput(text);
    platform::DebugOutput("\n");
}

void WarningRecord::Print(int level, const char* format, ...) const {
    const WarningOutputFunction output = WarningSink::Instance().GetOutput();
    if (output == nullptr) return;
    va_list args;
    va_start(args, format);
    output(file, line, level, format, args);
    va_end(args);
}

}  // namespace qv::core::debug
