// Block-compressed pixel data as it comes from files: any bytes, in any of
// the block formats and at sizes that cut blocks at the edges, must decode
// to A8R8G8B8 and flip without touching memory outside the images.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/imageoperate/filters/flip/flip.h"
#include "engine/imageoperate/manager.h"
#include "engine/imageoperate/movers/dxt/dxt_movers.h"

namespace {

using namespace qv::graphics::imageoperate;

bool QuietAssert(const char*, const char*, const char*, int, const char*, va_list, int) { return false; }
void QuietMessage(qv::core::debug::Channel*, const char*, int, const char*, va_list) {}

struct Decoder {
    uint32_t format;
    int (*mover)(const qv::Resource&, Image&, const Image&);
};
const Decoder kDecoders[] = {
    {Image::FORMAT_DXT1, ImageMover_DXT1_to_A8R8G8B8},
    {Image::FORMAT_DXT1_SWAPPED, ImageMover_DXT1_SWAPPED_to_A8R8G8B8},
    {Image::FORMAT_DXT3, ImageMover_DXT3_to_A8R8G8B8},
    {Image::FORMAT_DXT3_SWAPPED, ImageMover_DXT3_SWAPPED_to_A8R8G8B8},
    {Image::FORMAT_DXT5, ImageMover_DXT5_to_A8R8G8B8},
    {Image::FORMAT_DXT5_SWAPPED, ImageMover_DXT5_SWAPPED_to_A8R8G8B8},
    {Image::FORMAT_DXN, ImageMover_DXN_to_A8R8G8B8},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        qv::core::debug::SetAssertHook(QuietAssert);
        qv::core::debug::SetMessageHook(QuietMessage);
        return Manager::Initialize();
    }();
    if (!ready || size < 3) return 0;
    const Decoder& decoder = kDecoders[data[0] % 7];
    const uint32_t width = 1 + data[1] % 13;
    const uint32_t height = 1 + data[2] % 11;
    const uint32_t levels = 1 + (data[1] >> 4) % 3;
    data += 3;
    size -= 3;

    Image blocks;
    Image::Descriptor d(width, height, decoder.format);
    d.SetNumMipmapLevels(levels);
    blocks.SetImageDescriptor(d);
    if (blocks.CreateBuffers() != 0) return 0;
    const uint32_t bytes = blocks.GetPixelBufferSize();
    for (uint32_t i = 0; i < bytes; ++i) blocks.GetPixelBuffer()[i] = size > 0 ? data[i % size] : 0;

    Image pixels;
    Image::Descriptor out(width, height, Image::FORMAT_A8R8G8B8);
    out.SetNumMipmapLevels(levels);
    pixels.SetImageDescriptor(out);
    if (pixels.CreateBuffers() == 0) {
        decoder.mover(qv::Resource(), pixels, blocks);
        pixels.DestroyBuffers();
    }
    Flip flip;
    flip.SetFlipHorizontal(true);
    flip.SetFlipVertical((size & 1) != 0);
    flip.Apply(blocks);
    blocks.DestroyBuffers();
    return 0;
}
