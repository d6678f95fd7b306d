// The public print functions: pointer checks, then the formatter core with
// arguments read from a va_list by their C types.
#include "engine/stdc/string_print.h"

#include <cstddef>

#include "engine/stdc/format_engine.h"
#include "engine/stdc/stdc_checks.h"
#include "engine/stdc/va_list_arguments.h"

namespace qv::core::stdc {

// Formats text into a caller's buffer from a va_list or from variable arguments. The variadic
// forms wrap their arguments and call the va_list forms, which substitute an empty format for a
// null one, wrap the arguments in VaListArguments and run FormatText. The flag given to FormatText
// separates the bounded form from the unbounded one.
int32_t Vsprintf(char* destPtr, const char* formatPtr, va_list args) {
    VY_ASSERT_MSG(formatPtr!=NULL, QV_STDC_NULL_MESSAGE("Vsprintf", "format"));
    VY_ASSERT_MSG(destPtr!=NULL, QV_STDC_NULL_MESSAGE("Vsprintf", "destination"));
    if (destPtr == nullptr) return 0;
    if (formatPtr == nullptr) formatPtr = "";
    // The wrapper takes its own va_copy, so the caller's list is not advanced and the caller still
    // has to end it.
    detail::VaListArguments arguments(args);
    return FormatText(destPtr, 0, false, formatPtr, arguments);
}

int32_t Vsnprintf(char* destPtr, uint32_t size, const char* formatPtr, va_list args) {
    VY_ASSERT_MSG(formatPtr!=0, QV_STDC_NULL_MESSAGE("Vsnprintf", "format"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("Vsnprintf", "destination"));
    // A null destination counts as a failed bounded print, while Vsprintf returns 0 for it.
    if (destPtr == nullptr) return -1;
    if (formatPtr == nullptr) formatPtr = "";
    detail::VaListArguments arguments(args);
    return FormatText(destPtr, size, true, formatPtr, arguments);
}

int32_t Sprintf(char* destPtr, const char* formatPtr, ...) {
    VY_ASSERT_MSG(formatPtr!=0, QV_STDC_NULL_MESSAGE("Sprintf", "format"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("Sprintf", "destination"));
    va_list args;
    va_start(args, formatPtr);
    const int32_t result = Vsprintf(destPtr, formatPtr, args);
    va_end(args);
    return result;
}

int32_t Snprintf(char* destPtr, uint32_t size, const char* formatPtr, ...) {
    VY_ASSERT_MSG(formatPtr!=0, QV_STDC_NULL_MESSAGE("Snprintf", "format"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("Snprintf", "destination"));
    va_list args;
    va_start(args, formatPtr);
    // With size 4, "ab" returns 2, but "abc" fills the buffer exactly and returns -1.
    const int32_t result = Vsnprintf(destPtr, size, formatPtr, args);
    va_end(args);
    return result;
}

}  // namespace qv::core::stdc
