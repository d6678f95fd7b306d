// The notice that deprecated entry points print at every call. They stay
// callable; the notice goes to the debug Manager's default channel.
#pragma once

namespace qv::core::debug {

// Prints "<file>(<line>): Deprecated function <function>. <advice>\n".
void ReportDeprecated(const char* file, int line, const char* function, const char* advice);

}  // namespace qv::core::debug

#define QV_REPORT_DEPRECATED(advice) ::qv::core::debug::ReportDeprecated(__FILE__, __LINE__, __func__, advice)
