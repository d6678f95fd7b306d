// A file streamed through the ring buffer against plain read() of the same
// block size: the calling thread takes and releases the chunks, polling every
// 20 us, sleeping until its parse function (on the device's thread) has cut
// one, looking again at once, or yielding its processor between looks. And 200 small files through
// the scatter loader against opening, reading and closing them one after the
// other with read(), once into one reused buffer and once each into a buffer
// of its own kept to the end of the round (the loader's result). The files
// live in the temporary directory and are read from the page cache after the
// first pass. CPU times are the whole process's, the device's thread
// included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/memory/core_allocator.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/scatter_load.h"
#include "engine/filesys/stream.h"

namespace {

namespace fs = qv::core::filesys;

constexpr uint32_t kBlock = 64 * 1024;
constexpr uint32_t kStreamBytes = 64u << 20;
constexpr int kSmallFiles = 200;
constexpr uint32_t kSmallBytes = 16 * 1024;
std::string gDir;

void WriteFile(const std::string& path, uint32_t size) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> data(size, 'q');
    if (write(file, data.data(), size) != static_cast<ssize_t>(size)) std::abort();
    close(file);
}

void CreateFiles() {
    gDir = "/tmp/zq_stream_bench_" + std::to_string(getpid());
    mkdir(gDir.c_str(), 0755);
    WriteFile(gDir + "/big", kStreamBytes);
    for (int i = 0; i < kSmallFiles; ++i) WriteFile(gDir + "/s" + std::to_string(i), kSmallBytes);
}

void RemoveFiles() {
    unlink((gDir + "/big").c_str());
    for (int i = 0; i < kSmallFiles; ++i) unlink((gDir + "/s" + std::to_string(i)).c_str());
    rmdir(gDir.c_str());
}

fs::Stream::ParseReturnValue Blocks(const uint8_t*, uint32_t available, uint32_t, void*, fs::Stream::FilterFunction,
                                    void*, uint32_t* size) {
    if (available < kBlock) return fs::Stream::PARSE_NONE;
    *size = kBlock;
    return fs::Stream::PARSE_CHUNK;
}

void PlainRead(benchmark::State& state) {
    std::vector<char> buffer(kBlock);
    for (auto _ : state) {
        const int file = open((gDir + "/big").c_str(), O_RDONLY);
        uint64_t total = 0;
        ssize_t n;
        while ((n = read(file, buffer.data(), kBlock)) > 0) total += static_cast<uint64_t>(n);
        close(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStreamBytes);
}

// The streamed file through a ring of eight blocks.
class BenchStream {
  public:
    explicit BenchStream(fs::Stream::ParseFunction parse)
        : mBuffer(std::aligned_alloc(16, kRingSize)), mTap(fs::Stream::Create(4, mBuffer, kRingSize, kBlock, parse)) {}
    ~BenchStream() {
        fs::Stream::Destroy(mTap);
        std::free(mBuffer);
    }
    fs::TapStruct* Tap() const { return mTap; }
    const char* Path() const { return mPath.c_str(); }

  private:
    static constexpr uint32_t kRingSize = 8 * kBlock;
    void* mBuffer;
    fs::TapStruct* mTap;
    std::string mPath = "C:" + gDir + "/big";
};

// Takes and releases every chunk of one pass over the file; `idle` runs
// whenever the tap is empty before the stream has gone idle.
template <typename Idle>
void TakeEveryChunk(benchmark::State& state, Idle idle) {
    const BenchStream stream(&Blocks);
    fs::TapStruct* tap = stream.Tap();
    for (auto _ : state) {
        fs::Stream::QueueFile(tap, stream.Path(), 0);
        uint64_t total = 0;
        for (;;) {
            if (fs::Stream::ChunkInfo* chunk = fs::Stream::GetChunk(tap)) {
                total += chunk->size;
                fs::Stream::ReleaseChunk(tap, chunk);
            } else if (fs::Stream::IsIdle(tap)) {
                break;
            } else {
                idle();
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStreamBytes);
}

void StreamRead(benchmark::State& state) {
    TakeEveryChunk(state, [] { usleep(20); });
}

// Chunks cut so far by the woken consumer's parse function, which runs on the
// device's thread; the consumer sleeps on it while it has taken them all.
std::atomic<uint32_t> gChunksCut{0};

fs::Stream::ParseReturnValue BlocksWaking(const uint8_t* data, uint32_t available, uint32_t id, void* context,
                                          fs::Stream::FilterFunction filter, void* filterContext, uint32_t* size) {
    const fs::Stream::ParseReturnValue answer = Blocks(data, available, id, context, filter, filterContext, size);
    if (answer != fs::Stream::PARSE_NONE) {
        gChunksCut.fetch_add(1, std::memory_order_release);
        gChunksCut.notify_one();
    }
    return answer;
}

void StreamReadWoken(benchmark::State& state) {
    const BenchStream stream(&BlocksWaking);
    fs::TapStruct* tap = stream.Tap();
    for (auto _ : state) {
        gChunksCut.store(0);
        uint32_t taken = 0;
        fs::Stream::QueueFile(tap, stream.Path(), 0);
        uint64_t total = 0;
        for (;;) {
            if (fs::Stream::ChunkInfo* chunk = fs::Stream::GetChunk(tap)) {
                total += chunk->size;
                ++taken;
                fs::Stream::ReleaseChunk(tap, chunk);
                continue;
            }
            if (total == kStreamBytes) {
                if (fs::Stream::IsIdle(tap)) break;
                sched_yield();
                continue;
            }
            const uint32_t cut = gChunksCut.load(std::memory_order_acquire);
            if (cut == taken)
                gChunksCut.wait(cut, std::memory_order_acquire);
            else
                sched_yield();  // cut, not yet in the tap
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStreamBytes);
}

// A consumer that looks again at once: it meets the device's thread on the
// stream's lock at nearly every look.
void StreamReadSpin(benchmark::State& state) {
    TakeEveryChunk(state, [] {});
}

// As the movie player waits for its chunks: whenever the tap is empty the
// consumer gives its processor away and looks again.
void StreamReadYield(benchmark::State& state) {
    TakeEveryChunk(state, [] { sched_yield(); });
}

class HeapAllocator : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned int, unsigned int alignment, unsigned int) override {
        return std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) & ~size_t(15));
    }
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override { std::free(block); }
};

void SequentialSmallFiles(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kSmallFiles; ++i) {
            const int file = open((gDir + "/s" + std::to_string(i)).c_str(), O_RDONLY);
            std::vector<char> data(kSmallBytes);
            benchmark::DoNotOptimize(read(file, data.data(), kSmallBytes));
            close(file);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSmallFiles);
}

// What the scatter loader's caller gets: every file in a buffer of its own
// from the same allocator, all kept until the round ends.
void SequentialSmallFilesKept(benchmark::State& state) {
    HeapAllocator heap;
    std::vector<void*> buffers(kSmallFiles);
    for (auto _ : state) {
        for (int i = 0; i < kSmallFiles; ++i) {
            const int file = open((gDir + "/s" + std::to_string(i)).c_str(), O_RDONLY);
            struct stat info;
            fstat(file, &info);
            buffers[i] = heap.Alloc(static_cast<size_t>(info.st_size), "file", 1, 16, 0);
            benchmark::DoNotOptimize(read(file, buffers[i], static_cast<size_t>(info.st_size)));
            close(file);
        }
        for (void* buffer : buffers) heap.Free(buffer, 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSmallFiles);
}

void ScatterSmallFiles(benchmark::State& state) {
    HeapAllocator heap;
    std::vector<std::string> paths;
    for (int i = 0; i < kSmallFiles; ++i) paths.push_back("C:" + gDir + "/s" + std::to_string(i));
    for (auto _ : state) {
        std::vector<fs::ScatterLoadFile> files(kSmallFiles);
        for (int i = 0; i < kSmallFiles; ++i) files[i].mpFilePath = paths[i].c_str();
        {
            fs::ScatterLoad load(files.data(), kSmallFiles, 0, &heap, static_cast<uint32_t>(state.range(0)));
            load.GetStatus(Vy::Thread::kTimeoutNone);
        }
        for (fs::ScatterLoadFile& f : files) heap.Free(f.mpAddr, 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSmallFiles);
}

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(StreamRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(StreamReadWoken)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(StreamReadYield)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(StreamReadSpin)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(SequentialSmallFiles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(SequentialSmallFilesKept)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(ScatterSmallFiles)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    CreateFiles();
    fs::Manager::GetInstance();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fs::Manager::DestroyInstance();
    RemoveFiles();
    return 0;
}
