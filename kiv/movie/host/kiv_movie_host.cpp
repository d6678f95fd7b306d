// Text output of the movie layer.
#include "kiv/movie/host/kiv_movie_host.h"

#include <cstdio>

// Formats into 1024 bytes, terminator included, and passes the result as a %s argument so that
// percent signs in it are not interpreted again.
void KivMovieVPrintf(const char* format, va_list arguments) {
    if (gKivFuncs.pfnDebugPrint == nullptr) return;
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    gKivFuncs.pfnDebugPrint("%s", buffer);
}

void KivMoviePrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    KivMovieVPrintf(format, arguments);
    va_end(arguments);
}
