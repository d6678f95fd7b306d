// The public 16-bit print functions: pointer checks, then the shared
// formatter core with arguments read from a va_list.
#include "engine/stdc/wstring_print.h"

#include "engine/stdc/format_engine.h"
#include "engine/stdc/stdc_checks.h"
#include "engine/stdc/va_list_arguments.h"

namespace qv::core::stdc {

// Formats 16-bit text: the two variadic functions open a va_list and hand it to their va_list
// twins, which wrap it for FormatText, where the formatting is done. The twins decide what null
// pointers give: a null destination ends the call, and a null format is replaced by an empty one.
int32_t Wvsprintf(char16_t* destPtr, const char16_t* formatPtr, va_list args) {
    VY_ASSERT_MSG(formatPtr!=NULL, QV_STDC_NULL_MESSAGE("Wvsprintf", "format"));
    VY_ASSERT_MSG(destPtr!=NULL, QV_STDC_NULL_MESSAGE("Wvsprintf", "destination"));
    if (destPtr == nullptr) return 0;
    if (formatPtr == nullptr) formatPtr = u"";
    detail::VaListArguments arguments(args);
    return FormatText(destPtr, 0, false, formatPtr, arguments);
}

int32_t Wvsnprintf(char16_t* destPtr, uint32_t size, const char16_t* formatPtr, va_list args) {
    VY_ASSERT_MSG(formatPtr!=0, QV_STDC_NULL_MESSAGE("Wvsnprintf", "format"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("Wvsnprintf", "destination"));
    // The same -1 reports a result that did not fit, while the unsized Wvsprintf answers a null
    // destination with 0.
    if (destPtr == nullptr) return -1;
    if (formatPtr == nullptr) formatPtr = u"";
    detail::VaListArguments arguments(args);
    // Passing true makes size count, even when it is 0; Wvsprintf passes 0 with false for no
    // limit.
    return FormatText(destPtr, size, true, formatPtr, arguments);
}

int32_t Wsprintf(char16_t* destPtr, const char16_t* formatPtr, ...) {
    VY_ASSERT_MSG(formatPtr!=0, QV_STDC_NULL_MESSAGE("Wsprintf", "format"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("Wsprintf", "destination"));
    va_list args;
    va_start(args, formatPtr);
    // The result is held in a local because va_end must run before this function returns.
    const int32_t result = Wvsprintf(destPtr, formatPtr, args);
    va_end(args);
    return result;
}

int32_t Wsnprintf(char16_t* destPtr, uint32_t size, const char16_t* formatPtr, ...) {
    VY_ASSERT_MSG(formatPtr!=0, QV_STDC_NULL_MESSAGE("Wsnprintf", "format"));
    VY_ASSERT_MSG(destPtr!=0, QV_STDC_NULL_MESSAGE("Wsnprintf", "destination"));
    va_list args;
    va_start(args, formatPtr);
    const int32_t result = Wvsnprintf(destPtr, size, formatPtr, args);
    va_end(args);
    return result;
}

}  // namespace qv::core::stdc
