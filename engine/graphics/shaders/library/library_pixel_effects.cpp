// The library's pixel effects 13 to 62: map samples, the fetched normal and
// per-pixel lights in tangent space. Lights run in groups of four, one
// component letter per light, so per-light floats pack four to a register.
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/light.h"
#include "engine/graphics/shaders/constant_uploads.h"
#include "engine/graphics/shaders/library/library_effects.h"
#include "engine/graphics/shaders/library/shader_library.h"
#include "engine/graphics/shaders/local_space.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/shader_text.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;
using T = char*;
using State = D3D9PixelShaderGenerationState;

// Indexed by a light's place within its group of four, 0 to 3.
const char kLanes[] = "xyzw";
// Indexed by how many lights a group holds, so three lights write to "xyz". Entry 0 just keeps the
// index equal to the count.
const char* const kSwizzles[] = {"", "x", "xy", "xyz", "xyzw"};

// The text goes through "%s", so a percent sign in it would be printed and not read as a format.
// Like the other text functions it returns where the next text goes.
T Line(T t, const char* text) { return D3D9ShaderTextPrintf(t, "%s", text); }
// Rounds up to whole groups of four: 4 lights need one group, 5 need two.
uint32_t Groups(uint32_t n) { return (n + 3) >> 2; }
// Six lights give 4 for group 0 and 2 for group 1. The group must be below Groups(n), as the
// unsigned subtraction wraps when 4 * group exceeds n.
uint32_t InGroup(uint32_t n, uint32_t group) { return n - 4 * group < 4 ? n - 4 * group : 4; }

void CheckSampler(uint32_t samplerIndex) {
    QV_ASSERT(samplerIndex < QVGDRIVER_MAX_TEXTURES);
}
// Both indices are pasted into the shader text as names and registers, so a value out of range
// would only show up when the shader is compiled.
void CheckState(const State* state) {
    QV_ASSERT(state->samplerIndex < QVGDRIVER_MAX_TEXTURES);
    QV_ASSERT(state->texcoordIndex < QVGD3D9_MAXTEXCOORDS);
}

// The count is in registers of four floats, so values must hold 4 * count floats. Without a device
// the call does nothing.
void UploadPixel(uint32_t first, const float* values, uint32_t count) {
    if (S::m_d3d9Device != nullptr) S::m_d3d9Device->SetPixelShaderConstantF(first, values, count);
}

// The cast is unchecked, so the record type has to fit the id. An empty slot gives null.
template <typename Record>
const Record* Current(uint32_t id) {
    return static_cast<const Record*>(S::m_shaderData.data[id]);
}

// ---- maps
T EnvMapGlobals(T t, uint32_t, uint32_t first, uint32_t sampler) {
    CheckSampler(sampler);
    // The sampler number is part of both names, so several maps can live in one shader. With
    // sampler 1 and first constant 3 this declares EnvMapSampler1 in s1 and EnvMapColor1 in c3.
    t = D3D9ShaderTextPrintf(t, "extern uniform sampler EnvMapSampler%d : register(s%d);\n", sampler, sampler);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 EnvMapColor%d : register(c%d);\n", sampler, first);
}
T EnvMapCode(T t, const State* s) {
    CheckState(s);
    // The names resolve only if the state carries the sampler index that the globals were written
    // with. Only xyz is added to, so the alpha of the current colour is kept.
    return D3D9ShaderTextPrintf(t, "Current.color.xyz += EnvMapColor%d * tex2D(EnvMapSampler%d, In.texcoord%d);\n",
                                s->samplerIndex, s->samplerIndex, s->texcoordIndex);
}
void UploadMapColor(const D3D9ShaderDataEnvMap* record, uint32_t first) {
    // Without a record the register is not written and keeps its earlier contents.
    if (record == nullptr) return;
    // The fourth component is filler: the shader code adds only xyz of the product.
    const float color[4] = {record->color[0], record->color[1], record->color[2], 0.0f};
    UploadPixel(first, color, 1);
}
// Also serves the Fresnel and tangent-space variants, which declare their colour through
// EnvMapGlobals and so keep it in the same first register.
void EnvMapUpload(uint32_t, uint32_t, uint32_t first) {
    const auto* envmapData = Current<D3D9ShaderDataEnvMap>(D3D9DATAID_ENVMAP);
    QV_ASSERT_MSG(envmapData, "There is no environment map shader data");
    UploadMapColor(envmapData, first);
}

T CubeMapGlobals(T t, uint32_t, uint32_t first, uint32_t sampler) {
    CheckSampler(sampler);
    t = D3D9ShaderTextPrintf(t, "extern uniform samplerCUBE CubeMapSampler%d : register(s%d);\n", sampler, sampler);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 CubeMapColor%d : register(c%d);\n", sampler, first);
}
T CubeMapCode(T t, const State* s) {
    CheckState(s);
    // The cube lookup takes the whole xyz of the texcoord as a direction, where the flat map uses
    // just two components.
    return D3D9ShaderTextPrintf(t, "Current.color.xyz += CubeMapColor%d * texCUBE(CubeMapSampler%d, In.texcoord%d);\n",
                                s->samplerIndex, s->samplerIndex, s->texcoordIndex);
}
void CubeMapUpload(uint32_t, uint32_t, uint32_t first) {
    const auto* cubemapData = Current<D3D9ShaderDataCubeMap>(D3D9DATAID_CUBEMAP);
    QV_ASSERT(cubemapData);
    UploadMapColor(cubemapData, first);
}

T SpecularMapGlobals(T t, uint32_t, uint32_t, uint32_t sampler) {
    CheckSampler(sampler);
    // No colour constant is declared: the map is scaled by the interpolated specular colour, so
    // there is nothing to upload for this effect.
    return D3D9ShaderTextPrintf(t, "extern uniform sampler SpecularMapSampler%d : register(s%d);\n", sampler, sampler);
}
T SpecularMapCode(T t, const State* s) {
    CheckState(s);
    return D3D9ShaderTextPrintf(t, "Current.color.xyz += In.specularAndFog.xyz * tex2D(SpecularMapSampler%d, In.texcoord%d);\n",
                                s->samplerIndex, s->texcoordIndex);
}

T ProjectedMapGlobals(T t, uint32_t, uint32_t, uint32_t sampler) {
    CheckSampler(sampler);
    return D3D9ShaderTextPrintf(t, "extern uniform sampler ProjectedMapSampler%d : register(s%d);\n", sampler, sampler);
}
T ProjectedMapCode(T t, const State* s) {
    CheckState(s);
    // tex2Dproj divides the coordinates by w before the lookup. The result multiplies the colour
    // so far, so effects added after this one are not darkened by the projected map.
    return D3D9ShaderTextPrintf(t, "Current.color.xyz *= tex2Dproj(ProjectedMapSampler%d, In.texcoord%d);\n",
                                s->samplerIndex, s->texcoordIndex);
}

T FresnelEnvMapCode(T t, const State* s) {
    CheckState(s);
    const uint32_t si = s->samplerIndex, ti = s->texcoordIndex;
    t = D3D9ShaderTextPrintf(t, "float3 FresnelEnvMapColor%d;\n", si);
    // The flat lookup uses x and y, which leaves z free to carry the Fresnel factor. A factor of
    // 0.25 adds a quarter of the map's colour.
    t = D3D9ShaderTextPrintf(t, "FresnelEnvMapColor%d = EnvMapColor%d.xyz * In.texcoord%d.z;\n", si, si, ti);
    return D3D9ShaderTextPrintf(t, "Current.color.xyz += FresnelEnvMapColor%d * tex2D(EnvMapSampler%d, In.texcoord%d);\n",
                                si, si, ti);
}
T FresnelCubeMapCode(T t, const State* s) {
    CheckState(s);
    const uint32_t si = s->samplerIndex, ti = s->texcoordIndex;
    t = D3D9ShaderTextPrintf(t, "float3 FresnelCubeMapColor%d;\n", si);
    // Here the lookup direction fills xyz, so the Fresnel factor travels in w.
    t = D3D9ShaderTextPrintf(t, "FresnelCubeMapColor%d = CubeMapColor%d.xyz * In.texcoord%d.w;\n", si, si, ti);
    return D3D9ShaderTextPrintf(t, "Current.color.xyz += FresnelCubeMapColor%d * texCUBE(CubeMapSampler%d, In.texcoord%d);\n",
                                si, si, ti);
}

// ---- the normal and per-pixel lights
T GetNormalGlobals(T t, uint32_t, uint32_t, uint32_t sampler) {
    CheckSampler(sampler);
    // The name has no number, so a shader can hold a single normal map. The code below declares
    // Normal, which the light and environment map effects then read, so this effect must come
    // before them.
    return D3D9ShaderTextPrintf(t, "extern uniform sampler NormalMapSampler : register(s%d);\n", sampler);
}
T GetNormalCode(T t, const State* s) {
    CheckState(s);
    // The normal map is read with the mesh's own UV set, taken from the stage's mapping, and not
    // with a texcoord at the running index. Mapping 2 means texcoord1.
    const uint32_t mapping = s->uvMapping[s->samplerIndex];
    QV_ASSERT(mapping > D3D9UVMAPPING_NA && mapping < D3D9UVMAPPING_MAX);
    // Falls back to the first set when the stage has no mapping, so the subtraction cannot wrap if
    // the assert is compiled out.
    const uint32_t set = mapping > D3D9UVMAPPING_NA ? mapping - 1 : 0;
    t = D3D9ShaderTextPrintf(t, "float4 Normal = tex2D(NormalMapSampler, In.texcoord%d);\n", set);
    // Stretches 0..1 to -1..1: 0 becomes -1, 0.5 becomes 0 and 1 stays 1. Alpha is stretched along
    // with the rest.
    if (s->effect == D3D9PIXELSHADEREFFECT_GETNORMALUNPACK) t = Line(t, "Normal = 2.0 * (Normal - 0.5);\n");
    return t;
}

T AmbientGlobals(T t, uint32_t, uint32_t first, uint32_t) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 AmbientColor : register(c%d);\n", first);
}
// This is an assignment, so it replaces the current colour, alpha included, and has to run before
// the effects that add light.
T AmbientCode(T t, const State*) { return Line(t, "Current.color = AmbientColor;\n"); }
void AmbientUpload(uint32_t, uint32_t, uint32_t first) { ShaderUploads::D3D9AmbientColorUpload(first, 1, 0); }

// Turns an effect number back into its light count: 24 in the directional run gives 24 - 22 + 1 =
// 3. The effect must not lie below the first of its run.
uint32_t LightsOf(uint32_t effect, uint32_t first) { return effect - first + 1; }
const Light* LightOf(uint32_t type, uint32_t i) {
    // An index past the light array gives null instead of reading beyond it, and the upload
    // functions skip null lights.
    return i < QVGDRIVER_MAX_LIGHTS ? S::m_lightsArray.lights[type][i] : nullptr;
}
// n registers of (colour, 1.0) of the lights of one type.
void UploadColors(uint32_t type, uint32_t n, uint32_t first) {
    for (uint32_t i = 0; i < n; ++i) {
        const Light* light = LightOf(type, i);
        // A missing light does not shift the others: light i stays in register first + i, where
        // the generated code looks for it.
        if (light == nullptr) continue;
        const float* c = light->GetColor();
        // The 1.0 in w is not padding for area lights, whose code reads it as the starting value
        // of the falloff.
        const float value[4] = {c[0], c[1], c[2], 1.0f};
        UploadPixel(first + i, value, 1);
    }
}

T DirectionalGlobals(T t, uint32_t effect, uint32_t first, uint32_t) {
    // The array has exactly as many entries as lights, which is why each count has its own effect.
    return D3D9ShaderTextPrintf(t, "extern uniform float4 DirectionalLightsColor[%d] : register(c%d);\n",
                                LightsOf(effect, D3D9PIXELSHADEREFFECT_DIRECTIONAL1), first);
}
T DirectionalCode(T t, const State* s) {
    const uint32_t n = LightsOf(s->effect, D3D9PIXELSHADEREFFECT_DIRECTIONAL1);
    // Declared once ahead of the loop, as declaring it for each light would repeat the name in the
    // same shader scope.
    t = Line(t, "float directionalClamp;\n");
    for (uint32_t i = 0; i < n; ++i) {
        // Texcoord i after the running index holds the vector to light i in the normal map's
        // space. The saturate below cuts negative results, so a light behind the surface adds
        // nothing.
        t = D3D9ShaderTextPrintf(t, "directionalClamp = dot(Normal.xyz, In.texcoord%d.xyz);\n", s->texcoordIndex + i);
        t = Line(t, "directionalClamp = saturate(directionalClamp);\n");
        t = D3D9ShaderTextPrintf(t, "Current.color.xyz += directionalClamp * DirectionalLightsColor[%d].xyz;\n", i);
    }
    return t;
}
void DirectionalUpload(uint32_t effect, uint32_t, uint32_t first) {
    UploadColors(Light::TYPE_DIRECTIONAL, LightsOf(effect, D3D9PIXELSHADEREFFECT_DIRECTIONAL1), first);
}

T PointGlobals(T t, uint32_t effect, uint32_t first, uint32_t) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 PointLightsColor[%d] : register(c%d);\n",
                                LightsOf(effect, D3D9PIXELSHADEREFFECT_POINT1), first);
}
T PointCode(T t, const State* s) {
    const uint32_t n = LightsOf(s->effect, D3D9PIXELSHADEREFFECT_POINT1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t set = s->texcoordIndex + i;
        // The w of each light vector is a factor interpolated from the vertex shader, so light
        // strength varies across the triangle without extra pixel constants.
        t = D3D9ShaderTextPrintf(t, "Current.color.xyz += saturate(dot(Normal.xyz, In.texcoord%d.xyz)) * In.texcoord%d.w * PointLightsColor[%d].xyz;\n",
                                 set, set, i);
    }
    return t;
}
void PointUpload(uint32_t effect, uint32_t, uint32_t first) {
    UploadColors(Light::TYPE_POINT, LightsOf(effect, D3D9PIXELSHADEREFFECT_POINT1), first);
}

T SpotGlobals(T t, uint32_t effect, uint32_t first, uint32_t) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsColor[%d] : register(c%d);\n",
                                LightsOf(effect, D3D9PIXELSHADEREFFECT_SPOT1), first);
}
T SpotCode(T t, const State* s) {
    const uint32_t n = LightsOf(s->effect, D3D9PIXELSHADEREFFECT_SPOT1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t set = s->texcoordIndex + i;
        // Same formula as for point lights. There is no cone test here, so any narrowing of the
        // beam has to arrive in w.
        t = D3D9ShaderTextPrintf(t, "Current.color.xyz += saturate(dot(Normal.xyz, In.texcoord%d.xyz)) * In.texcoord%d.w * SpotLightsColor[%d].xyz;\n",
                                 set, set, i);
    }
    return t;
}
void SpotUpload(uint32_t effect, uint32_t, uint32_t first) {
    UploadColors(Light::TYPE_SPOT, LightsOf(effect, D3D9PIXELSHADEREFFECT_SPOT1), first);
}

T HemisphericalGlobals(T t, uint32_t effect, uint32_t first, uint32_t) {
    // Two registers per light: index 0 holds the first colour and index 1 the second. Light 3
    // therefore starts at first + 6.
    return D3D9ShaderTextPrintf(t, "extern uniform float4 HemisphericalLightsColor[%d][2] : register(c%d);\n",
                                LightsOf(effect, D3D9PIXELSHADEREFFECT_HEMISPHERICAL1), first);
}
T HemisphericalCode(T t, const State* s) {
    const uint32_t n = LightsOf(s->effect, D3D9PIXELSHADEREFFECT_HEMISPHERICAL1);
    t = Line(t, "float4 hemisphericalClamp;\n");
    for (uint32_t g = 0; g < Groups(n); ++g) {
        // With six lights, group 0 handles lights 0 to 3 in xyzw and group 1 handles lights 4 and
        // 5 in xy.
        const uint32_t m = InGroup(n, g), b = 4 * g;
        for (uint32_t k = 0; k < m; ++k)
            t = D3D9ShaderTextPrintf(t, "hemisphericalClamp.%c = dot(Normal.xyz, In.texcoord%d.xyz);\n", kLanes[k],
                                     s->texcoordIndex + b + k);
        // The w of light 0 is 0.5 and serves as both scale and offset for every light, mapping the
        // dot product from -1..1 to 0..1. A normal at right angles to the light gives 0.5, an even
        // mix.
        t = D3D9ShaderTextPrintf(t, "hemisphericalClamp.%s = (hemisphericalClamp.%s * HemisphericalLightsColor[0][0].w) +HemisphericalLightsColor[0][0].w;\n",
                                 kSwizzles[m], kSwizzles[m]);
        for (uint32_t k = 0; k < m; ++k)
            t = D3D9ShaderTextPrintf(t, "Current.color.xyz += lerp(HemisphericalLightsColor[%d][1].xyz,HemisphericalLightsColor[%d][0].xyz,hemisphericalClamp.%c);\n",
                                     b + k, b + k, kLanes[k]);
    }
    return t;
}
void HemisphericalUpload(uint32_t effect, uint32_t, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9PIXELSHADEREFFECT_HEMISPHERICAL1);
    for (uint32_t i = 0; i < n; ++i) {
        const Light* light = LightOf(Light::TYPE_HEMISPHERICAL, i);
        if (light == nullptr) continue;
        const float* c = light->GetColor();
        const float* c2 = light->D3D9GetSecondaryColor();
        // The w values are constants for the shader: 0.5 is the scale and offset read by
        // HemisphericalCode, while 1.0 just fills the register.
        const float values[8] = {c[0], c[1], c[2], 0.5f, c2[0], c2[1], c2[2], 1.0f};
        UploadPixel(first + 2 * i, values, 2);
    }
}

T AreaGlobals(T t, uint32_t effect, uint32_t first, uint32_t) {
    const uint32_t n = LightsOf(effect, D3D9PIXELSHADEREFFECT_AREA1);
    // The radius values come first, four to a register, and the colours follow. Five lights take
    // two radius registers and colours from first + 2, seven registers in total. AreaUpload must
    // use the same layout.
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 AreaLightsRadius[%d] : register(c%d);\n", Groups(n), first);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 AreaLightsColor[%d] : register(c%d);\n", n, first + Groups(n));
}
T AreaCode(T t, const State* s) {
    const uint32_t n = LightsOf(s->effect, D3D9PIXELSHADEREFFECT_AREA1);
    // The vectors are reused by every group, with each group overwriting the lanes it needs before
    // reading them.
    t = Line(t, "float4 areaDistInv, areaAtten;\n");
    for (uint32_t g = 0; g < Groups(n); ++g) {
        const uint32_t m = InGroup(n, g), b = 4 * g;
        for (uint32_t k = 0; k < m; ++k) {
            const uint32_t set = s->texcoordIndex + b + k;
            // Squared length of the light vector. The next line turns it into the inverse
            // distance, and the line after the loop inverts that again to get the distance for the
            // whole group at once.
            t = D3D9ShaderTextPrintf(t, "areaDistInv.%c = dot(In.texcoord%d.xyz, In.texcoord%d.xyz);\n", kLanes[k], set, set);
            t = D3D9ShaderTextPrintf(t, "areaDistInv.%c = 1.0f / sqrt(areaDistInv.%c);\n", kLanes[k], kLanes[k]);
        }
        t = D3D9ShaderTextPrintf(t, "areaAtten.%s = 1.0f / areaDistInv.%s;\n", kSwizzles[m], kSwizzles[m]);
        // Linear falloff: 1.0, from w of the first colour, minus distance times the light's radius
        // value. Distance 2 with a value of 0.25 leaves 0.5, and beyond distance 4 the clamp keeps
        // it at zero. The normal plays no part.
        t = D3D9ShaderTextPrintf(t, "areaAtten.%s = saturate( AreaLightsColor[0].w - (areaAtten.%s * AreaLightsRadius[%d].%s) );\n",
                                 kSwizzles[m], kSwizzles[m], g, kSwizzles[m]);
        for (uint32_t k = 0; k < m; ++k)
            t = D3D9ShaderTextPrintf(t, "Current.color.xyz += areaAtten.%c * AreaLightsColor[%d].xyz;\n", kLanes[k], b + k);
    }
    return t;
}
void AreaUpload(uint32_t effect, uint32_t dirty, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9PIXELSHADEREFFECT_AREA1);
    // The radii follow the transform; the colours only the lights.
    if (dirty & 0x3FC1) {
        // Room for the maximum of eight lights, two registers of four. Starting from zero gives
        // defined values to the unused lanes of the last register.
        float radii[4 * 2] = {};
        for (uint32_t i = 0; i < n; ++i) {
            const Light* light = LightOf(Light::TYPE_AREA, i);
            if (light != nullptr) qvgD3D9GetLocalSpaceRadius(&radii[i], light->GetAttenuationRadius());
        }
        // Whole registers are sent: five lights upload two registers, so eight floats, the last
        // three being zero.
        UploadPixel(first, radii, Groups(n));
    }
    // The colours start after the radius registers, at the same offset that AreaGlobals declared.
    if (dirty & 0x3FC0) UploadColors(Light::TYPE_AREA, n, first + Groups(n));
}

T TangentSpaceEnvMapCode(T t, const State* s) {
    CheckState(s);
    t = Line(t, "float2 EnvMapTexCoords;\n");
    // The two coordinates come from two consecutive texcoords, used as rows that turn the normal
    // into a map position. All four components take part, so the alpha of Normal multiplies the w
    // of each row.
    t = D3D9ShaderTextPrintf(t, "EnvMapTexCoords.x = dot(Normal, In.texcoord%d);\n", s->texcoordIndex);
    t = D3D9ShaderTextPrintf(t, "EnvMapTexCoords.y = dot(Normal, In.texcoord%d);\n", s->texcoordIndex + 1);
    return D3D9ShaderTextPrintf(t, "Current.color.xyz += EnvMapColor%d * tex2D(EnvMapSampler%d, EnvMapTexCoords);\n",
                                s->samplerIndex, s->samplerIndex);
}

}  // namespace

void qvg_D3D9RegisterPixelShaderEffectsEnvMap() {
    // One constant for the map colour and one sampler for the map, as declared by EnvMapGlobals.
    // These counts must match what the globals use, or a later effect could be given the same
    // registers.
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_ENVMAP, 0x10000, 0x2, 1, 1, EnvMapGlobals, EnvMapCode, 0x8,
                                  EnvMapUpload);
}
void qvg_D3D9RegisterPixelShaderEffectsCubeMap() {
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_CUBEMAP, 0x10000, 0x2, 1, 1, CubeMapGlobals, CubeMapCode, 0x8,
                                  CubeMapUpload);
}
void qvg_D3D9RegisterPixelShaderEffectsSpecularMap() {
    // No constants and therefore no upload function; the map takes just a sampler.
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_SPECULARMAP, 0x10040, 0x2, 0, 1, SpecularMapGlobals,
                                  SpecularMapCode, 0, nullptr);
}
void qvg_D3D9RegisterPixelShaderEffectsProjectedMap() {
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_PROJECTEDMAP, 0x10000, 0x2, 0, 1, ProjectedMapGlobals,
                                  ProjectedMapCode, 0, nullptr);
}
void qvg_D3D9RegisterPixelShaderEffectsFresnel() {
    // Reuses the globals and the upload of the plain map, so the Fresnel code must refer to the
    // same EnvMapColor and EnvMapSampler names.
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_FRESNELENVMAP, 0x10000, 0x2, 1, 1, EnvMapGlobals,
                                  FresnelEnvMapCode, 0x8, EnvMapUpload);
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_FRESNELCUBEMAP, 0x10000, 0x2, 1, 1, CubeMapGlobals,
                                  FresnelCubeMapCode, 0x8, CubeMapUpload);
}
void qvg_D3D9RegisterPixelShaderEffectsNormalMap() {
    // The same pair of functions is registered under both numbers, since GetNormalCode tells them
    // apart by the effect in its state.
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_GETNORMAL, 0, 0, 0, 1, GetNormalGlobals, GetNormalCode, 0, nullptr);
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_GETNORMALUNPACK, 0, 0, 0, 1, GetNormalGlobals, GetNormalCode, 0,
                                  nullptr);
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_AMBIENT, 0, 0, 1, 0, AmbientGlobals, AmbientCode, 0x20,
                                  AmbientUpload);
    // One entry per light count, because the array sizes, texcoords and constants all depend on
    // it. The upper limit of 8 matches the cap in the builders and the length of the runs.
    for (uint32_t n = 1; n <= 8; ++n) {
        // The light count in the upper half matches the number of texcoords the code reads, one
        // per light: three lights give 0x30000.
        const uint32_t input = n << 16;
        D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_DIRECTIONAL1 + n - 1, input, 0x2, n, 0, DirectionalGlobals,
                                      DirectionalCode, 0x3FC0, DirectionalUpload);
        D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_POINT1 + n - 1, input, 0x2, n, 0, PointGlobals, PointCode,
                                      0x3FC0, PointUpload);
        D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_SPOT1 + n - 1, input, 0x2, n, 0, SpotGlobals, SpotCode,
                                      0x3FC0, SpotUpload);
        // Two constants per light, for the two colours.
        D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_HEMISPHERICAL1 + n - 1, input, 0x2, 2 * n, 0,
                                      HemisphericalGlobals, HemisphericalCode, 0x3FC0, HemisphericalUpload);
        // One colour per light plus the packed radius registers: six lights need 6 + 2 = 8
        // constants.
        D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_AREA1 + n - 1, input, 0x2, n + Groups(n), 0, AreaGlobals,
                                      AreaCode, 0x3FC0, AreaUpload);
    }
    // The input is 0x20000 here where the plain map has 0x10000, in line with the two texcoords
    // its code reads. Colour, sampler and upload are those of the plain map.
    D3D9RegisterPixelShaderEffect(D3D9PIXELSHADEREFFECT_TANGENTSPACEENVMAP, 0x20000, 0x2, 1, 1, EnvMapGlobals,
                                  TangentSpaceEnvMapCode, 0x8, EnvMapUpload);
}

}  // namespace qv::graphics
