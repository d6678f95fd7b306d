// A picture on the graphics device: texture, render target, depth surface or
// a window's back buffer. The low four bits of the type word say which; the
// higher bits are flags. Rasters are built in caller memory.
#pragma once

#include <cstdint>

namespace qv::graphics {

class Raster {
  public:
    enum : uint32_t {
        TYPE_CAMERA = 1,
        TYPE_ZBUFFER = 2,
        TYPE_TEXTURE = 8,
        TYPE_CAMERATEXTURE = 9,
        TYPE_ZTEXTURE = 10,
        TYPE_BASE_TYPE_MASK = 0xF,
    };
    // Texture addressing modes, the device's sampler-state values.
    enum : uint32_t { ADDRESSING_WRAP = 1, ADDRESSING_MIRROR = 2, ADDRESSING_CLAMP = 3, ADDRESSING_BORDER = 4 };

    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    uint32_t GetType() const { return m_type; }

  protected:
    friend class Device;  // fills the rasters of the back buffer and the depth surface

    uint32_t m_format = 0;  // device format code
    uint32_t m_type = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
};

}  // namespace qv::graphics
