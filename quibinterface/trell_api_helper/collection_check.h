// The checks of the data collections: a failed one is reported through the
// engine's assertion dispatch with its expression text and the operation's
// name, and evaluates to false so that the caller skips the unsafe step.
// The report is compiled out with the engine's other checks; the guard is
// not.
#pragma once

namespace trell {

bool ReportCheck(const char* expression, const char* file, const char* function, int line);

}  // namespace trell

#define TRELL_CHECK(cond, text, function) ((cond) ? true : ::trell::ReportCheck(text, __FILE__, function, __LINE__))
