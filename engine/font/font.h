// What text refers to for its glyphs: a vector font binds a glyph cache to
// a rasterizer; a bitmap font carries its own glyph table and fixed pages
// and falls back on a cache and rasterizer when it has them. Built in
// caller memory; Release lets go of what the font holds elsewhere before
// the owner frees that memory.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/font/glyph_cache.h"
#include "engine/font/rasterizer.h"

namespace qv::graphics::font {

class ITexture;
struct BitmapGlyph;
struct KerningPair;

class Font {
  public:
    // Distance between baselines at a point size in whole pixels (returned as
    // a float): the rasterizer's, or else the bitmap font's own leading
    // scaled from its point size.
    float GetLeadingDistance(float size) const {
        float leading;
        if (mSelf.rasterizer != nullptr) {
            leading = mSelf.rasterizer->GetLeadingDistance(size);
        } else {
            leading = static_cast<float>(mSelf.mLeadingDistance) * size / static_cast<float>(mSelf.mPointSize);
        }
        return std::trunc(leading + 0.5f);
    }

    // Before the owner frees the font: its glyphs leave the cache.
    void Release() {
        if (mSelf.mCache != nullptr) mSelf.mCache->PurgeGlyphs(this);
    }

  protected:
    struct Record {
        uint32_t flags = 0;  // bit 0 bitmap font, bit 31 kerning enabled
        uint8_t mAscent = 0;  // bitmap metrics in pixels at mPointSize
        uint8_t mDescent = 0;
        uint8_t mLeadingDistance = 0;
        uint8_t mPointSize = 0;
        uint16_t numGlyphs = 0;
        uint8_t mNumFixedPages = 0;
        uint8_t extra = 0;  // handed unchanged to the cache
        uint16_t defaultCharacter = 127;
        int16_t widthScale = 4096;  // 4.12 fixed point
        int16_t characterSpacing = 0;
        ITexture** mPageTable = nullptr;
        const BitmapGlyph* glyphTable = nullptr;
        const KerningPair* kerningTable = nullptr;
        IRasterizer* rasterizer = nullptr;
        IGlyphCache* mCache = nullptr;
    };
    Record mSelf;
};

}  // namespace qv::graphics::font
