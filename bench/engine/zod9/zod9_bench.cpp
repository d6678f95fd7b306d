// The legacy sound library's costs: Layer III decoding of a LAME stream
// against two peers decoding the same stream (libavcodec's decoder and
// libmpg123, both to float), on both synthesis paths, and the software
// mixer's cost per voice and 256-frame slice.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/audio/core/system.h"
#include "engine/audio/decoders/layer3_core.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/mpeg_l3_decoder.h"
#include "engine/zod9/mix/mixer.h"
#include "tests/engine/zod9/coda/mp3_peer.h"
#include "tests/support/counting_core_allocator.h"

namespace {

// The three decoder benchmarks share one encoded stream, built on first use, and decode it from
// start to end in each iteration, reporting samples as items. The mixer benchmark is separate: it
// synthesizes its own PCM, keeps its voices playing across iterations and reports voices mixed.
// Both engine benchmarks create the audio system before touching the library and release it last.
// The rate and length here size the PCM given to the encoder, and the rate also fixes the output
// format asked of libmpg123.
constexpr int kRate = 44100;
constexpr int kSeconds = 10;

// Ten seconds of stereo music-like sound at 128 kbit/s, made once.
const std::vector<uint8_t>& Stream() {
    // The static local is encoded once and returned by reference, so callers fetch it before their
    // timed loops to keep the encoding out of the measurement.
    static const std::vector<uint8_t> stream = [] {
        std::vector<float> pcm(size_t(kRate) * kSeconds * 2);
        // The fixed seed gives the same noise in every run. The 32-bit arithmetic wraps by design,
        // and one generator feeds both channels in turn, so their noise differs.
        uint32_t x = 1;
        for (size_t i = 0; i < pcm.size() / 2; ++i)
            for (int c = 0; c < 2; ++c) {
                x = x * 1664525u + 1013904223u;
                const double t = double(i) / kRate;
                // Left carries 220 Hz and right 223 Hz. The amplitudes add up to at most 0.2 + 0.1
                // + 0.025 = 0.325, well inside full scale, so nothing clips.
                pcm[2 * i + size_t(c)] = float(0.2 * std::sin(2 * M_PI * (220.0 + 3.0 * c) * t) +
                                               0.1 * std::sin(2 * M_PI * 2750.0 * t * (1.0 + 0.1 * std::sin(t))) +
                                               0.05 * (double(x >> 8) / double(1 << 24) - 0.5));
            }
        return zqmp3::Encode(pcm, 2, kRate, 128);
    }();
    return stream;
}

void BM_LegacyLayer3(benchmark::State& state) {
    qv::audio::core::layer3::OverrideMmx(state.range(0) != 0);
    // Declared before the system is created, the allocator outlives it: Release runs at the end of
    // the function, before locals are destroyed.
    zqtest::CountingCoreAllocator allocator;
    qv::audio::core::System* system = qv::audio::core::System::CreateInstance(&allocator, 65536);
    Zod9::SNDI_setcodecalloc([](int size, const char*) {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 100 becomes 112. The matching hook can use plain free.
        return std::aligned_alloc(16, size_t((size + 15) / 16 * 16));
    });
    Zod9::SNDI_setcodecfree([](void* block) { std::free(block); });
    const std::vector<uint8_t>& stream = Stream();
    std::vector<float> left(1152), right(1152);
    float* outputs[2] = {left.data(), right.data()};
    int64_t samples = 0;
    for (auto _ : state) {
        // A new decoder per iteration starts without state from the previous pass; its creation
        // and destruction are part of the measured time.
        Zod9::CMpegL3DecF* decoder = Zod9::CMpegL3DecF::Create();
        decoder->SetInput(stream.data(), int(stream.size()), -1);
        for (int n; (n = decoder->Decode(outputs, 1152)) > 0;) samples += n;
        benchmark::DoNotOptimize(left.data());
        Zod9::CMpegL3DecF::Destroy(decoder);
    }
    state.SetItemsProcessed(samples);
    system->Release();
    // Sets the override back to true, so a run with argument 0 does not leave the other setting
    // behind.
    qv::audio::core::layer3::OverrideMmx(true);
}
BENCHMARK(BM_LegacyLayer3)->Arg(0)->Arg(1)->ArgNames({"s16"})->Unit(benchmark::kMillisecond);

void BM_PeerLayer3(benchmark::State& state) {
    const std::vector<uint8_t>& stream = Stream();
    int64_t samples = 0;
    for (auto _ : state)
        zqmp3::PeerDecodeFrames(stream, [&](const AVFrame& frame) {
            // nb_samples counts samples per channel, so a stereo frame is not counted twice.
            samples += frame.nb_samples;
            benchmark::DoNotOptimize(frame.data[0]);
        });
    state.SetItemsProcessed(samples);
}
BENCHMARK(BM_PeerLayer3)->Unit(benchmark::kMillisecond);

// libmpg123 fed the whole stream, reading float samples until it is done.
void BM_Mpg123Layer3(benchmark::State& state) {
    const std::vector<uint8_t>& stream = Stream();
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr) {
        state.SkipWithError("mpg123_new failed");
        return;
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clearing all formats and then allowing one pins the output to 44100 Hz stereo float, on
    // which the 8-byte division below relies.
    mpg123_format_none(handle);
    mpg123_format(handle, kRate, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    // Room for four stereo frames of 1152 samples: 36864 bytes, which a full read counts as 4608
    // samples per channel.
    std::vector<unsigned char> out(1152 * 2 * sizeof(float) * 4);
    int64_t samples = 0;
    for (auto _ : state) {
        mpg123_open_feed(handle);
        mpg123_feed(handle, stream.data(), stream.size());
        for (;;) {
            size_t done = 0;
            const int result = mpg123_read(handle, out.data(), out.size(), &done);
            // Counted before the result is tested, because the read that reports the end of input
            // can still deliver data.
            samples += int64_t(done / (2 * sizeof(float)));
            benchmark::DoNotOptimize(out.data());
            // MPG123_NEW_FORMAT only announces the format, so reading goes on; any other result,
            // such as a request for more input, ends the pass.
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
        }
        mpg123_close(handle);
    }
    state.SetItemsProcessed(samples);
    mpg123_delete(handle);
}
BENCHMARK(BM_Mpg123Layer3)->Unit(benchmark::kMillisecond);

// N one-shot PCM voices of a long sample, each mixed into two channels,
// 256 frames per call.
void BM_LegacyMixerVoices(benchmark::State& state) {
    zqtest::CountingCoreAllocator allocator;
    qv::audio::core::System* system = qv::audio::core::System::CreateInstance(&allocator, 65536);
    system->SetSampleRate(48000.0f);
    const int voices = int(state.range(0));
    Zod9::MIXINIT init{48000, [](int) {}, uint8_t(voices), 2};
    Zod9::MIX_init(&init);
    // Sixty seconds at 48000 Hz is 2,880,000 samples. The buffer stays alive until after
    // MIX_shutdown, since the voices are given a pointer into it.
    std::vector<int16_t> sample(size_t(48000) * 60);
    for (size_t i = 0; i < sample.size(); ++i) sample[i] = int16_t(8000.0 * std::sin(double(i) * 0.05));
    for (int v = 0; v < voices; ++v) {
        Zod9::MIX_playinit(v, 8, 1, sample.data(), nullptr, nullptr, 1, int(sample.size()), -1, -1, 1, 0);
        Zod9::SNDMIX_setdrygain(v, 0, 0.5f);
        Zod9::SNDMIX_setdrygain(v, 1, 0.5f);
        Zod9::MIX_play(v);
    }
    std::vector<float> out[2] = {std::vector<float>(256), std::vector<float>(256)};
    float* outputs[2] = {out[0].data(), out[1].data()};
    int slices = 0;
    for (auto _ : state) {
        Zod9::MIX_audio(outputs, 256);
        benchmark::DoNotOptimize(out[0].data());
        // Start over before the sample runs out.
        if (++slices == 10000) {
            // The restart repeats the set-up above, gains included, with the clock stopped so that
            // it does not count as mixing.
            state.PauseTiming();
            for (int v = 0; v < voices; ++v) {
                Zod9::MIX_stop(v);
                Zod9::MIX_playinit(v, 8, 1, sample.data(), nullptr, nullptr, 1, int(sample.size()), -1, -1, 1, 0);
                Zod9::SNDMIX_setdrygain(v, 0, 0.5f);
                Zod9::SNDMIX_setdrygain(v, 1, 0.5f);
                Zod9::MIX_play(v);
            }
            slices = 0;
            state.ResumeTiming();
        }
    }
    // One item is one voice over one 256-frame slice, so 32 voices count 32 items per iteration
    // and the rates compare across voice counts.
    state.SetItemsProcessed(state.iterations() * voices);
    Zod9::MIX_shutdown();
    system->Release();
}
BENCHMARK(BM_LegacyMixerVoices)->Arg(1)->Arg(8)->Arg(32)->ArgNames({"voices"});

}  // namespace
