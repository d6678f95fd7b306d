// Diagnostics of the legacy sound library. A failed check is reported, not
// returned: the text goes to the audio core's assert function and the caller
// carries on. Range warnings and start-up notes go to standard output; the
// warnings only while the core's range-warning debug feature is on.
#pragma once

namespace Zod9 {

// Formats into a 256-character buffer (longer texts are cut) and hands the
// text to System::Assert with an empty expression.
void SNDI_report(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Prints a range warning when the range-warning debug feature is enabled.
void SNDI_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints an informational line unconditionally.
void SNDI_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test hook: every report text is also handed here when set.
using ReportObserver = void (*)(const char* text);
void SetReportObserver(ReportObserver observer);

}  // namespace Zod9

#define SND_REPORT(...) ::Zod9::SNDI_report(__FILE__, __LINE__, __VA_ARGS__)
