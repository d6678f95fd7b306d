// Throughput of the costly filters on 256 x 256 images: resizing by half
// and by two with the separable kernels and bilinear sampling, and DXT
// compression and decoding of a smooth image.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/imageoperate/filters/dxtcompress/dxtcompress.h"
#include "engine/imageoperate/filters/resize/resize.h"
#include "engine/imageoperate/manager.h"
#include "engine/imageoperate/movers/dxt/dxt_movers.h"

namespace {

using namespace qv::graphics::imageoperate;

// Each benchmark builds its images once, outside the timed loop, then applies one filter
// repeatedly from the same source to the same destination. The arguments given at registration
// choose the sample mode and output size, or the compressed format. Images also holds the Manager
// open for its lifetime, so filters are declared after it and are destroyed before the Manager is
// released.
constexpr uint32_t kSize = 256;

struct Images {
    // The Manager comes up before any image work, and each image gets its descriptor before
    // CreateBuffers, which is passed no size of its own.
    explicit Images(uint32_t outWidth, uint32_t outHeight, uint32_t outFormat) {
        Manager::Initialize();
        source.SetImageDescriptor(Image::Descriptor(kSize, kSize, Image::FORMAT_A8R8G8B8));
        destination.SetImageDescriptor(Image::Descriptor(outWidth, outHeight, outFormat));
        source.CreateBuffers();
        destination.CreateBuffers();
        uint8_t* p = source.GetPixelBuffer();
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x, p += 4) {
                // A gradient: the pixel at x = 10, y = 20 gets the bytes 10, 20, 15, 255. The
                // third value peaks at (255 + 255) / 2 = 255 and so still fits a byte. p runs
                // straight on from row to row, which relies on rows without padding.
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>((x + y) / 2);
                p[3] = 255;
            }
    }
    // Buffers go back before the Manager does, the reverse of the constructor.
    ~Images() {
        source.DestroyBuffers();
        destination.DestroyBuffers();
        Manager::Release();
    }
    Image source, destination;
};

void BM_Resize(benchmark::State& state) {
    const uint32_t outSize = static_cast<uint32_t>(state.range(1));
    Images images(outSize, outSize, Image::FORMAT_A8R8G8B8);
    Resize resize;
    resize.SetWidth(static_cast<int32_t>(outSize)).SetHeight(static_cast<int32_t>(outSize));
    resize.SetSampleMode(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(resize.Apply(images.destination, images.source));
    // Output pixels are counted, not source pixels: 262144 a pass at size 512, 16384 at 128.
    state.SetItemsProcessed(state.iterations() * outSize * outSize);
}
// Each pair is sample mode, then output size; {8, 128} halves the image and {8, 512} doubles it
// with the same mode.
BENCHMARK(BM_Resize)->Args({1, 512})->Args({3, 128})->Args({8, 128})->Args({8, 512})->Args({9, 128});

void BM_DxtCompress(benchmark::State& state) {
    const uint32_t format = static_cast<uint32_t>(state.range(0));
    // The same format goes to the destination's descriptor and to the filter, so the two agree.
    Images images(kSize, kSize, format);
    DxtCompress compress;
    compress.SetDxtFormat(static_cast<int32_t>(format));
    for (auto _ : state) benchmark::DoNotOptimize(compress.Apply(images.destination, images.source));
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_DxtCompress)->Arg(Image::FORMAT_DXT1)->Arg(Image::FORMAT_DXT5);

void BM_DxtDecode(benchmark::State& state) {
    Images images(kSize, kSize, Image::FORMAT_DXT5);
    DxtCompress compress;
    compress.SetDxtFormat(Image::FORMAT_DXT5);
    // Runs once, untimed, to produce the blocks that the loop decodes.
    compress.Apply(images.destination, images.source);
    Image pixels;
    pixels.SetImageDescriptor(Image::Descriptor(kSize, kSize, Image::FORMAT_A8R8G8B8));
    pixels.CreateBuffers();
    for (auto _ : state) {
        // The mover works on a fresh copy of the Image object each pass, and the copy is timed
        // with it; pixels itself is kept for DestroyBuffers.
        Image out = pixels;
        benchmark::DoNotOptimize(ImageMover_DXT5_to_A8R8G8B8(qv::Resource(), out, images.destination));
    }
    pixels.DestroyBuffers();
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_DxtDecode);

}  // namespace
