// The bitmap of one glyph as the rasterizer makes it and a blit command
// carries it. The record and its pixel image live in one block of the font
// allocator; the pixel image may be larger than the glyph by the
// rasterizer's padding.
#pragma once

#include <cstdint>

#include "engine/imageoperate/image.h"

namespace qv::graphics::font {

struct GlyphImage {
    imageoperate::Image* mImage = nullptr;  // null for a blank glyph
    int32_t width = 0;   // the glyph's own size in pixels
    int32_t height = 0;
    int32_t xOffset = 0;  // pen to left edge
    int32_t yOffset = 0;  // baseline up to top edge
    int32_t advance = 0;

    // A record with a pixel image of width x height in the format, or a
    // record alone for a zero size or FORMAT_NA. Null when out of memory.
    static GlyphImage* Create(int32_t width, int32_t height, uint32_t format);
    static void Destroy(GlyphImage* image);
};

}  // namespace qv::graphics::font
