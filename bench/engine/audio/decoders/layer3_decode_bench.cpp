// Layer III decoding speed: one dense stereo granule through the core
// (spectrum and synthesis, with either filter-bank path).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "engine/audio/core/decoder.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/decoder_registration.h"
#include "engine/audio/decoders/layer3_core.h"
#include "tests/engine/audio/decoders/layer3_test_support.h"

namespace {

class BenchAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned, unsigned alignment, unsigned) override {
        if (alignment < 16) alignment = 16;
        // Rounds the size up to a multiple of the alignment, as aligned_alloc expects, and adds
        // one more alignment unit behind it. A request for 100 bytes at alignment 16 gets 112 + 16
        // = 128.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment + alignment);
    }
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override { std::free(block); }
};

// A dense stereo granule: the first 400 lines of each channel are +-1 or 0.
std::vector<uint8_t> DenseGranule(int seed, int granuleIndex) {
    std::mt19937 random{uint32_t(seed)};
    zqaudio::GranuleLayout layout;
    layout.channels = 2;
    layout.mode = 0;
    layout.globalGain = 190;
    for (int c = 0; c < 2; ++c) {
        std::vector<int> lines(576, 0);
        for (int i = 0; i < 400; ++i) lines[size_t(i)] = int(random() % 3) - 1;
        layout.lines.push_back(lines);
    }
    return zqaudio::MakeGranule(layout, granuleIndex);
}

void BM_Layer3Granule(benchmark::State& state) {
    using namespace qv::audio::core::layer3;
    // The same argument is passed to AllocatePolyphaseHistory below, so the history is set up for
    // the path selected here.
    OverrideMmx(state.range(0) != 0);
    BenchAllocator allocator;
    qv::audio::core::System* system = qv::audio::core::System::CreateInstance(&allocator, 65536);
    CMpegL3Base core;
    core.historyChannels = 2;
    core.AllocateHybridHistory(system, 2);
    core.AllocatePolyphaseHistory(system, 2, state.range(0) != 0);
    const std::vector<uint8_t> granule = DenseGranule(1, 0);
    // Three runs of 576 floats: one per channel at offsets 0 and 576, and a third at 1152 that
    // both SynthesizeChannel calls receive.
    alignas(16) float xr[3 * 576];
    alignas(16) float out[2][576];
    for (auto _ : state) {
        // Reading moves the bit position on, so it is set back to the start and each iteration
        // decodes the same granule.
        core.bits.SetBuffer(granule.data(), granule.data() + granule.size());
        const int gr = core.ReadGranule(xr);
        for (int ch = 0; ch < 2; ++ch) core.SynthesizeChannel(ch, gr < 0 ? 0 : gr, xr + 576 * ch, xr + 1152, out[ch]);
        benchmark::DoNotOptimize(out);
    }
    // Counts 576 per iteration, although two channels are synthesized.
    state.SetItemsProcessed(state.iterations() * 576);
    // The histories came from this system, so they are freed before it is released.
    core.FreeHistories(system);
    system->Release();
    OverrideMmx(true);
}
BENCHMARK(BM_Layer3Granule)->Arg(0)->Arg(1)->ArgNames({"s16"});

}  // namespace
