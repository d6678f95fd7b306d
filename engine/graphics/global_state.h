// Device-wide state that applies when no compiled state overrides it: a
// pending value for every render, texture-stage and sampler state, the
// raster of each texture stage, the palette, and the soft states the engine
// keeps outside Direct3D (transform, colours, lights, UV mapping, fog).
// Callers only write pending values and mark them dirty; a value reaches
// the device when the global state is flushed, and then only when it
// differs from what the active state says the device holds. Process-wide,
// rendering thread only, no locks.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"

namespace qv::graphics {

// Render-state identifiers accepted: the device's render states
// D3DRS_ZENABLE (7) to D3DRS_BLENDOPALPHA (209).
constexpr uint32_t qvgD3D9RS_MIN = 7;
constexpr uint32_t qvgD3D9RS_MAX = 209;
// Dirty bits: bit (state - qvgD3D9RS_MIN) of an array of 32-bit words.
constexpr uint32_t qvgD3D9RS_NUMBITFIELDS = 7;
static_assert(qvgD3D9RS_MAX - qvgD3D9RS_MIN < qvgD3D9RS_NUMBITFIELDS * 32);

// Blend-mode codes: source factor | destination factor << 16 (each 1 to
// 15); 0x10002 (ONE, ZERO) means blending off.
constexpr uint32_t kBlendModeOff = 0x10002;
uint32_t D3D9BlendModeConstruct(uint32_t source, uint32_t destination);
uint32_t D3D9BlendModeGetSource(uint32_t blendMode);
uint32_t D3D9BlendModeGetDestination(uint32_t blendMode);

class GlobalState {
  public:
    static constexpr uint32_t kRenderStateCullMode = 22;  // D3DRS_CULLMODE

    // A state outside the identifier range is reported and not stored, so a
    // bad identifier cannot write past the value table.
    static void SetDeviceState(uint32_t state, uint32_t value) {
        QV_ASSERT(state >= qvgD3D9RS_MIN);
        QV_ASSERT(state <= qvgD3D9RS_MAX);
        if (!IsRenderState(state)) return;
        const uint32_t index = state - qvgD3D9RS_MIN;
        s_renderStates[index] = value;
        s_renderStateDirty[index >> 5] |= 1u << (index & 31);
    }
    // An identifier outside the range is reported and reads 0.
    static uint32_t GetDeviceState(uint32_t state) {
        QV_ASSERT(state >= qvgD3D9RS_MIN);
        QV_ASSERT(state <= qvgD3D9RS_MAX);
        return IsRenderState(state) ? s_renderStates[state - qvgD3D9RS_MIN] : 0;
    }
    static void SetCullMode(uint32_t mode) { SetDeviceState(kRenderStateCullMode, mode); }
    static uint32_t GetCullMode() { return GetDeviceState(kRenderStateCullMode); }

    static void D3D9SetTextureStageState(uint32_t stage, uint32_t textureStageState, uint32_t value);
    static uint32_t D3D9GetTextureStageState(uint32_t stage, uint32_t textureStageState);
    static void SetRasterState(uint32_t stage, uint32_t samplerState, uint32_t value);
    static uint32_t GetRasterState(uint32_t stage, uint32_t samplerState);
    static void D3D9SetRaster(uint32_t stage, Raster* raster);
    static void D3D9SetPalette(const Palette* palette);
    static void SetBlendMode(uint32_t blendMode);
    static uint32_t GetBlendMode();
    static void D3D9SetDefaultDeviceState(uint32_t state, uint32_t value);
    static void D3D9SetDefaultTextureStageState(uint32_t state, uint32_t value);
    static void D3D9SetDefaultRasterState(uint32_t samplerState, uint32_t value);
    static void D3D9TouchDeviceState(uint32_t state) { SetDeviceState(state, GetDeviceState(state)); }
    static void D3D9TouchTextureStageState(uint32_t stage, uint32_t state) {
        D3D9SetTextureStageState(stage, state, D3D9GetTextureStageState(stage, state));
    }
    static void D3D9TouchRasterState(uint32_t stage, uint32_t samplerState) {
        SetRasterState(stage, samplerState, GetRasterState(stage, samplerState));
    }

    // Soft states.
    static void D3D9SetTransform(float* matrix, uint32_t matrixType);
    static void D3D9SetMaterialColor(const float rgba[4]);
    static void D3D9SetAmbient(const float rgb[3]);
    static void D3D9SetLight(uint32_t index, const Light* light);
    static void D3D9SetUVMapping(uint32_t sampler, uint8_t set);
    static void D3D9SetFogType(uint32_t type);
    static void D3D9SetFogColor(const float rgb[3]);
    static void D3D9SetFogStart(float start);
    static void D3D9SetFogEnd(float end);
    static uint32_t D3D9GetSoftStateDirty() { return s_softStateDirty; }

    // Builds the bit-scan table (once) and sets and sends the defaults. 1.
    static int Initialize();
    static void D3D9SetDefaults();
    static void D3D9FlushPending();
    static void D3D9FlushPendingAfterCompiledState();
    static void D3D9SoftStateDispatch(uint32_t softStateDirty);
    static void D3D9Invalidate();
    static void D3D9RestoreDeviceState();
    static void D3D9ClearPending();

    // Trailing zero bits of a byte (8 for 0): walks set bits 8 at a time.
    static void D3D9BuildBitScanTable();
    static const uint8_t* D3D9GetBitScanTable() { return s_bitScan; }

  protected:
    static bool IsRenderState(uint32_t state) { return state >= qvgD3D9RS_MIN && state <= qvgD3D9RS_MAX; }
    static uint32_t NumBlendStages();
    static uint32_t NumSamplerStages();
    static void SendRenderStates(const uint32_t words[qvgD3D9RS_NUMBITFIELDS]);
    static void SendRasters(uint32_t word);
    static void SendPalette();
    static void SendTextureStageStates(const uint32_t words[QVGDRIVER_MAX_TEXTURES]);
    static void SendSamplerStates(const uint32_t words[QVGDRIVER_MAX_TEXTURES]);
    static void TouchStageDefaults(uint32_t stage);

    static inline uint32_t s_renderStates[qvgD3D9RS_MAX - qvgD3D9RS_MIN + 1] = {};
    static inline uint32_t s_renderStateDirty[qvgD3D9RS_NUMBITFIELDS] = {};
    static inline uint32_t s_renderStateDefaults[qvgD3D9RS_NUMBITFIELDS] = {};
    static inline Raster* s_rasters[QVGDRIVER_MAX_TEXTURES] = {};
    static inline uint32_t s_rasterDirty = 0;
    static inline const Palette* s_palette = nullptr;
    static inline bool s_paletteDirty = false;
    static inline uint32_t s_textureStageStates[QVGDRIVER_MAX_TEXTURES][kNumShadowTextureStageStates] = {};
    static inline uint32_t s_textureStageDirty[QVGDRIVER_MAX_TEXTURES] = {};
    static inline uint32_t s_textureStageDefaults = 0;
    static inline uint32_t s_samplerStates[QVGDRIVER_MAX_TEXTURES][kNumShadowSamplerStates] = {};
    static inline uint32_t s_samplerDirty[QVGDRIVER_MAX_TEXTURES] = {};
    static inline uint32_t s_samplerDefaults = 0;

    static inline uint32_t s_softStateDirty = 0;
    static inline uint32_t s_matrixType = 0;
    static inline float* s_transform = nullptr;
    alignas(16) static inline float s_identity[16] = {};
    static inline float s_materialColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static inline float s_ambient[3] = {0.0f, 0.0f, 0.0f};
    static inline const Light* s_lights[QVGDRIVER_MAX_LIGHTS] = {};
    static inline uint8_t s_uvMapping[QVGDRIVER_MAX_TEXTURES] = {};
    static inline uint32_t s_fogType = 0;
    static inline float s_fogColor[3] = {1.0f, 1.0f, 1.0f};
    static inline float s_fogStart = 0.0f;
    static inline float s_fogEnd = 1.0f;

    static inline uint8_t s_bitScan[256] = {};
};

}  // namespace qv::graphics
