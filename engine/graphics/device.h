// The one graphics device of the process. It is not an object that callers
// hold: its operations are static and its data process-wide, used from the
// rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/graphics/raster.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {

class Device {
  public:
    // What the device is started or reset with: fifteen 32-bit fields.
    struct Parameters {
        uint32_t adapter = 0;
        d3d9::D3DDEVTYPE deviceType = d3d9::D3DDEVTYPE_HAL;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t refreshRate = 0;
        d3d9::D3DFORMAT adapterFormat = d3d9::D3DFMT_UNKNOWN;
        d3d9::D3DFORMAT backBufferFormat = d3d9::D3DFMT_UNKNOWN;
        d3d9::D3DFORMAT depthStencilFormat = d3d9::D3DFMT_UNKNOWN;
        uint32_t numVSyncToWait = 0;  // 0: present at once, 1: wait for one vertical sync
        uint32_t fullScreen = 0;
        uint32_t lockableBackBuffer = 0;
        uint32_t softwareVertexProcessing = 0;
        uint32_t mixedVertexProcessing = 0;
        uint32_t enableMultithreadSafe = 0;
        uint32_t numFramesToBuffer = 0;

        // Only 0 and 1 are meaningful; any other count is reported and ignored.
        void SetNumVSyncToWait(uint32_t numVSyncToWait_) {
            if (numVSyncToWait_ == 0 || numVSyncToWait_ == 1) {
                numVSyncToWait = numVSyncToWait_;
            } else {
                QV_ASSERT_MSG((0), "Invalid number of vsyncs");
            }
        }
    };
    static_assert(sizeof(Parameters) == 15 * 4);

    // The depth raster made from the device's depth-stencil surface at start.
    static Raster* GetZRaster() { return &s_zRaster; }

  protected:
    static inline Raster s_zRaster;
};

}  // namespace qv::graphics
