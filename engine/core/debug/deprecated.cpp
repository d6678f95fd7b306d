// Deprecation notices through the message dispatch (null channel: default).
#include "engine/core/debug/deprecated.h"

#include "engine/core/debug/assert.h"

namespace qv::core::debug {

void ReportDeprecated(const char* file, int line, const char* function, const char* advice) {
    MessageRecord(file, line, static_cast<Channel*>(nullptr))
        .Print("%s(%d): Deprecated function %s. %s\n", file ? file : "", line, function ? function : "",
               advice ? advice : "");
}

}  // namespace qv::core::debug
