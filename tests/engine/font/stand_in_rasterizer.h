// A rasterizer whose glyphs the test describes: each character gets a
// glyph of a given size, advance and offsets, filled with its own code so
// that blits can be traced; a space is blank and unknown characters are
// missing. Counts its rasterizations.
#pragma once

#include <map>

#include "engine/font/geometry.h"
#include "engine/font/glyph_image.h"
#include "engine/font/rasterizer.h"

namespace fonttest {

// Stands in for a real rasterizer by filling the interface's function table with static functions
// that cast the interface pointer back to this object. A test describes characters in `glyphs` and
// pairs in `kerns`, and Rasterize and Kern look them up on each call, so entries added later take
// effect for characters not yet rasterized. The counter and the last width scale let a test see
// what was asked for.
struct StandInRasterizer : qv::graphics::font::IRasterizer {
    struct Glyph {
        int32_t width, height, advance, xOffset, yOffset;
    };
    std::map<uint16_t, Glyph> glyphs;
    std::map<std::pair<uint16_t, uint16_t>, float> kerns;  // pixels per point
    // Extra blank columns and rows in the image, not counted in the glyph's reported width and
    // height.
    int32_t padding = 1;
    int rasterized = 0;
    bool hasKerning = true;
    float lastWidthScale = 0.0f;

    StandInRasterizer() {
        // One table serves all instances, so it holds no state; the functions reach their object
        // through Self.
        static const qv::graphics::font::IRasterizerVTable table{&Kern,    &Ascent, &Descent,
                                                                 &Leading, nullptr, &Rasterize};
        m_vTable = &table;
        glyphs[' '] = {0, 0, 5, 0, 0};
    }
    // Glyphs a..z: 6 wide, 8 tall, advance 7, sitting on the baseline.
    void AddLetters() {
        for (uint16_t c = 'a'; c <= 'z'; ++c) glyphs[c] = {6, 8, 7, 0, 8};
    }

    static StandInRasterizer* Self(IRasterizer* r) { return static_cast<StandInRasterizer*>(r); }
    // The outputs are zeroed first, so they are defined even when the answer is false. A pair
    // without an entry succeeds with a kern of 0; only hasKerning turns the answer to false.
    static bool Kern(IRasterizer* r, uint16_t left, uint16_t right, float* x, float* y) {
        *x = *y = 0.0f;
        if (!Self(r)->hasKerning) return false;
        auto it = Self(r)->kerns.find({left, right});
        if (it != Self(r)->kerns.end()) *x = it->second;
        return true;
    }
    // At size 12 the three metrics are 9, 3 and 15.
    static float Ascent(IRasterizer*, float size) { return size * 0.75f; }
    static float Descent(IRasterizer*, float size) { return size * 0.25f; }
    static float Leading(IRasterizer*, float size) { return size * 1.25f; }
    // The status is 1 for a drawn glyph, 2 for a blank one and -1 for a missing one, which returns
    // null. The counter goes up in all three cases.
    static qv::graphics::font::GlyphImage* Rasterize(IRasterizer* r, uint16_t c, float widthScale, float,
                                                     const qv::graphics::font::Angle&, int32_t* status) {
        using qv::graphics::font::GlyphImage;
        StandInRasterizer* self = Self(r);
        ++self->rasterized;
        self->lastWidthScale = widthScale;
        auto it = self->glyphs.find(c);
        if (it == self->glyphs.end()) {
            *status = -1;
            return nullptr;
        }
        const Glyph& g = it->second;
        if (g.width == 0 || g.height == 0) {
            // A blank has no pixels, so its width is set from the advance: the space reports 5 for
            // both.
            GlyphImage* blank = GlyphImage::Create(0, 0, 0);
            blank->width = g.advance;
            blank->advance = g.advance;
            *status = 2;
            return blank;
        }
        // With padding 1 a 6 x 8 letter gets a 7 x 9 image whose last column and row are 0, while
        // the metrics below stay 6 x 8.
        GlyphImage* image = GlyphImage::Create(g.width + self->padding, g.height + self->padding,
                                               qv::graphics::imageoperate::Image::FORMAT_A8);
        auto& img = *image->mImage;
        for (uint32_t y = 0; y < img.GetHeight(); ++y)
            for (uint32_t x = 0; x < img.GetWidth(); ++x)
                img.GetPixelBuffer()[y * img.GetPitch(0) + x] =
                    (x < uint32_t(g.width) && y < uint32_t(g.height)) ? uint8_t(c) : 0;
        image->width = g.width;
        image->height = g.height;
        image->advance = g.advance;
        image->xOffset = g.xOffset;
        image->yOffset = g.yOffset;
        *status = 1;
        return image;
    }
};

}  // namespace fonttest
