// The interface of a glyph cache, which keeps rasterized glyphs in texture
// pages. A C-style table of functions that take the cache first sits behind
// m_vTable; each inline wrapper checks that its entry is set.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::graphics::font {

struct Angle;
class Font;
class IGlyphCache;
struct IRasterizer;
struct ITexture;

// Packed glyph metrics: advance in bits 0-8 (unsigned), x offset in bits
// 10-18 and y offset in bits 20-28 (signed). The other bits carry nothing
// and the setters leave them alone.
struct GlyphMetaData {
    uint32_t mBits = 0;

    uint32_t GetAdvance() const { return mBits & 0x1FFu; }
    int32_t GetXOffset() const { return SignExtend9(mBits >> 10); }
    int32_t GetYOffset() const { return SignExtend9(mBits >> 20); }
    void SetAdvance(int32_t advance) {
        QV_ASSERT_MSG(advance < 512, "Advance value out of range (%d).", advance);
        mBits = (mBits & ~0x1FFu) | (static_cast<uint32_t>(advance) & 0x1FFu);
    }
    void SetXOffset(int32_t x) {
        QV_ASSERT_MSG(x >= -256 && x <= 255, "X offset out of range (%d).", x);
        mBits = (mBits & ~(0x1FFu << 10)) | ((static_cast<uint32_t>(x) & 0x1FFu) << 10);
    }
    void SetYOffset(int32_t y) {
        QV_ASSERT_MSG(y >= -256 && y <= 255, "Y offset out of range (%d).", y);
        mBits = (mBits & ~(0x1FFu << 20)) | ((static_cast<uint32_t>(y) & 0x1FFu) << 20);
    }

  private:
    static int32_t SignExtend9(uint32_t v) {
        v &= 0x1FFu;
        return (v & 0x100u) ? static_cast<int32_t>(v) - 512 : static_cast<int32_t>(v);
    }
};

constexpr uint16_t INVALID_GLYPH_INDEX = 0xFFFF;

// What a glyph lookup hands back. The slot holds the page in bits 24-31 and
// the glyph index in bits 0-15; -1 for a glyph that no cache holds.
struct GlyphInfo {
    int32_t slot = -1;
    ITexture* texture = nullptr;  // null for a blank glyph
    uint16_t x = 0;  // texel position of the top-left pixel in the page
    uint16_t y = 0;
    uint8_t width = 0;  // without the rasterizer's padding
    uint8_t height = 0;
    GlyphMetaData metadata;
};

// Entries in table order. Slots are 32-bit glyph slot numbers, width scales
// 4.12 fixed point.
struct IGlyphCacheVTable {
    bool (*m_GetGlyph)(IGlyphCache* self, GlyphInfo* info, Font* font, uint16_t character, float size,
                       const Angle& angle, int16_t widthScale, uint8_t fontExtra, IRasterizer* rasterizer);
    void (*m_ReleaseGlyph)(IGlyphCache* self, int32_t slot, Font* font, uint16_t character);
    void (*m_CloneGlyph)(IGlyphCache* self, int32_t slot, Font* font, uint16_t character);
    void (*m_PurgeGlyph)(IGlyphCache* self, Font* font);
    bool (*m_AllocateGlyph)(IGlyphCache* self, GlyphInfo* info, uint32_t imageWidth, uint32_t imageHeight,
                            uint32_t glyphWidth, uint32_t glyphHeight, uint32_t pageHint);
};

class IGlyphCache {
  public:
    virtual ~IGlyphCache() = default;

    bool GetGlyph(GlyphInfo* info, Font* font, uint16_t character, float size, const Angle& angle,
                  int16_t widthScale, uint8_t fontExtra, IRasterizer* rasterizer) {
        QV_ASSERT(0 != m_vTable->m_GetGlyph);
        return m_vTable->m_GetGlyph &&
               m_vTable->m_GetGlyph(this, info, font, character, size, angle, widthScale, fontExtra, rasterizer);
    }
    void ReleaseGlyph(int32_t slot, Font* font, uint16_t character) {
        QV_ASSERT(0 != m_vTable->m_ReleaseGlyph);
        if (m_vTable->m_ReleaseGlyph) m_vTable->m_ReleaseGlyph(this, slot, font, character);
    }
    void CloneGlyph(int32_t slot, Font* font, uint16_t character) {
        QV_ASSERT(0 != m_vTable->m_CloneGlyph);
        if (m_vTable->m_CloneGlyph) m_vTable->m_CloneGlyph(this, slot, font, character);
    }
    bool AllocateGlyph(GlyphInfo* info, uint32_t imageWidth, uint32_t imageHeight, uint32_t glyphWidth,
                       uint32_t glyphHeight, uint32_t pageHint) {
        QV_ASSERT(0 != m_vTable->m_AllocateGlyph);
        return m_vTable->m_AllocateGlyph &&
               m_vTable->m_AllocateGlyph(this, info, imageWidth, imageHeight, glyphWidth, glyphHeight, pageHint);
    }
    // Forgets every glyph of a font that is going away.
    void PurgeGlyphs(Font* font) {
        QV_ASSERT(0 != m_vTable->m_PurgeGlyph);
        if (m_vTable->m_PurgeGlyph) m_vTable->m_PurgeGlyph(this, font);
    }

    const IGlyphCacheVTable* m_vTable = nullptr;
};

}  // namespace qv::graphics::font
