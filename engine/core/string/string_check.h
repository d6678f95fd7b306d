// Failed checks of the 8-bit and 16-bit strings. Every check is written once,
// in the 8-bit string's words ("qv::core::String::Substr", "mString",
// "StringLength", "UTF8"); the 16-bit string reports the same check in its own
// words ("qv::core::WString::Substr", "mWString", "WStringLength", "UTF16"),
// from the source file "qvwcstring" instead of "qvcstring". The check goes on
// after the report (a debugger break first when the hook asks for one).
#pragma once

namespace qv::core::detail {

// expression: "" where a check has no expression text; message: null where
// the expression is the only text.
void ReportStringCheck(bool wide, const char* expression, const char* function, const char* message);

}  // namespace qv::core::detail

// Checks are compiled out with the engine's other checks; the code after
// every check stays safe without them.
#if defined(ZQ_DEBUG)
#define QV_STRING_CHECK(cond, expression, function, message)                                        \
    do {                                                                                           \
        if (!(cond)) ::qv::core::detail::ReportStringCheck(kWide, expression, function, message);  \
    } while (0)
#else
// Unevaluated, so the names a check mentions still count as used.
#define QV_STRING_CHECK(cond, expression, function, message) \
    ((void)sizeof((cond) ? 1 : 0), (void)sizeof(expression), (void)sizeof(function))
#endif
