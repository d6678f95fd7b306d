// Throughput of common conversions of a 512 x 512 image: one direct pixel
// mover (A8R8G8B8 to B8G8R8A8), a two-step route through the intermediate
// format (R5G6B5 to B8G8R8A8), the same widening within the image's own
// buffer (rows read aside, from the last up), and the bare row function for
// comparison.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/imageoperate/convert/convert.h"
#include "engine/imageoperate/manager.h"
#include "engine/imageoperate/movers/pixel_movers.h"

namespace {

using namespace qv::graphics::imageoperate;

constexpr uint32_t kSize = 512;

struct Scene {
    explicit Scene(uint32_t from, uint32_t to) {
        Manager::Initialize();
        source.SetImageDescriptor(Image::Descriptor(kSize, kSize, from));
        destination.SetImageDescriptor(Image::Descriptor(kSize, kSize, to));
        source.CreateBuffers();
        destination.CreateBuffers();
        for (uint32_t i = 0; i < source.GetPixelBufferSize(); ++i) source.GetPixelBuffer()[i] = static_cast<uint8_t>(i * 31);
        const qv::ResourceDescriptor d = Convert::GetResourceDescriptor(destination, source);
        memory.resize(d.GetSize() / 8 + 2);
        conversion = Convert::Initialize(qv::Resource(memory.data()), destination, source);
    }
    ~Scene() {
        if (conversion != nullptr) conversion->Release();
        source.DestroyBuffers();
        destination.DestroyBuffers();
        Manager::Release();
    }
    Image source, destination;
    std::vector<uint64_t> memory;
    Convert* conversion = nullptr;
};

void Run(benchmark::State& state, uint32_t from, uint32_t to) {
    Scene scene(from, to);
    if (scene.conversion == nullptr) {
        state.SkipWithError("no conversion");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(scene.conversion->Apply());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}

void BM_ConvertArgbToBgra(benchmark::State& state) { Run(state, Image::FORMAT_A8R8G8B8, Image::FORMAT_B8G8R8A8); }
void BM_ConvertR5G6B5ToBgra(benchmark::State& state) { Run(state, Image::FORMAT_R5G6B5, Image::FORMAT_B8G8R8A8); }

// R5G6B5 to A8R8G8B8 within one buffer sized for the wider format. Every
// run reconverts the buffer's bytes as R5G6B5; only the time counts.
void BM_ConvertR5G6B5ToArgbInPlace(benchmark::State& state) {
    Manager::Initialize();
    std::vector<uint8_t> pixels(kSize * kSize * 4 + 256);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 31);
    Image image;
    image.SetImageDescriptor(Image::Descriptor(kSize, kSize, Image::FORMAT_R5G6B5));
    image.SetPixelBuffer(pixels.data());
    const qv::ResourceDescriptor d = Convert::GetResourceDescriptorInPlace(image, Image::FORMAT_A8R8G8B8);
    std::vector<uint64_t> memory(d.GetSize() / 8 + 2);
    Convert* conversion = Convert::InitializeInPlace(qv::Resource(memory.data()), image, Image::FORMAT_A8R8G8B8);
    if (conversion == nullptr) {
        state.SkipWithError("no conversion");
    } else {
        for (auto _ : state) benchmark::DoNotOptimize(conversion->Apply());
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
        state.counters["memory"] = d.GetSize();
        conversion->Release();
    }
    Manager::Release();
}

void BM_RowArgbToBgra(benchmark::State& state) {
    std::vector<uint8_t> in(kSize * kSize * 4, 7), out(kSize * kSize * 4);
    for (auto _ : state) {
        ImageMover_A8R8G8B8_to_B8G8R8A8(out.data(), in.data(), kSize * kSize);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize);
}

BENCHMARK(BM_ConvertArgbToBgra);
BENCHMARK(BM_ConvertR5G6B5ToBgra);
BENCHMARK(BM_ConvertR5G6B5ToArgbInPlace);
BENCHMARK(BM_RowArgbToBgra);

}  // namespace
