// The effects the map and lighting library shaders add to the generators
// (pixel 13 to 62, vertex 85 to 136), the functions that register them, and
// the library's own builders. Registering an effect again rewrites the same
// entry, so each shader's initialiser registers what its builders use.
#pragma once

#include <cstdint>

namespace qv::graphics {

// Forward declarations are enough, since the builders take the descriptors by pointer.
struct D3D9PixelShaderDescriptor;
struct D3D9VertexShaderDescriptor;

// The values are effect numbers, and the builders compute some of them from literal bases. Moving
// an entry means changing those bases in step.
enum : uint32_t {
    D3D9PIXELSHADEREFFECT_ENVMAP = 13,
    D3D9PIXELSHADEREFFECT_CUBEMAP = 14,
    D3D9PIXELSHADEREFFECT_SPECULARMAP = 15,
    D3D9PIXELSHADEREFFECT_PROJECTEDMAP = 16,
    D3D9PIXELSHADEREFFECT_FRESNELENVMAP = 17,
    D3D9PIXELSHADEREFFECT_FRESNELCUBEMAP = 18,
    // Both normal effects share one generator, which checks the number to decide whether to write
    // the unpacking line.
    D3D9PIXELSHADEREFFECT_GETNORMAL = 19,
    D3D9PIXELSHADEREFFECT_GETNORMALUNPACK = 20,
    D3D9PIXELSHADEREFFECT_AMBIENT = 21,
    // Starts five runs of eight, one number per light count: directional 22 to 29, point 30 to 37,
    // spot 38 to 45, hemispherical 46 to 53 and area 54 to 61.
    D3D9PIXELSHADEREFFECT_DIRECTIONAL1 = 22,
    D3D9PIXELSHADEREFFECT_POINT1 = 30,
    D3D9PIXELSHADEREFFECT_SPOT1 = 38,
    D3D9PIXELSHADEREFFECT_HEMISPHERICAL1 = 46,
    D3D9PIXELSHADEREFFECT_AREA1 = 54,
    D3D9PIXELSHADEREFFECT_TANGENTSPACEENVMAP = 62,

    D3D9VERTEXSHADEREFFECT_ENVMAP = 85,
    D3D9VERTEXSHADEREFFECT_CUBEMAP = 86,
    D3D9VERTEXSHADEREFFECT_SPECULARMAP = 87,
    D3D9VERTEXSHADEREFFECT_PROJECTEDMAP = 88,
    // One of these four is picked by the type of the first light, with spot lights using the point
    // entry.
    D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGDIRECTIONAL = 89,
    D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGPOINT = 90,
    D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGAREA = 91,
    D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGHEMISPHERICAL = 92,
    D3D9VERTEXSHADEREFFECT_FRESNELENVMAP = 93,
    D3D9VERTEXSHADEREFFECT_FRESNELCUBEMAP = 94,
    D3D9VERTEXSHADEREFFECT_FRESNELTRANSPARENCY = 95,
    // The same five runs on the vertex side, 96 to 135. Effect 98 stands for three directional
    // lights, not for the third one.
    D3D9VERTEXSHADEREFFECT_TANGENTSPACEDIRECTIONAL1 = 96,
    D3D9VERTEXSHADEREFFECT_TANGENTSPACEPOINT1 = 104,
    D3D9VERTEXSHADEREFFECT_TANGENTSPACESPOT1 = 112,
    D3D9VERTEXSHADEREFFECT_TANGENTSPACEHEMISPHERICAL1 = 120,
    D3D9VERTEXSHADEREFFECT_TANGENTSPACEAREA1 = 128,
    D3D9VERTEXSHADEREFFECT_TANGENTSPACEENVMAP = 136,
};

void qvg_D3D9RegisterPixelShaderEffectsEnvMap();
void qvg_D3D9RegisterPixelShaderEffectsCubeMap();
void qvg_D3D9RegisterPixelShaderEffectsSpecularMap();
void qvg_D3D9RegisterPixelShaderEffectsProjectedMap();
// Covers both the environment map and the cube map variant.
void qvg_D3D9RegisterPixelShaderEffectsFresnel();
// Fills pixel effects 19 to 62 completely, including the tangent-space environment map.
void qvg_D3D9RegisterPixelShaderEffectsNormalMap();
void qvg_D3D9RegisterVertexShaderEffectsEnvMap();
void qvg_D3D9RegisterVertexShaderEffectsCubeMap();
void qvg_D3D9RegisterVertexShaderEffectsSpecularMap();
void qvg_D3D9RegisterVertexShaderEffectsProjectedMap();
void qvg_D3D9RegisterVertexShaderEffectsTextureLighting();
void qvg_D3D9RegisterVertexShaderEffectsFresnel();
void qvg_D3D9RegisterVertexShaderEffectsNormalMap();

// Pixel builders.
void qvg_D3D9PixelShaderDescEnvMapUpdate(D3D9PixelShaderDescriptor* desc);
void qvg_D3D9PixelShaderDescCubeMapUpdate(D3D9PixelShaderDescriptor* desc);
void qvg_D3D9PixelShaderDescEnvMapFresnelUpdate(D3D9PixelShaderDescriptor* desc);
void qvg_D3D9PixelShaderDescCubeMapFresnelUpdate(D3D9PixelShaderDescriptor* desc);
void qvg_D3D9PixelShaderDescLightMapUpdate(D3D9PixelShaderDescriptor* desc);
// Pairs with the vertex builder of the same name; the two must see the same light count.
void qvg_D3D9PixelShaderDescNormalMapUpdate(D3D9PixelShaderDescriptor* desc);
// Needs an environment map record as well as a normal map with a UV set in stage 0.
void qvg_D3D9PixelShaderDescNormalEnvMapUpdate(D3D9PixelShaderDescriptor* desc);
void qvg_D3D9PixelShaderDescTextureLightingUpdate(D3D9PixelShaderDescriptor* desc);

// Vertex builders.
void qvg_D3D9VertexShaderDescLightMapUpdate(D3D9VertexShaderDescriptor* desc);
void qvg_D3D9VertexShaderDescNormalMapUpdate(D3D9VertexShaderDescriptor* desc);
void qvg_D3D9VertexShaderDescNormalEnvMapUpdate(D3D9VertexShaderDescriptor* desc);
// Both skinning builders add nothing when there is no skin weights record.
void qvg_D3D9VertexShaderDescNormalMapSkinningUpdate(D3D9VertexShaderDescriptor* desc);
void qvg_D3D9VertexShaderDescNormalEnvMapSkinningUpdate(D3D9VertexShaderDescriptor* desc);
void qvg_D3D9VertexShaderDescTextureLightingUpdate(D3D9VertexShaderDescriptor* desc);

// Whether the normal map in texture stage 0 holds normals in 0..1 that the
// shader must unpack (false for the signed formats).
bool qvg_D3D9NeedToUnpackNormal();

}  // namespace qv::graphics
