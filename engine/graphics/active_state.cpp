// The active state's whole-record operations: start values, invalidation
// after a reset, the light sort and the UV-mapping summary, stage rasters.
#include "engine/graphics/active_state.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/light.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {

using S = D3D9ActiveState;

// Pointers are overwritten without being released, so this must run while the record holds no
// device objects. The cached matrices are left alone; the cleared valid flags mark the derived
// ones as stale.
int ActiveState::Initialize() {
    S::m_d3d9 = nullptr;
    S::m_d3d9Device = nullptr;
    S::m_windowHandle = 0;
    S::m_presentParams = {};
    S::m_previousFramesEvents[0] = S::m_previousFramesEvents[1] = nullptr;
    S::m_frameCounter = 0;
    S::m_indexBuffer = nullptr;
    std::memset(S::m_streams, 0, sizeof S::m_streams);
    S::m_numStreams = QVGDRIVER_MAX_STREAMS;  // unknown: a first draw unbinds what it does not use
    S::m_transform = nullptr;
    S::m_matrixType = 0;
    S::m_inverseTransformValid = false;
    S::m_transformDerivedValid[0] = S::m_transformDerivedValid[1] = false;
    std::memset(S::m_renderTarget, 0, sizeof S::m_renderTarget);
    S::m_depthStencilSurface = nullptr;
    S::m_viewport = {};
    S::m_currentCamera = nullptr;
    S::m_shader = nullptr;
    S::m_vertexShader = nullptr;
    S::m_pixelShader = nullptr;
    S::m_vertexDescriptor = nullptr;
    S::m_vertexDeclaration = nullptr;
    S::m_vertexDeclarationFormat = -1;
    S::m_primitiveType = -1;
    std::memset(&S::m_shaderData, 0, sizeof S::m_shaderData);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::memcpy(S::m_materialColor, white, sizeof white);
    // This flag and m_ambientIsBlack summarise the colours beside them and have to be set together
    // with them.
    S::m_materialIsWhite = true;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(S::m_ambientColor, black, sizeof black);
    S::m_ambientIsBlack = true;
    S::m_softStateChanged = 0;
    S::m_touchedSoftStates = 0;
    std::memset(S::m_touchedRenderStates, 0, sizeof S::m_touchedRenderStates);
    S::m_touchedRasters = 0;
    S::m_touchedPalette = false;
    std::memset(S::m_touchedTextureStageStates, 0, sizeof S::m_touchedTextureStageStates);
    std::memset(S::m_touchedSamplerStates, 0, sizeof S::m_touchedSamplerStates);
    std::memset(S::m_renderStates, 0, sizeof S::m_renderStates);
    std::memset(S::m_textureStageStates, 0, sizeof S::m_textureStageStates);
    std::memset(S::m_samplerStates, 0, sizeof S::m_samplerStates);
    S::m_palette = nullptr;
    std::memset(S::m_raster, 0, sizeof S::m_raster);
    std::memset(S::m_light, 0, sizeof S::m_light);
    S::m_lightsArray = {};
    std::memset(S::m_uvMapping, 0, sizeof S::m_uvMapping);
    S::m_uvMappingHighest = 0;
    S::m_uvMappingMask = 0;
    S::m_fogType = 0;
    S::m_fogColor[0] = S::m_fogColor[1] = S::m_fogColor[2] = 1.0f;
    S::m_fogStart = 0.0f;
    S::m_fogEnd = 1.0f;
    return 1;
}

// Resets only part of the record: the device, window, targets, streams, camera and vertex
// descriptor stay as they were.
void ActiveState::D3D9Invalidate() {
    S::m_transform = nullptr;
    S::m_inverseTransformValid = false;
    S::m_shader = nullptr;
    const float material[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(S::m_materialColor, material, sizeof material);
    S::m_materialIsWhite = false;
    S::m_ambientColor[0] = S::m_ambientColor[1] = S::m_ambientColor[2] = 0.0f;
    std::memset(S::m_light, 0, sizeof S::m_light);
    // A pattern no real value is expected to match, so every pending value is sent.
    std::memset(S::m_renderStates, 0xCD, sizeof S::m_renderStates);
    std::memset(S::m_textureStageStates, 0xCD, sizeof S::m_textureStageStates);
    std::memset(S::m_samplerStates, 0xCD, sizeof S::m_samplerStates);
    S::m_palette = nullptr;
    // With a null shadow, the next D3D9SetRaster call with a real raster differs and binds it
    // again.
    std::memset(S::m_raster, 0, sizeof S::m_raster);
    // The device's shaders are unbound so that they agree with the null pointers recorded below.
    // Without a device only the record changes.
    if (S::m_d3d9Device != nullptr) {
        S::m_d3d9Device->SetVertexShader(nullptr);
        S::m_d3d9Device->SetPixelShader(nullptr);
    }
    S::m_vertexShader = nullptr;
    S::m_pixelShader = nullptr;
}

// Rebuilds the lists from the eight slots, which may have gaps; slot order is kept within a type.
// Types 0, 2 and 0 in slots 0, 2 and 5 give two entries in list 0, one in list 2 and a total of 3.
// Entries beyond a list's count are left over and must not be read.
void ActiveState::FindLights() {
    S::LightsArray& lights = S::m_lightsArray;
    lights.numLights = 0;
    // CountOf indexes the counters as consecutive fields from numDirectional, so their order in
    // LightsArray must match the light type numbers.
    for (uint32_t type = 0; type < Light::TYPE_NUMTYPES; ++type) lights.CountOf(type) = 0;
    for (const Light* light : S::m_light) {
        if (light == nullptr) continue;
        const uint32_t type = light->GetType();
        QV_ASSERT(type < Light::TYPE_NUMTYPES);
        if (type >= Light::TYPE_NUMTYPES) continue;
        lights.lights[type][lights.CountOf(type)++] = light;
        ++lights.numLights;
    }
}

void ActiveState::D3D9UpdateUVMapping() {
    uint32_t highest = 0, mask = 0;
    for (uint8_t code : S::m_uvMapping) {
        // Codes 1 to 8 name sets 0 to 7; anything else in a stored state is ignored.
        if (code == 0 || code > 8) continue;
        if (code > highest) highest = code;
        // Code 1 sets bit 6 and code 8 sets bit 13. Codes 1 and 3 together give a highest code of
        // 3 and the mask 0x140.
        mask |= 1u << (code + 5);
    }
    S::m_uvMappingHighest = highest;
    // Must compare before the new mask is stored. Moving the same codes to other stages leaves the
    // mask equal and raises no change bit.
    if (mask != S::m_uvMappingMask) S::m_softStateChanged |= qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR;
    S::m_uvMappingMask = mask;
}

// Without a device the raster is still recorded and flagged, but nothing is bound.
void ActiveState::D3D9ForceRaster(uint32_t stage, Raster* raster) {
    QV_ASSERT(stage < QVGDRIVER_MAX_TEXTURES);
    if (stage >= QVGDRIVER_MAX_TEXTURES) return;
    if (S::m_d3d9Device != nullptr)
        S::m_d3d9Device->SetTexture(stage, raster != nullptr ? raster->D3D9GetBaseTexture() : nullptr);
    S::m_raster[stage] = raster;
    S::m_softStateChanged |= qvgD3D9CHANGE_RASTER;
}

void ActiveState::D3D9SetRaster(uint32_t stage, Raster* raster) {
    QV_ASSERT(stage < QVGDRIVER_MAX_TEXTURES);
    if (stage >= QVGDRIVER_MAX_TEXTURES) return;
    // Compares raster pointers, not their textures, so a raster whose texture object has been
    // replaced needs D3D9ForceRaster.
    if (S::m_raster[stage] != raster) {
        D3D9ForceRaster(stage, raster);
        return;
    }
    S::m_softStateChanged |= qvgD3D9CHANGE_RASTER;
}

// The previous descriptor is read for the layout comparison, so it must still be alive when the
// next one is set. Setting null only clears the record, and the next descriptor then always raises
// the change bit.
void ActiveState::SetVertexDescriptor(const VertexDescriptor* vdesc) {
    const VertexDescriptor* previous = S::m_vertexDescriptor;
    S::m_vertexDescriptor = vdesc;
    if (vdesc == nullptr) return;
    if (previous == nullptr || !previous->HasSameLayout(*vdesc))
        S::m_softStateChanged |= qvgD3D9SOFTSTATE_MISC_VERTEXDESCRIPTOR;
    vdesc->D3D9SetDeclaration();
}

// Keeps the pointer, not a copy, so the matrix must outlive its use here. The derived values are
// dropped even for the same pointer, since its contents may have changed; no change bit is raised.
void ActiveState::D3D9SetTransform(float* matrix, uint32_t matrixType) {
    S::m_transform = matrix;
    S::m_matrixType = matrixType;
    S::m_inverseTransformValid = false;
    S::m_transformDerivedValid[0] = S::m_transformDerivedValid[1] = false;
}

}  // namespace qv::graphics
