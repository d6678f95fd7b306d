// Rewrites the 8-bit wording of a check for the 16-bit string and passes the
// record to the engine's assertion dispatch.
#include "engine/core/string/string_check.h"

#include <cstring>

#include "engine/core/debug/assert.h"

namespace qv::core::detail {
namespace {

constexpr size_t kTextSize = 256;

// "String" -> "WString" and "UTF8" -> "UTF16", everywhere; cut at the buffer.
const char* ToWideWording(const char* text, char (&out)[kTextSize]) {
    size_t n = 0;
    auto put = [&](const char* s) {
        for (; *s != 0 && n + 1 < kTextSize; ++s) out[n++] = *s;
    };
    while (*text != 0 && n + 1 < kTextSize) {
        if (std::strncmp(text, "String", 6) == 0) {
            put("WString");
            text += 6;
        } else if (std::strncmp(text, "UTF8", 4) == 0) {
            put("UTF16");
            text += 4;
        } else {
            out[n++] = *text++;
        }
    }
    out[n] = 0;
    return out;
}

}  // namespace

void ReportStringCheck(bool wide, const char* expression, const char* function, const char* message) {
    char expressionText[kTextSize];
    char functionText[kTextSize];
    char messageText[kTextSize];
    if (wide) {
        expression = ToWideWording(expression, expressionText);
        function = ToWideWording(function, functionText);
        if (message != nullptr) message = ToWideWording(message, messageText);
    }
    const debug::AssertRecord record{expression, wide ? "qvwcstring" : "qvcstring", function, __LINE__,
                                     debug::kBreakOnFailure};
    const bool breakRequested = message != nullptr ? record.Report("%s", message) : record.Report();
    if (breakRequested) debug::BreakIfDebugging();
}

}  // namespace qv::core::detail
