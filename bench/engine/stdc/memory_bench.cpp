// MemoryCopy, MemoryFill32 and MemoryMove against memcpy, memset and
// memmove, and CalcCrc32 against zlib's crc32 (a different CRC of the same
// width and table size, measured for speed only).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "engine/stdc/crc.h"
#include "engine/stdc/memory_functions.h"

namespace {

using namespace qv::core::stdc;

// Every benchmark reads its byte count from state.range(0), allocates its buffers before the timed
// loop and reports throughput through SetBytesProcessed. Copy, fill and move run over this list of
// sizes, from 16 bytes to 64 KiB, while the checksums register two larger sizes of their own.
// Engine and peer functions use equal offsets and contents, so a change to one side has to be made
// in the other too.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : {16, 64, 256, 1024, 4096, 65536}) b->Arg(n);
}

void BM_CopyEngine(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    // The 64 spare bytes leave room for the offsets used below: with n = 16 the copy reads bytes 3
    // to 18 and writes bytes 1 to 16 of 80-byte buffers.
    std::vector<char> src(n + 64, 'a'), dst(n + 64);
    for (auto _ : state) {
        MemoryCopy(dst.data() + 1, src.data() + 3, n);  // unaligned, as strings often are
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}

void BM_CopyGlibc(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<char> src(n + 64, 'a'), dst(n + 64);
    for (auto _ : state) {
        std::memcpy(dst.data() + 1, src.data() + 3, n);
        benchmark::ClobberMemory();
    }
    // n is a size_t here, so the cast keeps the product signed, as SetBytesProcessed expects.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_FillEngine(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    std::vector<char> dst(n + 64);
    for (auto _ : state) {
        // All four bytes of the word are 0x41, the value the memset peer writes, so neither byte
        // order nor the odd start address changes the pattern.
        MemoryFill32(dst.data() + 1, 0x41414141u, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}

void BM_FillGlibc(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<char> dst(n + 64);
    for (auto _ : state) {
        std::memset(dst.data() + 1, 0x41, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}

// Overlapping moves by 5 bytes in both directions, as when text is inserted or removed.
void BM_MoveEngine(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    std::vector<char> buf(n + 64, 'b');
    for (auto _ : state) {
        // With n = 16 the ranges 0 to 15 and 5 to 20 share 11 bytes. Moving up must not overwrite
        // source bytes before they are read, and the move back down has the opposite hazard.
        MemoryMove(buf.data() + 5, buf.data(), n);
        MemoryMove(buf.data(), buf.data() + 5, n);
        benchmark::ClobberMemory();
    }
    // Two moves per iteration count double: n = 16 reports 32 bytes.
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(n));
}

void BM_MoveGlibc(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<char> buf(n + 64, 'b');
    for (auto _ : state) {
        std::memmove(buf.data() + 5, buf.data(), n);
        std::memmove(buf.data(), buf.data() + 5, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(n));
}

void BM_Crc32Engine(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    std::vector<unsigned char> data(n, 0x5A);
    // The checksum is the only result of the call, so DoNotOptimize has to consume it or the work
    // could be dropped.
    for (auto _ : state) benchmark::DoNotOptimize(CalcCrc32(data.data(), n));
    state.SetBytesProcessed(state.iterations() * n);
}

void BM_Crc32Zlib(benchmark::State& state) {
    const auto n = static_cast<uInt>(state.range(0));
    std::vector<unsigned char> data(n, 0x5A);
    // Zero is zlib's starting value for a new checksum, so each iteration is independent of the
    // one before.
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, data.data(), n));
    state.SetBytesProcessed(state.iterations() * n);
}

BENCHMARK(BM_CopyEngine)->Apply(Sizes)->Name("Copy/engine");
BENCHMARK(BM_CopyGlibc)->Apply(Sizes)->Name("Copy/glibc");
BENCHMARK(BM_FillEngine)->Apply(Sizes)->Name("Fill32/engine");
BENCHMARK(BM_FillGlibc)->Apply(Sizes)->Name("Fill32/glibc");
BENCHMARK(BM_MoveEngine)->Apply(Sizes)->Name("Move/engine");
BENCHMARK(BM_MoveGlibc)->Apply(Sizes)->Name("Move/glibc");
BENCHMARK(BM_Crc32Engine)->Arg(4096)->Arg(65536)->Name("Crc32/engine");
BENCHMARK(BM_Crc32Zlib)->Arg(4096)->Arg(65536)->Name("Crc32/zlib");

}  // namespace
