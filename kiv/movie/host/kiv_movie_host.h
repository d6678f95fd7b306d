// The movie layer's view of the host: the runtime's one callback table
// (gKivFuncs) and formatted text output through its pfnDebugPrint.
#pragma once

#include <cstdarg>

#include "kiv/script/core/kiv_user_functions.h"

// Formats into a bounded buffer (longer output is cut) and hands the text to
// pfnDebugPrint; without one the text is dropped.
void KivMoviePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KivMovieVPrintf(const char* format, va_list arguments);
