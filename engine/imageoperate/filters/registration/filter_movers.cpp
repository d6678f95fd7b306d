/*
 * Supplies the image core with a table of whole-image converters for block formats and INDEX32,
 * registered by a static object when the program starts. Most rows name movers defined elsewhere;
 * the A8R8G8B8 to INDEX32 pair is implemented here. Its resource function describes the working
 * memory, and the mover then reduces the source's colours to a palette and remaps the pixels to
 * indices in place. Both get their ColorReduce from Reducer, so the memory described and the run
 * that uses it share the same settings.
 */
#include "engine/imageoperate/filters/registration/filter_movers.h"

#include <cstring>

#include "engine/imageoperate/filters/colorreduce/colorreduce.h"
#include "engine/imageoperate/filters/dxtcompress/dxt_image_movers.h"
#include "engine/imageoperate/filters/remap/remap.h"
#include "engine/imageoperate/meta.h"
#include "engine/imageoperate/movers/default_converter_factory.h"
#include "engine/imageoperate/movers/dxt/dxt_movers.h"

namespace qv::graphics::imageoperate {
namespace {

// Builds an entry without a resource function and with the flag off. Decoding rows use it as well
// as compressing ones.
constexpr MoverEntry Compress(ImageMoverFunction f) { return MoverEntry(nullptr, f, false); }
// Differs from Compress only in the flag, which is on for the rows that swap bytes between a block
// format and its swapped form.
constexpr MoverEntry Swap(ImageMoverFunction f) { return MoverEntry(nullptr, f, true); }

// Each row gives source format, destination format and entry. DXT2 shares the DXT3 decoder and
// DXT4 the DXT5 one, because each pair has the same block layout. The template argument of the
// swap mover is the destination format, so one template serves both directions: from DXT3 it is
// instantiated with DXT3_SWAPPED, and back with DXT3. The INDEX32 row is the only one with a
// resource function.
constexpr ExternalMoverPair kFilterMovers[] = {
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXN, Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXN>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT1, Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT1>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT1_SWAPPED,
     Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT1_SWAPPED>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT2, Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT2>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT2_SWAPPED,
     Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT2_SWAPPED>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT3, Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT3>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT3_SWAPPED,
     Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT3_SWAPPED>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT4, Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT4>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT4_SWAPPED,
     Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT4_SWAPPED>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT5, Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT5>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_DXT5_SWAPPED,
     Compress(ImageMover_A8R8G8B8_to_DXT<Image::FORMAT_DXT5_SWAPPED>)},
    {Image::FORMAT_A8R8G8B8, Image::FORMAT_INDEX32,
     MoverEntry(ImageMover_A8R8G8B8_to_INDEX32_resource, ImageMover_A8R8G8B8_to_INDEX32, true)},
    {Image::FORMAT_DXN, Image::FORMAT_A8R8G8B8, Compress(ImageMover_DXN_to_A8R8G8B8)},
    {Image::FORMAT_DXT1, Image::FORMAT_A8R8G8B8, Compress(ImageMover_DXT1_to_A8R8G8B8)},
    {Image::FORMAT_DXT1, Image::FORMAT_DXT1_SWAPPED, Swap(ImageMover_DXT_to_DXT_SWAPPED<Image::FORMAT_DXT1_SWAPPED>)},
    {Image::FORMAT_DXT1_SWAPPED, Image::FORMAT_A8R8G8B8, Compress(ImageMover_DXT1_SWAPPED_to_A8R8G8B8)},
    {Image::FORMAT_DXT2, Image::FORMAT_A8R8G8B8, Compress(ImageMover_DXT3_to_A8R8G8B8)},
    {Image::FORMAT_DXT2, Image::FORMAT_DXT2_SWAPPED, Swap(ImageMover_DXT_to_DXT_SWAPPED<Image::FORMAT_DXT2_SWAPPED>)},
    {Image::FORMAT_DXT3, Image::FORMAT_A8R8G8B8, Compress(ImageMover_DXT3_to_A8R8G8B8)},
    {Image::FORMAT_DXT3, Image::FORMAT_DXT3_SWAPPED, Swap(ImageMover_DXT_to_DXT_SWAPPED<Image::FORMAT_DXT3_SWAPPED>)},
    {Image::FORMAT_DXT3_SWAPPED, Image::FORMAT_A8R8G8B8, Compress(ImageMover_DXT3_SWAPPED_to_A8R8G8B8)},
    {Image::FORMAT_DXT3_SWAPPED, Image::FORMAT_DXT3, Swap(ImageMover_DXT_to_DXT_SWAPPED<Image::FORMAT_DXT3>)},
    {Image::FORMAT_DXT4, Image::FORMAT_A8R8G8B8, Compress(ImageMover_DXT5_to_A8R8G8B8)},
    {Image::FORMAT_DXT4, Image::FORMAT_DXT4_SWAPPED, Swap(ImageMover_DXT_to_DXT_SWAPPED<Image::FORMAT_DXT4_SWAPPED>)},
    {Image::FORMAT_DXT5, Image::FORMAT_A8R8G8B8, Compress(ImageMover_DXT5_to_A8R8G8B8)},
    {Image::FORMAT_DXT5, Image::FORMAT_DXT5_SWAPPED, Swap(ImageMover_DXT_to_DXT_SWAPPED<Image::FORMAT_DXT5_SWAPPED>)},
    {Image::FORMAT_DXT5_SWAPPED, Image::FORMAT_A8R8G8B8, Compress(ImageMover_DXT5_SWAPPED_to_A8R8G8B8)},
    {Image::FORMAT_DXT5_SWAPPED, Image::FORMAT_DXT5, Swap(ImageMover_DXT_to_DXT_SWAPPED<Image::FORMAT_DXT5>)},
};
// Derived from the array, so a new row is registered and counted without another edit.
constexpr uint32_t kNumFilterMovers = sizeof(kFilterMovers) / sizeof(kFilterMovers[0]);

// The constructor does the registration. The table is constexpr and therefore ready before any
// constructor runs.
struct Registrar {
    Registrar() { RegisterFilterMovers(); }
};
// The order of static initialisers across translation units is not fixed, so another unit's
// initialiser cannot count on these movers being registered yet.
const Registrar sRegistrar;

// The destination's palette as a one-row A8R8G8B8 image.
void PaletteImage(Image* palette, const Image& out) {
    // The height of 1 is what Remap::Apply demands of a palette, and the width becomes its number
    // of entries.
    palette->SetImageDescriptor(Image::Descriptor(out.GetNumPaletteEntries(), 1, Image::FORMAT_A8R8G8B8));
    palette->SetPixelBuffer(out.GetPalette());
}

ColorReduce Reducer(const Image& out) {
    ColorReduce reduce;
    reduce.SetTechnique(ColorReduce::TECHNIQUE_PQ);
    // Matches the width that PaletteImage gives the palette, so the reducer and the remapper work
    // with the same number of entries.
    reduce.SetPaletteSize(static_cast<int32_t>(out.GetNumPaletteEntries()));
    return reduce;
}

}  // namespace

void RegisterFilterMovers() { RegisterExternalMovers(kFilterMovers, kNumFilterMovers); }
uint32_t GetNumFilterMovers() { return kNumFilterMovers; }

void ImageMover_A8R8G8B8_to_INDEX32_resource(ResourceDescriptor* outDescriptor, const Image& out, const Image& in) {
    Reducer(out).GetMemoryPoolDescriptor(outDescriptor, in);
}

int ImageMover_A8R8G8B8_to_INDEX32(const Resource& resource, Image& out, const Image& in) {
    // Checked before anything is written: the palette's storage must already exist, since it is
    // used here and not allocated.
    if (out.GetPaletteFormat() != Image::FORMAT_A8R8G8B8 || out.GetNumPaletteEntries() == 0 ||
        out.GetPalette() == nullptr)
        return -2010;
    Image palette;
    PaletteImage(&palette, out);
    ImageList images;
    images.AddImage(in);
    // Runs on a list holding just the source. A failure returns before the pixel copy and the
    // format change below.
    int result = Reducer(out).Apply(palette, images, resource);
    if (result < 0) return result;
    // The destination takes the source's pixels and is remapped in place.
    if (out.GetPixelBuffer() != in.GetPixelBuffer()) {
        // The smaller of the two sizes keeps the copy inside both buffers. When source and
        // destination share a buffer the copy is skipped, as memcpy does not allow overlap.
        const uint32_t bytes = in.GetPixelBufferSize() < out.GetPixelBufferSize() ? in.GetPixelBufferSize()
                                                                                  : out.GetPixelBufferSize();
        std::memcpy(out.GetPixelBuffer(), in.GetPixelBuffer(), bytes);
    }
    // Remap::Apply accepts only A8R8G8B8, so the destination must carry the source's format while
    // its words are still colours. An index takes the same 32 bits as a pixel, which is why the
    // remap can work in place.
    out.GetMutableDescriptor().SetFormat(in.GetFormat());
    Remap remap;
    remap.SetPalette(palette);
    // Picks the nearest entry by the sum of absolute channel differences instead of the squared
    // distance.
    remap.SetQuantizeTechnique(Remap::QUANTIZE_ARGB_L1);
    remap.SetDitherTechnique(Remap::DITHER_FLOYD_STEINBERG);
    result = remap.Apply(out);
    if (result < 0) return result;
    out.GetMutableDescriptor().SetFormat(Image::FORMAT_INDEX32);
    return 0;
}

}  // namespace qv::graphics::imageoperate
