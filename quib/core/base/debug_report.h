// How SDK code reports a failed check or prints: through the game facade's
// debug strategy, message first, then the assertion with its severity. The
// checks stay in every configuration (the host's strategy decides what they
// do) and always evaluate to whether the condition held, so callers can skip
// the unsafe part of an operation after a report.
#pragma once

#include <cstddef>  // NULL, which the checked expressions spell as the reports show them

#include "quib/core/base/debug_strategy.h"

namespace Quib {

// The message of every null-pointer check.
inline constexpr const char kNullObjectMessage[] = "pObject should not be NULL";

// Formats the message, hands it to the debug strategy and asserts. Without a
// game facade the report goes to the engine's assertion dispatch instead.
void ReportFailure(int severity, const char* expression, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Prints through the debug strategy (or the debug output without one).
void PrintText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Quib

// The expression text is the condition as written, so conditions are written
// the way the reports must read (`pDest != NULL`).
#define QUIB_CHECK_AS(cond, text, ...) \
    ((cond) ? true : (::Quib::ReportFailure(::Quib::kSeverityAssertion, text, __FILE__, __LINE__, __VA_ARGS__), false))
#define QUIB_CHECK(cond, ...) QUIB_CHECK_AS(cond, #cond, __VA_ARGS__)
#define QUIB_WARN_CHECK(cond, ...) \
    ((cond) ? true : (::Quib::ReportFailure(::Quib::kSeverityWarning, #cond, __FILE__, __LINE__, __VA_ARGS__), false))
#define QUIB_FAIL(text, ...) ::Quib::ReportFailure(::Quib::kSeverityAssertion, text, __FILE__, __LINE__, __VA_ARGS__)
#define QUIB_WARN(text, ...) ::Quib::ReportFailure(::Quib::kSeverityWarning, text, __FILE__, __LINE__, __VA_ARGS__)
