// ITexture: how the font library writes glyph pixels into a texture. A
// C-style object whose first member points to a table of functions that
// take the texture first; implementations keep their members after it.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::graphics::font {

struct GlyphImage;
struct ITexture;

struct ITextureVTable {
    uint32_t (*m_GetWidth)(ITexture* self);
    uint32_t (*m_GetHeight)(ITexture* self);
    void (*m_Blit)(ITexture* self, const GlyphImage* image, int32_t destU, int32_t destV);
    void (*m_Clear)(ITexture* self);
    void (*m_Reset)(ITexture* self);
    void (*m_SyncRaster)(ITexture* self);
};

struct ITexture {
    uint32_t GetWidth() {
        QV_ASSERT(m_vTable->m_GetWidth != 0);
        return m_vTable->m_GetWidth ? m_vTable->m_GetWidth(this) : 0;
    }
    uint32_t GetHeight() {
        QV_ASSERT(m_vTable->m_GetHeight != 0);
        return m_vTable->m_GetHeight ? m_vTable->m_GetHeight(this) : 0;
    }
    void Blit(const GlyphImage* image, int32_t destU, int32_t destV) {
        QV_ASSERT(m_vTable->m_Blit != 0);
        if (m_vTable->m_Blit) m_vTable->m_Blit(this, image, destU, destV);
    }
    void Clear() {
        QV_ASSERT(m_vTable->m_Clear != 0);
        if (m_vTable->m_Clear) m_vTable->m_Clear(this);
    }
    void Reset() {
        QV_ASSERT(m_vTable->m_Reset != 0);
        if (m_vTable->m_Reset) m_vTable->m_Reset(this);
    }
    void SyncRaster() {
        QV_ASSERT(m_vTable->m_SyncRaster != 0);
        if (m_vTable->m_SyncRaster) m_vTable->m_SyncRaster(this);
    }

    const ITextureVTable* m_vTable = nullptr;
};

}  // namespace qv::graphics::font
