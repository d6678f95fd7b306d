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

class Light;
class Palette;
class VertexDescriptor;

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
    Raster* GetRaster(uint32_t stage) const;
    uint32_t GetRasterState(uint32_t stage, uint32_t samplerState) const;
    bool HasRasterState(uint32_t stage, uint32_t samplerState) const;
    bool HasRaster(uint32_t stage) const { return stage < 17 && ((m_hardStateDirty >> stage) & 1); }
    void D3D9SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    uint32_t D3D9GetTextureStageState(uint32_t stage, uint32_t state) const;
    bool D3D9HasTextureStageState(uint32_t stage, uint32_t state) const;

    // Render states.
    void SetDeviceState(uint32_t state, uint32_t value);
    uint32_t GetDeviceState(uint32_t state) const;
    bool HasDeviceState(uint32_t state) const;
    void SetPalette(Palette* palette);
    Palette* GetPalette() const;
    // Blend-mode code (source | destination << 16; 0x10002 blending off).
    void SetBlendMode(uint32_t blendMode);
    uint32_t GetBlendMode() const;
    // Raster-filter code (minification and magnification | mipmap << 16) of stage 0.
    void SetRasterFilter(uint32_t filter);
    uint32_t GetRasterFilter() const;

    // Soft states.
    void SetAmbient(const float rgb[3]);
    void GetAmbient(float rgb[3]) const;
    void SetMaterialColor(const float rgba[4]);
    void GetMaterialColor(float rgba[4]) const;
    void SetFogType(int32_t type);
    int32_t GetFogType() const;
    void SetFogColor(const float rgb[3]);
    void GetFogColor(float rgb[3]) const;
    void SetFogDensity(float density);
    float GetFogDensity() const;
    void SetFogNearDistance(float distance);
    float GetFogNearDistance() const;
    void SetFogFarDistance(float distance);
    float GetFogFarDistance() const;
    void SetLight(uint32_t lightIndex, Light* light);
    Light* GetLight(uint32_t lightIndex) const;
    void D3D9SetUVMapping(uint32_t sampler, uint8_t set);
    uint8_t D3D9GetUVMapping(uint32_t sampler) const;
    void D3D9SetTransform(const float* matrix, uint32_t matrixType, bool copy);
    float* D3D9GetTransform() const;
    void SetVertexDescriptor(const VertexDescriptor* vdesc);
    VertexDescriptor* GetVertexDescriptor() const;
    // Shader data of one type: copied data is overwritten (at most its
    // stored size), a reference replaced.
    void D3D9SetShaderData(uint32_t type, const void* data, uint32_t size, bool copy);
    const void* D3D9GetShaderData(uint32_t type) const;
    bool GetShaderState(uint32_t type, void* destination, uint32_t size) const;
    bool HasShaderState(uint32_t type) const;

  private:
    void SetRasterAddress(uint32_t samplerState, uint32_t addressMode) {
        QV_ASSERT(addressMode >= Raster::ADDRESSING_WRAP);
        QV_ASSERT(addressMode <= Raster::ADDRESSING_BORDER);
        SetRasterState(0, samplerState, addressMode);
    }
};
static_assert(sizeof(EmbeddedState) == sizeof(CompiledState), "a view, no data of its own");

}  // namespace qv::graphics
