// The warning log of the graphics device code: a WarningRecord on the stack
// prints through one process-wide sink, created on first use with
// DefaultWarningOutput and living to process exit. The sink's function is
// set during start-up and only read afterwards.
#pragma once

#include <cstdarg>

namespace qv::core::debug {

using WarningOutputFunction = void (*)(const char* file, int line, int level, const char* format, va_list args);

class WarningSink {
  public:
    explicit WarningSink(WarningOutputFunction output) : mpOutput(output) {}
    static WarningSink& Instance();

    WarningOutputFunction GetOutput() const { return mpOutput; }
    void SetOutput(WarningOutputFunction output) { mpOutput = output; }

  private:
    WarningOutputFunction mpOutput;
};

// Replaces the sink's output function (null silences it); returns the sink.
WarningSink* SetWarningOutput(WarningOutputFunction output);

// Formats the message into 256 characters and, unless it is empty, writes it
// and "\n" to the debug output; file, line and level are not shown.
void DefaultWarningOutput(const char* file, int line, int level, const char* format, va_list args);

struct WarningRecord {
    const char* file;
    int line;

    void Print(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
};

}  // namespace qv::core::debug

#define QV_WARNING(level, ...) ::qv::core::debug::WarningRecord{__FILE__, __LINE__}.Print(level, __VA_ARGS__)
