/*
 * Unpacks the palettes of DXT colour and alpha blocks. The colour path widens two 16-bit endpoints
 * and blends them into four choices, leaving the per-texel indices to the caller. The alpha path
 * builds eight values from two bytes, and DecodeDxnChannel joins it with the 3-bit codes to fill
 * one channel of a 16-texel tile. Nothing is kept between calls.
 */
#include "engine/imageoperate/movers/dxt/dxt_block_decode.h"

namespace qv::graphics::imageoperate {

DxtColor ColorFrom565(uint16_t color) {
    const uint32_t r5 = (color >> 11) & 31, g6 = (color >> 5) & 63, b5 = color & 31;
    // Repeating the top bits makes full scale exact: 31 becomes 248 | 7 = 255.
    return {static_cast<uint8_t>((b5 << 3) | (b5 >> 2)), static_cast<uint8_t>((g6 << 2) | (g6 >> 4)),
            static_cast<uint8_t>((r5 << 3) | (r5 >> 2)), 255};
}

void DecodeDxtColorPalette(DxtColor outPalette[MaxNumDXTColorChoices], const uint8_t* colorBlock) {
    const uint16_t c0 = static_cast<uint16_t>(colorBlock[0] | (colorBlock[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(colorBlock[2] | (colorBlock[3] << 8));
    const DxtColor e0 = ColorFrom565(c0);
    const DxtColor e1 = ColorFrom565(c1);
    outPalette[0] = e0;
    outPalette[1] = e1;
    auto mix = [](uint8_t a, uint8_t b, uint32_t wa, uint32_t wb, uint32_t d) {
        // Each product is divided on its own, so both truncate: two endpoints of 100 give 66 + 33
        // = 99.
        return static_cast<uint8_t>((wa * a) / d + (wb * b) / d);
    };
    // The order of the raw endpoints selects the mode; this one gives up a blend for a transparent
    // entry.
    if (c0 < c1) {
        outPalette[2] = {static_cast<uint8_t>((e0.b >> 1) + (e1.b >> 1)),
                         static_cast<uint8_t>((e0.g >> 1) + (e1.g >> 1)),
                         static_cast<uint8_t>((e0.r >> 1) + (e1.r >> 1)), 255};
        outPalette[3] = {0, 0, 0, 0};
    } else {
        outPalette[2] = {mix(e0.b, e1.b, 2, 1, 3), mix(e0.g, e1.g, 2, 1, 3), mix(e0.r, e1.r, 2, 1, 3), 255};
        outPalette[3] = {mix(e0.b, e1.b, 1, 2, 3), mix(e0.g, e1.g, 1, 2, 3), mix(e0.r, e1.r, 1, 2, 3), 255};
    }
}

void DecodeDxtAlphaPalette(uint8_t outPalette[8], const uint8_t* alphaBlock) {
    const uint32_t a0 = alphaBlock[0], a1 = alphaBlock[1];
    outPalette[0] = static_cast<uint8_t>(a0);
    outPalette[1] = static_cast<uint8_t>(a1);
    if (a0 > a1) {
        // Endpoints 255 and 0 give (6 * 255 + 3) / 7 = 219 as the first blend.
        for (uint32_t i = 1; i <= 6; ++i) outPalette[1 + i] = static_cast<uint8_t>(((7 - i) * a0 + i * a1 + 3) / 7);
    } else {
        for (uint32_t i = 1; i <= 4; ++i) outPalette[1 + i] = static_cast<uint8_t>(((5 - i) * a0 + i * a1 + 2) / 5);
        outPalette[6] = 0;
        outPalette[7] = 255;
    }
}

uint32_t DxtAlphaCode(const uint8_t* alphaBlock, uint32_t texel) {
    const uint32_t bit = 3 * texel;
    const uint32_t byte = 2 + bit / 8;
    uint32_t v = alphaBlock[byte];
    // A code can straddle two bytes, as texel 2 does at bit 6. Texel 15 ends exactly in byte 7, so
    // nothing past the block is read.
    if (byte + 1 < 8) v |= static_cast<uint32_t>(alphaBlock[byte + 1]) << 8;
    return (v >> (bit % 8)) & 7;
}

void DecodeDxnChannel(uint8_t tile[64], uint32_t position, const uint8_t* channelBlock) {
    uint8_t palette[8];
    DecodeDxtAlphaPalette(palette, channelBlock);
    // Writes every fourth byte, so calls with different positions fill one tile.
    for (uint32_t p = 0; p < 16; ++p) tile[4 * p + position] = palette[DxtAlphaCode(channelBlock, p)];
}

}  // namespace qv::graphics::imageoperate
