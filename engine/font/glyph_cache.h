// The interface of a glyph cache, which keeps rasterized glyphs in texture
// pages. A C-style table of functions that take the cache first sits behind
// m_vTable; each inline wrapper checks that its entry is set.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::graphics::font {

struct Angle;
struct GlyphInfo;
class Font;
class IGlyphCache;
struct IRasterizer;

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

    // Forgets every glyph of a font that is going away.
    void PurgeGlyphs(Font* font) {
        QV_ASSERT(0 != m_vTable->m_PurgeGlyph);
        if (m_vTable->m_PurgeGlyph) m_vTable->m_PurgeGlyph(this, font);
    }

    const IGlyphCacheVTable* m_vTable = nullptr;
};

}  // namespace qv::graphics::font
