// The 33 map and lighting library shaders: eleven families of a static, a
// skinning and a morphing shader, each a choice of builders and effects with
// its element mask, state masks, data ids and minimum pixel shader version.
// Each registers the library effects its builders use before it starts.
#include "engine/graphics/shaders/library/library_effects.h"
#include "engine/graphics/shaders/library/library_shader_setup.h"
#include "engine/graphics/shaders/library/shader_library.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/vertex_shader.h"

namespace qv::graphics {
namespace {

// Turns a function's address into an integer so that one plain array can hold builder functions
// next to effect ids such as D3D9VERTEXSHADEREFFECT_ENVMAP. F is deduced, so builders with
// different signatures can share a list, and the array itself keeps no mark of which entries are
// addresses. The cast works for a free function or a static member function but not for a pointer
// to a non-static member. It is no constant expression either, so the lists built with it are
// const and cannot be made constexpr.
template <typename F>
uintptr_t B(F function) {
    return reinterpret_cast<uintptr_t>(function);
}
// Takes the array by reference so that N comes from its type: kEnvMapPixel gives 3 and
// kEnvMapVertex gives 5. A pointer or nullptr does not compile here, which means that every
// definition below must name a real array for both its vertex and its pixel list.
template <size_t N>
constexpr uint32_t Count(const uintptr_t (&)[N]) {
    return N;
}

// Covers both stages, because the family has an effect id in its vertex list and an environment
// map update in its pixel list. The static, skinning and morphing definitions all carry this same
// hook, so it may run more than once and has to bear that.
void RegisterEnvMap() {
    qvg_D3D9RegisterVertexShaderEffectsEnvMap();
    qvg_D3D9RegisterPixelShaderEffectsEnvMap();
}
// Kept apart from RegisterEnvMap so that starting a cube map shader does not bring in the
// environment map effects. The Fresnel cube map family does not use this hook; it carries
// RegisterFresnel.
void RegisterCubeMap() {
    qvg_D3D9RegisterVertexShaderEffectsCubeMap();
    qvg_D3D9RegisterPixelShaderEffectsCubeMap();
}
// The specular family names an effect id in its vertex list and another in its pixel list, so both
// halves are needed here.
void RegisterSpecularMap() {
    qvg_D3D9RegisterVertexShaderEffectsSpecularMap();
    qvg_D3D9RegisterPixelShaderEffectsSpecularMap();
}
// Shared by nine definitions: the environment map, cube map and transparency forms of Fresnel,
// each with three deformations. A change here reaches all of them.
void RegisterFresnel() {
    qvg_D3D9RegisterVertexShaderEffectsFresnel();
    qvg_D3D9RegisterPixelShaderEffectsFresnel();
}
// Serves the NormalMap family and the NormalEnvMap family, six definitions in all. NormalEnvMap
// does not call RegisterEnvMap, although it lists D3D9DATAID_ENVMAP as data.
void RegisterNormalMap() {
    qvg_D3D9RegisterVertexShaderEffectsNormalMap();
    qvg_D3D9RegisterPixelShaderEffectsNormalMap();
}
// Registers vertex effects only. The pixel side of this family is a builder function placed
// straight in its list, with no pixel effect id beside it.
void RegisterTextureLighting() { qvg_D3D9RegisterVertexShaderEffectsTextureLighting(); }
void RegisterProjectedMap() {
    qvg_D3D9RegisterVertexShaderEffectsProjectedMap();
    qvg_D3D9RegisterPixelShaderEffectsProjectedMap();
}

// Makes two objects for one shader: the writable s_ object, which lives as long as the program,
// and the constant k description it is started from. Stem is also pasted into the name string, so
// EnvMap gives "D3D9ShaderEnvMapInitialize", the very name of the function ZQ_MAP_FUNCTIONS
// defines later. The list lengths are counted, but numData is typed by hand and must equal the
// length of the data array, or be 0 with nullptr. The deformation is 0 for static, 1 for skinning
// and 2 for morphing.
#define ZQ_MAP_SHADER(Stem, id, deformation, features, elements, minPs, numData, data, vmask, vlist, pmask, plist, reg) \
    Shader s_##Stem;                                                                                                 \
    const LibraryShaderDefinition k##Stem = {"D3D9Shader" #Stem "Initialize", id, deformation, features, elements,    \
                                             minPs, numData, data, vmask, Count(vlist), vlist, pmask, Count(plist),   \
                                             plist, reg};

// One pixel list serves all three shaders of the family, since the deformation changes only the
// vertex side. Each pixel list in this file begins with the UV mapping builder and ends with fog,
// so the fog entry stands after whatever makes the colour.
const uintptr_t kEnvMapPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(qvg_D3D9PixelShaderDescEnvMapUpdate), B(D3D9PixelShaderBuildFog)};
// The pattern for the lit families: texture coordinates, lighting, fog, the family's own effect,
// then the transform. Every vertex list in the file starts with the texture coordinates and ends
// with D3D9VERTEXSHADEREFFECT_TRANSFORM. The skinning and morphing lists insert their deformation
// as the second entry, ahead of lighting.
const uintptr_t kEnvMapVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_ENVMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kEnvMapData[] = {D3D9DATAID_ENVMAP};
// The features value is 2 in each family whose vertex list has D3D9VertexShaderBuildLighting and 0
// in the families without it, so the two should change together. The id 0x8000000A opens a run of
// 33 ids without gaps that ends at 0x8000002A.
ZQ_MAP_SHADER(EnvMap, 0x8000000A, 0, 2, 0x5D, 0, 1, kEnvMapData, 0x113FCC, kEnvMapVertex, 0x51800C, kEnvMapPixel, RegisterEnvMap)
const uintptr_t kEnvMapSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_ENVMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
// Skinning puts its weights and bones in front of the family's own data. In this file the
// deformation ids come first in each data list that has them.
const uint16_t kEnvMapSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES, D3D9DATAID_ENVMAP};
// The element mask is the static one with 0xC000 added: 0x5D | 0xC000 = 0xC05D. The same step
// gives the skinning mask in every family. The data count rises from 1 to 3 for the two skinning
// ids.
ZQ_MAP_SHADER(EnvMapSkinning, 0x8000000B, 1, 2, 0xC05D, 0, 3, kEnvMapSkinningData, 0x113FCC, kEnvMapSkinningVertex, 0x51800C, kEnvMapPixel, RegisterEnvMap)
const uintptr_t kEnvMapMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_ENVMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kEnvMapMorphingData[] = {D3D9DATAID_MORPHDELTA, D3D9DATAID_ENVMAP};
// Morphing adds 0x60000 to the static element mask, so 0x5D becomes 0x6005D, and this holds for
// each family too. Morphing brings one data id where skinning brings two, hence the count of 2.
ZQ_MAP_SHADER(EnvMapMorphing, 0x8000000C, 2, 2, 0x6005D, 0, 2, kEnvMapMorphingData, 0x113FCC, kEnvMapMorphingVertex, 0x51800C, kEnvMapPixel, RegisterEnvMap)

const uintptr_t kNormalMapPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(qvg_D3D9PixelShaderDescNormalMapUpdate), B(D3D9PixelShaderBuildFog)};
// No lighting builder appears here: the normal map update takes that place in the list, and the
// features value is 0 to match. The update stands before fog, unlike the effect ids of the lit
// families, which follow it.
const uintptr_t kNormalMapVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(qvg_D3D9VertexShaderDescNormalMapUpdate), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
// The minimum version uses the Direct3D 9 code for pixel shaders, 0xFFFF in the high half, then
// the major and minor numbers in a byte each: 0xFFFF0101 is 1.1. A definition that passes 0 sits
// below every such code. The static shader has no data of its own, so it passes 0 and nullptr.
ZQ_MAP_SHADER(NormalMap, 0x8000000D, 0, 0, 0x800DD, 0xFFFF0101, 0, nullptr, 0x113FC4, kNormalMapVertex, 0x51BFD4, kNormalMapPixel, RegisterNormalMap)
const uintptr_t kNormalMapSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(qvg_D3D9VertexShaderDescNormalMapSkinningUpdate), B(qvg_D3D9VertexShaderDescNormalMapUpdate), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kNormalMapSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES};
// The skinning step in this list is the normal map's own function and not
// D3D9VertexShaderDescriptor::SkinningUpdate, which the lit families use. Exchanging it for the
// common one would change what this family builds. The element mask still follows the usual sum:
// 0x800DD | 0xC000 = 0x8C0DD.
ZQ_MAP_SHADER(NormalMapSkinning, 0x8000000E, 1, 0, 0x8C0DD, 0xFFFF0101, 2, kNormalMapSkinningData, 0x113FCC, kNormalMapSkinningVertex, 0x51BFD4, kNormalMapPixel, RegisterNormalMap)
const uintptr_t kNormalMapMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(qvg_D3D9VertexShaderDescNormalMapUpdate), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kNormalMapMorphingData[] = {D3D9DATAID_MORPHDELTA};
// Morphing goes back to the common MorphingUpdate, so within this family only skinning has a
// special step. The mask is 0x800DD | 0x60000 = 0xE00DD, where the two high parts 0x8 and 0x6 join
// to 0xE.
ZQ_MAP_SHADER(NormalMapMorphing, 0x8000000F, 2, 0, 0xE00DD, 0xFFFF0101, 1, kNormalMapMorphingData, 0x113FCC, kNormalMapMorphingVertex, 0x51BFD4, kNormalMapPixel, RegisterNormalMap)

const uintptr_t kNormalEnvMapPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(qvg_D3D9PixelShaderDescNormalEnvMapUpdate), B(D3D9PixelShaderBuildFog)};
// Has the same shape as kNormalMapVertex with another update function in the second place. The
// environment map is handled inside that function and its pixel counterpart, so no separate
// environment map effect id is listed.
const uintptr_t kNormalEnvMapVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(qvg_D3D9VertexShaderDescNormalEnvMapUpdate), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kNormalEnvMapData[] = {D3D9DATAID_ENVMAP};
// Asks for pixel shader 2.0 (0xFFFF0200), the highest minimum in this file. The pixel state mask
// is the NormalMap one with 0x8 added: 0x51BFD4 | 0x8 = 0x51BFDC. Its element masks equal those of
// NormalMap for each deformation.
ZQ_MAP_SHADER(NormalEnvMap, 0x80000010, 0, 0, 0x800DD, 0xFFFF0200, 1, kNormalEnvMapData, 0x113FC4, kNormalEnvMapVertex, 0x51BFDC, kNormalEnvMapPixel, RegisterNormalMap)
const uintptr_t kNormalEnvMapSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(qvg_D3D9VertexShaderDescNormalEnvMapSkinningUpdate), B(qvg_D3D9VertexShaderDescNormalEnvMapUpdate), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kNormalEnvMapSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES, D3D9DATAID_ENVMAP};
// The ids are out of step here: skinning has 0x80000012 and morphing 0x80000011, the reverse of
// the families above. An id therefore cannot be worked out as the static id plus the deformation
// number.
ZQ_MAP_SHADER(NormalEnvMapSkinning, 0x80000012, 1, 0, 0x8C0DD, 0xFFFF0200, 3, kNormalEnvMapSkinningData, 0x113FCC, kNormalEnvMapSkinningVertex, 0x51BFDC, kNormalEnvMapPixel, RegisterNormalMap)
const uintptr_t kNormalEnvMapMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(qvg_D3D9VertexShaderDescNormalEnvMapUpdate), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kNormalEnvMapMorphingData[] = {D3D9DATAID_MORPHDELTA, D3D9DATAID_ENVMAP};
// The two data ids are the morph delta and the environment map. The common MorphingUpdate is used
// again, as in NormalMapMorphing.
ZQ_MAP_SHADER(NormalEnvMapMorphing, 0x80000011, 2, 0, 0xE00DD, 0xFFFF0200, 2, kNormalEnvMapMorphingData, 0x113FCC, kNormalEnvMapMorphingVertex, 0x51BFDC, kNormalEnvMapPixel, RegisterNormalMap)

const uintptr_t kLightMapPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(qvg_D3D9PixelShaderDescLightMapUpdate), B(D3D9PixelShaderBuildFog)};
const uintptr_t kLightMapVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(qvg_D3D9VertexShaderDescLightMapUpdate), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
// The one family whose hook is nullptr: its lists hold builder functions and the common transform
// effect, and no effect of its own needs registering. The element mask 0xDD is the usual 0x5D with
// 0x80 added, a bit the NormalMap and NormalEnvMap masks also have.
ZQ_MAP_SHADER(LightMap, 0x80000013, 0, 0, 0xDD, 0, 0, nullptr, 0x113FC4, kLightMapVertex, 0x518004, kLightMapPixel, nullptr)
const uintptr_t kLightMapSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate), B(qvg_D3D9VertexShaderDescLightMapUpdate), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kLightMapSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES};
// Unlike the normal map families, this one skins with the common SkinningUpdate, placed before the
// light map update. All three light map shaders keep the same vertex state mask, 0x113FC4.
ZQ_MAP_SHADER(LightMapSkinning, 0x80000014, 1, 0, 0xC0DD, 0, 2, kLightMapSkinningData, 0x113FC4, kLightMapSkinningVertex, 0x518004, kLightMapPixel, nullptr)
const uintptr_t kLightMapMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(qvg_D3D9VertexShaderDescLightMapUpdate), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kLightMapMorphingData[] = {D3D9DATAID_MORPHDELTA};
ZQ_MAP_SHADER(LightMapMorphing, 0x80000015, 2, 0, 0x600DD, 0, 1, kLightMapMorphingData, 0x113FC4, kLightMapMorphingVertex, 0x518004, kLightMapPixel, nullptr)

const uintptr_t kCubeMapPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(qvg_D3D9PixelShaderDescCubeMapUpdate), B(D3D9PixelShaderBuildFog)};
// Differs from kEnvMapVertex only in its effect id, so the two families should stay in step when
// the common lit order changes. What sets them apart otherwise is the pixel update, the data id
// and the registration hook.
const uintptr_t kCubeMapVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_CUBEMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kCubeMapData[] = {D3D9DATAID_CUBEMAP};
ZQ_MAP_SHADER(CubeMap, 0x80000016, 0, 2, 0x5D, 0, 1, kCubeMapData, 0x113FCC, kCubeMapVertex, 0x51800C, kCubeMapPixel, RegisterCubeMap)
const uintptr_t kCubeMapSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_CUBEMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kCubeMapSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES, D3D9DATAID_CUBEMAP};
ZQ_MAP_SHADER(CubeMapSkinning, 0x80000017, 1, 2, 0xC05D, 0, 3, kCubeMapSkinningData, 0x113FCC, kCubeMapSkinningVertex, 0x51800C, kCubeMapPixel, RegisterCubeMap)
const uintptr_t kCubeMapMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_CUBEMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kCubeMapMorphingData[] = {D3D9DATAID_MORPHDELTA, D3D9DATAID_CUBEMAP};
ZQ_MAP_SHADER(CubeMapMorphing, 0x80000018, 2, 2, 0x6005D, 0, 2, kCubeMapMorphingData, 0x113FCC, kCubeMapMorphingVertex, 0x51800C, kCubeMapPixel, RegisterCubeMap)

const uintptr_t kSpecularMapPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(D3D9PixelShaderBuildBaseColor), D3D9PIXELSHADEREFFECT_SPECULARMAP, B(D3D9PixelShaderBuildFog)};
const uintptr_t kSpecularMapVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_SPECULARMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kSpecularMapData[] = {D3D9DATAID_SPECULARMAP};
// The specular map is the static shader's only data. Its skinning and morphing forms keep the same
// pixel list and pixel state mask and put their deformation data in front of this id.
ZQ_MAP_SHADER(SpecularMap, 0x80000019, 0, 2, 0x5D, 0, 1, kSpecularMapData, 0x113FC4, kSpecularMapVertex, 0x51800C, kSpecularMapPixel, RegisterSpecularMap)
const uintptr_t kSpecularMapSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_SPECULARMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kSpecularMapSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES, D3D9DATAID_SPECULARMAP};
ZQ_MAP_SHADER(SpecularMapSkinning, 0x8000001A, 1, 2, 0xC05D, 0, 3, kSpecularMapSkinningData, 0x113FCC, kSpecularMapSkinningVertex, 0x51800C, kSpecularMapPixel, RegisterSpecularMap)
const uintptr_t kSpecularMapMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_SPECULARMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kSpecularMapMorphingData[] = {D3D9DATAID_MORPHDELTA, D3D9DATAID_SPECULARMAP};
ZQ_MAP_SHADER(SpecularMapMorphing, 0x8000001B, 2, 2, 0x6005D, 0, 2, kSpecularMapMorphingData, 0x113FCC, kSpecularMapMorphingVertex, 0x51800C, kSpecularMapPixel, RegisterSpecularMap)

const uintptr_t kFresnelEnvMapPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(qvg_D3D9PixelShaderDescEnvMapFresnelUpdate), B(D3D9PixelShaderBuildFog)};
const uintptr_t kFresnelEnvMapVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_FRESNELENVMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kFresnelEnvMapData[] = {D3D9DATAID_ENVMAP, D3D9DATAID_FRESNELCOEFFICIENTS};
// Needs both the environment map and the Fresnel coefficients, so the data counts are 2, 4 and 3
// for static, skinning and morphing. The minimum 0xFFFF0104 is pixel shader 1.4, while the plain
// EnvMap family passes 0.
ZQ_MAP_SHADER(FresnelEnvMap, 0x8000001C, 0, 2, 0x5D, 0xFFFF0104, 2, kFresnelEnvMapData, 0x113FCC, kFresnelEnvMapVertex, 0x51800C, kFresnelEnvMapPixel, RegisterFresnel)
const uintptr_t kFresnelEnvMapSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_FRESNELENVMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kFresnelEnvMapSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES, D3D9DATAID_ENVMAP, D3D9DATAID_FRESNELCOEFFICIENTS};
ZQ_MAP_SHADER(FresnelEnvMapSkinning, 0x8000001D, 1, 2, 0xC05D, 0xFFFF0104, 4, kFresnelEnvMapSkinningData, 0x113FCC, kFresnelEnvMapSkinningVertex, 0x51800C, kFresnelEnvMapPixel, RegisterFresnel)
const uintptr_t kFresnelEnvMapMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_FRESNELENVMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kFresnelEnvMapMorphingData[] = {D3D9DATAID_MORPHDELTA, D3D9DATAID_ENVMAP, D3D9DATAID_FRESNELCOEFFICIENTS};
ZQ_MAP_SHADER(FresnelEnvMapMorphing, 0x8000001E, 2, 2, 0x6005D, 0xFFFF0104, 3, kFresnelEnvMapMorphingData, 0x113FCC, kFresnelEnvMapMorphingVertex, 0x51800C, kFresnelEnvMapPixel, RegisterFresnel)

const uintptr_t kFresnelCubeMapPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(qvg_D3D9PixelShaderDescCubeMapFresnelUpdate), B(D3D9PixelShaderBuildFog)};
const uintptr_t kFresnelCubeMapVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_FRESNELCUBEMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kFresnelCubeMapData[] = {D3D9DATAID_CUBEMAP, D3D9DATAID_FRESNELCOEFFICIENTS};
// Repeats the FresnelEnvMap family with the cube map in place of the environment map: the masks,
// counts, minimum version and hook are equal, and only the ids, the map data, the vertex effect
// and the pixel update differ.
ZQ_MAP_SHADER(FresnelCubeMap, 0x8000001F, 0, 2, 0x5D, 0xFFFF0104, 2, kFresnelCubeMapData, 0x113FCC, kFresnelCubeMapVertex, 0x51800C, kFresnelCubeMapPixel, RegisterFresnel)
const uintptr_t kFresnelCubeMapSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_FRESNELCUBEMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kFresnelCubeMapSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES, D3D9DATAID_CUBEMAP, D3D9DATAID_FRESNELCOEFFICIENTS};
ZQ_MAP_SHADER(FresnelCubeMapSkinning, 0x80000020, 1, 2, 0xC05D, 0xFFFF0104, 4, kFresnelCubeMapSkinningData, 0x113FCC, kFresnelCubeMapSkinningVertex, 0x51800C, kFresnelCubeMapPixel, RegisterFresnel)
const uintptr_t kFresnelCubeMapMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_FRESNELCUBEMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kFresnelCubeMapMorphingData[] = {D3D9DATAID_MORPHDELTA, D3D9DATAID_CUBEMAP, D3D9DATAID_FRESNELCOEFFICIENTS};
ZQ_MAP_SHADER(FresnelCubeMapMorphing, 0x80000021, 2, 2, 0x6005D, 0xFFFF0104, 3, kFresnelCubeMapMorphingData, 0x113FCC, kFresnelCubeMapMorphingVertex, 0x51800C, kFresnelCubeMapPixel, RegisterFresnel)

const uintptr_t kFresnelTransparencyPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(D3D9PixelShaderBuildBaseColor), B(D3D9PixelShaderBuildFog)};
const uintptr_t kFresnelTransparencyVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_FRESNELTRANSPARENCY, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kFresnelTransparencyData[] = {D3D9DATAID_FRESNELCOEFFICIENTS};
ZQ_MAP_SHADER(FresnelTransparency, 0x80000022, 0, 2, 0x5D, 0, 1, kFresnelTransparencyData, 0x113FCC, kFresnelTransparencyVertex, 0x51800C, kFresnelTransparencyPixel, RegisterFresnel)
const uintptr_t kFresnelTransparencySkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_FRESNELTRANSPARENCY, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kFresnelTransparencySkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES, D3D9DATAID_FRESNELCOEFFICIENTS};
ZQ_MAP_SHADER(FresnelTransparencySkinning, 0x80000023, 1, 2, 0xC05D, 0, 3, kFresnelTransparencySkinningData, 0x113FCC, kFresnelTransparencySkinningVertex, 0x51800C, kFresnelTransparencyPixel, RegisterFresnel)
const uintptr_t kFresnelTransparencyMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_FRESNELTRANSPARENCY, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kFresnelTransparencyMorphingData[] = {D3D9DATAID_MORPHDELTA, D3D9DATAID_FRESNELCOEFFICIENTS};
ZQ_MAP_SHADER(FresnelTransparencyMorphing, 0x80000024, 2, 2, 0x6005D, 0, 2, kFresnelTransparencyMorphingData, 0x113FCC, kFresnelTransparencyMorphingVertex, 0x51800C, kFresnelTransparencyPixel, RegisterFresnel)

const uintptr_t kTextureLightingPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(qvg_D3D9PixelShaderDescTextureLightingUpdate), B(D3D9PixelShaderBuildFog)};
// Here fog stands before the texture lighting update, whereas the normal map and light map lists
// have their update before fog. Keep this difference in mind when copying a list from one family
// to another.
const uintptr_t kTextureLightingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderBuildFog), B(qvg_D3D9VertexShaderDescTextureLightingUpdate), D3D9VERTEXSHADEREFFECT_TRANSFORM};
ZQ_MAP_SHADER(TextureLighting, 0x80000025, 0, 0, 0x5D, 0, 0, nullptr, 0x113FC4, kTextureLightingVertex, 0x518004, kTextureLightingPixel, RegisterTextureLighting)
const uintptr_t kTextureLightingSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate), B(D3D9VertexShaderBuildFog), B(qvg_D3D9VertexShaderDescTextureLightingUpdate), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kTextureLightingSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES};
// Skinning is 0x80000027 and morphing 0x80000026, in the same swapped order as NormalEnvMap. The
// family adds no data of its own, so these two shaders list only the deformation ids.
ZQ_MAP_SHADER(TextureLightingSkinning, 0x80000027, 1, 0, 0xC05D, 0, 2, kTextureLightingSkinningData, 0x113FCC, kTextureLightingSkinningVertex, 0x518004, kTextureLightingPixel, RegisterTextureLighting)
const uintptr_t kTextureLightingMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(D3D9VertexShaderBuildFog), B(qvg_D3D9VertexShaderDescTextureLightingUpdate), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kTextureLightingMorphingData[] = {D3D9DATAID_MORPHDELTA};
ZQ_MAP_SHADER(TextureLightingMorphing, 0x80000026, 2, 0, 0x6005D, 0, 1, kTextureLightingMorphingData, 0x113FCC, kTextureLightingMorphingVertex, 0x518004, kTextureLightingPixel, RegisterTextureLighting)

const uintptr_t kProjectedMapPixel[] = {B(D3D9PixelShaderBuildUVMapping), B(D3D9PixelShaderBuildBaseColor), D3D9PIXELSHADEREFFECT_PROJECTEDMAP, B(D3D9PixelShaderBuildFog)};
const uintptr_t kProjectedMapVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_PROJECTEDMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kProjectedMapData[] = {D3D9DATAID_PROJECTEDMAP};
// Asks for pixel shader 1.4, though its pixel state mask 0x518004 is the one used by LightMap and
// TextureLighting, which pass 0.
ZQ_MAP_SHADER(ProjectedMap, 0x80000028, 0, 2, 0x5D, 0xFFFF0104, 1, kProjectedMapData, 0x113FCC, kProjectedMapVertex, 0x518004, kProjectedMapPixel, RegisterProjectedMap)
const uintptr_t kProjectedMapSkinningVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_PROJECTEDMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kProjectedMapSkinningData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES, D3D9DATAID_PROJECTEDMAP};
// Takes the last id of the run, 0x8000002A, while the morphing shader after it has 0x80000029.
ZQ_MAP_SHADER(ProjectedMapSkinning, 0x8000002A, 1, 2, 0xC05D, 0xFFFF0104, 3, kProjectedMapSkinningData, 0x113FCC, kProjectedMapSkinningVertex, 0x518004, kProjectedMapPixel, RegisterProjectedMap)
const uintptr_t kProjectedMapMorphingVertex[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate), B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_PROJECTEDMAP, D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uint16_t kProjectedMapMorphingData[] = {D3D9DATAID_MORPHDELTA, D3D9DATAID_PROJECTEDMAP};
ZQ_MAP_SHADER(ProjectedMapMorphing, 0x80000029, 2, 2, 0x6005D, 0xFFFF0104, 2, kProjectedMapMorphingData, 0x113FCC, kProjectedMapMorphingVertex, 0x518004, kProjectedMapPixel, RegisterProjectedMap)

#undef ZQ_MAP_SHADER

}  // namespace

// Defines the two public functions of a shader. They stand outside the unnamed namespace to have
// external linkage, which the table in shader_library.cpp needs, yet can still reach the s_ and k
// objects made above. Both work on the same s_ object, but only the start needs the description.
// For LightMap this gives D3D9ShaderLightMapInitialize and D3D9ShaderLightMapRelease, both on
// s_LightMap.
#define ZQ_MAP_FUNCTIONS(Stem)                                                                        \
    Shader* D3D9Shader##Stem##Initialize() { return InitializeLibraryShader(&s_##Stem, k##Stem); } \
    Shader* D3D9Shader##Stem##Release() { return ReleaseLibraryShader(&s_##Stem); }

// One line for each ZQ_MAP_SHADER above. The order here has no effect at run time, since kShaders
// decides when each shader starts. A new shader needs its definition, a line here and a row in
// kShaders; without that row the library neither starts nor releases it.
ZQ_MAP_FUNCTIONS(EnvMap)
ZQ_MAP_FUNCTIONS(EnvMapSkinning)
ZQ_MAP_FUNCTIONS(EnvMapMorphing)
ZQ_MAP_FUNCTIONS(NormalMap)
ZQ_MAP_FUNCTIONS(NormalMapSkinning)
ZQ_MAP_FUNCTIONS(NormalMapMorphing)
ZQ_MAP_FUNCTIONS(NormalEnvMap)
ZQ_MAP_FUNCTIONS(NormalEnvMapSkinning)
ZQ_MAP_FUNCTIONS(NormalEnvMapMorphing)
ZQ_MAP_FUNCTIONS(LightMap)
ZQ_MAP_FUNCTIONS(LightMapSkinning)
ZQ_MAP_FUNCTIONS(LightMapMorphing)
ZQ_MAP_FUNCTIONS(CubeMap)
ZQ_MAP_FUNCTIONS(CubeMapSkinning)
ZQ_MAP_FUNCTIONS(CubeMapMorphing)
ZQ_MAP_FUNCTIONS(SpecularMap)
ZQ_MAP_FUNCTIONS(SpecularMapSkinning)
ZQ_MAP_FUNCTIONS(SpecularMapMorphing)
ZQ_MAP_FUNCTIONS(FresnelEnvMap)
ZQ_MAP_FUNCTIONS(FresnelEnvMapSkinning)
ZQ_MAP_FUNCTIONS(FresnelEnvMapMorphing)
ZQ_MAP_FUNCTIONS(FresnelCubeMap)
ZQ_MAP_FUNCTIONS(FresnelCubeMapSkinning)
ZQ_MAP_FUNCTIONS(FresnelCubeMapMorphing)
ZQ_MAP_FUNCTIONS(FresnelTransparency)
ZQ_MAP_FUNCTIONS(FresnelTransparencySkinning)
ZQ_MAP_FUNCTIONS(FresnelTransparencyMorphing)
ZQ_MAP_FUNCTIONS(TextureLighting)
ZQ_MAP_FUNCTIONS(TextureLightingSkinning)
ZQ_MAP_FUNCTIONS(TextureLightingMorphing)
ZQ_MAP_FUNCTIONS(ProjectedMap)
ZQ_MAP_FUNCTIONS(ProjectedMapSkinning)
ZQ_MAP_FUNCTIONS(ProjectedMapMorphing)

#undef ZQ_MAP_FUNCTIONS

}  // namespace qv::graphics
