// The builders of the map and lighting library shaders: which library and
// engine effects a descriptor gets for the current state. Samplers are
// handed out in effect order, so the order of the effects decides which
// texture stage each map reads.
#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/light.h"
#include "engine/graphics/raster.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/library/library_effects.h"
#include "engine/graphics/shaders/library/shader_library.h"
#include "engine/graphics/shaders/pixel_shader.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/graphics/vertex_descriptor.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;
using P = D3D9PixelShaderDescriptor;
using V = D3D9VertexShaderDescriptor;

// Tells whether the descriptor has a UV set mapped for the stage. The builders use it to decide if
// a base texture is present there.
bool Mapped(const P* desc, uint32_t stage) { return desc->uvMapping[stage] != D3D9UVMAPPING_NA; }
// Flags may be combined, and one match is enough: passing PRELIGHT | VERTEXCOLOR asks for either,
// not both. Without a current vertex descriptor the answer is false, so the optional effects are
// left out.
bool VertexHas(uint32_t elements) {
    return S::m_vertexDescriptor != nullptr && (S::m_vertexDescriptor->GetElementTypeFlags() & elements) != 0;
}
// Each light type owns a run of eight effect numbers, one per light count. Without the cap, nine
// directional lights would give 21 + 9 = 30, which is the effect for one point light.
uint32_t Capped(uint32_t count) { return count > 8 ? 8 : count; }
const auto& Lights() { return S::m_lightsArray; }

// Environment and cube maps: the map's colour on top of the (textured)
// vertex colour, the map before or after the base texture by the record.
void MapUpdate(P* desc, const D3D9ShaderDataEnvMap* record, uint32_t mapEffect) {
    // The vertex colour goes in before the null test, so a descriptor without a map record still
    // gets a colour source.
    P::AddEffect(desc, D3D9PIXELSHADEREFFECT_VERTEXCOLOR);
    if (record == nullptr) return;
    // With firstStage 0 the base texture comes first and takes the earlier sampler, and the map
    // follows it. If stage 0 has no UV mapping, the map itself takes that first sampler.
    if (record->firstStage == 0) {
        if (Mapped(desc, 0)) P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATETEXTURE);
        P::AddEffect(desc, mapEffect);
    } else {
        // Here the map holds stage 0 and reads coordinates made by the vertex shader, so that
        // stage must have no UV set of its own. The base texture then belongs to stage 1.
        QV_ASSERT(desc->uvMapping[0] == D3D9UVMAPPING_NA);
        P::AddEffect(desc, mapEffect);
        // Coming after the map, this multiplies the sum of vertex colour and map, so the base
        // texture tints the map as well. In the other branch the map is added on top untinted.
        if (Mapped(desc, 1)) P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATETEXTURE);
    }
}
// The cast is unchecked, so the id must name a slot that holds this record layout. The cube map
// builders use it too, which compiles because both record names convert to each other. The result
// is null when the slot is empty.
const D3D9ShaderDataEnvMap* Record(uint32_t id) { return static_cast<const D3D9ShaderDataEnvMap*>(S::m_shaderData.data[id]); }

// The per-pixel lights of the counts present.
void PixelLights(P* desc) {
    // The order of the kinds must stay the same as in TangentSpaceLights: the pixel code of each
    // kind reads its light vectors from consecutive texcoords, starting at a running index.
    const auto& l = Lights();
    // A base is one below the first effect of its run, so base plus count gives the effect: three
    // directional lights give 21 + 3 = 24, and two spot lights give 37 + 2 = 39.
    const struct {
        uint32_t count;
        uint32_t base;
    } kinds[] = {{l.numDirectional, 21}, {l.numPoint, 29}, {l.numSpot, 37}, {l.numHemispherical, 45}, {l.numArea, 53}};
    // A count of zero must be skipped, because the bare base is another effect: 21 is the ambient
    // effect and 29 is the one for eight directional lights.
    for (const auto& kind : kinds)
        if (kind.count != 0) P::AddEffect(desc, kind.base + Capped(kind.count));
}
// The comparison is exact and includes alpha. A white material would multiply by one, so
// NormalLighting can drop that effect.
bool MaterialIsWhite() {
    return S::m_materialColor[0] == 1.0f && S::m_materialColor[1] == 1.0f && S::m_materialColor[2] == 1.0f &&
           S::m_materialColor[3] == 1.0f;
}
// Ambient, prelight, the fetched normal, then the lights when there are some.
void NormalLighting(P* desc, bool lit) {
    // Ambient has to come first, since its code assigns the current colour instead of adding to it
    // and would wipe out anything accumulated before.
    P::AddEffect(desc, D3D9PIXELSHADEREFFECT_AMBIENT);
    if (VertexHas(D3D9VERTEXELEMENT_PRELIGHT)) P::AddEffect(desc, D3D9PIXELSHADEREFFECT_ADDVERTEXCOLOR);
    // The normal is fetched even when unlit, because the tangent-space environment map reads it
    // too. This also makes the normal map take the first sampler.
    P::AddEffect(desc, qvg_D3D9NeedToUnpackNormal() ? D3D9PIXELSHADEREFFECT_GETNORMALUNPACK : D3D9PIXELSHADEREFFECT_GETNORMAL);
    if (!lit) return;
    PixelLights(desc);
    // The light sum is clamped before the colours below multiply it, so light above one does not
    // brighten a dark vertex or material colour.
    P::AddEffect(desc, D3D9PIXELSHADEREFFECT_SATURATE);
    if (VertexHas(D3D9VERTEXELEMENT_VERTEXCOLOR)) P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATEVERTEXCOLOR);
    if (!MaterialIsWhite()) P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATEMATERIALCOLOR);
}

// The tangent-space light vectors of the counts present.
void TangentSpaceLights(V* desc) {
    // Same scheme as PixelLights with the vertex numbers: two point lights give 103 + 2 = 105.
    // Zero counts are skipped here too, as 95 alone is the Fresnel transparency effect.
    const auto& l = Lights();
    const struct {
        uint32_t count;
        uint32_t base;
    } kinds[] = {{l.numDirectional, 95}, {l.numPoint, 103}, {l.numSpot, 111}, {l.numHemispherical, 119}, {l.numArea, 127}};
    for (const auto& kind : kinds)
        if (kind.count != 0) V::AddEffect(desc, kind.base + Capped(kind.count));
}

// Skinning of position, normal, tangent and binormal (lit) or position only.
void NormalSkinning(V* desc, bool alwaysFull) {
    const auto* skinWeights = static_cast<const Shader::D3D9DataSkinWeights*>(S::m_shaderData.data[D3D9DATAID_SKINWEIGHTS]);
    // No skin weights record means no skinning effects at all; the descriptor is left as it was.
    if (skinWeights == nullptr) return;
    QV_ASSERT(skinWeights->numWeights >= 1);
    QV_ASSERT(skinWeights->numWeights <= 4);
    // The clamp keeps the effect number inside its run of four even when the asserts above are
    // compiled out.
    const uint32_t weights = skinWeights->numWeights < 1 ? 1 : skinWeights->numWeights > 4 ? 4 : skinWeights->numWeights;
    // Three weights give effect 26 for the full set, followed by 35, 36 and 37, or effect 14 for
    // the position alone. With a single weight the three extra effects are not added.
    if (alwaysFull || Lights().numLights != 0) {
        V::AddEffect(desc, 23 + weights);
        if (weights >= 2) {
            V::AddEffect(desc, 35);
            V::AddEffect(desc, 36);
            V::AddEffect(desc, 37);
        }
    } else {
        V::AddEffect(desc, 11 + weights);
    }
}

}  // namespace

void qvg_D3D9PixelShaderDescEnvMapUpdate(P* desc) {
    const D3D9ShaderDataEnvMap* envmapData = Record(D3D9DATAID_ENVMAP);
    // The assert reports a missing record, but MapUpdate also accepts null and then leaves only
    // the vertex colour.
    QV_ASSERT_MSG(envmapData, "There is no environment map shader data");
    MapUpdate(desc, envmapData, D3D9PIXELSHADEREFFECT_ENVMAP);
}
void qvg_D3D9PixelShaderDescCubeMapUpdate(P* desc) {
    const D3D9ShaderDataCubeMap* cubemapData = Record(D3D9DATAID_CUBEMAP);
    QV_ASSERT(cubemapData);
    MapUpdate(desc, cubemapData, D3D9PIXELSHADEREFFECT_CUBEMAP);
}
void qvg_D3D9PixelShaderDescEnvMapFresnelUpdate(P* desc) {
    const D3D9ShaderDataEnvMap* envmapData = Record(D3D9DATAID_ENVMAP);
    QV_ASSERT(envmapData);
    // Same record and ordering as the plain environment map; just the effect differs, scaling the
    // map by a factor carried in the texcoord.
    MapUpdate(desc, envmapData, D3D9PIXELSHADEREFFECT_FRESNELENVMAP);
}
void qvg_D3D9PixelShaderDescCubeMapFresnelUpdate(P* desc) {
    const D3D9ShaderDataCubeMap* cubemapData = Record(D3D9DATAID_CUBEMAP);
    QV_ASSERT(cubemapData);
    MapUpdate(desc, cubemapData, D3D9PIXELSHADEREFFECT_FRESNELCUBEMAP);
}

void qvg_D3D9PixelShaderDescLightMapUpdate(P* desc) {
    // Stage 0 holds the light map and must have a UV set. The optional base texture sits in stage
    // 1.
    QV_ASSERT(desc->uvMapping[0] != D3D9UVMAPPING_NA);
    P::AddEffect(desc, D3D9PIXELSHADEREFFECT_VERTEXCOLOR);
    P::AddEffect(desc, D3D9PIXELSHADEREFFECT_ADDTEXTURE);
    // Vertex light plus light map is clamped here, before material and base texture scale it.
    // Moving the clamp to the end would let overbright light wash out the base texture.
    P::AddEffect(desc, D3D9PIXELSHADEREFFECT_SATURATE);
    P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATEMATERIALCOLOR);
    if (Mapped(desc, 1)) P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATETEXTURE);
}

void qvg_D3D9PixelShaderDescNormalMapUpdate(P* desc) {
    QV_ASSERT(desc->uvMapping[0] != D3D9UVMAPPING_NA);
    // The vertex builder for normal maps branches on the same count. Both must agree, as the lit
    // pixel code expects light vectors and the unlit code a finished vertex colour.
    if (Lights().numLights != 0) {
        NormalLighting(desc, true);
    } else {
        // The normal map's sampler is taken without code; the vertex colour is used.
        P::AddEffect(desc, D3D9PIXELSHADEREFFECT_SKIPTEXTURE);
        P::AddEffect(desc, D3D9PIXELSHADEREFFECT_VERTEXCOLOR);
    }
    // Both branches above have used up one sampler, so the base texture gets sampler 1 whether lit
    // or not.
    if (Mapped(desc, 1)) P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATETEXTURE);
}

void qvg_D3D9PixelShaderDescNormalEnvMapUpdate(P* desc) {
    QV_ASSERT(desc->uvMapping[0] != D3D9UVMAPPING_NA);
    // Unlit geometry passes false but still gets ambient and the normal, which the environment map
    // lookup needs.
    NormalLighting(desc, Lights().numLights != 0);
    const D3D9ShaderDataEnvMap* envmapData = Record(D3D9DATAID_ENVMAP);
    QV_ASSERT(envmapData);
    // A non-zero firstStage puts the environment map in stage 1 and the base texture in stage 2.
    // Otherwise, or with a null record, the base texture is in stage 1 and the map follows.
    if (envmapData != nullptr && envmapData->firstStage != 0) {
        QV_ASSERT(desc->uvMapping[1] == D3D9UVMAPPING_NA);
        P::AddEffect(desc, D3D9PIXELSHADEREFFECT_TANGENTSPACEENVMAP);
        if (Mapped(desc, 2)) P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATETEXTURE);
    } else {
        if (Mapped(desc, 1)) P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATETEXTURE);
        P::AddEffect(desc, D3D9PIXELSHADEREFFECT_TANGENTSPACEENVMAP);
    }
}

void qvg_D3D9PixelShaderDescTextureLightingUpdate(P* desc) {
    // Both tests are needed: the vertices must carry a first UV set and stage 0 must map one.
    // Either way COPYTEXTURE comes first and takes the first sampler.
    if (VertexHas(D3D9VERTEXELEMENT_UV0) && Mapped(desc, 0)) {
        P::AddEffect(desc, D3D9PIXELSHADEREFFECT_COPYTEXTURE);
        P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATETEXTURE);
    } else {
        P::AddEffect(desc, D3D9PIXELSHADEREFFECT_COPYTEXTURE);
    }
    P::AddEffect(desc, D3D9PIXELSHADEREFFECT_MODULATEMATERIALCOLOR);
}

void qvg_D3D9VertexShaderDescLightMapUpdate(V* desc) {
    const auto& l = Lights();
    V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_AMBIENT);
    if (VertexHas(D3D9VERTEXELEMENT_PRELIGHT)) V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_PRELIGHT);
    // Directional, point, spot and hemispherical lights need a vertex normal. Area lights are
    // added outside this test, so they still light vertices without one.
    if (VertexHas(D3D9VERTEXELEMENT_NORMAL)) {
        // As in the pixel builder, the number is one below the run plus the count. The five runs
        // cover 45 to 84, ending just below the library's own vertex effects at 85.
        if (l.numDirectional) V::AddEffect(desc, 44 + Capped(l.numDirectional));
        if (l.numPoint) V::AddEffect(desc, 52 + Capped(l.numPoint));
        if (l.numSpot) V::AddEffect(desc, 60 + Capped(l.numSpot));
        if (l.numHemispherical) V::AddEffect(desc, 68 + Capped(l.numHemispherical));
    }
    if (l.numArea) V::AddEffect(desc, 76 + Capped(l.numArea));
}

void qvg_D3D9VertexShaderDescNormalMapUpdate(V* desc) {
    if (Lights().numLights != 0) {
        TangentSpaceLights(desc);
        // The colour is passed through unlit, because the pixel shader adds prelight and
        // multiplies vertex colour itself after lighting.
        if (VertexHas(D3D9VERTEXELEMENT_PRELIGHT | D3D9VERTEXELEMENT_VERTEXCOLOR))
            V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_COLOR);
        return;
    }
    // Without lights the whole colour is worked out per vertex, and the pixel builder simply uses
    // the interpolated result.
    V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_AMBIENT);
    if (VertexHas(D3D9VERTEXELEMENT_PRELIGHT)) {
        V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_PRELIGHT);
        // The clamp follows the prelight sum and precedes the multiplications below, so they scale
        // a value already in range.
        V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_CLAMPCOLOR);
    }
    if (VertexHas(D3D9VERTEXELEMENT_VERTEXCOLOR)) V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_MODULATEVERTEXCOLOR);
    V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_MATERIALCOLOR);
}

void qvg_D3D9VertexShaderDescNormalEnvMapUpdate(V* desc) {
    if (Lights().numLights != 0) TangentSpaceLights(desc);
    if (VertexHas(D3D9VERTEXELEMENT_PRELIGHT | D3D9VERTEXELEMENT_VERTEXCOLOR)) V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_COLOR);
    // This goes last so that its texcoords follow the light vectors, matching the pixel builder,
    // which also adds its environment map after the lights.
    V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_TANGENTSPACEENVMAP);
}

// Unlit normal-mapped pixels do not read the normal map, so skinning the position is enough when
// there are no lights.
void qvg_D3D9VertexShaderDescNormalMapSkinningUpdate(V* desc) { NormalSkinning(desc, false); }
// The environment map lookup depends on the tangent frame even without lights, so the full set is
// skinned regardless.
void qvg_D3D9VertexShaderDescNormalEnvMapSkinningUpdate(V* desc) { NormalSkinning(desc, true); }

void qvg_D3D9VertexShaderDescTextureLightingUpdate(V* desc) {
    // Only the first light slot matters to this shader. An empty slot is treated as directional,
    // so the descriptor still gets a lighting effect.
    const Light* light = S::m_light[0];
    const uint32_t type = light != nullptr ? light->GetType() : uint32_t(Light::TYPE_DIRECTIONAL);
    switch (type) {
        case Light::TYPE_DIRECTIONAL:
            V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGDIRECTIONAL);
            break;
        case Light::TYPE_POINT:
        // Spot lights share the point light effect.
        case Light::TYPE_SPOT:
            V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGPOINT);
            break;
        case Light::TYPE_AREA:
            V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGAREA);
            break;
        case Light::TYPE_HEMISPHERICAL:
            V::AddEffect(desc, D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGHEMISPHERICAL);
            break;
        // An unknown light type adds no lighting effect.
        default:
            break;
    }
}

bool qvg_D3D9NeedToUnpackNormal() {
    const Raster* normalMap = S::m_raster[0];
    QV_ASSERT(normalMap);
    // Without a raster the unpacking variant is chosen, the same as for ordinary unsigned formats.
    if (normalMap == nullptr) return true;
    // The listed formats are signed or floating point, so a sampled component can already be
    // negative. An unsigned format such as A8R8G8B8 reaches the default and needs its 0..1 range
    // expanded.
    switch (normalMap->GetFormat()) {
        case d3d9::D3DFMT_V8U8:
        case d3d9::D3DFMT_L6V5U5:
        case d3d9::D3DFMT_X8L8V8U8:
        case d3d9::D3DFMT_Q8W8V8U8:
        case d3d9::D3DFMT_V16U16:
        case d3d9::D3DFMT_A2W10V10U10:
        case d3d9::D3DFMT_Q16W16V16U16:
        case d3d9::D3DFMT_R32F:
        case d3d9::D3DFMT_G32R32F:
        case d3d9::D3DFMT_A32B32G32R32F:
        case d3d9::D3DFMT_CxV8U8:
            return false;
        default:
            return true;
    }
}

}  // namespace qv::graphics
