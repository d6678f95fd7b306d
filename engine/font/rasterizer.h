// The interface through which the font library turns a character into a
// glyph bitmap and asks for line metrics and kerning. A C-style object: its
// first member points to a table of functions that take the object first;
// each inline wrapper checks that its entry is set before calling it.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"

namespace qv::graphics::font {

struct Angle;
struct GlyphImage;

struct IRasterizer;

// Entries in table order.
struct IRasterizerVTable {
    bool (*m_GetKern)(IRasterizer* self, uint16_t left, uint16_t right, float* xKern, float* yKern);
    float (*m_GetAscent)(IRasterizer* self, float size);
    float (*m_GetDescent)(IRasterizer* self, float size);
    float (*m_GetLeadingDistance)(IRasterizer* self, float size);
    const char16_t* (*m_GetTypefaceName)(IRasterizer* self);
    GlyphImage* (*m_Rasterize)(IRasterizer* self, uint16_t character, float widthScale, float size,
                               const Angle& angle, int32_t* status);
};

struct IRasterizer {
    bool GetKern(uint16_t left, uint16_t right, float* xKern, float* yKern) {
        QV_ASSERT(0 != m_vTable->m_GetKern);
        if (!m_vTable->m_GetKern) {
            *xKern = *yKern = 0.0f;
            return false;
        }
        return m_vTable->m_GetKern(this, left, right, xKern, yKern);
    }
    float GetAscent(float size) {
        QV_ASSERT(0 != m_vTable->m_GetAscent);
        return m_vTable->m_GetAscent ? m_vTable->m_GetAscent(this, size) : 0.0f;
    }
    float GetDescent(float size) {
        QV_ASSERT(0 != m_vTable->m_GetDescent);
        return m_vTable->m_GetDescent ? m_vTable->m_GetDescent(this, size) : 0.0f;
    }
    // The caller owns the image; null with status -1 for a missing glyph.
    GlyphImage* Rasterize(uint16_t character, float widthScale, float size, const Angle& angle, int32_t* status) {
        QV_ASSERT(0 != m_vTable->m_Rasterize);
        if (!m_vTable->m_Rasterize) {
            *status = -1;
            return nullptr;
        }
        return m_vTable->m_Rasterize(this, character, widthScale, size, angle, status);
    }
    // Distance between baselines in pixels at the point size. A missing
    // entry is reported and reads 0.
    float GetLeadingDistance(float size) {
        QV_ASSERT(0 != m_vTable->m_GetLeadingDistance);
        return m_vTable->m_GetLeadingDistance ? m_vTable->m_GetLeadingDistance(this, size) : 0.0f;
    }

    const IRasterizerVTable* m_vTable;
};

}  // namespace qv::graphics::font
