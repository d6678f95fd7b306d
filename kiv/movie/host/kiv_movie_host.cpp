// The movie layer's host table and its text output.
#include "kiv/movie/host/kiv_movie_host.h"

#include <cstdio>

KivMovieHostFunctions gKivMovieFuncs = {};

void KivMovieVPrintf(const char* format, va_list arguments) {
    if (gKivMovieFuncs.pfnDebugPrint == nullptr) return;
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    gKivMovieFuncs.pfnDebugPrint(buffer);
}

void KivMoviePrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    KivMovieVPrintf(format, arguments);
    va_end(arguments);
}
