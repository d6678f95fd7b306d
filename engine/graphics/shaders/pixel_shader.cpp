// Pixel shader generation: effect registry, constant registers, the cache
// and the text of a descriptor.
#include "engine/graphics/shaders/pixel_shader.h"

#include <cstdio>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/device.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/constant_uploads.h"
#include "engine/arena/registry/arena_type_registry.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/graphics/graphics_arena_types.h"
#include "engine/graphics/shaders/generated_shader_arena.h"
#include "engine/graphics/shaders/generated_shader_cache.h"
#include "engine/graphics/shaders/generated_shader_compile.h"
#include "engine/graphics/shaders/generated_shader_descriptors.h"
#include "engine/graphics/shaders/shader_text.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;

// Turns a pixel shader descriptor, a list of effect numbers plus a texture coordinate mapping,
// into HLSL text, compiles it and keeps the shader in a cache. Effects live in one table filled by
// registration; their callbacks add declarations, add code and upload constants. A default
// dispatch runs BeginDefault, the builders that fill the current descriptor, DefaultUpdate for
// registers and dirty flags, then DefaultLoadAndSelect. D3D9PixelShaderOpen has to come first,
// since it clears the table and registers the built-in effects. The last functions connect the
// cache to the shared arena code.
struct PixelEffect {
    uint32_t inputFlags;
    uint32_t outputFlags;
    PixelGlobalsCallback globals;
    PixelCodeCallback code;
    uint8_t numConstants;
    uint8_t numSamplers;
    uint32_t constantFlags;
    EffectUploadCallback upload;
};

// Indexed by effect number. Entry 0 stays empty because a 0 ends the effect list of a descriptor.
PixelEffect s_effects[D3D9PIXELSHADEREFFECT_MAX];
D3D9PixelShaderDescriptor s_current;
// The descriptor of the dispatch before, against which DefaultUpdate looks for changed effects.
D3D9PixelShaderDescriptor s_previous;
GeneratedShaderCache s_cache(true);
// Bound shader remembered between Suspend and Resume. No reference is added for it, so it has to
// stay alive until Resume.
d3d9::IDirect3DPixelShader9* s_suspended = nullptr;

// Input bits read from the interpolated vertex output.
enum : uint32_t {
    // These bits decide which members PS_IN declares. The upper 16 bits of an effect's input flags
    // are no bits of this kind: they count the extra coordinate sets the effect wants for itself.
    kInPosition = 0x2,
    kInNormal = 0x4,
    kInTangent = 0x8,
    kInBinormal = 0x10,
    kInColor = 0x20,
    kInSpecular = 0x40,
    kInIndices = 0x80,
    kInFog = 0x100,
};
// Output bits with their members.
struct OutputMember {
    uint32_t bit;
    // Effects work on the plain member in PS_CURRENT; only the PS_OUT member carries a semantic,
    // and the copy line joins the two at the end of main.
    const char* current;
    const char* out;
    const char* copy;
};
// The writer walks this table three times with the same output flags, so a declared member is also
// copied. An output bit without a row here produces no text.
const OutputMember kOutputs[] = {
    {0x2, "float4 color;\n", "float4 color :COLOR0;\n", "Out.color = Current.color;\n"},
    {0x4, "float4 color1;\n", "float4 color1 :COLOR1;\n", "Out.color1 = Current.color1;\n"},
    {0x8, "float4 color2;\n", "float4 color2 :COLOR2;\n", "Out.color2 = Current.color2;\n"},
    {0x10, "float4 color3;\n", "float4 color3 :COLOR3;\n", "Out.color3 = Current.color3;\n"},
    {0x20, "float depth;\n", "float depth :DEPTH;\n", "Out.depth = Current.depth;\n"},
};

// ---- built-in effects
char* SamplerGlobals(char* text, uint32_t, uint32_t, uint32_t samplerIndex) {
    QV_ASSERT(samplerIndex < QVGDRIVER_MAX_TEXTURES);
    // The sampler index is part of the name and the register, so several texture effects can stand
    // in one shader without a clash.
    return D3D9ShaderTextPrintf(text, "extern uniform sampler Sampler%d : register(s%d);\n", samplerIndex, samplerIndex);
}
char* MaterialColorGlobals(char* text, uint32_t, uint32_t constantOffset, uint32_t) {
    // The name is fixed, unlike the numbered samplers, so a descriptor can hold just one effect
    // that declares it.
    return D3D9ShaderTextPrintf(text, "extern uniform float4 MaterialColor : register(c%d);\n", constantOffset);
}
char* FogGlobals(char* text, uint32_t, uint32_t constantOffset, uint32_t) {
    return D3D9ShaderTextPrintf(text, "extern uniform float3 FogColor : register(c%d);\n", constantOffset);
}

// The texture coordinate set of the effect's sampler.
int TextureSet(const D3D9PixelShaderGenerationState* state) {
    // Mapping values count from 1 because 0 means no set: value 1 selects texcoord0. The array
    // read here is the writer's own copy, in which stages used by an effect have already been
    // given a set.
    QV_ASSERT(state->samplerIndex < QVGDRIVER_MAX_TEXTURES);
    const uint8_t mapping = state->uvMapping[state->samplerIndex];
    QV_ASSERT(state->uvMapping[state->samplerIndex] > D3D9UVMAPPING_NA &&
              state->uvMapping[state->samplerIndex] < D3D9UVMAPPING_MAX);
    return static_cast<int>(mapping) - 1;
}

char* TextureLine(char* text, const D3D9PixelShaderGenerationState* state, const char* format) {
    return D3D9ShaderTextPrintf(text, format, state->samplerIndex, TextureSet(state));
}
// The line passes through "%s" so that it is never read as a format string itself.
char* Constant(char* text, const char* line) { return D3D9ShaderTextPrintf(text, "%s", line); }

// This effect, the texture copy and the material colour assign the whole of Current.color. The
// other colour effects read it first, so one of these three has to come before them in the list.
char* VertexColorCode(char* t, const D3D9PixelShaderGenerationState*) { return Constant(t, "Current.color = In.color;\n"); }
char* CopyTextureCode(char* t, const D3D9PixelShaderGenerationState* s) {
    return TextureLine(t, s, "Current.color = tex2D(Sampler%d, In.texcoord%d);\n");
}
char* MaterialColorCode(char* t, const D3D9PixelShaderGenerationState*) {
    return Constant(t, "Current.color = MaterialColor;\n");
}
char* AddVertexColorCode(char* t, const D3D9PixelShaderGenerationState*) {
    // Adding leaves alpha alone, while the modulating effects multiply all four channels.
    return Constant(t, "Current.color.xyz += In.color.xyz;\n");
}
char* AddTextureCode(char* t, const D3D9PixelShaderGenerationState* s) {
    return TextureLine(t, s, "Current.color.xyz += tex2D(Sampler%d, In.texcoord%d);\n");
}
char* ModulateVertexColorCode(char* t, const D3D9PixelShaderGenerationState*) {
    return Constant(t, "Current.color = Current.color * In.color;\n");
}
char* ModulateTextureCode(char* t, const D3D9PixelShaderGenerationState* s) {
    return TextureLine(t, s, "Current.color *= tex2D(Sampler%d, In.texcoord%d);\n");
}
char* ModulateMaterialColorCode(char* t, const D3D9PixelShaderGenerationState*) {
    return Constant(t, "Current.color *= MaterialColor;\n");
}
char* DecalTextureCode(char* t, const D3D9PixelShaderGenerationState* s) {
    const int sampler = static_cast<int>(s->samplerIndex);
    // The local variable carries the sampler number, so two decals in one shader get different
    // names.
    t = D3D9ShaderTextPrintf(t, "float4 texColor%d = tex2D(Sampler%d, In.texcoord%d);\n", sampler, sampler,
                             TextureSet(s));
    // The texture's alpha is the blend weight: 0.25 keeps three quarters of the current colour.
    // The current alpha stays as it was.
    return D3D9ShaderTextPrintf(t, "Current.color.xyz = lerp(Current.color.xyz, texColor%d.xyz, texColor%d.w);\n",
                                sampler, sampler);
}
char* SaturateCode(char* t, const D3D9PixelShaderGenerationState*) {
    return Constant(t, "Current.color.xyz = saturate(Current.color.xyz);\n");
}
char* FogCode(char* t, const D3D9PixelShaderGenerationState*) {
    // The fog factor arrives in the w lane of the second colour input: 1 leaves the colour as it
    // is and 0 gives pure fog colour.
    return Constant(t, "Current.color.xyz = lerp(FogColor, Current.color.xyz, In.specularAndFog.w);\n");
}

void MaterialColorUpload(uint32_t, uint32_t, uint32_t firstRegister) {
    // The same upload serves both material colour effects, as only the register differs between
    // descriptors.
    ShaderUploads::D3D9MaterialColorUpload(firstRegister, 1, 0);
}
void FogColorUpload(uint32_t, uint32_t, uint32_t firstRegister) { ShaderUploads::D3D9FogColorUpload(firstRegister, 1, 0); }

void RegisterBuiltInEffects() {
    D3D9RegisterPixelShaderEffect(1, kInColor, 0x2, 0, 0, nullptr, VertexColorCode, 0, nullptr);
    D3D9RegisterPixelShaderEffect(2, 0, 0x2, 0, 1, SamplerGlobals, CopyTextureCode, 0, nullptr);
    D3D9RegisterPixelShaderEffect(3, 0, 0x2, 1, 0, MaterialColorGlobals, MaterialColorCode,
                                  qvgD3D9SOFTSTATE_MATERIALCOLOR, MaterialColorUpload);
    D3D9RegisterPixelShaderEffect(4, kInColor, 0x2, 0, 0, nullptr, AddVertexColorCode, 0, nullptr);
    D3D9RegisterPixelShaderEffect(5, 0, 0x2, 0, 1, SamplerGlobals, AddTextureCode, 0, nullptr);
    D3D9RegisterPixelShaderEffect(6, kInColor, 0x2, 0, 0, nullptr, ModulateVertexColorCode, 0, nullptr);
    D3D9RegisterPixelShaderEffect(7, 0, 0x2, 0, 1, SamplerGlobals, ModulateTextureCode, 0, nullptr);
    D3D9RegisterPixelShaderEffect(8, 0, 0x2, 1, 0, MaterialColorGlobals, ModulateMaterialColorCode,
                                  qvgD3D9SOFTSTATE_MATERIALCOLOR, MaterialColorUpload);
    D3D9RegisterPixelShaderEffect(9, 0, 0x2, 0, 1, SamplerGlobals, DecalTextureCode, 0, nullptr);
    D3D9RegisterPixelShaderEffect(10, 0, 0x2, 0, 0, nullptr, SaturateCode, 0, nullptr);
    // Asks for the fog input bit, which makes the writer declare specularAndFog even when no
    // effect reads specular.
    D3D9RegisterPixelShaderEffect(11, kInFog, 0x2, 1, 0, FogGlobals, FogCode, qvgD3D9SOFTSTATE_FOGCOLOR,
                                  FogColorUpload);
    // Adds no text but takes up one sampler, so the effects after it move on to the next texture
    // stage.
    D3D9RegisterPixelShaderEffect(12, 0, 0, 0, 1, nullptr, nullptr, 0, nullptr);
}

// The low 16 bits of a Direct3D version token hold major and minor number, so 0xFFFF0300 is
// ps_3_0. Versions outside the list give null, which stops generation.
const char* ProfileOf(uint32_t version) {
    switch (version) {
        case 0xFFFF0101: return "ps_1_1";
        case 0xFFFF0102: return "ps_1_2";
        case 0xFFFF0103: return "ps_1_3";
        case 0xFFFF0104: return "ps_1_4";
        case 0xFFFF0200: return "ps_2_0";
        case 0xFFFF0261: return "ps_2_a";
        case 0xFFFF0300: return "ps_3_0";
        default: return nullptr;
    }
}

void DumpDescriptorMessage(const D3D9PixelShaderDescriptor* d, const char* lead, const char* profile) {
    char message[512];
    int length = snprintf(message, sizeof message, "%s[Profile: %s]", lead, profile);
    char hex[3 * D3D9MAXPIXELSHADEREFFECTSLOTS + 1];
    D3D9AddHexEffectString(hex, d->effect, D3D9MAXPIXELSHADEREFFECTSLOTS, true);
    length += snprintf(message + length, sizeof message - static_cast<size_t>(length), "%s (", hex);
    // snprintf returns the length it wanted to write, so length can pass the buffer size. The test
    // keeps the remaining size from going below zero.
    for (uint32_t i = 0; i < QVGDRIVER_MAX_TEXTURES && length < int(sizeof message); ++i) {
        length += snprintf(message + length, sizeof message - static_cast<size_t>(length), " %d", d->uvMapping[i]);
    }
    if (length < int(sizeof message)) snprintf(message + length, sizeof message - static_cast<size_t>(length), ")\n");
    QV_PRINT(nullptr, "%s", message);
}

}  // namespace

// Builds a file name from the cache key, so different keys with single-digit mappings get
// different files. Effects 2, 8 and 11 become "02080B", followed by the mapping values. A path
// that does not fit gives null.
const char* D3D9PixelShaderDumpPath(const D3D9PixelShaderDescriptor* d, char* path, size_t size) {
    // Each piece is written only within what is left of the buffer; the
    // effect list stops at its slots when no terminator ends it.
    size_t at = std::snprintf(path, size, "./shaderdump/d3d9_");
    for (uint32_t slot = 0; slot < D3D9MAXPIXELSHADEREFFECTSLOTS && d->effect[slot] != 0 && at < size; ++slot)
        at += std::snprintf(path + at, size - at, "%02X", d->effect[slot]);
    if (at < size) at += std::snprintf(path + at, size - at, "_");
    for (uint32_t i = 0; i < QVGDRIVER_MAX_TEXTURES && at < size; ++i)
        at += std::snprintf(path + at, size - at, "%d", d->uvMapping[i]);
    if (at < size) at += std::snprintf(path + at, size - at, ".psh");
    return at < size ? path : nullptr;
}

namespace {

// Runs text, optional dump, compilation and device creation in that order, and returns null as
// soon as one of them fails. The caller receives the reference that creation produced.
d3d9::IDirect3DPixelShader9* GeneratePixelShader(const D3D9PixelShaderDescriptor* d) {
    const char* profile = nullptr;
    uint32_t flags = 0;
    const char* text = qvg_D3D9WritePixelShaderText(d, &profile, &flags);
    // Both have to be checked: with an unknown shader version the writer still returns text, but a
    // null profile.
    if (text == nullptr || profile == nullptr) return nullptr;
    if (Device::D3D9GetOutputGeneratedShaderCode()) {
        DumpDescriptorMessage(d, "\nGenerating pixel shader:", profile);
        D3D9DumpShader(text);
    }
    char path[kPixelDumpPathSize];
    const char* dumpPath = nullptr;
    // A path is made when source dumps are switched on or the reference device is in use;
    // otherwise the compiler is given null.
    if (Device::D3D9GetDumpHLSLSourceToFile() || Device::GetCurrentParameters().deviceType == d3d9::D3DDEVTYPE_REF)
        dumpPath = D3D9PixelShaderDumpPath(d, path, sizeof path);
    d3dx::ID3DXBuffer* code = D3D9CompileGeneratedShader(text, profile, flags, dumpPath, "pixel");
    if (code == nullptr) return nullptr;
    d3d9::IDirect3DPixelShader9* shader = nullptr;
    if (S::m_d3d9Device->CreatePixelShader(static_cast<const d3d9::DWORD*>(code->GetBufferPointer()), &shader) < 0) {
        shader = nullptr;
    }
    // The bytecode buffer is needed only for creation and is released whether that worked or not.
    code->Release();
    return shader;
}

}  // namespace

// The next free slot is one counter shared by all descriptors, not a member of the one passed in.
// Descriptors therefore have to be filled one at a time, with the counter at 0 at the start.
uint32_t D3D9PixelShaderDescriptor::AddEffect(D3D9PixelShaderDescriptor* descriptor, uint32_t effect) {
    QV_ASSERT(m_emptySlot < D3D9MAXPIXELSHADEREFFECTSLOTS);
    // A full list drops the effect and returns the unchanged count.
    if (m_emptySlot >= D3D9MAXPIXELSHADEREFFECTSLOTS) return m_emptySlot;
    descriptor->effect[m_emptySlot] = static_cast<uint8_t>(effect);
    return ++m_emptySlot;
}

D3D9PixelShaderDescriptor* D3D9PixelShaderDescriptor::GetCurrent() { return &s_current; }
D3D9PixelShaderDescriptor* D3D9PixelShaderDescriptor::GetPrevious() { return &s_previous; }

void D3D9RegisterPixelShaderEffect(uint32_t effect, uint32_t inputFlags, uint32_t outputFlags, uint32_t numConstants,
                                   uint32_t numSamplers, PixelGlobalsCallback globalsCB, PixelCodeCallback codeCB,
                                   uint32_t constantFlags, EffectUploadCallback uploadCB) {
    QV_ASSERT(effect > 0);
    QV_ASSERT(effect < D3D9PIXELSHADEREFFECT_MAX);
    if (effect == 0 || effect >= D3D9PIXELSHADEREFFECT_MAX) return;
    PixelEffect& e = s_effects[effect];
    // Registering a number again replaces the earlier entry completely.
    e = PixelEffect{};
    e.inputFlags = inputFlags;
    e.outputFlags = outputFlags;
    e.globals = globalsCB;
    e.code = codeCB;
    e.numConstants = static_cast<uint8_t>(numConstants);
    e.numSamplers = static_cast<uint8_t>(numSamplers);
    // Flags without an upload callback are dropped, so such an effect never reports constants to
    // send.
    e.constantFlags = uploadCB != nullptr ? constantFlags : 0;
    e.upload = uploadCB;
}

uint32_t D3D9GetPixelShaderEffectConstantFlags(uint32_t effect) {
    return effect < D3D9PIXELSHADEREFFECT_MAX ? s_effects[effect].constantFlags : 0;
}

void qvg_D3D9PixelShaderDispatchDescriptorUpdate(D3D9PixelShaderDescriptor* descriptor) {
    QV_ASSERT(descriptor->effect[0]);
    // Registers are handed out from the top of the shader's range downwards in slot order. With 32
    // registers, the first effect needing one constant gets c31 and the next c30.
    int32_t top = static_cast<int32_t>(Shader::D3D9GetMaxPixelShaderConstants(S::m_shader));
    [[maybe_unused]] const int32_t lowerConstantLimit = 0;
    for (uint32_t slot = 0; slot < D3D9MAXPIXELSHADEREFFECTSLOTS && descriptor->effect[slot] != 0; ++slot) {
        const int32_t n = s_effects[descriptor->effect[slot]].numConstants;
        if (n > 0) {
            top -= n;
            const int32_t constantsOffset = top;
            QV_ASSERT_MSG(constantsOffset >= lowerConstantLimit,
                          "Number of pixel constants required by this shader has exceeded the hardware limits");
            // Signed arithmetic lets a shortage show as a negative offset, which is stored as 0
            // instead of wrapping to a huge unsigned register.
            descriptor->constantOffsets[slot] = static_cast<uint32_t>(constantsOffset < 0 ? 0 : constantsOffset);
        } else {
            descriptor->constantOffsets[slot] = 0;
        }
    }
}

uint32_t D3D9PixelShaderEffectsCheckFlags(D3D9PixelShaderDescriptor* descriptor,
                                          const D3D9PixelShaderDescriptor* previous) {
    QV_ASSERT(descriptor->effect[0] > 0);
    // Works on the effect table, so both descriptors are judged by the effects registered now.
    return ChangedEffectConstantFlags(descriptor, previous, s_effects);
}

// Needs the constant offsets assigned by the descriptor update, as they are the registers the
// callbacks write to.
void D3D9PixelShaderEffectsUploadConstants(const D3D9PixelShaderDescriptor* descriptor, uint32_t dirty) {
    QV_ASSERT(descriptor->effect[0] > 0);
    for (uint32_t slot = 0; slot < D3D9MAXPIXELSHADEREFFECTSLOTS && descriptor->effect[slot] != 0; ++slot) {
        const PixelEffect& e = s_effects[descriptor->effect[slot]];
        // An effect is skipped unless one of the states it depends on is dirty. Its callback then
        // receives the full dirty mask, not just the matching bits.
        if ((e.constantFlags & dirty) != 0 && e.upload != nullptr) {
            e.upload(descriptor->effect[slot], dirty, descriptor->constantOffsets[slot]);
        }
    }
}

// ---- default builders
void D3D9PixelShaderBuildUVMapping(D3D9PixelShaderDescriptor* descriptor) {
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        // A stage without a raster gets 0, which the base colour builder reads as no texture. This
        // builder therefore has to run before it.
        descriptor->uvMapping[stage] = S::m_raster[stage] != nullptr ? S::m_uvMapping[stage] : 0;
    }
}

void D3D9PixelShaderBuildBaseColor(D3D9PixelShaderDescriptor* descriptor) {
    const uint32_t shaderElements = S::m_shader != nullptr ? S::m_shader->D3D9GetVertexElements() : 0;
    const uint32_t vertexElements = S::m_vertexDescriptor != nullptr ? S::m_vertexDescriptor->GetElementTypeFlags() : 0;
    const uint32_t colors = D3D9VERTEXELEMENT_PRELIGHT | D3D9VERTEXELEMENT_VERTEXCOLOR;
    // Mesh and shader must each offer a colour element, but not the same one: prelight in the mesh
    // and vertex colour in the shader also match.
    bool vertexColor = (vertexElements & colors) != 0 && (shaderElements & colors) != 0;
    if (!vertexColor && S::m_shader != nullptr) {
        // A lit shader counts as having vertex colour even when the mesh brings none.
        vertexColor = (S::m_shader->D3D9GetFeatureFlags() & D3D9SHADERFEATURE_LIT) != 0;
    }
    // The texture is used only if mesh, shader and stage 0 all have coordinates or a mapping for
    // it. If not, the plain vertex or material colour assigns the result.
    if ((vertexElements & D3D9VERTEXELEMENT_UV0) && (shaderElements & D3D9VERTEXELEMENT_UV0) &&
        descriptor->uvMapping[0] != 0) {
        D3D9PixelShaderDescriptor::AddEffect(descriptor, D3D9PIXELSHADEREFFECT_COPYTEXTURE);
        D3D9PixelShaderDescriptor::AddEffect(descriptor, vertexColor ? D3D9PIXELSHADEREFFECT_MODULATEVERTEXCOLOR
                                                                     : D3D9PIXELSHADEREFFECT_MODULATEMATERIALCOLOR);
    } else {
        D3D9PixelShaderDescriptor::AddEffect(descriptor, vertexColor ? D3D9PIXELSHADEREFFECT_VERTEXCOLOR
                                                                     : D3D9PIXELSHADEREFFECT_MATERIALCOLOR);
    }
}

void D3D9PixelShaderBuildFog(D3D9PixelShaderDescriptor* descriptor) {
    // Fog blends over the colour made so far, so this builder belongs after those that add colour
    // effects.
    if (S::m_fogType != 0) D3D9PixelShaderDescriptor::AddEffect(descriptor, D3D9PIXELSHADEREFFECT_FOG);
}

// ---- default dispatch steps
void D3D9PixelShaderDescriptor::BeginDefault() {
    // Puts the builders back to slot 0; without this they would append after the effects of the
    // last dispatch.
    m_emptySlot = 0;
    RememberDescriptor(s_current, s_previous);
}

uint32_t D3D9PixelShaderDescriptor::DefaultUpdate() {
    // Offsets are assigned before the comparison, so the current descriptor is complete when it is
    // held against the previous one.
    qvg_D3D9PixelShaderDispatchDescriptorUpdate(&s_current);
    return D3D9PixelShaderEffectsCheckFlags(&s_current, &s_previous);
}

void D3D9PixelShaderDescriptor::DefaultLoadAndSelect() {
    // Repeated draws with the same effects and mapping stop here, without a search or any
    // generation.
    if (d3d9::IUnknown* last = s_cache.LastIfEqual(s_current.effect, s_current.uvMapping)) {
        D3D9SetDevicePixelShader(static_cast<d3d9::IDirect3DPixelShader9*>(last));
        return;
    }
    // When generation fails, null is set, so the shader of the previous draw does not stay bound.
    D3D9SetDevicePixelShader(qvg_D3D9GetGeneratedPixelShader(&s_current));
}

void D3D9PixelShaderDescriptor::ClearDefault() { ForgetDescriptors(s_current, s_previous); }

// ---- lifetime
bool D3D9PixelShaderOpen() {
    s_cache.Reset();
    std::memset(&s_current, 0, sizeof s_current);
    std::memset(&s_previous, 0, sizeof s_previous);
    D3D9PixelShaderDescriptor::m_emptySlot = 0;
    // Wipes effects registered by other code as well, so custom effects have to be registered
    // after opening.
    std::memset(s_effects, 0, sizeof s_effects);
    RegisterBuiltInEffects();
    return true;
}

void D3D9PixelShaderRelease() {
    // Unbinds first, so that the device is not left with a shader the cache is about to release.
    if (S::m_d3d9Device != nullptr) D3D9SetDevicePixelShader(nullptr);
    s_cache.ReleaseShaders();
}

void D3D9PixelShaderSuspend() {
    // Taken from the active state, so it may be a shader that did not come from this cache.
    s_suspended = S::m_pixelShader;
    if (s_suspended != nullptr) D3D9SetDevicePixelShader(nullptr);
}

void D3D9PixelShaderResume() {
    if (s_suspended != nullptr) D3D9SetDevicePixelShader(s_suspended);
    // Cleared so that a second Resume without a Suspend changes nothing.
    s_suspended = nullptr;
}

uint32_t D3D9GetNumGeneratedPixelShaders() { return s_cache.GetCount(); }

// Looks in the cache by effects and mapping, and generates only on a miss. The returned shader has
// no reference added here for the caller.
d3d9::IDirect3DPixelShader9* qvg_D3D9GetGeneratedPixelShader(const D3D9PixelShaderDescriptor* descriptor) {
    if (d3d9::IUnknown* cached = s_cache.Select(descriptor->effect, descriptor->uvMapping)) {
        return static_cast<d3d9::IDirect3DPixelShader9*>(cached);
    }
    d3d9::IDirect3DPixelShader9* shader = GeneratePixelShader(descriptor);
    if (shader == nullptr) {
        QV_PRINT(nullptr, "No pixel shader can be generated for these effects.\n");
        // A failure is not cached, so the next request for the same descriptor tries again and
        // prints again.
        return nullptr;
    }
    s_cache.Insert(descriptor->effect, descriptor->uvMapping, shader,
                   "Too many generated pixel shaders, discarding older one.");
    return shader;
}

const char* qvg_D3D9WritePixelShaderText(const D3D9PixelShaderDescriptor* d, const char** profile, uint32_t* flags) {
    uint8_t mapping[QVGDRIVER_MAX_TEXTURES];
    // Works on a copy because stages without a mapping are filled in below, while the descriptor
    // is the cache key and must not change.
    std::memcpy(mapping, d->uvMapping, sizeof mapping);
    uint32_t numTexcoords = 0, texcoordMask = 0;
    for (uint8_t v : mapping) {
        if (v > numTexcoords) numTexcoords = v;
        // The mask notes which sets to declare and the count is the highest one, so gaps are
        // possible: mappings 1 and 3 give count 3 and mask 5.
        if (v != 0) texcoordMask |= 1u << ((v - 1) & 31);
    }
    uint32_t inputFlags = 0, outputFlags = 0;
    uint32_t texcoordIndex[D3D9MAXPIXELSHADEREFFECTSLOTS] = {};
    const uint32_t count = CountDescriptorEffects(*d);
    char* text = D3D9ShaderTextBegin();
    // Globals pass: inputs, outputs, coordinate sets and declarations.
    uint32_t samplerIndex = 0;
    for (uint32_t slot = 0; slot < count; ++slot) {
        const PixelEffect& e = s_effects[d->effect[slot]];
        // Records the first set after those in use, which is where an effect with its own extra
        // sets finds them.
        texcoordIndex[slot] = numTexcoords;
        inputFlags |= e.inputFlags;
        outputFlags |= e.outputFlags;
        if ((e.inputFlags >> 16) == 0) {
            for (uint32_t k = 0; k < e.numSamplers; ++k) {
                if (samplerIndex + k < QVGDRIVER_MAX_TEXTURES && mapping[samplerIndex + k] == 0) {
                    // A sampler without a mapping gets a new set after the highest. With mapping
                    // 1, 0 and two texture effects, the second stage is given value 2 and so reads
                    // texcoord1.
                    mapping[samplerIndex + k] = static_cast<uint8_t>(numTexcoords + 1);
                    texcoordMask |= 1u << (numTexcoords & 31);
                    ++numTexcoords;
                }
            }
        } else {
            // The shift is kept below 32 because the limit on the number of sets is tested only
            // after the loop.
            for (uint32_t k = 0; k < (e.inputFlags >> 16); ++k) texcoordMask |= 1u << ((numTexcoords + k) & 31);
            numTexcoords += e.inputFlags >> 16;
        }
        if (e.globals != nullptr) {
            char* newText = e.globals(text, d->effect[slot], d->constantOffsets[slot], samplerIndex);
            QV_ASSERT(newText >= text);
            text = newText;
        } else {
            // Without a declaration callback nothing could name the constants, so an effect that
            // has some must supply one.
            QV_ASSERT(e.numConstants == 0);
        }
        samplerIndex += e.numSamplers;
    }
    QV_ASSERT(numTexcoords <= QVGD3D9_MAXTEXCOORDS);
    QV_ASSERT(samplerIndex <= QVGDRIVER_MAX_TEXTURES);
    // Ends generation before an input structure with too many sets is written.
    if (numTexcoords > QVGD3D9_MAXTEXCOORDS || samplerIndex > QVGDRIVER_MAX_TEXTURES) return nullptr;

    text = D3D9ShaderTextPrintf(text, "\nstruct PS_IN\n{\n");
    if (inputFlags & kInPosition) text = D3D9ShaderTextPrintf(text, "float4 position :POSITION0;\n");
    if (inputFlags & kInNormal) text = D3D9ShaderTextPrintf(text, "float3 normal :NORMAL0;\n");
    if (inputFlags & kInTangent) text = D3D9ShaderTextPrintf(text, "float3 tangent :TANGENT0;\n");
    if (inputFlags & kInBinormal) text = D3D9ShaderTextPrintf(text, "float3 binormal :BINORMAL0;\n");
    if (inputFlags & kInColor) text = D3D9ShaderTextPrintf(text, "float4 color :COLOR0;\n");
    // Specular and fog share one input, with fog in w, so either bit declares it once.
    if (inputFlags & (kInSpecular | kInFog)) text = D3D9ShaderTextPrintf(text, "float4 specularAndFog :COLOR1;\n");
    for (uint32_t set = 0; set < numTexcoords; ++set) {
        if (texcoordMask & (1u << set)) text = D3D9ShaderTextPrintf(text, "float4 texcoord%d :TEXCOORD%d;\n", set, set);
    }
    if (inputFlags & kInIndices) text = D3D9ShaderTextPrintf(text, "int4 indices :BLENDINDICES0;\n");
    text = D3D9ShaderTextPrintf(text, "};\n\n");

    QV_ASSERT(outputFlags);
    // A list whose effects write no output, such as the sampler-only effect 12 alone, makes no
    // shader.
    if (outputFlags == 0) return nullptr;
    text = D3D9ShaderTextPrintf(text, "struct PS_CURRENT\n{\n");
    for (const OutputMember& m : kOutputs) {
        if (outputFlags & m.bit) text = D3D9ShaderTextPrintf(text, "%s", m.current);
    }
    text = D3D9ShaderTextPrintf(text, "};\n\nstruct PS_OUT\n{\n");
    for (const OutputMember& m : kOutputs) {
        if (outputFlags & m.bit) text = D3D9ShaderTextPrintf(text, "%s", m.out);
    }
    text = D3D9ShaderTextPrintf(text, "};\n\nPS_OUT main( PS_IN In )\n{\nPS_CURRENT Current;\nPS_OUT Out;\n");

    // Code pass.
    samplerIndex = 0;
    // Counts samplers again in the same order as the first pass, so each effect's code names the
    // sampler it declared. Effects without code still advance the index.
    for (uint32_t slot = 0; slot < count; ++slot) {
        const PixelEffect& e = s_effects[d->effect[slot]];
        if (e.code != nullptr) {
            text = D3D9ShaderTextPrintf(text, "\n");
            const D3D9PixelShaderGenerationState state = {d->effect[slot], texcoordIndex[slot], samplerIndex, mapping};
            char* newText = e.code(text, &state);
            // A callback returns the new end of the text, so it may append or leave it unchanged
            // but never move back.
            QV_ASSERT(newText >= text);
            text = newText;
        }
        samplerIndex += e.numSamplers;
    }
    text = D3D9ShaderTextPrintf(text, "\n");
    for (const OutputMember& m : kOutputs) {
        if (outputFlags & m.bit) text = D3D9ShaderTextPrintf(text, "%s", m.copy);
    }
    text = D3D9ShaderTextPrintf(text, "\nreturn Out;\n}\n");
    QV_ASSERT(!D3D9ShaderTextOverflowed());
    // Text that ran out of room is refused here, so a cut-off shader never reaches the compiler.
    if (D3D9ShaderTextOverflowed()) return nullptr;

    // Without an active shader the version is 0 and no profile is found. Versions below 2.0 also
    // ask for the older D3DX compiler.
    const uint32_t version = S::m_shader != nullptr ? S::m_shader->D3D9GetMaxPixelShaderVersion() : 0;
    const char* profileName = ProfileOf(version);
    QV_ASSERT_MSG(profileName, "Unknown pixel shader version 0x%x", version);
    *profile = profileName;
    *flags = d3dx::D3DXSHADER_DEBUG | (version < 0xFFFF0200u ? d3dx::D3DXSHADER_USE_LEGACY_D3DX9_31_DLL : 0u);
    return D3D9ShaderTextStart();
}

namespace {
// Gives the shared arena code the pixel shader cache, record type and messages; the functions
// below pass it on.
const GeneratedShaderArenaSide kPixelArenaSide = {&s_cache, QVGOBJECTTYPE_PIXELSHADERDESCRIPTOR, 52, 56, true, "No pixel shader can be generated for this bytecode.\n", "Overwriting pixel shader descriptor.\n", "Pixel shader descriptor in the arena is damaged.\n"};
}  // namespace

ResourceDescriptor D3D9PixelShadersGetResourceDescriptor() { return GeneratedShadersGetResourceDescriptor(kPixelArenaSide); }

bool D3D9WritePixelShadersToArena(core::arena::Arena* arena, const Resource& resource) {
    return WriteGeneratedShadersToArena(kPixelArenaSide, arena, resource);
}

void qvgD3D9AddPixelShaderFromArena(const uint8_t* uvMapping, const uint8_t* effect, const uint32_t* byteCode, uint32_t arenaId) { AddGeneratedShaderFromArena(kPixelArenaSide, uvMapping, effect, byteCode, arenaId); }

// The type registry takes plain function pointers, so this wrapper and the destructor below supply
// the pixel side themselves.
bool D3D9PixelShaderDescriptorFixup(void* record, core::arena::ArenaIterator* iterator) {
    return GeneratedShaderRecordFixup(kPixelArenaSide, record, iterator);
}

void D3D9PixelShaderDescriptorDestruct(void* record) { GeneratedShaderRecordDestruct(kPixelArenaSide, record); }

bool D3D9RegisterPixelShaderDescriptorCallbacks(core::arena::qv_ArenaTypeRegistry* registry) {
    return RegisterGeneratedShaderRecordType(kPixelArenaSide, registry, D3D9PixelShaderDescriptorFixup,
                                             D3D9PixelShaderDescriptorDestruct);
}

}  // namespace qv::graphics
