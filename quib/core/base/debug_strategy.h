// The SDK's diagnostics sink, implemented by the host and reached through the
// game facade. A failed check first sets the message, then asserts with a
// severity; the host decides what each severity does.
#pragma once

namespace Quib {

enum DebugSeverity : int { kSeverityWarning = 0, kSeverityAssertion = 1, kSeverityCritical = 2 };

class DebugStrategy {
  public:
    // Answers whether the host asked for a break; the SDK goes on either way.
    virtual bool DebugAssert(int severity, const char* expression, const char* file, unsigned line) = 0;
    virtual void DebugSetAssertionMessage(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void DebugPrintText(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual ~DebugStrategy() = default;
};

}  // namespace Quib
