// Vsnprintf against glibc's vsnprintf on the conversions the engine prints
// most: integers, strings, hexadecimal, fixed floats and a typical log line.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>

#include "engine/stdc/string_print.h"

namespace {

// Two variadic wrappers with one signature stand in front of the two formatters, and each
// benchmark template takes a wrapper as its Format argument. Both sides thus run the same loop
// body, bear the same wrapper cost and differ only in the formatter called. The registrations at
// the end pair the two instantiations under matching names.
int EngineFormat(char* dest, unsigned size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = qv::core::stdc::Vsnprintf(dest, size, format, args);
    va_end(args);
    return n;
}

int GlibcFormat(char* dest, unsigned size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The result is held in a local because va_end has to run before the function returns.
    const int n = vsnprintf(dest, size, format, args);
    va_end(args);
    return n;
}

template <int (*Format)(char*, unsigned, const char*, ...)>
void BM_Int(benchmark::State& state) {
    char buf[128];
    int i = 0;
    for (auto _ : state) {
        // The mask keeps the value between 1234567 and 1235590, so it changes on each call yet has
        // seven digits throughout.
        benchmark::DoNotOptimize(Format(buf, sizeof buf, "%d", 1234567 + (i++ & 1023)));
        benchmark::ClobberMemory();
    }
}

template <int (*Format)(char*, unsigned, const char*, ...)>
void BM_String(benchmark::State& state) {
    char buf[128];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format(buf, sizeof buf, "%s/%s", "quibdata", "main.big"));
        benchmark::ClobberMemory();
    }
}

template <int (*Format)(char*, unsigned, const char*, ...)>
void BM_Hex(benchmark::State& state) {
    char buf[128];
    unsigned i = 0;
    for (auto _ : state) {
        // Values run from 00BEEF00 to 00BEEFFF, so the padding to eight digits writes two zeros
        // each time.
        benchmark::DoNotOptimize(Format(buf, sizeof buf, "%08X", 0xBEEF00u + (i++ & 255)));
        benchmark::ClobberMemory();
    }
}

template <int (*Format)(char*, unsigned, const char*, ...)>
void BM_Float(benchmark::State& state) {
    char buf[128];
    double v = 3.14159;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format(buf, sizeof buf, "%.3f", v));
        // The step moves the last printed digit: 3.142 is followed by 3.143.
        v += 0.001;
        benchmark::ClobberMemory();
    }
}

template <int (*Format)(char*, unsigned, const char*, ...)>
void BM_LogLine(benchmark::State& state) {
    char buf[256];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format(buf, sizeof buf, "%s(%d): player %s scored %d goals, ratio %5.2f, id %x",
                                        "match.cpp", 120 + (i & 7), "Kovac", i & 15, 1.25, 0xABCDu + i));
        // The increment stands apart because the call reads i three times, and the evaluation
        // order of arguments is not fixed.
        ++i;
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Int<EngineFormat>)->Name("Format/Int/engine");
BENCHMARK(BM_Int<GlibcFormat>)->Name("Format/Int/glibc");
BENCHMARK(BM_String<EngineFormat>)->Name("Format/String/engine");
BENCHMARK(BM_String<GlibcFormat>)->Name("Format/String/glibc");
BENCHMARK(BM_Hex<EngineFormat>)->Name("Format/Hex/engine");
BENCHMARK(BM_Hex<GlibcFormat>)->Name("Format/Hex/glibc");
BENCHMARK(BM_Float<EngineFormat>)->Name("Format/Float/engine");
BENCHMARK(BM_Float<GlibcFormat>)->Name("Format/Float/glibc");
BENCHMARK(BM_LogLine<EngineFormat>)->Name("Format/LogLine/engine");
BENCHMARK(BM_LogLine<GlibcFormat>)->Name("Format/LogLine/glibc");

}  // namespace
