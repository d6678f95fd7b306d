// The Direct3D formats of font textures, what glyphs they can take, and
// their texels read back as colours. Glyphs are written into pages by the
// image library's blend (raster_texture.cpp).
#pragma once

#include <cstdint>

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

// One texel of locked texture pixels as (alpha, red, green, blue) bytes;
// L8 and A8 texels read as coverage of white.
void ReadTexelARGB(const uint8_t* pixels, uint32_t pitch, uint32_t d3dFormat, uint32_t x, uint32_t y,
                   uint8_t argb[4]);

}  // namespace qv::graphics::font
