// The editable, fixed-size description of a render state from which
// compiled states are made. Every render, texture-stage and sampler state
// has a slot with a "set" bit and a "dynamic" bit (its value will be
// replaced in the compiled state, so subtraction never removes it); the
// soft states have their own fields with the same pair of marks. Copied
// shader data lives in buffers from the build state's allocator, in slots
// at the end of the record. Build states are made for a moment and
// released after compilation; rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/global_state.h"

namespace qv::graphics {

class Light;
class Palette;
class Raster;
class Shader;
class Mesh;
class VertexDescriptor;

class alignas(16) BuildState {
  public:
    enum Behaviour : int32_t {
        BEHAVIOUR_NA = -1,
        BEHAVIOUR_STATIC = 0,
        BEHAVIOUR_DYNAMIC = 1,
        BEHAVIOUR_TRACKED = 2,
        BEHAVIOUR_REFERENCE = 3,
        BEHAVIOUR_EXTERNAL = 4,
        BEHAVIOUR_MAX = 5,
    };
    enum FogType : int32_t { FOGTYPE_NA = -1, FOGTYPE_MAX = 4 };

    struct ShaderDataSlot {
        uint32_t id;  // 0: empty; the shader-data type, 1 to 2047
        void* buffer;
        uint16_t size;
        uint16_t alignment;
        uint16_t value;
        int32_t behaviour;
    };

    static ResourceDescriptor GetResourceDescriptor(uint32_t shaderId, uint32_t maxShaderData);
    static BuildState* Initialize(const Resource& resource, uint32_t shaderId, uint32_t maxShaderData,
                                  IResourceAllocator* resourceAllocator);
    // Frees owned shader data and forgets the rasters; the memory stays the caller's.
    void Release();

    // Hard states.
    void D3D9SetRenderState(uint32_t renderState, uint32_t value, int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetTextureStageState(uint32_t stage, uint32_t textureStageState, uint32_t value,
                                  int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetSamplerState(uint32_t stage, uint32_t samplerState, uint32_t value,
                             int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetRaster(uint32_t stage, Raster* raster, int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetPalette(Palette* palette, int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9ClearRenderState(uint32_t renderState);
    void D3D9ClearTextureStageState(uint32_t stage, uint32_t textureStageState);
    void D3D9ClearSamplerState(uint32_t stage, uint32_t samplerState);
    void D3D9ClearRaster(uint32_t stage);

    // Soft states.
    void D3D9SetTransform(const float* matrix, uint32_t matrixType, int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetShaderData(uint32_t id, const void* sd, uint32_t size, uint32_t alignment, uint16_t value,
                           int32_t behaviour);
    void D3D9SetPrimitiveType(int32_t primType);
    void D3D9SetVertexDescriptor(VertexDescriptor* vdesc, int32_t behaviour = BEHAVIOUR_STATIC);
    // A descriptor holding the elements of every vertex buffer of `mesh`,
    // each on its buffer's stream, from the default allocator; the caller
    // releases it and gives the memory back to that allocator.
    static VertexDescriptor* D3D9CreateVertexDescriptorFromMesh(const Mesh* mesh);
    void D3D9SetMaterialColor(const float rgba[4], int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetAmbient(const float rgb[3], int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetLight(uint32_t index, Light* light, int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetUVMapping(uint32_t sampler, uint32_t texcoordsSet, int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetFogType(int32_t fogType, int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetFogColor(const float rgb[3], int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetFogStart(float start, int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetFogEnd(float end, int32_t behaviour = BEHAVIOUR_STATIC);
    void D3D9SetShader(Shader* shader);
    void D3D9ClearSoftState(uint32_t bits);
    void D3D9UpdateSoftStateBehaviour(uint32_t bits, int32_t behaviour);
    int32_t D3D9GetSoftStateBehaviour(uint32_t bits) const;

    // Getters (each asserts that the state is set).
    uint32_t D3D9GetRenderState(uint32_t renderState) const;
    uint32_t D3D9GetTextureStageState(uint32_t stage, uint32_t textureStageState) const;
    uint32_t D3D9GetSamplerState(uint32_t stage, uint32_t samplerState) const;
    Raster* D3D9GetRaster(uint32_t stage) const;
    Palette* D3D9GetPalette() const;
    const float* D3D9GetTransform() const;
    uint32_t D3D9GetTransformType() const;
    bool D3D9IsTransformCopied() const;
    const float* D3D9GetMaterialColor() const;
    const float* D3D9GetAmbient() const;
    Light* D3D9GetLight(uint32_t index) const;
    uint32_t D3D9GetUVMapping(uint32_t sampler) const;
    int32_t D3D9GetFogType() const;
    const float* D3D9GetFogColor() const;
    float D3D9GetFogStart() const;
    float D3D9GetFogEnd() const;
    int32_t D3D9GetPrimitiveType() const { return m_primitiveType; }
    VertexDescriptor* D3D9GetVertexDescriptor() const;
    const ShaderDataSlot* D3D9GetShaderDataInfo(uint32_t index) const;
    Shader* D3D9GetShader() const { return m_shader; }
    uint32_t D3D9GetMaxShaderData() const { return m_maxShaderData; }

    bool D3D9HasRenderState(uint32_t renderState) const;
    bool D3D9HasTextureStageState(uint32_t stage, uint32_t textureStageState) const;
    bool D3D9HasSamplerState(uint32_t stage, uint32_t samplerState) const;
    bool D3D9HasRaster(uint32_t stage) const { return stage < QVGDRIVER_MAX_TEXTURES && (m_rasterSet >> stage) & 1; }
    bool D3D9HasPalette() const { return m_palettePresent != 0; }
    bool D3D9HasSoftState(uint32_t bit) const { return (m_softStateDirty & bit) != 0; }
    uint32_t D3D9GetSoftStateFlags() const { return m_softStateDirty; }
    uint32_t D3D9GetStaticSoftStateFlags() const { return m_softStateDirty & ~m_softStateDynamic; }

    // Masks.
    uint32_t D3D9GetRenderStateFlags(uint32_t group) const;
    uint32_t D3D9GetStaticRenderStateFlags(uint32_t group) const;
    uint32_t D3D9GetTextureStageStateFlags(uint32_t stage) const;
    uint32_t D3D9GetStaticTextureStageStateFlags(uint32_t stage) const;
    uint32_t D3D9GetSamplerStateFlags(uint32_t stage) const;
    uint32_t D3D9GetStaticSamplerStateFlags(uint32_t stage) const;
    uint32_t D3D9GetRasterFlags() const { return m_rasterSet; }
    uint32_t D3D9GetStaticRasterFlags() const { return m_rasterSet & ~m_rasterDynamic; }

    // Merging.
    void D3D9Copy(const BuildState* srcBuildState);
    void D3D9Add(const BuildState* buildState);
    void D3D9Subtract(const BuildState* buildState);
    bool D3D9HasNonStaticStates() const;

    // Shader-data slots.
    void D3D9RemoveShaderDataInfo(uint32_t index);
    ShaderDataSlot* D3D9FindShaderDataInfo(uint32_t id);
    void* D3D9GetShaderDataBuffer(uint32_t id);
    void D3D9SortShaderData();
    void D3D9RemapShaderDataIds(uint32_t (*function)(uint32_t id));

  private:
    friend class CompiledState;
    friend class CompiledStateCompiler;

    // The slots run past the declared one into the rest of the record.
    ShaderDataSlot* Slots();
    const ShaderDataSlot* Slots() const;
    uint32_t NumTextureStages() const;

    uint32_t m_softStateDirty;
    uint32_t m_softStateDynamic;
    uint32_t m_softStateTracked;
    uint32_t m_softStateReferenced;
    int32_t m_matrixType;
    const float* m_transform;
    alignas(16) float m_matrix[16];
    Shader* m_shader;
    float m_materialColor[4];
    float m_ambient[3];
    Light* m_lights[QVGDRIVER_MAX_LIGHTS];
    uint32_t m_renderStateSet[qvgD3D9RS_NUMBITFIELDS];
    uint32_t m_renderStateDynamic[qvgD3D9RS_NUMBITFIELDS];
    uint32_t m_renderStates[qvgD3D9RS_MAX - qvgD3D9RS_MIN + 1];
    uint8_t m_uvMapping[QVGDRIVER_MAX_TEXTURES];
    uint32_t m_rasterSet;
    uint32_t m_rasterDynamic;
    Raster* m_rasters[QVGDRIVER_MAX_TEXTURES];
    uint32_t m_palettePresent;
    uint32_t m_paletteBehaviour;
    Palette* m_palette;
    uint32_t m_textureStageSet[QVGDRIVER_MAX_TEXTURES];
    uint32_t m_textureStageDynamic[QVGDRIVER_MAX_TEXTURES];
    uint32_t m_textureStageStates[QVGDRIVER_MAX_TEXTURES][kNumShadowTextureStageStates];
    uint32_t m_samplerSet[QVGDRIVER_MAX_TEXTURES];
    uint32_t m_samplerDynamic[QVGDRIVER_MAX_TEXTURES];
    uint32_t m_samplerStates[QVGDRIVER_MAX_TEXTURES][kNumShadowSamplerStates];
    int32_t m_fogType;
    float m_fogStart;
    float m_fogEnd;
    float m_fogColor[3];
    int32_t m_primitiveType;
    VertexDescriptor* m_vertexDescriptor;
    IResourceAllocator* m_resourceAllocator;
    uint32_t m_maxShaderData;
    ShaderDataSlot m_shaderData[1];  // m_maxShaderData slots (at least room for one)
};

}  // namespace qv::graphics
