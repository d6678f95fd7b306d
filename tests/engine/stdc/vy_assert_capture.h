// Captures VY_ASSERT reports for the duration of a test instead of printing
// them, and answers "no break".
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/debug/assert.h"

namespace stdc_test {

// The file and line of a failed check are not kept, so tests do not depend on where the check
// stands.
struct VyReport {
    std::string expression;
    std::string function;
    std::string message;
};

inline std::vector<VyReport>& Reports() {
    // The handler is a plain function without state, so the list lives here, one for the whole
    // program.
    static std::vector<VyReport> reports;
    return reports;
}

inline bool CaptureHandler(const char* expression, const char*, int, const char* function, const char* format,
                           va_list args) {
    char text[512] = {};
    // Formatted at once, because the argument list is valid only during this call.
    if (format != nullptr) vsnprintf(text, sizeof text, format, args);
    Reports().push_back({expression, function, text});
    return false;
}

class VyAssertCapture {
  public:
    VyAssertCapture() : mPrevious(Vy::GetAssertFailureHandler()) {
        // Captures share the list, so creating a second one also empties what the first has
        // recorded.
        Reports().clear();
        Vy::SetAssertFailureHandler(CaptureHandler);
    }
    ~VyAssertCapture() { Vy::SetAssertFailureHandler(mPrevious); }
    const std::vector<VyReport>& reports() const { return Reports(); }

  private:
    Vy::AssertFailureHandler mPrevious;
};

}  // namespace stdc_test
