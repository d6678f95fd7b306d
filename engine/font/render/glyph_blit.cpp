// Glyph pixel conversion into the font texture formats.
#include "engine/font/render/glyph_blit.h"

#include <cstring>

#include "engine/imageoperate/image.h"

namespace qv::graphics::font {

using imageoperate::Image;

bool IsGlyphTextureFormat(uint32_t d3dFormat) { return GlyphTextureBytesPerPixel(d3dFormat) != 0; }

bool D3DFormatHasAlpha(uint32_t d3dFormat) { return d3dFormat != kD3DFormatL8; }

uint32_t GlyphTextureBytesPerPixel(uint32_t d3dFormat) {
    switch (d3dFormat) {
        case kD3DFormatL8:
        case kD3DFormatA8: return 1;
        case kD3DFormatA4R4G4B4: return 2;
        case kD3DFormatA8R8G8B8: return 4;
        default: return 0;
    }
}

uint32_t ImageFormatOfD3DFormat(uint32_t d3dFormat) {
    switch (d3dFormat) {
        case kD3DFormatL8: return Image::FORMAT_L8;
        case kD3DFormatA8: return Image::FORMAT_A8;
        case kD3DFormatA4R4G4B4: return Image::FORMAT_A4R4G4B4;
        case kD3DFormatA8R8G8B8: return Image::FORMAT_A8R8G8B8;
        default: return Image::FORMAT_NA;
    }
}

bool BlitGlyphPixels(uint8_t* pixels, uint32_t pitch, uint32_t d3dFormat, const Image& glyph, uint32_t x,
                     uint32_t y) {
    const uint32_t source = glyph.GetFormat();
    const bool coverage = source == Image::FORMAT_A8 || source == Image::FORMAT_L8;
    if (!coverage && source != Image::FORMAT_A8R8G8B8) return false;
    const uint32_t bpp = GlyphTextureBytesPerPixel(d3dFormat);
    if (bpp == 0) return false;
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
        default: {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            argb[0] = uint8_t(v >> 24);
            argb[1] = uint8_t(v >> 16);
            argb[2] = uint8_t(v >> 8);
            argb[3] = uint8_t(v);
            break;
        }
    }
}


}  // namespace qv::graphics::font
