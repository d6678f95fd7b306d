// The nine generic library shaders: choices of the engine's default builders
// and effects with their element masks, deformations and state masks.
#include "engine/graphics/shaders/library/library_shader_setup.h"
#include "engine/graphics/shaders/library/shader_library.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/vertex_shader.h"

namespace qv::graphics {
namespace {

// Describes the generic shaders as constant tables and gives each one an Initialize and a Release
// function working on its own static Shader. An effect list mixes builder functions with plain
// effect ids in one integer array, and B converts the functions to that form. ZQ_GENERIC_SHADER
// ties a vertex list and a pixel list to masks and data ids in a definition, which
// ZQ_GENERIC_FUNCTIONS then hands to the library's setup calls. Definitions point at the lists
// instead of copying them, so the lists have to stay static.
template <typename F>
uintptr_t B(F function) {
    return reinterpret_cast<uintptr_t>(function);
}

// The casts in B are not constant expressions, so these lists cannot be made constexpr.
const uintptr_t kPixelTextured[] = {B(D3D9PixelShaderBuildUVMapping), B(D3D9PixelShaderBuildBaseColor),
                                    B(D3D9PixelShaderBuildFog)};
const uintptr_t kPixelConstantColor[] = {D3D9PIXELSHADEREFFECT_MATERIALCOLOR, B(D3D9PixelShaderBuildFog)};

const uintptr_t kVertex2D[] = {B(D3D9VertexShaderBuildColor), B(D3D9VertexShaderBuildFog),
                               D3D9VERTEXSHADEREFFECT_TRANSFORM2D};
const uintptr_t kVertex3DStatic[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderBuildLighting),
                                     B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
// The fog builder is present in spite of the name. The list differs from kVertex2D only in its
// last entry, TRANSFORM instead of TRANSFORM2D.
const uintptr_t kVertexNoLightNoFog[] = {B(D3D9VertexShaderBuildColor), B(D3D9VertexShaderBuildFog),
                                         D3D9VERTEXSHADEREFFECT_TRANSFORM};
// This is kVertex3DStatic with the skinning step put in before lighting; kVertexMorphing has its
// own step at the same place. B accepts these class members only because they are static: a
// pointer to a non-static member would not convert.
const uintptr_t kVertexSkinning[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::SkinningUpdate),
                                     B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog),
                                     D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uintptr_t kVertexMorphing[] = {B(D3D9VertexShaderBuildTexcoords), B(D3D9VertexShaderDescriptor::MorphingUpdate),
                                     B(D3D9VertexShaderBuildLighting), B(D3D9VertexShaderBuildFog),
                                     D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uintptr_t kVertexPointSprite[] = {B(D3D9VertexShaderBuildColor), B(D3D9VertexShaderBuildFog),
                                        D3D9VERTEXSHADEREFFECT_TRANSFORM, D3D9VERTEXSHADEREFFECT_POINTSIZE};
const uintptr_t kVertexConstantColor[] = {B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uintptr_t kVertexSkinningConstantColor[] = {B(D3D9VertexShaderDescriptor::SkinningUpdate),
                                                  B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};
const uintptr_t kVertexMorphingConstantColor[] = {B(D3D9VertexShaderDescriptor::MorphingUpdate),
                                                  B(D3D9VertexShaderBuildFog), D3D9VERTEXSHADEREFFECT_TRANSFORM};

// A definition receives these arrays as bare pointers, so the numData given beside them has to
// match by hand: 2 for kSkinData, 1 for kMorphData.
const uint16_t kSkinData[] = {D3D9DATAID_SKINWEIGHTS, D3D9DATAID_SKINBONES};
const uint16_t kMorphData[] = {D3D9DATAID_MORPHDELTA};

// Takes the length from the array type, so a list can grow without a second edit: kVertex3DStatic
// gives 4. A plain pointer would not compile here.
template <size_t N>
constexpr uint32_t Count(const uintptr_t (&)[N]) {
    return N;
}

// The stem names the Shader, the definition and the text in it: Generic2D gives s_Generic2D,
// kGeneric2D and "D3D9ShaderGeneric2DInitialize", the name of the function made further down. The
// values are placed by position, so their order has to follow the fields of
// LibraryShaderDefinition.
#define ZQ_GENERIC_SHADER(Stem, id, deformation, features, elements, numData, data, vmask, vlist, pmask, plist) \
    Shader s_##Stem;                                                                                          \
    const LibraryShaderDefinition k##Stem = {"D3D9Shader" #Stem "Initialize", id, deformation, features,      \
                                             elements, 0, numData, data, vmask, Count(vlist), vlist, pmask,    \
                                             Count(plist), plist};

// Some values go together and should be changed together. Deformation 1 comes with kSkinData and 2
// with kMorphData, and both add 0x8 to the vertex mask, as in 0x113FC4 and 0x113FCC. Feature value
// 2 appears just where the vertex list has the lighting builder.
ZQ_GENERIC_SHADER(Generic2D, 0x80000001, 0, 0, 0x5A, 0, nullptr, 0x103FC4, kVertex2D, 0x508004, kPixelTextured)
ZQ_GENERIC_SHADER(Generic3DStatic, 0x80000002, 0, 2, 0x5D, 0, nullptr, 0x113FC4, kVertex3DStatic, 0x518004,
                  kPixelTextured)
ZQ_GENERIC_SHADER(Generic3DStaticNoLightNoFog, 0x80000003, 0, 0, 0x59, 0, nullptr, 0x100004, kVertexNoLightNoFog,
                  0x508004, kPixelTextured)
ZQ_GENERIC_SHADER(Generic3DSkinning, 0x80000004, 1, 2, 0xC05D, 2, kSkinData, 0x113FCC, kVertexSkinning, 0x518004,
                  kPixelTextured)
ZQ_GENERIC_SHADER(Generic3DMorphing, 0x80000005, 2, 2, 0x6005D, 1, kMorphData, 0x113FCC, kVertexMorphing, 0x518004,
                  kPixelTextured)
ZQ_GENERIC_SHADER(GenericPointSprite, 0x80000006, 0, 0, 0x10059, 0, nullptr, 0x910004, kVertexPointSprite, 0x518004,
                  kPixelTextured)
ZQ_GENERIC_SHADER(Generic3DStaticConstantColor, 0x80000007, 0, 0, 0x1, 0, nullptr, 0x110004, kVertexConstantColor,
                  0x110004, kPixelConstantColor)
ZQ_GENERIC_SHADER(Generic3DSkinningConstantColor, 0x80000008, 1, 0, 0x1, 2, kSkinData, 0x11000C,
                  kVertexSkinningConstantColor, 0x110004, kPixelConstantColor)
ZQ_GENERIC_SHADER(Generic3DMorphingConstantColor, 0x80000009, 2, 0, 0x20001, 1, kMorphData, 0x11000C,
                  kVertexMorphingConstantColor, 0x110004, kPixelConstantColor)

#undef ZQ_GENERIC_SHADER

}  // namespace

// These functions stand outside the unnamed namespace so that other files can link to them, while
// the Shader and definition they use stay private to this one.
#define ZQ_GENERIC_FUNCTIONS(Stem)                                                                        \
    Shader* D3D9Shader##Stem##Initialize() { return InitializeLibraryShader(&s_##Stem, k##Stem); }     \
    Shader* D3D9Shader##Stem##Release() { return ReleaseLibraryShader(&s_##Stem); }

// Each stem needs its ZQ_GENERIC_SHADER line above, or s_ and k names are undeclared; a new shader
// therefore takes one line in both lists.
ZQ_GENERIC_FUNCTIONS(Generic2D)
ZQ_GENERIC_FUNCTIONS(Generic3DStatic)
ZQ_GENERIC_FUNCTIONS(Generic3DStaticNoLightNoFog)
ZQ_GENERIC_FUNCTIONS(Generic3DSkinning)
ZQ_GENERIC_FUNCTIONS(Generic3DMorphing)
ZQ_GENERIC_FUNCTIONS(GenericPointSprite)
ZQ_GENERIC_FUNCTIONS(Generic3DStaticConstantColor)
ZQ_GENERIC_FUNCTIONS(Generic3DSkinningConstantColor)
ZQ_GENERIC_FUNCTIONS(Generic3DMorphingConstantColor)

#undef ZQ_GENERIC_FUNCTIONS

}  // namespace qv::graphics
