// The block encoder: one 4 x 4 block of A8R8G8B8 pixels into one block of
// DXT1 to DXT5, their byte-swapped forms, or DXN. Colours are fitted along
// the principal axis of the block's colours (power iteration), split into
// two clusters whose endpoints sit half-way between each cluster's mean and
// its outer extreme; each texel takes the nearest of 3 or 4 points, and the
// block keeps the mode with the smaller squared error. Everything happens
// on the stack; any number of threads may encode different blocks.
#pragma once

#include <cstdint>

#include "engine/imageoperate/movers/colour_types.h"

namespace qv::graphics::imageoperate {

struct DxtTargetFormat {
    uint32_t format;      // Image::FORMAT_DXT1 ... FORMAT_DXN
    uint32_t blockBytes;  // 8 for DXT1 and DXT1_SWAPPED, 16 otherwise
};

// Writes one block at `out` from the 4 x 4 pixels at `in` (rows `pitch`
// bytes apart). An unknown format is reported and nothing is written.
void QvDxtCompress(const DxtTargetFormat& target, uint8_t* out, const ARGB8* in, int32_t pitch);

// Copies a width x height corner (at most 4 x 4) and fills the rest of the
// 4 x 4 output with the corner's mean colour.
void QvDxtExpandToBlockSize(ARGB8* out, int32_t outPitch, const ARGB8* in, int32_t inPitch, uint32_t width,
                            uint32_t height);

}  // namespace qv::graphics::imageoperate
