// Single primitives whose vertices the caller writes one by one at a write
// cursor, in 2D screen coordinates or 3D world coordinates, with an optional
// colour and texture coordinate per vertex. Process-wide, rendering thread
// only.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/color.h"
#include "engine/math/vector.h"
#include "kiv/movie/packed_point16.h"

namespace qv::graphics {

class ImmediateMode {
  public:
    // Vertex attributes beside the position.
    enum : uint32_t { VA_CLR = 1, VA_TEX = 2, VA_MASK = 3 };

    // Bytes of a 2D vertex with position, colour and texture coordinates.
    static constexpr uint32_t k2DStrideColourTexture = 20;

    // Appends one 2D vertex of the full layout: the position moved by half a
    // pixel onto pixel centres, the colour in the device's byte order (blue,
    // green, red, alpha), then u and v. Outside a primitive of that layout it
    // is reported and writes nothing: the room locked for a smaller layout
    // (or none) would be overrun.
    static void Submit(uint32_t position, const Color& colour, math::Vector2 uv) {
        QV_ASSERT((VA_CLR | VA_TEX) == m_current2DAttributes);
        if ((VA_CLR | VA_TEX) != m_current2DAttributes || m_2DPtr == nullptr) return;
        const float xy[2] = {static_cast<float>(PackedPoint16::GetX(position)) - 0.5f,
                             static_cast<float>(PackedPoint16::GetY(position)) - 0.5f};
        const uint8_t bgra[4] = {colour.GetBlue(), colour.GetGreen(), colour.GetRed(), colour.GetAlpha()};
        const float tex[2] = {uv.X(), uv.Y()};
        uint8_t* cursor = m_2DPtr;
        std::memcpy(cursor, xy, sizeof xy);
        std::memcpy(cursor + 8, bgra, sizeof bgra);
        std::memcpy(cursor + 12, tex, sizeof tex);
        m_2DPtr = cursor + k2DStrideColourTexture;
    }

  protected:
    static inline uint8_t* m_2DPtr = nullptr;             // write cursor of the 2D primitive in progress
    static inline uint32_t m_current2DAttributes = 0;     // VA bits of that primitive; 0 when none
};

}  // namespace qv::graphics
