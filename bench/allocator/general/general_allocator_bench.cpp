// Throughput and peak memory of the general allocator against glibc malloc,
// jemalloc and mimalloc on one realistic mix: sizes from 16 B to 64 KiB,
// mostly small, each step freeing a random live block and allocating a new
// one. jemalloc and mimalloc are opened with dlopen and reached through their
// own entry points, so neither replaces malloc for the program (jemalloc
// needs more static thread-local space than a late dlopen gets, so the program
// re-executes itself once with a larger reserve). Peak memory
// is measured in a forked child per allocator (the rise of its peak resident
// set while it runs the mix), so the allocators never see each other's pages.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "allocator/general/general_allocator.h"

namespace {

using Vy::Allocator::GeneralAllocator;

struct AllocatorApi {
    const char* name;
    void* (*allocate)(size_t);
    void (*release)(void*);
};

GeneralAllocator& Heap() {
    static GeneralAllocator heap;
    return heap;
}

void* HeapAllocate(size_t n) { return Heap().Malloc(n); }
void HeapRelease(void* p) { Heap().Free(p); }

using JeMallocx = void* (*)(size_t, int);
using JeDallocx = void (*)(void*, int);
JeMallocx gJeMallocx;
JeDallocx gJeDallocx;
void* JeAllocate(size_t n) { return gJeMallocx(n, 0); }
void JeRelease(void* p) { gJeDallocx(p, 0); }

using MiMalloc = void* (*)(size_t);
using MiFree = void (*)(void*);
MiMalloc gMiMalloc;
MiFree gMiFree;
void* MiAllocate(size_t n) { return gMiMalloc(n); }
void MiRelease(void* p) { gMiFree(p); }

// Before main: re-executes the program with room for jemalloc's thread-local data.
__attribute__((constructor)) void ReserveStaticTls() {
    static const char kTunable[] = "glibc.rtld.optional_static_tls=16384";
    const char* tunables = getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "optional_static_tls")) return;
    static char cmdline[65536];
    FILE* f = fopen("/proc/self/cmdline", "r");
    if (!f) return;
    const size_t length = fread(cmdline, 1, sizeof cmdline - 1, f);
    fclose(f);
    static char* argv[256];
    size_t argc = 0;
    for (size_t i = 0; i < length && argc < 255; i += std::strlen(cmdline + i) + 1) argv[argc++] = cmdline + i;
    argv[argc] = nullptr;
    static char value[1024];
    std::snprintf(value, sizeof value, "%s%s%s", tunables ? tunables : "", tunables ? ":" : "", kTunable);
    setenv("GLIBC_TUNABLES", value, 1);
    execv("/proc/self/exe", argv);  // on failure the run goes on and jemalloc is reported missing
}

bool LoadPeers() {
    static bool loaded = [] {
        void* je = dlopen("libjemalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        void* mi = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (je) {
            gJeMallocx = reinterpret_cast<JeMallocx>(dlsym(je, "mallocx"));
            gJeDallocx = reinterpret_cast<JeDallocx>(dlsym(je, "dallocx"));
        }
        if (mi) {
            gMiMalloc = reinterpret_cast<MiMalloc>(dlsym(mi, "mi_malloc"));
            gMiFree = reinterpret_cast<MiFree>(dlsym(mi, "mi_free"));
        }
        return gJeMallocx && gJeDallocx && gMiMalloc && gMiFree;
    }();
    return loaded;
}

const AllocatorApi kApis[] = {
    {"general", &HeapAllocate, &HeapRelease},
    {"glibc", &malloc, &free},
    {"jemalloc", &JeAllocate, &JeRelease},
    {"mimalloc", &MiAllocate, &MiRelease},
};

// 60% 16-128 B, 30% 128 B-1 KiB, 8% 1-8 KiB, 2% 8-64 KiB.
std::vector<size_t> MakeSizes(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<size_t> sizes(1 << 16);
    for (size_t& s : sizes) {
        const unsigned roll = random() % 100;
        size_t low = 16, high = 128;
        if (roll >= 60) low = 128, high = 1024;
        if (roll >= 90) low = 1024, high = 8192;
        if (roll >= 98) low = 8192, high = 65536;
        s = low + random() % (high - low + 1);
    }
    return sizes;
}

constexpr size_t kLiveSlots = 4096;  // live blocks per thread

// Runs `steps` free-then-allocate steps over a ring of live blocks, touching
// each new block's ends, or all of it when `fill` is set.
void RunMix(const AllocatorApi& api, std::vector<void*>& slots, const std::vector<size_t>& sizes, size_t steps,
            size_t& cursor, bool fill = false) {
    const size_t sizeMask = sizes.size() - 1;
    for (size_t i = 0; i < steps; ++i, ++cursor) {
        const size_t slot = (cursor * 2654435761u) % kLiveSlots;
        if (slots[slot]) api.release(slots[slot]);
        const size_t n = sizes[cursor & sizeMask];
        char* p = static_cast<char*>(api.allocate(n));
        if (fill) {
            std::memset(p, 1, n);
        } else {
            p[0] = 1;
            p[n - 1] = 1;
        }
        slots[slot] = p;
    }
}

void BM_Mix(benchmark::State& state) {
    if (!LoadPeers()) {
        state.SkipWithError("jemalloc or mimalloc not found");
        return;
    }
    const AllocatorApi& api = kApis[state.range(0)];
    state.SetLabel(api.name);
    const std::vector<size_t> sizes = MakeSizes(1234 + unsigned(state.thread_index()));
    std::vector<void*> slots(kLiveSlots, nullptr);
    size_t cursor = 0;
    for (auto _ : state) RunMix(api, slots, sizes, 1024, cursor);
    for (void* p : slots)
        if (p) api.release(p);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}

long ReadPeakResidentKiB() {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    while (fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) value = std::strtol(line + 6, nullptr, 10);
    fclose(f);
    return value;
}

long ReadResidentKiB() {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    while (fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) value = std::strtol(line + 6, nullptr, 10);
    fclose(f);
    return value;
}

// Peak memory: a child runs one million steps of the mix on 4 threads' worth of
// live blocks, writing every byte it gets, and reports how far its peak
// resident set rose. The general allocator gets a heap of its own there.
void BM_PeakMemory(benchmark::State& state) {
    if (!LoadPeers()) {
        state.SkipWithError("jemalloc or mimalloc not found");
        return;
    }
    const AllocatorApi& api = kApis[state.range(0)];
    state.SetLabel(api.name);
    long peakKiB = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            static GeneralAllocator* ownHeap;
            AllocatorApi childApi = api;
            if (api.allocate == &HeapAllocate) {
                ownHeap = new GeneralAllocator;
                childApi.allocate = [](size_t n) { return ownHeap->Malloc(n); };
                childApi.release = [](void* p) { ownHeap->Free(p); };
            }
            const std::vector<size_t> sizes = MakeSizes(99);
            std::vector<std::vector<void*>> rings(4, std::vector<void*>(kLiveSlots, nullptr));
            if (FILE* f = fopen("/proc/self/clear_refs", "w")) {
                fputs("5", f);  // resets the peak to the current resident set
                fclose(f);
            }
            const long before = ReadResidentKiB();
            size_t cursors[4] = {};
            for (int round = 0; round < 250; ++round)
                for (int ring = 0; ring < 4; ++ring)
                    RunMix(childApi, rings[size_t(ring)], sizes, 1000, cursors[ring], true);
            const long rise = ReadPeakResidentKiB() - before;
            if (write(pipeFds[1], &rise, sizeof rise) != sizeof rise) _exit(1);
            _exit(0);
        }
        close(pipeFds[1]);
        long rise = -1;
        if (read(pipeFds[0], &rise, sizeof rise) != sizeof rise) rise = -1;
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        peakKiB = rise;
    }
    state.counters["peak_KiB"] = double(peakKiB);
}
// Peak memory first, while no allocator holds freed memory from another run.
BENCHMARK(BM_PeakMemory)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix)->DenseRange(0, 3)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
