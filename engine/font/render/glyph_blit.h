// Copies a glyph's pixel image into locked texture pixels, converting to
// the texture's Direct3D format. Coverage (A8, or the same bytes relabelled
// L8) becomes luminance on L8 pages and the alpha of white on pages with
// an alpha channel; colour glyphs (A8R8G8B8) keep their colours.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate {
class Image;
}

namespace qv::graphics::font {

// Direct3D format codes the font textures use.
enum : uint32_t {
    kD3DFormatA8R8G8B8 = 21,
    kD3DFormatA4R4G4B4 = 26,
    kD3DFormatA8 = 28,
    kD3DFormatL8 = 50,
};

// Whether glyphs can be written into a texture of this format.
bool IsGlyphTextureFormat(uint32_t d3dFormat);
// Whether the format has an alpha channel.
bool D3DFormatHasAlpha(uint32_t d3dFormat);
// Bytes per pixel of a glyph texture format, 0 for others.
uint32_t GlyphTextureBytesPerPixel(uint32_t d3dFormat);
// The image-library format of a Direct3D format, FORMAT_NA when none.
uint32_t ImageFormatOfD3DFormat(uint32_t d3dFormat);

// Writes the whole pixel image at (x, y); the caller has checked that it
// fits. False for a format pair it cannot convert.
bool BlitGlyphPixels(uint8_t* pixels, uint32_t pitch, uint32_t d3dFormat, const imageoperate::Image& glyph,
                     uint32_t x, uint32_t y);

// One texel of locked texture pixels as (alpha, red, green, blue) bytes;
// L8 and A8 texels read as coverage of white.
void ReadTexelARGB(const uint8_t* pixels, uint32_t pitch, uint32_t d3dFormat, uint32_t x, uint32_t y,
                   uint8_t argb[4]);

}  // namespace qv::graphics::font
