// qv::core::String (owning kind over the engine's default resource
// allocator) against std::string on the operations the engine's text code
// uses most, and Sprintf against snprintf into a std::string.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/core/resource/resource_allocator.h"
#include "engine/core/string/string.h"

namespace {

using qv::core::String;

// Each operation is timed twice with the same literals and repeat counts, once on String and once
// on std::string, so a pair of rows differs in the string type and its calls. A global object
// installs the default allocator during static initialization, because the String bodies build
// their strings without naming one. Append, insert and formatting create and destroy the string
// inside the timed loop, so allocation counts there; find and compare build theirs beforehand and
// time the call alone.
struct DefaultAllocator {
    // core is a member, so it is already constructed when its address is handed out. String keeps
    // using that address, so the object has to live as long as the strings do.
    DefaultAllocator() : core(qv::GetDefaultAllocator()) { String::SetDefaultAllocator(&core); }
    qv::core::StringCoreAllocator core;
};
DefaultAllocator gDefault;

const char kWord[] = "quibdata/";
// 256 characters with the match at offset 200; no earlier character equals 'n', so a search passes
// over the whole run of 'a' first.
const std::string kHay = std::string(200, 'a') + "needle" + std::string(50, 'b');

void BM_AppendQv(benchmark::State& state) {
    for (auto _ : state) {
        String s;
        // Nothing is reserved: the string grows from empty to 64 * 9 = 576 characters, and the
        // regrowth is part of the result.
        for (int i = 0; i < 64; ++i) s.Append(kWord);
        benchmark::DoNotOptimize(s.c_str());
    }
}
void BM_AppendStd(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < 64; ++i) s.append(kWord);
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_InsertQv(benchmark::State& state) {
    for (auto _ : state) {
        String s("0123456789");
        // Inserting at 5 shifts the tail each time: 5 characters at first, 67 at the last step,
        // ending at 74 in all.
        for (int i = 0; i < 32; ++i) s.Insert(5, "ab", 2);
        benchmark::DoNotOptimize(s.c_str());
    }
}
void BM_InsertStd(benchmark::State& state) {
    for (auto _ : state) {
        std::string s("0123456789");
        for (int i = 0; i < 32; ++i) s.insert(5, "ab", 2);
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_FindQv(benchmark::State& state) {
    const String s(kHay.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(s.Find("needle", 0));
}
void BM_FindStd(benchmark::State& state) {
    const std::string s(kHay);
    for (auto _ : state) benchmark::DoNotOptimize(s.find("needle", 0));
}

void BM_CompareQv(benchmark::State& state) {
    const String a(kHay.c_str());
    const String b(kHay.c_str());
    // Equal contents in two separately built strings, so no early mismatch can end the comparison.
    for (auto _ : state) benchmark::DoNotOptimize(a.Compare(b));
}
void BM_CompareStd(benchmark::State& state) {
    const std::string a(kHay);
    const std::string b(kHay);
    for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}

void BM_SprintfQv(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        String s;
        // The mask keeps the frame number within 0 to 1023, so the text varies by at most three
        // characters.
        s.Sprintf("%s(%d): frame %d of %s", "movie.cpp", 120, i++ & 1023, "intro");
        benchmark::DoNotOptimize(s.c_str());
    }
}
void BM_SprintfStd(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        std::string s;
        // With a null buffer and size 0, snprintf just returns the length needed. i is not
        // advanced here, so both calls format the same number.
        const int n = std::snprintf(nullptr, 0, "%s(%d): frame %d of %s", "movie.cpp", 120, i & 1023, "intro");
        s.resize(static_cast<size_t>(n));
        // The extra byte lets snprintf put its terminator where the string already keeps its own.
        std::snprintf(s.data(), s.size() + 1, "%s(%d): frame %d of %s", "movie.cpp", 120, i++ & 1023, "intro");
        benchmark::DoNotOptimize(s.data());
    }
}

}  // namespace

BENCHMARK(BM_AppendQv);
BENCHMARK(BM_AppendStd);
BENCHMARK(BM_InsertQv);
BENCHMARK(BM_InsertStd);
BENCHMARK(BM_FindQv);
BENCHMARK(BM_FindStd);
BENCHMARK(BM_CompareQv);
BENCHMARK(BM_CompareStd);
BENCHMARK(BM_SprintfQv);
BENCHMARK(BM_SprintfStd);
