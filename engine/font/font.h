// What text refers to for its glyphs: a vector font binds a glyph cache to
// a rasterizer; a bitmap font carries its own glyph table and fixed pages
// and falls back on a cache and rasterizer when it has them. Built in
// caller memory; Release lets go of what the font holds elsewhere before
// the owner frees that memory.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/font/glyph_cache.h"
#include "engine/font/rasterizer.h"

namespace qv::graphics::font {

struct Angle;
struct GlyphInfo;
struct ITexture;

// A bitmap font's glyph-table entry (16 bytes), sorted by character code.
struct BitmapGlyph {
    uint16_t character;
    uint16_t x;  // texel position in its page
    uint16_t y;
    uint8_t width;
    uint8_t height;
    GlyphMetaData metadata;
    uint8_t numKerningPairs;  // pairs with this glyph on the right
    uint8_t mPage;            // index into the page table
    uint16_t firstKerningPair;
};
static_assert(sizeof(BitmapGlyph) == 16, "the stored glyph-table entry");

// Kerning pair (4 bytes): the left-hand character and the kern in pixels
// at the bitmap font's point size.
struct KerningPair {
    uint16_t left;
    int8_t xKern;
    int8_t yKern;
};
static_assert(sizeof(KerningPair) == 4, "the stored kerning pair");

class Font {
  public:
    static ResourceDescriptor GetResourceDescriptor(IGlyphCache*, IRasterizer*, float) {
        return ResourceDescriptor(sizeof(Font), alignof(Font) > 4 ? alignof(Font) : 4);
    }
    static Font* Create(void* memory, IGlyphCache* cache, IRasterizer* rasterizer, float widthScale);
    static void Release(Font* font) {
        if (font) font->Release();
    }

    Font(IGlyphCache* cache, IRasterizer* rasterizer, float widthScale);

    bool IsBitmapFont() const;
    bool CanRasterize() const { return mSelf.mCache != nullptr && mSelf.rasterizer != nullptr; }
    bool IsKerningEnabled() const { return (mSelf.flags & kKerningEnabled) != 0; }
    uint16_t GetDefaultCharacter() const { return mSelf.defaultCharacter; }
    int16_t GetCharacterSpacing() const { return mSelf.characterSpacing; }
    void SetCharacterSpacing(int16_t spacing) { mSelf.characterSpacing = spacing; }
    int16_t GetWidthScale() const { return mSelf.widthScale; }

    // Finds the glyph of a character; size and angle may come back changed
    // when a bitmap glyph is delivered at its own size instead.
    bool GetGlyph(GlyphInfo* info, uint16_t character, float& size, Angle& angle);
    // Kern in pixels per point of size.
    bool GetKern(uint16_t left, uint16_t right, float* x, float* y) const;
    void ReleaseCachedGlyph(int32_t slot, uint16_t character);
    void CloneCachedGlyph(int32_t slot, uint16_t character);

    // Line metrics at a point size in whole pixels.
    float GetAscent(float size) const {
        float v = mSelf.rasterizer ? mSelf.rasterizer->GetAscent(size)
                                   : static_cast<float>(mSelf.mAscent) * size / static_cast<float>(mSelf.mPointSize);
        return std::trunc(v + 0.5f);
    }
    float GetDescent(float size) const {
        float v = mSelf.rasterizer ? mSelf.rasterizer->GetDescent(size)
                                   : static_cast<float>(mSelf.mDescent) * size / static_cast<float>(mSelf.mPointSize);
        return std::trunc(v + 0.5f);
    }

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
    Font() = default;
    static constexpr uint32_t kBitmapFont = 1u;
    static constexpr uint32_t kKerningEnabled = 1u << 31;
    const BitmapGlyph* FindBitmapGlyph(uint16_t character) const;
    void FillFromBitmap(GlyphInfo* info, const BitmapGlyph& glyph) const;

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
