// Qpak against zlib (levels 1 and 9) and LZ4 on one corpus: compression and
// decompression speed over the uncompressed bytes, and the size ratio
// (compressed / original) as a counter. Corpus kinds: 0 text, 1 binary
// records, 2 mixed (text, records and 1/6 noise).
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "engine/codec/qpak_buffer.h"
#include "engine/codec/qpak_deflate.h"
#include "engine/codec/qpak_inflate.h"
#include "tools/bigpack/heap_allocator.h"
#include "tools/bigpack/sample_corpus.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qv::core::codec::ICodec;

// The three corpora are built on the first call, whichever kind is asked for, and live until the
// process ends, so callers may keep the reference. Touching them before the timed loop keeps
// generation out of the results. A kind other than 0 or 1 gives the mixed one.
const Bytes& Corpus(int64_t kind) {
    static const Bytes text = tools::MakeSampleText(3 << 20);
    static const Bytes records = tools::MakeSampleRecords(3 << 20);
    static const Bytes mixed = [] {
        // The parts add up to the size of the other corpora: 1.5 MiB of text, 1 MiB of records and
        // 0.5 MiB of noise make 3 MiB.
        Bytes m = tools::MakeSampleText(3 << 19, 21);
        const Bytes r = tools::MakeSampleRecords(1 << 20, 22);
        const Bytes n = tools::MakeSampleNoise(1 << 19, 23);
        m.insert(m.end(), r.begin(), r.end());
        m.insert(m.end(), n.begin(), n.end());
        return m;
    }();
    return kind == 0 ? text : kind == 1 ? records : mixed;
}

Bytes QpakCompress(const Bytes& in, unsigned level) {
    tools::HeapAllocator allocator;
    qv::core::codec::QpakDeflate deflate(&allocator, level);
    // The output has room for the worst case, so a single Exec with FINISH can take the whole
    // input. The vector is then cut to the bytes really produced.
    Bytes out(qv::core::codec::QpakDeflate::GetMaxCompressedSize(in.size()));
    deflate.SetInput(in.data(), static_cast<uint32_t>(in.size()));
    deflate.SetOutput(out.data(), static_cast<uint32_t>(out.size()));
    deflate.Exec(ICodec::FINISH);
    out.resize(deflate.GetTotalOut());
    return out;
}

Bytes ZlibCompress(const Bytes& in, int level) {
    // size works both ways: compress2 reads it as the capacity of out and overwrites it with the
    // compressed length, which the resize then uses.
    uLongf size = compressBound(in.size());
    Bytes out(size);
    compress2(out.data(), &size, in.data(), in.size(), level);
    out.resize(size);
    return out;
}

Bytes Lz4Compress(const Bytes& in) {
    Bytes out(LZ4_compressBound(static_cast<int>(in.size())));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(in.data()), reinterpret_cast<char*>(out.data()),
                                       static_cast<int>(in.size()), static_cast<int>(out.size()));
    // LZ4 returns 0 on failure, which leaves an empty result.
    out.resize(n > 0 ? n : 0);
    return out;
}

// Speed is based on the uncompressed size for both directions, so compression and decompression
// figures are comparable. A ratio below 1 means the data shrank: 3 MiB packed into 1 MiB gives
// about 0.33.
void Report(benchmark::State& state, const Bytes& in, size_t packed) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(in.size());
}

void BM_QpakCompress(benchmark::State& state) {
    const Bytes& in = Corpus(state.range(0));
    Bytes out;
    // The compressor object and the output vector are created anew in each iteration, so their
    // set-up is timed. The last result is kept for its size; the level doesn't change between
    // iterations.
    for (auto _ : state) benchmark::DoNotOptimize(out = QpakCompress(in, static_cast<unsigned>(state.range(1))));
    Report(state, in, out.size());
}

void BM_QpakDecompress(benchmark::State& state) {
    const Bytes& in = Corpus(state.range(0));
    const Bytes packed = QpakCompress(in, static_cast<unsigned>(state.range(1)));
    Bytes out(in.size());
    // One const decoder serves all iterations, so unlike the streaming case no set-up is timed.
    const qv::core::codec::QpakBuffer decoder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.Decompress(out.data(), out.size(), packed.data(), packed.size()));
        // Makes the compiler treat the bytes in out as observed, so the writes can't be removed.
        benchmark::ClobberMemory();
    }
    // Compares once, after timing, the output left by the last iteration. A mismatch marks the run
    // as failed instead of reporting a speed for wrong data.
    if (out != in) state.SkipWithError("round trip differs");
    Report(state, in, packed.size());
}

// The streaming decoder through its window, 64 KiB of output per call.
void BM_QpakInflateStream(benchmark::State& state) {
    const Bytes& in = Corpus(state.range(0));
    const Bytes packed = QpakCompress(in, static_cast<unsigned>(state.range(1)));
    Bytes out(in.size());
    tools::HeapAllocator allocator;
    for (auto _ : state) {
        // A decoder carries the state of one stream, so each iteration starts with a new one and
        // its set-up is part of the time.
        qv::core::codec::QpakInflate inflate(&allocator);
        // The whole input is supplied at once; only the output is handed out in pieces.
        inflate.SetInput(packed.data(), static_cast<uint32_t>(packed.size()));
        size_t done = 0;
        ICodec::Status status = ICodec::STATUS_OK;
        // Any status other than STATUS_OK ends the loop, the end of the stream as well as an
        // error. An error that leaves wrong output shows up in the comparison after the timed
        // loop.
        while (status == ICodec::STATUS_OK) {
            // Limits the last piece to what is left in out. A 3 MiB corpus takes 48 pieces of
            // 65536 bytes.
            const size_t room = std::min<size_t>(65536, out.size() - done);
            inflate.SetOutput(out.data() + done, static_cast<uint32_t>(room));
            status = inflate.Exec(0);
            // The total is cumulative over the stream, so it is also the offset where the next
            // piece starts.
            done = inflate.GetTotalOut();
        }
        benchmark::ClobberMemory();
    }
    if (out != in) state.SkipWithError("round trip differs");
    Report(state, in, packed.size());
}

void BM_ZlibCompress(benchmark::State& state) {
    const Bytes& in = Corpus(state.range(0));
    Bytes out;
    for (auto _ : state) benchmark::DoNotOptimize(out = ZlibCompress(in, static_cast<int>(state.range(1))));
    Report(state, in, out.size());
}

void BM_ZlibDecompress(benchmark::State& state) {
    const Bytes& in = Corpus(state.range(0));
    const Bytes packed = ZlibCompress(in, static_cast<int>(state.range(1)));
    Bytes out(in.size());
    for (auto _ : state) {
        // uncompress reads size as the capacity and overwrites it with the length produced, so it
        // is set again for each iteration.
        uLongf size = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &size, packed.data(), packed.size()));
        benchmark::ClobberMemory();
    }
    if (out != in) state.SkipWithError("round trip differs");
    Report(state, in, packed.size());
}

void BM_Lz4Compress(benchmark::State& state) {
    const Bytes& in = Corpus(state.range(0));
    Bytes out;
    for (auto _ : state) benchmark::DoNotOptimize(out = Lz4Compress(in));
    Report(state, in, out.size());
}

void BM_Lz4Decompress(benchmark::State& state) {
    const Bytes& in = Corpus(state.range(0));
    const Bytes packed = Lz4Compress(in);
    Bytes out(in.size());
    for (auto _ : state) {
        // Takes the exact packed length and the capacity of out. The return value only keeps the
        // call alive; correctness is judged by the comparison below.
        benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()),
                                                     reinterpret_cast<char*>(out.data()),
                                                     static_cast<int>(packed.size()), static_cast<int>(out.size())));
        benchmark::ClobberMemory();
    }
    if (out != in) state.SkipWithError("round trip differs");
    Report(state, in, packed.size());
}

// Registers six runs, {0, 1}, {0, 9}, {1, 1} and so on. The kind is range(0) and the level is
// range(1), the order the benchmarks read them in.
void KindsAndLevels(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1, 2})
        for (int level : {1, 9}) b->Args({kind, level});
}

// Sets a single argument, so benchmarks registered with it must not read range(1). LZ4 is called
// here without a level.
void KindsOnly(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1, 2}) b->Args({kind});
}

BENCHMARK(BM_QpakCompress)->Apply(KindsAndLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->Apply(KindsAndLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4Compress)->Apply(KindsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpakDecompress)->Apply(KindsAndLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpakInflateStream)->Apply(KindsAndLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDecompress)->Apply(KindsAndLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4Decompress)->Apply(KindsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
