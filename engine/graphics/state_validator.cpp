// The state validator's rules and capability tables.
#include "engine/graphics/state_validator.h"

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {

// Checks a recorded state against the device's capability bits, without touching the device until
// the last step. The small validators each map one Direct3D enum value to its capability bit;
// ValidateEmbeddedState runs them over the states the block holds and stops at the first failure.
// ValidateCompiledState runs that check first and then dispatches the state and asks the device.
// The capabilities come from DevCapsManager and must have been read, or the answer is
// VALIDATE_CAPS_UNKNOWN.
bool ValidateD3DCompareMode(uint32_t function, uint32_t caps) {
    // Values start at 1, so the range test must come before the shift: 0 would shift by
    // 0xFFFFFFFF. Function 4 tests bit 3, so caps of 0x08 accept 4 and refuse 5. An out-of-range
    // value is reported, while a valid one the device lacks just returns false.
    if (function < 1 || function > 8) {
        QV_FAIL_MSG("Error -- Invalid or unsupported compare blend mode detected.");
        return false;
    }
    return (caps >> (function - 1)) & 1;
}

bool ValidateD3DBlendMode(uint32_t factor, uint32_t caps) {
    if (factor < 1 || factor > 13) {
        QV_FAIL_MSG("Error -- Invalid or unsupported alpha blend mode detected.");
        return false;
    }
    // Factor 1 is bit 0 and factor 13 is bit 12 (0x1000).
    return (caps >> (factor - 1)) & 1;
}

namespace {

// Looks the filter up in a table indexed by its value. Zero passes whatever the caps say; a value
// above 7 or with a zero entry is reported as invalid. With the minification table, filter 2 needs
// 0x200, so caps of 0x100 refuse it without a report.
bool FilterBit(uint32_t filter, uint32_t caps, const uint32_t (&bits)[8]) {
    if (filter == 0) return true;
    if (filter > 7 || bits[filter] == 0) {
        QV_FAIL_MSG("Error -- Invalid or unsupported texture filter mode detected.");
        return false;
    }
    return (caps & bits[filter]) != 0;
}

}  // namespace

bool ValidateD3DTextureFilterMagMode(uint32_t filter, uint32_t caps) {
    static const uint32_t bits[8] = {0, 0x1000000, 0x2000000, 0x4000000, 0, 0, 0x8000000, 0x10000000};
    return FilterBit(filter, caps, bits);
}

bool ValidateD3DTextureFilterMinMode(uint32_t filter, uint32_t caps) {
    static const uint32_t bits[8] = {0, 0x100, 0x200, 0x400, 0, 0, 0x800, 0x1000};
    return FilterBit(filter, caps, bits);
}

bool ValidateD3DTextureFilterMipMode(uint32_t filter, uint32_t caps) {
    // Only 1 and 2 have a bit here, so 3 to 7 are refused as mip filters even where the other two
    // tables accept them.
    static const uint32_t bits[8] = {0, 0x10000, 0x20000, 0, 0, 0, 0, 0};
    return FilterBit(filter, caps, bits);
}

bool ValidateD3DTextureAddressMode(uint32_t mode, uint32_t caps) {
    // A table rather than a shift, because mode 5 is bit 0x20. The skipped bit 0x10 is no address
    // mode; ValidateEmbeddedState tests it separately.
    static const uint32_t bits[6] = {0, 0x1, 0x2, 0x4, 0x8, 0x20};
    if (mode < 1 || mode > 5) {
        QV_FAIL_MSG("Error -- Invalid or unsupported texture address mode detected.");
        return false;
    }
    return (caps & bits[mode]) != 0;
}

bool ValidateShader(const Shader* shader, const CompiledState* compiledState) {
    if (shader == nullptr) return false;
    const d3d9::D3DCAPS9& caps = DevCapsManager::GetD3DCAPS9();
    const uint32_t vertexLow = shader->GetMinVertexShaderVersion() & 0xFFFF;
    const uint32_t pixelLow = shader->GetMinPixelShaderVersion() & 0xFFFF;
    // Device versions carry 0xFFFE or 0xFFFF in the high half, so the same prefix is added before
    // comparing: a low half of 0x0200 becomes 0xFFFE0200, which a device reporting 0xFFFE0300
    // meets. A low half of zero means no requirement.
    uint32_t requiredVertex = vertexLow ? 0xFFFE0000u | vertexLow : 0;
    uint32_t requiredPixel = pixelLow ? 0xFFFF0000u | pixelLow : 0;
    // The shader whose programs come as shader data needs what those programs need.
    const auto* state = static_cast<const EmbeddedState*>(compiledState);
    if (shader->GetID() == Shader::kDefaultShaderId && state != nullptr &&
        (state->GetSoftStateDirty() & qvgD3D9SOFTSTATE_SHADERDATA) &&
        state->HasShaderState(Shader::kVertexShaderDataId) && state->HasShaderState(Shader::kPixelShaderDataId)) {
        const auto version = Shader::D3D9GetSystemHooks().dataProgramVersion;
        const void* vertexShader = state->D3D9GetShaderData(Shader::kVertexShaderDataId);
        const void* pixelShader = state->D3D9GetShaderData(Shader::kPixelShaderDataId);
        QV_ASSERT_MSG(vertexShader, "vertexShader");
        QV_ASSERT_MSG(pixelShader, "pixelShader");
        // These replace the shader's own minimums instead of adding to them. Without a version
        // hook both become 0, which any device meets.
        requiredVertex = version != nullptr ? version(Shader::kVertexShaderDataId, vertexShader) : 0;
        requiredPixel = version != nullptr ? version(Shader::kPixelShaderDataId, pixelShader) : 0;
    }
    return caps.VertexShaderVersion >= requiredVertex && caps.PixelShaderVersion >= requiredPixel;
}

int ValidateCompiledState(CompiledState* compiledState) {
    // Runs first so that a null state or unread capabilities return before Dispatch is called.
    const int embedded = ValidateEmbeddedState(compiledState);
    if (embedded != VALIDATE_OK) return embedded;
    d3d9::IDirect3DDevice9* device = D3D9ActiveState::m_d3d9Device;
    if (device == nullptr) return VALIDATE_INVALID;
    // ValidateDevice judges what is currently set on the device, so the state has to be dispatched
    // before the call. The pass count is required by the call but not used.
    compiledState->Dispatch();
    d3d9::DWORD passes = 0;
    return device->ValidateDevice(&passes) == d3d9::D3D_OK ? VALIDATE_OK : VALIDATE_INVALID;
}

int ValidateEmbeddedState(const CompiledState* compiledState) {
    const DeviceInfo& info = DevCapsManager::GetDeviceInfo();
    // Tested before the null check, so a null state also gives VALIDATE_CAPS_UNKNOWN while the
    // capabilities are unread.
    if (!info.valid) return VALIDATE_CAPS_UNKNOWN;
    if (compiledState == nullptr) return VALIDATE_INVALID;
    const d3d9::D3DCAPS9& caps = info.devCaps;
    const auto* state = static_cast<const EmbeddedState*>(compiledState);
    if ((state->GetSoftStateDirty() & qvgD3D9SOFTSTATE_SHADER) && !ValidateShader(state->GetShader(), state))
        return VALIDATE_INVALID;
    if (state->HasDeviceState(25) && !ValidateD3DCompareMode(state->GetDeviceState(25), caps.AlphaCmpCaps))
        return VALIDATE_INVALID;
    // The factors are tested as a pair, only when both states are recorded.
    if (state->HasDeviceState(19) && state->HasDeviceState(20) &&
        (!ValidateD3DBlendMode(state->GetDeviceState(19), caps.SrcBlendCaps) ||
         !ValidateD3DBlendMode(state->GetDeviceState(20), caps.DestBlendCaps)))
        return VALIDATE_INVALID;
    if (state->HasDeviceState(168) && !(caps.PrimitiveMiscCaps & 0x80)) return VALIDATE_INVALID;
    if (state->HasDeviceState(23) && !ValidateD3DCompareMode(state->GetDeviceState(23), caps.ZCmpCaps))
        return VALIDATE_INVALID;
    if (state->GetSoftStateDirty() & qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR) {
        const VertexDescriptor* vdesc = state->GetVertexDescriptor();
        // A stride equal to MaxStreamStride still passes.
        if (vdesc == nullptr || caps.MaxStreamStride < vdesc->GetStride()) return VALIDATE_INVALID;
    }
    for (uint32_t stage = 0; stage < 16; ++stage) {
        if (!state->HasRaster(stage)) continue;
        auto has = [&](uint32_t s) { return state->HasRasterState(stage, s); };
        auto get = [&](uint32_t s) { return state->GetRasterState(stage, s); };
        if (has(5) && !ValidateD3DTextureFilterMagMode(get(5), caps.TextureFilterCaps)) return VALIDATE_INVALID;
        if (has(6) && !ValidateD3DTextureFilterMinMode(get(6), caps.TextureFilterCaps)) return VALIDATE_INVALID;
        if (has(7) && !ValidateD3DTextureFilterMipMode(get(7), caps.TextureFilterCaps)) return VALIDATE_INVALID;
        // Without this capability bit, address states 1 and 2 must match: both absent, or both
        // present with the same value. Values 1 and 3 fail here even if the device supports each
        // mode alone.
        if (!(caps.TextureAddressCaps & 0x10)) {
            if (has(1) != has(2)) return VALIDATE_INVALID;
            if (has(1) && get(1) != get(2)) return VALIDATE_INVALID;
        }
        for (uint32_t s = 1; s <= 3; ++s)
            if (has(s) && !ValidateD3DTextureAddressMode(get(s), caps.TextureAddressCaps)) return VALIDATE_INVALID;
    }
    return VALIDATE_OK;
}

}  // namespace qv::graphics
