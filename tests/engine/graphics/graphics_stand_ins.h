// Stand-ins for the graphics tests: rasters of a chosen type and size, and
// recording versions of the device services that the inline operations
// call out to (stage values of a compiled state, the dynamic vertex buffer
// lock), defined in graphics_stand_ins.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/raster.h"

namespace zqtest {

struct RasterStandIn : qv::graphics::Raster {
    RasterStandIn(uint32_t type, uint16_t width = 1, uint16_t height = 1) {
        m_type = type;
        m_width = width;
        m_height = height;
    }
};

struct StageServiceCall {
    const void* state;
    uint32_t stage;
    uint32_t samplerState;  // 0 for a raster
    uint32_t value;
    const qv::graphics::Raster* raster;
};

// What the stand-in services saw and will answer; reset by each test.
struct GraphicsServices {
    std::vector<StageServiceCall> calls;
    std::vector<uint32_t> batchRequests;
    void* batchWriteAddress = nullptr;  // null: the lock fails

    static GraphicsServices& Get();
    void Reset() { *this = GraphicsServices(); }
};

}  // namespace zqtest
