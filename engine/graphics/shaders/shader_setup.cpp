// Shader set-up against the device: the description and the version check.
#include <cstdio>

#include "engine/core/debug/assert.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/shader.h"

namespace qv::graphics {

// Fills in a shader's description and later fits its version range to the device. D3D9Initialize
// stores the fields, empties the data type and builder lists and ends with the base Initialize,
// handing it the default dispatch from the system hooks, so these must be installed by then.
// D3D9CheckDeviceVersions then compares the stored range with the device caps, refusing a minimum
// that is too high and lowering a maximum that is.
Shader* Shader::D3D9Initialize(Shader* shader, uint32_t id, int32_t deformation, uint32_t featureFlags,
                               uint32_t vertexElements, uint32_t minVertexShaderVersion,
                               uint32_t maxVertexShaderVersion, uint32_t minPixelShaderVersion,
                               uint32_t maxPixelShaderVersion) {
    QV_ASSERT(shader);
    if (shader == nullptr) return nullptr;
    QV_ASSERT_MSG(minVertexShaderVersion, "Currently must support at least a vertex shader version");
    shader->m_deformation = deformation;
    shader->m_featureFlags = featureFlags;
    shader->m_vertexElements = vertexElements;
    // The cast keeps the low word, major and minor version: 0xFFFE0101 is stored as 0x0101, that
    // is 1.1.
    shader->m_minVertexShaderVersion = static_cast<uint16_t>(minVertexShaderVersion);
    shader->m_maxVertexShaderVersion = static_cast<uint16_t>(maxVertexShaderVersion);
    shader->m_minPixelShaderVersion = static_cast<uint16_t>(minPixelShaderVersion);
    shader->m_maxPixelShaderVersion = static_cast<uint16_t>(maxPixelShaderVersion);
    shader->m_numDataTypes = 0;
    shader->m_dataTypeList = nullptr;
    // With a mask of 0 the default dispatch never enters this half's builder step, so the null
    // list is not read until builders are set.
    shader->m_vertexBuilderMask = shader->m_numVertexBuilders = 0;
    shader->m_vertexBuilders = nullptr;
    shader->m_pixelBuilderMask = shader->m_numPixelBuilders = 0;
    shader->m_pixelBuilders = nullptr;
    shader->Initialize(id, D3D9GetSystemHooks().defaultDispatch);
    return shader;
}

bool Shader::D3D9CheckDeviceVersions(Shader* shader) {
    const d3d9::D3DCAPS9& caps = DevCapsManager::GetD3DCAPS9();
    const uint32_t minVertex = shader->D3D9GetMinVertexShaderVersion();
    if (caps.VertexShaderVersion < minVertex) {
        QV_PRINT(nullptr, "Unable to support this vertex shader; minimum version required is vs%d.%d",
                 (minVertex >> 8) & 0xFF, minVertex & 0xFF);
        return false;
    }
    if (caps.VertexShaderVersion < shader->D3D9GetMaxVertexShaderVersion()) {
        // Changes the shader for good, and before the pixel check: a false return further down can
        // leave the vertex maximum already lowered.
        shader->m_maxVertexShaderVersion = static_cast<uint16_t>(caps.VertexShaderVersion);
    }
    const uint32_t minPixel = shader->D3D9GetMinPixelShaderVersion();
    if (caps.PixelShaderVersion < minPixel) {
        QV_PRINT(nullptr, "Unable to support this pixel shader; minimum version required is ps%d.%d",
                 (minPixel >> 8) & 0xFF, minPixel & 0xFF);
        return false;
    }
    if (caps.PixelShaderVersion < shader->D3D9GetMaxPixelShaderVersion()) {
        shader->m_maxPixelShaderVersion = static_cast<uint16_t>(caps.PixelShaderVersion);
    }
    return true;
}

}  // namespace qv::graphics
