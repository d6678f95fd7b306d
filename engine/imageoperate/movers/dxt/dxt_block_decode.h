// Decoding of single DXT and DXN blocks: the four-colour palette of a colour
// block, the eight-value palette of an interpolated alpha block, and one DXN
// channel. Block layouts: colour block = c0, c1 (5:6:5, little-endian) and
// 2-bit codes, row r in byte 4 + r, column c at bits 2c; alpha block = a0,
// a1 and a 48-bit field of 3-bit codes, texel p at bits 3p.
#pragma once

#include <cstdint>

namespace qv::graphics::imageoperate {

inline constexpr uint32_t MaxNumDXTColorChoices = 4;

// Bytes blue, green, red, alpha: the A8R8G8B8 memory order.
struct DxtColor {
    uint8_t b, g, r, a;
};

DxtColor ColorFrom565(uint16_t color);
// c0 >= c1: four colours; c0 < c1: three colours and transparent black.
void DecodeDxtColorPalette(DxtColor outPalette[MaxNumDXTColorChoices], const uint8_t* colorBlock);
// a0 > a1: eight interpolated values; otherwise six and the fixed 0 and 255.
void DecodeDxtAlphaPalette(uint8_t outPalette[8], const uint8_t* alphaBlock);
// Writes byte `position` (0-3) of each of the 16 four-byte texels of `tile`.
void DecodeDxnChannel(uint8_t tile[64], uint32_t position, const uint8_t* channelBlock);

// The 3-bit code of texel p of an alpha block.
uint32_t DxtAlphaCode(const uint8_t* alphaBlock, uint32_t texel);

}  // namespace qv::graphics::imageoperate
