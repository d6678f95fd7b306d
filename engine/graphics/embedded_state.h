// The editing view of a compiled state: the same block, seen through
// operations that read or replace one value in place. A compiled state's
// layout is fixed when it is built, so only values it already carries can
// change; asking for another is a contract violation.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/raster.h"

namespace qv::graphics {

class EmbeddedState : public CompiledState {
  public:
    static constexpr uint32_t kSamplerAddressU = 1;  // D3DSAMP_ADDRESSU
    static constexpr uint32_t kSamplerAddressV = 2;  // D3DSAMP_ADDRESSV

    // The raster of texture stage 0.
    void SetRaster(Raster* raster) { SetRaster(0, raster); }
    // Texture addressing of stage 0 (Raster::ADDRESSING_*).
    void SetRasterAddressU(uint32_t addressMode) { SetRasterAddress(kSamplerAddressU, addressMode); }
    void SetRasterAddressV(uint32_t addressMode) { SetRasterAddress(kSamplerAddressV, addressMode); }

    // Replace a value the compiled state carries for one texture stage.
    void SetRaster(uint32_t stage, Raster* raster);
    void SetRasterState(uint32_t stage, uint32_t samplerState, uint32_t value);

  private:
    void SetRasterAddress(uint32_t samplerState, uint32_t addressMode) {
        QV_ASSERT(addressMode >= Raster::ADDRESSING_WRAP);
        QV_ASSERT(addressMode <= Raster::ADDRESSING_BORDER);
        SetRasterState(0, samplerState, addressMode);
    }
};
static_assert(sizeof(EmbeddedState) == sizeof(CompiledState), "a view, no data of its own");

}  // namespace qv::graphics
