// Stand-ins for the graphics tests: rasters of a chosen type and size
// without a device object.
#pragma once

#include <cstdint>

#include "engine/graphics/raster.h"

namespace zqtest {

struct RasterStandIn : qv::graphics::Raster {
    RasterStandIn(uint32_t type, uint16_t width = 1, uint16_t height = 1) {
        m_type = type;
        m_width = width;
        m_height = height;
    }
};

}  // namespace zqtest
