// Pixel shader generation. A shader's pixel builders fill the current
// descriptor with effect ids and texture-coordinate mappings; this module
// finds the matching generated pixel shader in its sorted cache, or writes
// its HLSL from the code fragments the effects registered, compiles it
// through D3DX for the profile of the shader's maximum pixel version, makes
// the Direct3D shader and caches it. It also hands out the effects'
// constant registers and uploads effect constants when their state changes.
// Rendering thread only; the descriptors, the effect registry and the cache
// are process-wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"

#include "engine/graphics/active_state.h"

namespace qv::core::arena {
class Arena;
class ArenaIterator;
class qv_ArenaTypeRegistry;
}  // namespace qv::core::arena

namespace qv::graphics {

constexpr uint32_t D3D9MAXPIXELSHADEREFFECTSLOTS = 32;
constexpr uint32_t D3D9PIXELSHADEREFFECT_MAX = 256;
constexpr uint32_t QVGD3D9_MAXTEXCOORDS = 8;

enum : uint8_t {
    D3D9PIXELSHADEREFFECT_VERTEXCOLOR = 1,
    D3D9PIXELSHADEREFFECT_COPYTEXTURE = 2,
    D3D9PIXELSHADEREFFECT_MATERIALCOLOR = 3,
    D3D9PIXELSHADEREFFECT_ADDVERTEXCOLOR = 4,
    D3D9PIXELSHADEREFFECT_ADDTEXTURE = 5,
    D3D9PIXELSHADEREFFECT_MODULATEVERTEXCOLOR = 6,
    D3D9PIXELSHADEREFFECT_MODULATETEXTURE = 7,
    D3D9PIXELSHADEREFFECT_MODULATEMATERIALCOLOR = 8,
    D3D9PIXELSHADEREFFECT_DECALTEXTURE = 9,
    D3D9PIXELSHADEREFFECT_SATURATE = 10,
    D3D9PIXELSHADEREFFECT_FOG = 11,
    D3D9PIXELSHADEREFFECT_SKIPTEXTURE = 12,
};

struct D3D9PixelShaderDescriptor {
    uint8_t uvMapping[QVGDRIVER_MAX_TEXTURES];
    uint8_t effect[D3D9MAXPIXELSHADEREFFECTSLOTS];
    uint32_t constantOffsets[D3D9MAXPIXELSHADEREFFECTSLOTS];
    uint32_t constantFlags;

    // Stores the effect at the shared next free slot; returns the new count.
    static uint32_t AddEffect(D3D9PixelShaderDescriptor* descriptor, uint32_t effect);
    static inline uint32_t m_emptySlot = 0;

    // The default dispatch's steps.
    static void BeginDefault();
    static uint32_t DefaultUpdate();
    static void DefaultLoadAndSelect();
    static void ClearDefault();
    static D3D9PixelShaderDescriptor* GetCurrent();
    static D3D9PixelShaderDescriptor* GetPrevious();
};

// Room for the longest dump file name: the directory and prefix, two digits
// per effect slot, the underscore, up to three digits per sampler's mapping
// and the extension.
constexpr size_t kPixelDumpPathSize = 18 + 2 * D3D9MAXPIXELSHADEREFFECTSLOTS + 1 + 3 * QVGDRIVER_MAX_TEXTURES + 4 + 1;

// Writes the dump file name of a descriptor into `path` ("./shaderdump/d3d9_",
// the effect ids in hexadecimal, "_", the sampler mappings, ".psh") without
// passing `size`; null when it does not fit.
const char* D3D9PixelShaderDumpPath(const D3D9PixelShaderDescriptor* d, char* path, size_t size);

// What a code callback learns about its effect.
struct D3D9PixelShaderGenerationState {
    uint32_t effect;
    uint32_t texcoordIndex;  // texture coordinate sets in use before this effect
    uint32_t samplerIndex;   // this effect's first sampler
    const uint8_t* uvMapping;
};

// Callbacks write with D3D9ShaderTextPrintf and return the new end.
using PixelGlobalsCallback = char* (*)(char* text, uint32_t effect, uint32_t constantOffset, uint32_t samplerIndex);
using PixelCodeCallback = char* (*)(char* text, const D3D9PixelShaderGenerationState* state);
using EffectUploadCallback = void (*)(uint32_t effect, uint32_t dirty, uint32_t firstRegister);

void D3D9RegisterPixelShaderEffect(uint32_t effect, uint32_t inputFlags, uint32_t outputFlags, uint32_t numConstants,
                                   uint32_t numSamplers, PixelGlobalsCallback globalsCB, PixelCodeCallback codeCB,
                                   uint32_t constantFlags, EffectUploadCallback uploadCB);
uint32_t D3D9PixelShaderEffectsCheckFlags(D3D9PixelShaderDescriptor* descriptor,
                                          const D3D9PixelShaderDescriptor* previous);
void D3D9PixelShaderEffectsUploadConstants(const D3D9PixelShaderDescriptor* descriptor, uint32_t dirty);
void qvg_D3D9PixelShaderDispatchDescriptorUpdate(D3D9PixelShaderDescriptor* descriptor);
uint32_t D3D9GetPixelShaderEffectConstantFlags(uint32_t effect);

// Default builders.
void D3D9PixelShaderBuildUVMapping(D3D9PixelShaderDescriptor* descriptor);
void D3D9PixelShaderBuildBaseColor(D3D9PixelShaderDescriptor* descriptor);
void D3D9PixelShaderBuildFog(D3D9PixelShaderDescriptor* descriptor);

// Generator lifetime.
bool D3D9PixelShaderOpen();
void D3D9PixelShaderRelease();
void D3D9PixelShaderSuspend();
void D3D9PixelShaderResume();

// The cached or newly generated shader of a descriptor; null when none can be made.
d3d9::IDirect3DPixelShader9* qvg_D3D9GetGeneratedPixelShader(const D3D9PixelShaderDescriptor* descriptor);
// Writes the HLSL text of a descriptor into the shared buffer; the profile
// name (null for an unknown version) and compile flags come back.
const char* qvg_D3D9WritePixelShaderText(const D3D9PixelShaderDescriptor* descriptor, const char** profile,
                                         uint32_t* flags);
uint32_t D3D9GetNumGeneratedPixelShaders();

// Arena storage of the generated pixel shaders.
ResourceDescriptor D3D9PixelShadersGetResourceDescriptor();
bool D3D9WritePixelShadersToArena(core::arena::Arena* arena, const Resource& resource);
void qvgD3D9AddPixelShaderFromArena(const uint8_t* uvMapping, const uint8_t* effect, const uint32_t* byteCode, uint32_t arenaId);
bool D3D9PixelShaderDescriptorFixup(void* record, core::arena::ArenaIterator* iterator);
void D3D9PixelShaderDescriptorDestruct(void* record);
bool D3D9RegisterPixelShaderDescriptorCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);

}  // namespace qv::graphics
