// Vertex shader generation, the twin of the pixel side (pixel_shader.h):
// builders fill the current descriptor with effect ids; the matching
// generated vertex shader is found in a sorted cache keyed by the effect
// list, or written from the effects' HLSL fragments, compiled and cached.
// Bone palettes sit at c4 upwards, every other effect constant is handed out
// from the top of the constant file down. Rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"

#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::core::arena {
class Arena;
class ArenaIterator;
class qv_ArenaTypeRegistry;
}  // namespace qv::core::arena

namespace qv::graphics {

// Sizes both arrays of the descriptor, so an effect list can hold at most 32 ids.
constexpr uint32_t D3D9MAXVERTEXSHADEREFFECTSLOTS = 32;
// Id 0 means no effect, which is why the real ids start at 1.
constexpr uint32_t D3D9VERTEXSHADEREFFECT_NA = 0;
// An exclusive bound: the largest id that fits the uint8_t slots of the descriptor is 255.
constexpr uint32_t D3D9VERTEXSHADEREFFECT_MAX = 256;
// The sixteen skinning effects register this as their constant count instead of a true size.
// SkinGlobals takes the real palette length from Shader::D3D9GetMaxSkinBones.
constexpr uint8_t kBonePaletteConstants = 255;

// Many names mark only the first id of a run, and the offset within the run carries a parameter.
// TEXCOORD0 covers 2 to 9 by UV set, each skin group has four ids by weight count, and each light
// kind has eight by light count. POINTLIGHTS1 + 2 = 55 therefore means three point lights.
// Callbacks decode the id by subtraction, so a run cannot be moved or resized on its own.
enum : uint8_t {
    D3D9VERTEXSHADEREFFECT_COLOR = 1,
    D3D9VERTEXSHADEREFFECT_TEXCOORD0 = 2,
    D3D9VERTEXSHADEREFFECT_MORPH = 10,
    D3D9VERTEXSHADEREFFECT_MORPHNORMAL = 11,
    // Works on positions already in 2D units, whereas TRANSFORM applies the full matrix. Both
    // declare their constant at c0, so one shader can use only one of them.
    D3D9VERTEXSHADEREFFECT_SKIN1 = 12,
    D3D9VERTEXSHADEREFFECT_SKINNORMAL1 = 16,
    D3D9VERTEXSHADEREFFECT_SKINTANGENT1 = 20,
    D3D9VERTEXSHADEREFFECT_SKINBINORMAL1 = 24,
    // The fog run is chosen by type: 28 is exponential, 29 squared exponential, 30 linear, and 31
    // writes no shader text at all.
    D3D9VERTEXSHADEREFFECT_FOGEXP = 28,
    D3D9VERTEXSHADEREFFECT_FOGNONE = 31,
    D3D9VERTEXSHADEREFFECT_POINTSIZE = 32,
    D3D9VERTEXSHADEREFFECT_TRANSFORM = 33,
    D3D9VERTEXSHADEREFFECT_TRANSFORM2D = 34,
    D3D9VERTEXSHADEREFFECT_NORMALIZENORMAL = 35,
    D3D9VERTEXSHADEREFFECT_AMBIENT = 40,
    D3D9VERTEXSHADEREFFECT_PRELIGHT = 41,
    D3D9VERTEXSHADEREFFECT_CLAMPCOLOR = 42,
    D3D9VERTEXSHADEREFFECT_MODULATEVERTEXCOLOR = 43,
    D3D9VERTEXSHADEREFFECT_MATERIALCOLOR = 44,
    D3D9VERTEXSHADEREFFECT_DIRECTIONALLIGHTS1 = 45,
    D3D9VERTEXSHADEREFFECT_POINTLIGHTS1 = 53,
    D3D9VERTEXSHADEREFFECT_SPOTLIGHTS1 = 61,
    D3D9VERTEXSHADEREFFECT_HEMISPHERICALLIGHTS1 = 69,
    D3D9VERTEXSHADEREFFECT_AREALIGHTS1 = 77,
};

struct D3D9VertexShaderDescriptor {
    // One byte per slot, so each id must stay below D3D9VERTEXSHADEREFFECT_MAX.
    uint8_t effect[D3D9MAXVERTEXSHADEREFFECTSLOTS];
    uint32_t constantOffsets[D3D9MAXVERTEXSHADEREFFECTSLOTS];
    uint32_t constantFlags;

    static uint32_t AddEffect(D3D9VertexShaderDescriptor* descriptor, uint32_t effect);
    // Static, so a single value serves the whole program and is not part of any descriptor's
    // contents.
    static inline uint32_t m_emptySlot = 0;

    static void BeginDefault();
    static uint32_t DefaultUpdate();
    static void DefaultLoadAndSelect();
    static void ClearDefault();
    static void SkinningUpdate(D3D9VertexShaderDescriptor* descriptor);
    static void MorphingUpdate(D3D9VertexShaderDescriptor* descriptor);
    static D3D9VertexShaderDescriptor* GetCurrent();
    static D3D9VertexShaderDescriptor* GetPrevious();
};

using VertexGlobalsCallback = char* (*)(char* text, uint32_t effect, uint32_t constantOffset);
using VertexCodeCallback = char* (*)(char* text, uint32_t effect, uint32_t texcoordIndex);
using VertexUploadCallback = void (*)(uint32_t effect, uint32_t dirty, uint32_t firstRegister);

// The globals callback appends declarations, the code callback appends statements that work on
// Current, and the upload callback sets the matching registers. Text callbacks return the new end
// of the text. A callback an effect doesn't need is passed as null, as COLOR does for all three.
void D3D9RegisterVertexShaderEffect(uint32_t effect, uint32_t inputFlags, uint32_t outputFlags, uint32_t numConstants,
                                    uint32_t numTexcoords, uint32_t texcoordsDimensions,
                                    VertexGlobalsCallback globalsCB, VertexCodeCallback codeCB,
                                    uint32_t constantFlags, VertexUploadCallback uploadCB);
uint32_t D3D9VertexShaderEffectsCheckFlags(D3D9VertexShaderDescriptor* descriptor,
                                           const D3D9VertexShaderDescriptor* previous);
void D3D9VertexShaderEffectsUploadConstants(const D3D9VertexShaderDescriptor* descriptor, uint32_t dirty);
void qvg_D3D9VertexShaderDispatchDescriptorUpdate(D3D9VertexShaderDescriptor* descriptor);

// Default builders.
void D3D9VertexShaderBuildColor(D3D9VertexShaderDescriptor* descriptor);
// D3D9VertexShaderBuildColor already ends by calling this, so a builder that uses that one should
// not call both.
void D3D9VertexShaderBuildTexcoords(D3D9VertexShaderDescriptor* descriptor);
// Adds neither the COLOR effect nor texture coordinates; a lit shader that needs UVs must call the
// texcoord builder as well.
void D3D9VertexShaderBuildLighting(D3D9VertexShaderDescriptor* descriptor);
void D3D9VertexShaderBuildFog(D3D9VertexShaderDescriptor* descriptor);

bool D3D9VertexShaderOpen();
void D3D9VertexShaderRelease();
void D3D9VertexShaderSuspend();
void D3D9VertexShaderResume();

d3d9::IDirect3DVertexShader9* qvg_D3D9GetGeneratedVertexShader(const D3D9VertexShaderDescriptor* descriptor);
const char* qvg_D3D9WriteVertexShaderText(const D3D9VertexShaderDescriptor* descriptor, const char** profile,
                                          uint32_t* flags);
uint32_t D3D9GetNumGeneratedVertexShaders();

// Registers the built-in effects 1 to 84 (vertex_shader_effects.cpp).
void D3D9RegisterBuiltInVertexEffects();

// Arena storage of the generated vertex shaders.
ResourceDescriptor D3D9VertexShadersGetResourceDescriptor();
bool D3D9WriteVertexShadersToArena(core::arena::Arena* arena, const Resource& resource);
void qvgD3D9AddVertexShaderFromArena(const uint8_t* effect, const uint32_t* byteCode, uint32_t arenaId);
bool D3D9VertexShaderDescriptorFixup(void* record, core::arena::ArenaIterator* iterator);
void D3D9VertexShaderDescriptorDestruct(void* record);
bool D3D9RegisterVertexShaderDescriptorCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);

}  // namespace qv::graphics
