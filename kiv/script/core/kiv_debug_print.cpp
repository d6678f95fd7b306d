// KivDebugPrintf over the host's debug output.
#include "kiv/script/core/kiv_debug_print.h"

#include <cstdarg>
#include <cstdio>

#include "kiv/script/core/kiv_user_functions.h"

void KivDebugPrintf(int32_t, const char* format, ...) {
    if (gKivFuncs.pfnDebugPrint == nullptr || format == nullptr) return;
    char buffer[kKivDebugPrintBufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    gKivFuncs.pfnDebugPrint("%s", buffer);
}
