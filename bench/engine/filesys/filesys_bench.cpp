// Sequential reading of a large file through AsyncOp in 1 MiB pieces against
// plain read() of the same pieces, and the time from queueing a 4 KiB read
// to its completion callback.
//
// The file (1 GiB, or ZQ_FS_BENCH_BYTES) is written once into the temporary
// directory and removed at the end; after the first pass it is read from the
// page cache, so both sides measure the same copies plus their own overhead.
// The CPU times of the sequential rows are the whole process's, the worker's
// included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/filesys/async_op.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/manager.h"

namespace {

namespace fs = qv::core::filesys;

constexpr uint64_t kPiece = 1u << 20;
std::string gPath;
uint64_t gBytes = 0;

void CreateFile() {
    gBytes = uint64_t(1) << 30;
    if (const char* bytes = std::getenv("ZQ_FS_BENCH_BYTES")) gBytes = std::strtoull(bytes, nullptr, 10);
    gBytes = (gBytes + kPiece - 1) / kPiece * kPiece;
    gPath = "/tmp/zq_filesys_bench_" + std::to_string(getpid()) + ".bin";
    const int file = open(gPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> piece(kPiece, 'z');
    for (uint64_t done = 0; done < gBytes; done += kPiece)
        if (write(file, piece.data(), kPiece) != static_cast<ssize_t>(kPiece)) break;
    close(file);
}

void PlainRead(benchmark::State& state) {
    std::vector<char> buffer(kPiece);
    for (auto _ : state) {
        const int file = open(gPath.c_str(), O_RDONLY);
        uint64_t total = 0;
        ssize_t n;
        while ((n = read(file, buffer.data(), kPiece)) > 0) total += static_cast<uint64_t>(n);
        close(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gBytes));
}

fs::Handle* OpenBenchFile() {
    fs::AsyncOp op;
    op.Open(("C:" + gPath).c_str(), fs::FOPEN_SEQUENTIAL);
    return op.GetResultHandle();
}

void CloseBenchFile(fs::Handle* handle) {
    fs::AsyncOp op;
    op.Close(handle);
    op.WaitForCompletion();
}

// One piece in flight: queue, wait, queue the next.
void AsyncOpRead(benchmark::State& state) {
    std::vector<char> buffer(kPiece);
    fs::Handle* handle = OpenBenchFile();
    fs::AsyncOp op;
    for (auto _ : state) {
        for (uint64_t position = 0; position < gBytes; position += kPiece) {
            op.Read(handle, buffer.data(), position, kPiece);
            op.WaitForCompletion();
        }
    }
    CloseBenchFile(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gBytes));
}

// Two pieces in flight, as a streaming reader would keep them.
void AsyncOpReadDoubleBuffered(benchmark::State& state) {
    std::vector<char> buffers[2] = {std::vector<char>(kPiece), std::vector<char>(kPiece)};
    fs::Handle* handle = OpenBenchFile();
    fs::AsyncOp ops[2];
    for (auto _ : state) {
        uint64_t issued = 0;
        for (int i = 0; i < 2 && issued < gBytes; ++i, issued += kPiece)
            ops[i].Read(handle, buffers[i].data(), issued, kPiece);
        int current = 0;
        for (uint64_t completed = 0; completed < gBytes; completed += kPiece, current ^= 1) {
            ops[current].WaitForCompletion();
            if (issued < gBytes) {
                ops[current].Read(handle, buffers[current].data(), issued, kPiece);
                issued += kPiece;
            }
        }
    }
    CloseBenchFile(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gBytes));
}

std::atomic<int> gCallbacks{0};
void CountCallback(fs::AsyncOp*) { gCallbacks.fetch_add(1, std::memory_order_release); }

// From Read to the callback having run on the worker.
void QueueToCallbackLatency4K(benchmark::State& state) {
    char buffer[4096];
    fs::Handle* handle = OpenBenchFile();
    fs::AsyncOp op;
    uint64_t position = 0;
    for (auto _ : state) {
        op.Read(handle, buffer, position, sizeof(buffer), CountCallback);
        op.WaitForCompletion();
        position = (position + sizeof(buffer)) % gBytes;
    }
    CloseBenchFile(handle);
    state.counters["callbacks"] = gCallbacks.load();
}

void PlainRead4K(benchmark::State& state) {
    char buffer[4096];
    const int file = open(gPath.c_str(), O_RDONLY);
    uint64_t position = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pread(file, buffer, sizeof(buffer), static_cast<off_t>(position)));
        position = (position + sizeof(buffer)) % gBytes;
    }
    close(file);
}

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(AsyncOpRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(AsyncOpReadDoubleBuffered)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(PlainRead4K)->UseRealTime();
BENCHMARK(QueueToCallbackLatency4K)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CreateFile();
    fs::Manager::GetInstance();
    benchmark::RunSpecifiedBenchmarks();
    fs::Manager::DestroyInstance();
    unlink(gPath.c_str());
    benchmark::Shutdown();
    return 0;
}
