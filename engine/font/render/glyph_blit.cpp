// Glyph pixel conversion into the font texture formats.
#include "engine/font/render/glyph_blit.h"

#include <cstring>

#include "engine/font/font_globals.h"
#include "engine/graphics/imageadapter/raster_format_info.h"
#include "engine/imageoperate/convert/convert_image.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/image_format_info.h"

namespace qv::graphics::font {

using imageoperate::Image;

bool IsGlyphTextureFormat(uint32_t d3dFormat) { return GlyphTextureBytesPerPixel(d3dFormat) != 0; }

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
    if ((kind != 0 && kind != 1) || depth % 8 != 0) return 0;
    return depth / 8;
}

uint32_t ImageFormatOfD3DFormat(uint32_t d3dFormat) {
    const uint32_t format = RasterFormatInfo::GetImageFormat(static_cast<int32_t>(d3dFormat));
    return format != 0 ? format : uint32_t(Image::FORMAT_NA);
}

namespace {

// A glyph as A8R8G8B8: coverage is white with that alpha (premultiplied for
// pages without alpha, so coverage still shows), colour stays as it is.
void GlyphAsARGB(const Image& glyph, bool coverage, bool pageHasAlpha, Image& out) {
    const uint32_t width = glyph.GetWidth(), height = glyph.GetHeight();
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* in = glyph.GetPixelBuffer() + static_cast<size_t>(row) * glyph.GetPitch(0);
        for (uint32_t col = 0; col < width; ++col) {
            uint32_t argb;
            if (!coverage) {
                std::memcpy(&argb, in + col * 4, 4);
            } else if (pageHasAlpha) {
                argb = (uint32_t(in[col]) << 24) | 0x00FFFFFFu;
            } else {
                const uint32_t c = in[col];
                argb = 0xFF000000u | (c << 16) | (c << 8) | c;
            }
            std::memcpy(out.GetPixelBuffer() + size_t(row) * out.GetPitch(0) + size_t(col) * 4, &argb, 4);
        }
    }
}

// Any other page format: the glyph goes through the image library's
// conversion into a block of the page's format, which is then copied in.
bool BlitConverted(uint8_t* pixels, uint32_t pitch, uint32_t d3dFormat, const Image& glyph, bool coverage,
                   uint32_t x, uint32_t y) {
    IResourceAllocator* allocator = GetAllocator();
    const uint32_t pageFormat = ImageFormatOfD3DFormat(d3dFormat);
    const uint32_t bpp = GlyphTextureBytesPerPixel(d3dFormat);
    const uint32_t width = glyph.GetWidth(), height = glyph.GetHeight();
    if (allocator == nullptr || bpp == 0 || width == 0 || height == 0) return false;
    Image* argb = Image::CreateImage(Image::Descriptor(width, height, Image::FORMAT_A8R8G8B8), allocator);
    Image* converted = Image::CreateImage(Image::Descriptor(width, height, pageFormat), allocator);
    bool ok = argb != nullptr && converted != nullptr;
    if (ok) {
        GlyphAsARGB(glyph, coverage, D3DFormatHasAlpha(d3dFormat), *argb);
        ok = imageoperate::ConvertImage(*converted, *argb, *allocator) == 0;
    }
    for (uint32_t row = 0; ok && row < height; ++row) {
        std::memcpy(pixels + static_cast<size_t>(y + row) * pitch + static_cast<size_t>(x) * bpp,
                    converted->GetPixelBuffer() + static_cast<size_t>(row) * converted->GetPitch(0), size_t(width) * bpp);
    }
    if (argb != nullptr) Image::DestroyImage(argb, allocator);
    if (converted != nullptr) Image::DestroyImage(converted, allocator);
    return ok;
}

}  // namespace

bool BlitGlyphPixels(uint8_t* pixels, uint32_t pitch, uint32_t d3dFormat, const Image& glyph, uint32_t x,
                     uint32_t y) {
    const uint32_t source = glyph.GetFormat();
    const bool coverage = source == Image::FORMAT_A8 || source == Image::FORMAT_L8;
    if (!coverage && source != Image::FORMAT_A8R8G8B8) return false;
    const uint32_t bpp = GlyphTextureBytesPerPixel(d3dFormat);
    if (bpp == 0) return false;
    if (d3dFormat != kD3DFormatL8 && d3dFormat != kD3DFormatA8 && d3dFormat != kD3DFormatA4R4G4B4 &&
        d3dFormat != kD3DFormatA8R8G8B8) {
        return BlitConverted(pixels, pitch, d3dFormat, glyph, coverage, x, y);
    }
    const uint32_t width = glyph.GetWidth(), height = glyph.GetHeight();
    const uint32_t sourcePitch = glyph.GetPitch(0);
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* in = glyph.GetPixelBuffer() + static_cast<size_t>(row) * sourcePitch;
        uint8_t* out = pixels + static_cast<size_t>(y + row) * pitch + static_cast<size_t>(x) * bpp;
        for (uint32_t col = 0; col < width; ++col) {
            uint32_t argb;
            if (coverage) {
                argb = (uint32_t(in[col]) << 24) | 0x00FFFFFFu;
            } else {
                std::memcpy(&argb, in + col * 4, 4);
            }
            const uint8_t a = uint8_t(argb >> 24), r = uint8_t(argb >> 16), g = uint8_t(argb >> 8), b = uint8_t(argb);
            switch (d3dFormat) {
                case kD3DFormatL8:
                    // Coverage lands in the luminance unchanged; colour becomes its luminance.
                    out[col] = coverage ? in[col] : uint8_t((r * 77 + g * 150 + b * 29) >> 8);
                    break;
                case kD3DFormatA8:
                    out[col] = a;
                    break;
                case kD3DFormatA4R4G4B4: {
                    const uint16_t v = uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
                    std::memcpy(out + col * 2, &v, 2);
                    break;
                }
                default:
                    std::memcpy(out + col * 4, &argb, 4);
                    break;
            }
        }
    }
    return true;
}

namespace {

// One texel of another format, converted by the image library.
void ReadConvertedTexel(const uint8_t* row, uint32_t d3dFormat, uint32_t x, uint32_t& argb) {
    IResourceAllocator* allocator = GetAllocator();
    const uint32_t bpp = GlyphTextureBytesPerPixel(d3dFormat);
    if (allocator == nullptr || bpp == 0) return;
    Image texel;
    texel.SetImageDescriptor(Image::Descriptor(1, 1, ImageFormatOfD3DFormat(d3dFormat)));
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
            argb[0] = uint8_t(v >> 24);
            argb[1] = uint8_t(v >> 16);
            argb[2] = uint8_t(v >> 8);
            argb[3] = uint8_t(v);
            break;
        }
    }
}


}  // namespace qv::graphics::font
