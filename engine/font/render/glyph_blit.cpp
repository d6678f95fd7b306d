// The font texture formats and reading their texels.
#include "engine/font/render/glyph_blit.h"

#include <cstring>

#include "engine/font/font_globals.h"
#include "engine/graphics/imageadapter/raster_format_info.h"
#include "engine/imageoperate/convert/convert_image.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::font {

using imageoperate::Image;

// A pixel size of 0 bytes doubles as the answer "not usable for glyphs".
bool IsGlyphTextureFormat(uint32_t d3dFormat) { return GlyphTextureBytesPerPixel(d3dFormat) != 0; }

// A format without an image library counterpart counts as having no alpha, and is never passed on
// to SupportsAlpha.
bool D3DFormatHasAlpha(uint32_t d3dFormat) {
    const uint32_t format = ImageFormatOfD3DFormat(d3dFormat);
    return format != Image::FORMAT_NA && imageoperate::ImageFormatInfo::SupportsAlpha(format);
}

// Whole-byte pixels of a plain or floating-point format; block-compressed,
// indexed and packed-pair formats cannot take glyphs.
uint32_t GlyphTextureBytesPerPixel(uint32_t d3dFormat) {
    const uint32_t format = ImageFormatOfD3DFormat(d3dFormat);
    if (format == Image::FORMAT_NA) return 0;
    const uint32_t kind = imageoperate::ImageFormatInfo::GetKind(format);
    const uint32_t depth = imageoperate::ImageFormatInfo::GetDepth(format);
    // A depth of 16 bits gives 2 bytes and 32 gives 4, while a depth of 4 is refused because x *
    // bytes could not address a pixel.
    if ((kind != 0 && kind != 1) || depth % 8 != 0) return 0;
    return depth / 8;
}

// Turns the table's 0 for "no match" into FORMAT_NA, the single value the callers test.
uint32_t ImageFormatOfD3DFormat(uint32_t d3dFormat) {
    const uint32_t format = RasterFormatInfo::GetImageFormat(static_cast<int32_t>(d3dFormat));
    return format != 0 ? format : uint32_t(Image::FORMAT_NA);
}

namespace {

// One texel of another format, converted by the image library.
void ReadConvertedTexel(const uint8_t* row, uint32_t d3dFormat, uint32_t x, uint32_t& argb) {
    IResourceAllocator* allocator = GetAllocator();
    const uint32_t bpp = GlyphTextureBytesPerPixel(d3dFormat);
    // Leaves argb untouched here and when the conversion fails. ReadTexelARGB passes in 0, so such
    // a texel reads as transparent black.
    if (allocator == nullptr || bpp == 0) return;
    Image texel;
    texel.SetImageDescriptor(Image::Descriptor(1, 1, ImageFormatOfD3DFormat(d3dFormat)));
    // Wraps the texel where it lies as a 1 by 1 image. The cast is there for the setter; this
    // image serves only as the conversion's source.
    texel.SetPixelBuffer(const_cast<uint8_t*>(row + size_t(x) * bpp));
    Image out;
    out.SetImageDescriptor(Image::Descriptor(1, 1, Image::FORMAT_A8R8G8B8));
    alignas(16) uint8_t bytes[16] = {};
    out.SetPixelBuffer(bytes);
    if (imageoperate::ConvertImage(out, texel, *allocator) == 0) std::memcpy(&argb, bytes, 4);
}

}  // namespace

// A texel of a locked page as (alpha, red, green, blue) bytes; L8 pages read
// as A8 coverage of white.
void ReadTexelARGB(const uint8_t* pixels, uint32_t pitch, uint32_t format, uint32_t x, uint32_t y, uint8_t argb[4]) {
    // Widened to size_t before multiplying, so y * pitch does not wrap at 32 bits on 64-bit
    // builds.
    const uint8_t* row = pixels + size_t(y) * pitch;
    switch (format) {
        case kD3DFormatL8:
        case kD3DFormatA8:
            argb[0] = row[x];
            argb[1] = argb[2] = argb[3] = 255;
            break;
        case kD3DFormatA4R4G4B4: {
            uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            // Multiplying by 17 repeats the four bits, so 0 stays 0 and 15 becomes 255. For v =
            // 0xF840 the result is 255, 136, 68, 0.
            argb[0] = uint8_t(((v >> 12) & 0xF) * 17);
            argb[1] = uint8_t(((v >> 8) & 0xF) * 17);
            argb[2] = uint8_t(((v >> 4) & 0xF) * 17);
            argb[3] = uint8_t((v & 0xF) * 17);
            break;
        }
        case kD3DFormatA8R8G8B8:
        default: {
            uint32_t v = 0;
            if (format != kD3DFormatA8R8G8B8) {
                ReadConvertedTexel(row, format, x, v);
            } else {
                std::memcpy(&v, row + 4 * x, 4);
            }
            // Both branches leave alpha in the top byte: 0x80FF4000 gives 128, 255, 64, 0.
            argb[0] = uint8_t(v >> 24);
            argb[1] = uint8_t(v >> 16);
            argb[2] = uint8_t(v >> 8);
            argb[3] = uint8_t(v);
            break;
        }
    }
}


}  // namespace qv::graphics::font
