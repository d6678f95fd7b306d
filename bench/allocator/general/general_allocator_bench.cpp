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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "allocator/general/general_allocator.h"
#include "allocator/recorder/allocation_recorder.h"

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
using JeRallocx = void* (*)(void*, size_t, int);
JeMallocx gJeMallocx;
JeDallocx gJeDallocx;
JeRallocx gJeRallocx;
void* JeAllocate(size_t n) { return gJeMallocx(n, 0); }
void JeRelease(void* p) { gJeDallocx(p, 0); }

using MiMalloc = void* (*)(size_t);
using MiFree = void (*)(void*);
using MiCalloc = void* (*)(size_t, size_t);
using MiRealloc = void* (*)(void*, size_t);
using MiMallocAligned = void* (*)(size_t, size_t);
MiMalloc gMiMalloc;
MiFree gMiFree;
MiCalloc gMiCalloc;
MiRealloc gMiRealloc;
MiMallocAligned gMiMallocAligned;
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
            gJeRallocx = reinterpret_cast<JeRallocx>(dlsym(je, "rallocx"));
        }
        if (mi) {
            gMiMalloc = reinterpret_cast<MiMalloc>(dlsym(mi, "mi_malloc"));
            gMiFree = reinterpret_cast<MiFree>(dlsym(mi, "mi_free"));
            gMiCalloc = reinterpret_cast<MiCalloc>(dlsym(mi, "mi_calloc"));
            gMiRealloc = reinterpret_cast<MiRealloc>(dlsym(mi, "mi_realloc"));
            gMiMallocAligned = reinterpret_cast<MiMallocAligned>(dlsym(mi, "mi_malloc_aligned"));
        }
        return gJeMallocx && gJeDallocx && gJeRallocx && gMiMalloc && gMiFree && gMiCalloc && gMiRealloc &&
               gMiMallocAligned;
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

long ThreadPageFaults() {
    rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The timed loop of the mix for one thread of a benchmark.
void MeasureMix(benchmark::State& state, const AllocatorApi& api) {
    state.SetLabel(api.name);
    const std::vector<size_t> sizes = MakeSizes(1234 + unsigned(state.thread_index()));
    std::vector<void*> slots(kLiveSlots, nullptr);
    size_t cursor = 0;
    // Untimed: fill the live set, so that a fresh heap's first cores and page
    // faults are not counted against it.
    RunMix(api, slots, sizes, 4 * kLiveSlots, cursor);
    const long faultsBefore = ThreadPageFaults();
    for (auto _ : state) RunMix(api, slots, sizes, 1024, cursor);
    // Page faults in the timed loop: a heap still growing into fresh pages pays them.
    state.counters["faults_per_kstep"] =
        benchmark::Counter(double(ThreadPageFaults() - faultsBefore) / double(state.iterations()),
                           benchmark::Counter::kAvgThreads);
    for (void* p : slots)
        if (p) api.release(p);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}

void BM_Mix(benchmark::State& state) {
    if (!LoadPeers()) {
        state.SkipWithError("jemalloc or mimalloc not found");
        return;
    }
    MeasureMix(state, kApis[state.range(0)]);
}

// The same mix with one general allocator per thread: separate heaps share
// no lock, so threads should scale.
thread_local GeneralAllocator* tOwnHeap = nullptr;
void* OwnHeapAllocate(size_t n) { return tOwnHeap->Malloc(n); }
void OwnHeapRelease(void* p) { tOwnHeap->Free(p); }

// Argument 1: the heap's lock switched off (option 1), which a heap that only
// its own thread uses can do; the figure shows the request paths without the lock.
void BM_MixHeapPerThread(benchmark::State& state) {
    GeneralAllocator heap;
    const bool unlocked = state.range(0) != 0;
    if (unlocked) heap.SetOption(GeneralAllocator::kOptionEnableThreadSafety, 0);
    tOwnHeap = &heap;
    MeasureMix(state, AllocatorApi{unlocked ? "general, one per thread, no lock" : "general, one per thread",
                                   &OwnHeapAllocate, &OwnHeapRelease});
    tOwnHeap = nullptr;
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
// Replay of one recorded trace. The trace is the mix above with reallocations,
// zeroed and aligned requests, recorded once from a general allocator through
// the allocation recorder; every allocator then gets it through the
// recorder's playback (parsing, address translation and a fill of every
// block included). Index 4 plays back without allocating: the harness alone.
struct ReplayApi {
    const char* name;
    void* (*malloc)(size_t);
    void* (*calloc)(size_t, size_t);
    void* (*realloc)(void*, size_t);
    void* (*aligned)(size_t alignment, size_t size);
    void (*free)(void*);
};

GeneralAllocator& ReplayHeap() {
    static GeneralAllocator heap;
    return heap;
}
constexpr int kJeZero = 0x40;
int JeAlign(size_t alignment) { return __builtin_ctzl(alignment); }
void* GlibcAligned(size_t alignment, size_t size) {
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

const ReplayApi kReplayApis[] = {
    {"general", [](size_t n) { return ReplayHeap().Malloc(n); },
     [](size_t c, size_t n) { return ReplayHeap().Calloc(c, n); },
     [](void* p, size_t n) { return ReplayHeap().Realloc(p, n); },
     [](size_t a, size_t n) { return ReplayHeap().MallocAligned(n, a); }, [](void* p) { ReplayHeap().Free(p); }},
    {"glibc", &malloc, &calloc, &realloc, &GlibcAligned, &free},
    {"jemalloc", [](size_t n) { return gJeMallocx(n, 0); }, [](size_t c, size_t n) { return gJeMallocx(c * n, kJeZero); },
     [](void* p, size_t n) { return p ? gJeRallocx(p, n, 0) : gJeMallocx(n, 0); },
     [](size_t a, size_t n) { return gJeMallocx(n, JeAlign(a)); }, [](void* p) { gJeDallocx(p, 0); }},
    {"mimalloc", [](size_t n) { return gMiMalloc(n); }, [](size_t c, size_t n) { return gMiCalloc(c, n); },
     [](void* p, size_t n) { return gMiRealloc(p, n); }, [](size_t a, size_t n) { return gMiMallocAligned(n, a); },
     [](void* p) { gMiFree(p); }},
};

void ReplayRequest(Vy::Allocator::AllocationRecorder::PlaybackRequest* r, void* context) {
    using R = Vy::Allocator::AllocationRecorder::PlaybackRequest;
    const ReplayApi& api = *static_cast<const ReplayApi*>(context);
    switch (r->mRequest) {
        case R::kMalloc: r->mpResult = api.malloc(r->mnSize); break;
        case R::kCalloc: r->mpResult = api.calloc(r->mnCount, r->mnSize); break;
        case R::kRealloc: r->mpResult = api.realloc(r->mpData, r->mnSize); break;
        case R::kMallocAligned: r->mpResult = api.aligned(r->mnAlignment, r->mnSize); break;
        case R::kFree:
            if (r->mpData) api.free(r->mpData);
            break;
    }
}

const char* ReplayTracePath() {
    static std::string path = [] {
        std::string p = "/tmp/zq_bench_trace_" + std::to_string(getpid()) + ".txt";
        GeneralAllocator heap;
        Vy::Allocator::AllocationRecorder recorder(Vy::Allocator::AllocationRecorder::kModeRecord, p.c_str(), 0);
        recorder.SetAllocatorToRecord(&heap, true);
        std::mt19937 random(4321);
        const std::vector<size_t> sizes = MakeSizes(4321);
        std::vector<void*> slots(kLiveSlots, nullptr);
        for (size_t step = 0; step < 200000; ++step) {
            void*& slot = slots[(step * 2654435761u) % kLiveSlots];
            const size_t n = sizes[step & (sizes.size() - 1)];
            const unsigned roll = random() % 20;
            if (roll < 2 && slot) {
                slot = heap.Realloc(slot, n);
                continue;
            }
            if (slot) heap.Free(slot);
            if (roll == 2) {
                slot = heap.Calloc(1 + n / 64, 64);
            } else if (roll == 3) {
                slot = heap.MallocAligned(n, 64);
            } else {
                slot = heap.Malloc(n);
            }
        }
        for (void* p : slots) heap.Free(p);
        recorder.Close();
        std::atexit([] { std::remove(ReplayTracePath()); });
        return p;
    }();
    return path.c_str();
}

void BM_Replay(benchmark::State& state) {
    if (!LoadPeers()) {
        state.SkipWithError("jemalloc or mimalloc not found");
        return;
    }
    using Recorder = Vy::Allocator::AllocationRecorder;
    const bool harnessOnly = state.range(0) == 4;
    const ReplayApi* api = harnessOnly ? nullptr : &kReplayApis[state.range(0)];
    state.SetLabel(harnessOnly ? "harness only" : api->name);
    const char* path = ReplayTracePath();
    uint32_t events = 0;
    for (auto _ : state) {
        Recorder player;
        player.SetPlaybackFunction(&ReplayRequest, const_cast<ReplayApi*>(api));
        if (!player.Open(Recorder::kModePlayback, path, harnessOnly ? 0 : Recorder::kPlaybackKindFunction)) {
            state.SkipWithError("trace not readable");
            return;
        }
        player.PlaybackEvents(UINT32_MAX);
        events = player.GetEventCount();
        if (player.GetLiveBlockCount() != 0) state.SkipWithError("blocks left after the replay");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * events);
}

// The same trace with the parsing left out: its requests are read once (through
// a playback on glibc, untimed) into a list that names blocks by slot, and the
// timed loop makes the requests and touches each block's first and last byte,
// so the figure is the allocator's own cost rather than the text playback's.
struct ReplayEvent {
    Vy::Allocator::AllocationRecorder::PlaybackRequest::Request request;
    uint32_t in;   // slot of the block handed in (realloc, free)
    uint32_t out;  // slot of the result
    size_t size;   // bytes; the element size of a calloc
    size_t count;
    size_t alignment;
};

struct ReplayEventLog {
    std::vector<ReplayEvent> events;
    std::unordered_map<void*, uint32_t> live;  // block -> slot
    std::vector<uint32_t> freeSlots;
    uint32_t slotCount = 0;

    uint32_t Release(void* block) {
        const auto entry = live.find(block);
        if (entry == live.end()) return UINT32_MAX;
        const uint32_t slot = entry->second;
        live.erase(entry);
        freeSlots.push_back(slot);
        return slot;
    }
    uint32_t Assign(void* block) {
        uint32_t slot = slotCount;
        if (freeSlots.empty()) {
            ++slotCount;
        } else {
            slot = freeSlots.back();
            freeSlots.pop_back();
        }
        live.emplace(block, slot);
        return slot;
    }
};

void LogReplayRequest(Vy::Allocator::AllocationRecorder::PlaybackRequest* r, void* context) {
    ReplayEventLog& log = *static_cast<ReplayEventLog*>(context);
    ReplayRequest(r, const_cast<ReplayApi*>(&kReplayApis[1]));
    ReplayEvent e = {r->mRequest, UINT32_MAX, UINT32_MAX, r->mnSize, r->mnCount, r->mnAlignment};
    if (r->mpData) e.in = log.Release(r->mpData);
    if (r->mRequest != r->kFree && r->mpResult) e.out = log.Assign(r->mpResult);
    log.events.push_back(e);
}

const ReplayEventLog& ReplayEvents() {
    static ReplayEventLog log = [] {
        ReplayEventLog parsed;
        Vy::Allocator::AllocationRecorder player;
        player.SetPlaybackFunction(&LogReplayRequest, &parsed);
        if (player.Open(Vy::Allocator::AllocationRecorder::kModePlayback, ReplayTracePath(),
                        Vy::Allocator::AllocationRecorder::kPlaybackKindFunction))
            player.PlaybackEvents(UINT32_MAX);
        return parsed;
    }();
    return log;
}

void BM_ReplayEvents(benchmark::State& state) {
    if (!LoadPeers()) {
        state.SkipWithError("jemalloc or mimalloc not found");
        return;
    }
    using Request = Vy::Allocator::AllocationRecorder::PlaybackRequest;
    const ReplayApi& api = kReplayApis[state.range(0)];
    state.SetLabel(api.name);
    const ReplayEventLog& log = ReplayEvents();
    if (log.events.empty() || !log.live.empty()) {
        state.SkipWithError("trace not readable");
        return;
    }
    std::vector<void*> slots(log.slotCount, nullptr);
    for (auto _ : state) {
        for (const ReplayEvent& e : log.events) {
            void* result = nullptr;
            size_t bytes = e.size;
            switch (e.request) {
                case Request::kMalloc: result = api.malloc(e.size); break;
                case Request::kCalloc:
                    result = api.calloc(e.count, e.size);
                    bytes = e.count * e.size;
                    break;
                case Request::kRealloc: result = api.realloc(e.in == UINT32_MAX ? nullptr : slots[e.in], e.size); break;
                case Request::kMallocAligned: result = api.aligned(e.alignment, e.size); break;
                case Request::kFree:
                    if (e.in != UINT32_MAX) api.free(slots[e.in]);
                    continue;
            }
            if (e.out == UINT32_MAX) continue;
            slots[e.out] = result;
            if (result && bytes) {
                static_cast<char*>(result)[0] = 1;
                static_cast<char*>(result)[bytes - 1] = 1;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(log.events.size()));
}

// Peak memory first, while no allocator holds freed memory from another run.
BENCHMARK(BM_PeakMemory)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix)->DenseRange(0, 3)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_MixHeapPerThread)->DenseRange(0, 1)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Replay)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayEvents)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
