// The built-in vertex effects 1 to 84 and the default vertex builders.
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/constant_uploads.h"
#include "engine/graphics/shaders/light_uploads.h"
#include "engine/graphics/shaders/shader_math.h"
#include "engine/graphics/shaders/shader_text.h"
#include "engine/graphics/shaders/vertex_shader.h"
#include "engine/graphics/vertex_descriptor.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;
using T = char*;

// D3D9 encodes a pixel shader version as 0xFFFF0000 with major and minor in the low bytes, so
// version 2.0 is 0xFFFF0200. A device without pixel shaders reports no more than 0xFFFF0000 and
// fails the strict comparison.
bool DeviceHasPixelShaders() { return DevCapsManager::GetD3DCAPS9().PixelShaderVersion > 0xFFFF0000u; }
// Passing the text as an argument to "%s" keeps any percent sign in the HLSL from being read as a
// format specifier.
T Line(T t, const char* text) { return D3D9ShaderTextPrintf(t, "%s", text); }

// ---- code and globals
T TexcoordCode(T t, uint32_t effect, uint32_t texcoordIndex) {
    // The effect id names the input set and texcoordIndex names the output slot. Effect 4 with
    // index 0 gives set 2 and writes "Current.texcoord0 = In.texcoord2;".
    const uint32_t set = effect - D3D9VERTEXSHADEREFFECT_TEXCOORD0;
    if (texcoordIndex == set) return t;  // the copy into Current already did it
    return D3D9ShaderTextPrintf(t, "Current.texcoord%d = In.texcoord%d;\n", texcoordIndex, set);
}
T MorphGlobals(T t, uint32_t, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 MorphingBlend : register(c%d);\n", first);
}
// Linear blend of two vertex streams: y weighs the base position and x the second one. Only xyz is
// written, so position.w survives. The blended normal is not brought back to unit length here;
// MorphingUpdate adds NORMALIZENORMAL for that.
T MorphCode(T t, uint32_t effect, uint32_t) {
    t = Line(t, "Current.position.xyz = mul(Current.position.xyz, MorphingBlend.y) + "
                "mul(Current.position2.xyz, MorphingBlend.x);\n");
    if (effect == D3D9VERTEXSHADEREFFECT_MORPHNORMAL) {
        t = Line(t, "Current.normal.xyz = mul(Current.normal.xyz, MorphingBlend.y) + "
                    "mul(Current.normal2.xyz, MorphingBlend.x);\n");
    }
    return t;
}
// Each bone takes three float4 rows. SkinCode indexes this array with Current.indices plus 0 to 2
// and no multiplication, so the indices must already count rows: bone 5 is addressed as 15.
T SkinGlobals(T t, uint32_t, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 SkinBones[%d * 3] : register(c%d);\n",
                                Shader::D3D9GetMaxSkinBones(16), first);
}

// Skinning of the position and, by effect group, the normal, tangent and binormal.
T SkinCode(T t, uint32_t effect, uint32_t) {
    // Effect 22 gives group (22 - 12) / 4 = 2 and 22 - 12 - 8 + 1 = 3 weights. A group includes
    // the ones below it, so group 2 skins position, normal and tangent.
    const uint32_t group = (effect - D3D9VERTEXSHADEREFFECT_SKIN1) / 4;  // 0 position .. 3 binormal
    const uint32_t numWeights = effect - D3D9VERTEXSHADEREFFECT_SKIN1 - 4 * group + 1;
    QV_ASSERT(numWeights >= 1);
    QV_ASSERT(numWeights <= 4);
    static const char* const kParts[] = {"position", "normal", "tangent", "binormal"};
    static const char* const kTemps[] = {"skinTempPosition", "skinTempNormal", "skinTempTangent", "skinTempBinormal"};
    static const char kLanes[] = "xyzw";
    // The results are written to Current one component at a time, and each component needs the
    // whole source vector. Without these copies the y line would read an x that has already been
    // skinned.
    t = Line(t, "float4 skinTempPosition = Current.position;\n");
    if (group >= 1) t = Line(t, "float3 skinTempNormal = Current.normal.xyz;\n");
    if (group >= 2) t = Line(t, "float3 skinTempTangent = Current.tangent.xyz;\n");
    if (group >= 3) t = Line(t, "float3 skinTempBinormal = Current.binormal.xyz;\n");
    // With one weight the bone rows are used directly and Current.weights is never read. That
    // matches the registration, where the one-weight effects leave out the 0x8000 input bit.
    if (numWeights == 1) {
        for (uint32_t part = 0; part <= group; ++part) {
            // The position is a float4 multiplied by whole rows, so the translation in each row's
            // w takes part. Directions are float3 and use only the .xyz part, which leaves
            // translation out.
            const char* rows = part == 0 ? "" : ".xyz";
            for (int axis = 0; axis < 3; ++axis) {
                t = D3D9ShaderTextPrintf(t, "Current.%s.%c = mul(%s, SkinBones[Current.indices.x + %d]%s);\n",
                                         kParts[part], kLanes[axis], kTemps[part], axis, rows);
            }
        }
        return t;
    }
    t = Line(t, "float4 skinWeightTransformX, skinWeightTransformY, skinWeightTransformZ;\n");
    static const char kAxes[] = "XYZ";
    // Blends the bone matrices first, so the cost of blending is paid once however many vectors
    // follow. The first bone assigns because the temporaries start uninitialised, and later ones
    // add: two weights give three "=" lines and three "+=" lines. The weights are not
    // renormalised, so they must sum to 1.
    for (uint32_t i = 0; i < numWeights; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            t = D3D9ShaderTextPrintf(t, "skinWeightTransform%c %s mul(Current.weights.%c, SkinBones[Current.indices.%c + %d]);\n",
                                     kAxes[axis], i == 0 ? "=" : "+=", kLanes[i], kLanes[i], axis);
        }
    }
    // Applies the one blended matrix to each vector of the group, again from the unmodified
    // copies.
    for (uint32_t part = 0; part <= group; ++part) {
        const char* rows = part == 0 ? "" : ".xyz";
        for (int axis = 0; axis < 3; ++axis) {
            t = D3D9ShaderTextPrintf(t, "Current.%s.%c = mul(%s, skinWeightTransform%c%s);\n", kParts[part],
                                     kLanes[axis], kTemps[part], kAxes[axis], rows);
        }
    }
    return t;
}

// The linear variant declares the same name as a float2, so a shader can hold only one fog effect.
// D3D9VertexShaderBuildFog adds at most one.
T FogScalarGlobals(T t, uint32_t, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float fogParams : register(c%d);\n", first);
}
T FogLinearGlobals(T t, uint32_t, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float2 fogParams : register(c%d);\n", first);
}
// The dot product with the matrix's fourth column gives the clip-space w, used as the distance. It
// needs the untransformed position, so this text must come before TransformCode's.
// WorldViewProjection is declared by TransformGlobals alone, so effect 33 must be in the same
// list.
T FogExpCode(T t, uint32_t effect, uint32_t) {
    t = Line(t, "Current.fog = dot(Current.position, WorldViewProjection._m03_m13_m23_m33);\n"
                "Current.fog = Current.fog * fogParams.x;\n");
    // 1 / exp2(x) is 2 to the power -x, so the factor is 1 at distance zero and falls towards 0.
    // For a scaled distance of 2, effect 28 gives 0.25 and effect 29 gives 2^-4 = 0.0625.
    return Line(t, effect == 28 ? "Current.fog = saturate(1.0f / exp2(Current.fog));\n"
                                : "Current.fog = saturate(1.0f / exp2(Current.fog * Current.fog));\n");
}
// Scale and offset turn the distance into the factor. With x = -0.1 and y = 2, a distance of 10 or
// less gives 1 and one of 20 or more gives 0.
T FogLinearCode(T t, uint32_t, uint32_t) {
    return Line(t, "Current.fog = dot(Current.position, WorldViewProjection._m03_m13_m23_m33);\n"
                   "Current.fog = saturate((Current.fog * fogParams.x) + fogParams.y);\n");
}
T PointSizeGlobals(T t, uint32_t, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 PointSizeScale: register(c%d);\n", first);
}
// Like the fog code, this depends on the untransformed position and on the matrix that
// TransformGlobals declares.
T PointSizeCode(T t, uint32_t, uint32_t) {
    return Line(t, "Current.pointSize = PointSizeScale.x / dot(Current.position, WorldViewProjection._m02_m12_m22_m32);\n");
}
// Ignores the register it is handed and always uses c0. The matrix fills c0 to c3, which is why
// bone palettes can start no lower than c4, and why the effect is registered with a constant count
// of 0.
T TransformGlobals(T t, uint32_t, uint32_t) {
    return Line(t, "extern uniform float4x4 WorldViewProjection : register(c0);\n");
}
// The vector is on the left, so each output component is a dot product with a matrix column.
// TransformUpload sends the transposed matrix so that each register holds one column.
T TransformCode(T t, uint32_t, uint32_t) { return Line(t, "Current.position = mul(Current.position, WorldViewProjection);\n"); }
T Transform2DGlobals(T t, uint32_t, uint32_t) { return Line(t, "extern uniform float4 TwoDProjection : register(c0);\n"); }
// Scales by xy and offsets by zw; z and w of the position pass through unchanged.
T Transform2DCode(T t, uint32_t, uint32_t) {
    return Line(t, "Current.position.xy = Current.position.xy * TwoDProjection.xy + TwoDProjection.zw;\n");
}
T NormalizeNormalCode(T t, uint32_t, uint32_t) { return Line(t, "Current.normal.xyz = normalize(Current.normal.xyz);\n"); }
T NormalizeTangentCode(T t, uint32_t, uint32_t) {
    return Line(t, "Current.tangent.xyz = normalize(Current.tangent.xyz);\n");
}
T NormalizeBinormalCode(T t, uint32_t, uint32_t) {
    return Line(t, "Current.binormal.xyz = normalize(Current.binormal.xyz);\n");
}
// Writes the cross product of tangent and normal in that order; swapping the operands would flip
// the binormal. Tangent (1,0,0) and normal (0,0,1) give (0,-1,0). Effect 39 also normalises, while
// 38 relies on the inputs being unit length and perpendicular.
T BinormalCode(T t, uint32_t effect, uint32_t) {
    t = Line(t, "Current.binormal.xyz = Current.tangent.yzx * Current.normal.zxy;\n"
                "Current.binormal.xyz -= Current.tangent.zxy * Current.normal.yzx;\n");
    if (effect == 39) t = Line(t, "Current.binormal.xyz = normalize(Current.binormal.xyz);\n");
    return t;
}
T AmbientGlobals(T t, uint32_t, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 AmbientColor : register(c%d);\n", first);
}
// Assigns where the prelight and light effects add, so it has to come first; any colour summed
// before it would be lost. D3D9VertexShaderBuildLighting adds it first for this reason.
T AmbientCode(T t, uint32_t, uint32_t) { return Line(t, "Current.color = AmbientColor;\n"); }
T PrelightCode(T t, uint32_t, uint32_t) { return Line(t, "Current.color.xyz += In.color.xyz;\n"); }
// In.position.w serves as the constant 1, since D3D9 fills in w = 1 for a position stored as three
// floats. A vertex format with its own w would shift the limit. Alpha is left alone.
T ClampColorCode(T t, uint32_t, uint32_t) {
    return Line(t, "Current.color.xyz = min(In.position.www, Current.color.xyz);\n");
}
// Multiplies all four components, so vertex alpha passes into the result, unlike the prelight
// term, which touches only xyz.
T ModulateVertexColorCode(T t, uint32_t, uint32_t) { return Line(t, "Current.color *= In.color;\n"); }
T MaterialColorGlobals(T t, uint32_t, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 MaterialColor : register(c%d);\n", first);
}
T MaterialColorCode(T t, uint32_t, uint32_t) { return Line(t, "Current.color *= MaterialColor;\n"); }

// ---- lighting, n lights in groups of four
const char kLanes[] = "xyzw";
// Indexed by the number of lights in a group, 1 to 4. Entry 0 is a placeholder that keeps the
// index equal to the count.
const char* const kSwizzles[] = {"", "x", "xy", "xyz", "xyzw"};
// The count is the position within the effect's run: effect 47 with first 45 means 3 lights.
uint32_t LightsOf(uint32_t effect, uint32_t first) { return effect - first + 1; }
// Radii are packed four to a register, so 4 lights need one row and 5 need two.
uint32_t RadiusRows(uint32_t n) { return (n + 3) / 4; }

// All directions come first, then all colours. Three lights starting at c200 take c200 to c202 and
// c203 to c205. The upload for this effect has to write the same layout.
T DirectionalGlobals(T t, uint32_t effect, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_DIRECTIONALLIGHTS1);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 DirectionalLightsDirection[%d] : register(c%d);\n", n, first);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 DirectionalLightsColor[%d] : register(c%d);\n", n, first + n);
}
// Lights are handled four at a time so that one max instruction can clamp up to four dot products.
// Six lights make a group of four and a group of two.
T DirectionalCode(T t, uint32_t effect, uint32_t) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_DIRECTIONALLIGHTS1);
    t = Line(t, "float4 directionalClamp;\n");
    for (uint32_t g = 0; 4 * g < n; ++g) {
        const uint32_t k = n - 4 * g < 4 ? n - 4 * g : 4;
        for (uint32_t i = 0; i < k; ++i) {
            t = D3D9ShaderTextPrintf(t, "directionalClamp.%c = dot(Current.normal.xyz, -DirectionalLightsDirection[%d].xyz);\n",
                                     kLanes[i], 4 * g + i);
        }
        // Only the first k lanes were written, and the swizzle keeps the uninitialised ones out.
        // The lower limit comes from the w of the first direction, so the upload must put 0 there
        // for surfaces facing away to receive nothing.
        t = D3D9ShaderTextPrintf(t, "directionalClamp.%s = max(directionalClamp.%s, DirectionalLightsDirection[0].w);\n",
                                 kSwizzles[k], kSwizzles[k]);
        for (uint32_t i = 0; i < k; ++i) {
            t = D3D9ShaderTextPrintf(t, "Current.color.xyz += directionalClamp.%c * DirectionalLightsColor[%d].xyz;\n",
                                     kLanes[i], 4 * g + i);
        }
    }
    return t;
}

// Point and area lights share their positions and radii.
T PositionalGlobals(T t, uint32_t n, uint32_t first, const char* name) {
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 %sLightsPosition[%d] : register(c%d);\n", name, n, first);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 %sLightsRadius[%d] : register(c%d);\n", name, RadiusRows(n),
                             first + n);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 %sLightsColor[%d] : register(c%d);\n", name, n,
                                first + n + RadiusRows(n));
}
T PointGlobals(T t, uint32_t effect, uint32_t first) {
    return PositionalGlobals(t, LightsOf(effect, D3D9VERTEXSHADEREFFECT_POINTLIGHTS1), first, "Point");
}
T AreaGlobals(T t, uint32_t effect, uint32_t first) {
    return PositionalGlobals(t, LightsOf(effect, D3D9VERTEXSHADEREFFECT_AREALIGHTS1), first, "Area");
}
// Leaves the unnormalised vector from light to vertex in one variable and the inverse distance in
// the light's own lane. The vector is overwritten by the next light, so the caller must use it
// before calling again.
T DistanceLines(T t, const char* vector, const char* inverse, const char* positions, uint32_t light, char lane) {
    t = D3D9ShaderTextPrintf(t, "%s = Current.position.xyz - %s[%d].xyz;\n", vector, positions, light);
    t = D3D9ShaderTextPrintf(t, "%s.%c = dot(%s, %s);\n", inverse, lane, vector, vector);
    return D3D9ShaderTextPrintf(t, "%s.%c = 1.0f / sqrt(%s.%c);\n", inverse, lane, inverse, lane);
}
// The radius constant is compared with an inverse distance, so it holds 1 / range. The normal's
// dot product still contains the distance d, and multiplying it by (1/d - 1/range) leaves cosine *
// (1 - d/range). With range 10 and d = 5, a vertex facing the light gets 0.5.
T PointCode(T t, uint32_t effect, uint32_t) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_POINTLIGHTS1);
    t = Line(t, "float3 pointDistSquare;\nfloat4 pointDistInv, pointClamp, pointAtten;\n");
    for (uint32_t g = 0; 4 * g < n; ++g) {
        const uint32_t k = n - 4 * g < 4 ? n - 4 * g : 4;
        const char* s = kSwizzles[k];
        for (uint32_t i = 0; i < k; ++i) {
            t = DistanceLines(t, "pointDistSquare", "pointDistInv", "PointLightsPosition", 4 * g + i, kLanes[i]);
            t = D3D9ShaderTextPrintf(t, "pointClamp.%c = dot(Current.normal.xyz, pointDistSquare);\n", kLanes[i]);
        }
        // Taking the larger of the two values before subtracting the radius constant makes the
        // attenuation exactly 0 beyond the range, never negative.
        t = D3D9ShaderTextPrintf(t, "pointAtten.%s = max(PointLightsRadius[%d].%s, pointDistInv.%s);\n", s, g, s, s);
        // The negation is needed because the vector points from the light to the vertex. The w of
        // the first position acts as the zero limit and must be uploaded as such.
        t = D3D9ShaderTextPrintf(t, "pointClamp.%s = max(PointLightsPosition[0].w, -pointClamp.%s);\n", s, s);
        t = D3D9ShaderTextPrintf(t, "pointAtten.%s -= PointLightsRadius[%d].%s;\n", s, g, s);
        t = D3D9ShaderTextPrintf(t, "pointClamp.%s *= pointAtten.%s;\n", s, s);
        for (uint32_t i = 0; i < k; ++i) {
            t = D3D9ShaderTextPrintf(t, "Current.color.xyz += pointClamp.%c * PointLightsColor[%d].xyz;\n", kLanes[i],
                                     4 * g + i);
        }
    }
    return t;
}
// Uses no normal, so the light reaches a vertex whichever way it faces; the registration
// accordingly asks for the position alone. The result is 1 - min(d, range) / range.
T AreaCode(T t, uint32_t effect, uint32_t) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_AREALIGHTS1);
    t = Line(t, "float3 areaDistVector;\nfloat4 areaDistInv, areaAtten;\n");
    for (uint32_t g = 0; 4 * g < n; ++g) {
        const uint32_t k = n - 4 * g < 4 ? n - 4 * g : 4;
        const char* s = kSwizzles[k];
        for (uint32_t i = 0; i < k; ++i) {
            t = DistanceLines(t, "areaDistVector", "areaDistInv", "AreaLightsPosition", 4 * g + i, kLanes[i]);
        }
        // With a radius constant of 0.1 and d = 5 this gives 1 / max(0.1, 0.2) = 5, and the next
        // line makes it 1 - 5 * 0.1 = 0.5. From d = 10 on, the value stays at 10 and the light
        // adds nothing.
        t = D3D9ShaderTextPrintf(t, "areaAtten.%s = 1.0f / max(AreaLightsRadius[%d].%s, areaDistInv.%s);\n", s, g, s, s);
        t = D3D9ShaderTextPrintf(t, "areaAtten.%s = In.position.w - (areaAtten.%s * AreaLightsRadius[%d].%s);\n", s, s,
                                 g, s);
        for (uint32_t i = 0; i < k; ++i) {
            t = D3D9ShaderTextPrintf(t, "Current.color.xyz += areaAtten.%c * AreaLightsColor[%d].xyz;\n", kLanes[i],
                                     4 * g + i);
        }
    }
    return t;
}
// Three full arrays, the packed radii, then the colours: 4 * n + r registers, or 22 for five
// lights.
T SpotGlobals(T t, uint32_t effect, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_SPOTLIGHTS1);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsPosition[%d] : register(c%d);\n", n, first);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsDirection[%d] : register(c%d);\n", n, first + n);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsAngle[%d] : register(c%d);\n", n, first + 2 * n);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsRadius[%d] : register(c%d);\n", RadiusRows(n),
                             first + 3 * n);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsColor[%d] : register(c%d);\n", n,
                                first + 3 * n + RadiusRows(n));
}
// Point light falloff multiplied by a cone factor. The cone factor is the cosine between the spot
// direction and the ray to the vertex, scaled by the angle constant's x and shifted by its y. With
// x = 5 and y = -4, a cosine of 1 gives 1 and one of 0.8 gives 0.
T SpotCode(T t, uint32_t effect, uint32_t) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_SPOTLIGHTS1);
    t = Line(t, "float3 spotDistVector;\nfloat4 spotDistInv, spotClamp, spotAngleAtten, spotAtten;\n");
    for (uint32_t g = 0; 4 * g < n; ++g) {
        const uint32_t k = n - 4 * g < 4 ? n - 4 * g : 4;
        const char* s = kSwizzles[k];
        for (uint32_t i = 0; i < k; ++i) {
            const uint32_t light = 4 * g + i;
            const char c = kLanes[i];
            t = DistanceLines(t, "spotDistVector", "spotDistInv", "SpotLightsPosition", light, c);
            // Must use the vector before the next line normalises it: the attenuation further down
            // counts on the distance still being in this product.
            t = D3D9ShaderTextPrintf(t, "spotClamp.%c = dot(Current.normal.xyz, spotDistVector);\n", c);
            t = D3D9ShaderTextPrintf(t, "spotDistVector *= spotDistInv.%c;\n", c);
            t = D3D9ShaderTextPrintf(t, "spotAngleAtten.%c = dot(SpotLightsDirection[%d].xyz, spotDistVector);\n", c,
                                     light);
            t = D3D9ShaderTextPrintf(t,
                                     "spotAngleAtten.%c = (spotAngleAtten.%c * SpotLightsAngle[%d].x) + SpotLightsAngle[%d].y;\n",
                                     c, c, light, light);
        }
        t = D3D9ShaderTextPrintf(t, "spotAtten.%s = max(SpotLightsRadius[%d].%s, spotDistInv.%s);\n", s, g, s, s);
        t = D3D9ShaderTextPrintf(t, "spotClamp.%s = max(SpotLightsPosition[0].w, -spotClamp.%s);\n", s, s);
        // Only the lower end is limited. The cone factor may pass 1 if the angle constants allow
        // it.
        t = D3D9ShaderTextPrintf(t, "spotAngleAtten.%s = max(SpotLightsPosition[0].w, spotAngleAtten.%s);\n", s, s);
        t = D3D9ShaderTextPrintf(t, "spotAtten.%s -= SpotLightsRadius[%d].%s;\n", s, g, s);
        t = D3D9ShaderTextPrintf(t, "spotClamp.%s *= spotAtten.%s;\n", s, s);
        t = D3D9ShaderTextPrintf(t, "spotClamp.%s *= spotAngleAtten.%s;\n", s, s);
        for (uint32_t i = 0; i < k; ++i) {
            t = D3D9ShaderTextPrintf(t, "Current.color.xyz += spotClamp.%c * SpotLightsColor[%d].xyz;\n", kLanes[i],
                                     4 * g + i);
        }
    }
    return t;
}
// Two colours per light follow the directions, making 3 * n registers in the order directions,
// first colours, second colours.
T HemisphericalGlobals(T t, uint32_t effect, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_HEMISPHERICALLIGHTS1);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 HemisphericalLightsDirection[%d] : register(c%d);\n", n, first);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 HemisphericalLightsColor1[%d] : register(c%d);\n", n, first + n);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 HemisphericalLightsColor2[%d] : register(c%d);\n", n,
                                first + 2 * n);
}
// Blends between two colours by the normal's angle, so no surface is left dark for facing away. A
// normal opposed to the light's direction takes Color1, and one along it takes Color2.
T HemisphericalCode(T t, uint32_t effect, uint32_t) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_HEMISPHERICALLIGHTS1);
    t = Line(t, "float4 hemisphericalClamp;\n");
    for (uint32_t g = 0; 4 * g < n; ++g) {
        const uint32_t k = n - 4 * g < 4 ? n - 4 * g : 4;
        const char* s = kSwizzles[k];
        for (uint32_t i = 0; i < k; ++i) {
            t = D3D9ShaderTextPrintf(t,
                                     "hemisphericalClamp.%c = dot(Current.normal.xyz, -HemisphericalLightsDirection[%d].xyz);\n",
                                     kLanes[i], 4 * g + i);
        }
        // The w of the first direction is both scale and offset. A value of 0.5 maps the dot
        // product from -1..1 to 0..1, the range lerp needs.
        t = D3D9ShaderTextPrintf(t,
                                 "hemisphericalClamp.%s = (hemisphericalClamp.%s * HemisphericalLightsDirection[0].w) "
                                 "+HemisphericalLightsDirection[0].w;\n",
                                 s, s);
        for (uint32_t i = 0; i < k; ++i) {
            t = D3D9ShaderTextPrintf(t,
                                     "Current.color.xyz += lerp(HemisphericalLightsColor2[%d].xyz,"
                                     "HemisphericalLightsColor1[%d].xyz,hemisphericalClamp.%c);\n",
                                     4 * g + i, 4 * g + i, kLanes[i]);
        }
    }
    return t;
}

// ---- uploads
void SkinBonesUpload(uint32_t, uint32_t, uint32_t first) { ShaderUploads::SkinBonesUpload(first, 0, 1); }
void MorphUpload(uint32_t, uint32_t, uint32_t first) { ShaderUploads::MorphDeltaUpload(first, 1, 1); }
// The render state is touched only on devices without pixel shaders. There it persists between
// draws, so shaders without fog need FOGNONE to switch it off again.
void FogRenderState(bool on) {
    if (!DeviceHasPixelShaders()) qvgD3D9SetRenderState(28, on ? 1 : 0);  // D3DRS_FOGENABLE
}
void FogUpload(uint32_t, uint32_t, uint32_t first) {
    ShaderUploads::D3D9FogParametersUpload(first, 1, 1);
    FogRenderState(S::m_fogType != 0);
}
void FogOffUpload(uint32_t, uint32_t, uint32_t) { FogRenderState(false); }
void PointSizeUpload(uint32_t, uint32_t, uint32_t first) { ShaderUploads::D3D9PointSizeScaleUpload(first, 1, 1); }
// Sends four registers to the assigned offset, while TransformGlobals fixes the matrix at c0; the
// offset for this effect must therefore be 0.
void TransformUpload(uint32_t, uint32_t, uint32_t first) {
    ShaderUploads::D3D9WorldViewProjectionTransposedMatrixUpload(first, 4, 1);
}
// Maps pixels to clip space with y pointing down. For an 800 by 600 viewport, (0,0) becomes (-1,1)
// and (400,300) becomes (0,0). With no current camera the size is taken as 1 by 1, so positions
// from 0 to 1 span the target.
void Transform2DUpload(uint32_t, uint32_t, uint32_t first) {
    QV_ASSERT_MSG(0 == first, "2D transformation matrix must be uploaded to vertex constant zero!");
    const Camera* camera = S::m_currentCamera;
    const float width = camera != nullptr ? camera->GetViewport().Width : 1.0f;
    const float height = camera != nullptr ? camera->GetViewport().Height : 1.0f;
    const float projection[4] = {2.0f / width, -2.0f / height, -1.0f, 1.0f};
    S::m_d3d9Device->SetVertexShaderConstantF(0, projection, 1);
}
void AmbientUpload(uint32_t, uint32_t, uint32_t first) { ShaderUploads::D3D9AmbientColorUpload(first, 1, 1); }
void MaterialColorUpload(uint32_t, uint32_t, uint32_t first) { ShaderUploads::D3D9MaterialColorUpload(first, 1, 1); }
// The light uploads pass the dirty bits on, while the other uploads here ignore them. The count
// comes from the effect id and not from the current light array, so it matches the arrays the
// shader declared.
void DirectionalUpload(uint32_t effect, uint32_t dirty, uint32_t first) {
    qvgD3D9UploadDirectionalLightsLocalSpace(LightsOf(effect, D3D9VERTEXSHADEREFFECT_DIRECTIONALLIGHTS1), first, dirty);
}
void PointUpload(uint32_t effect, uint32_t dirty, uint32_t first) {
    qvgD3D9UploadPointLightsLocalSpace(LightsOf(effect, D3D9VERTEXSHADEREFFECT_POINTLIGHTS1), first, dirty);
}
void SpotUpload(uint32_t effect, uint32_t dirty, uint32_t first) {
    qvgD3D9UploadSpotLightsLocalSpace(LightsOf(effect, D3D9VERTEXSHADEREFFECT_SPOTLIGHTS1), first, dirty);
}
void HemisphericalUpload(uint32_t effect, uint32_t dirty, uint32_t first) {
    qvgD3D9UploadHemisphericalLightsLocalSpace(LightsOf(effect, D3D9VERTEXSHADEREFFECT_HEMISPHERICALLIGHTS1), first,
                                               dirty);
}
void AreaUpload(uint32_t effect, uint32_t dirty, uint32_t first) {
    qvgD3D9UploadAreaLightsLocalSpace(LightsOf(effect, D3D9VERTEXSHADEREFFECT_AREALIGHTS1), first, dirty);
}

// Without a current shader this is 0, which makes every test through Both fail.
uint32_t ShaderElements() { return S::m_shader != nullptr ? S::m_shader->D3D9GetVertexElements() : 0; }
uint32_t VertexElements() {
    return S::m_vertexDescriptor != nullptr ? S::m_vertexDescriptor->GetElementTypeFlags() : 0;
}
// With several bits, the shader and the mesh may each match a different one. For PRELIGHT |
// VERTEXCOLOR, a shader reading only prelight and a mesh carrying only vertex colour still pass.
bool Both(uint32_t bits) { return (ShaderElements() & bits) != 0 && (VertexElements() & bits) != 0; }
// Area lights are left out because AreaCode never reads the normal; with them alone there is no
// reason to skin or morph it.
bool HasNormalLights() {
    const auto& lights = S::m_lightsArray;
    return lights.numDirectional + lights.numPoint + lights.numSpot + lights.numHemispherical > 0;
}

}  // namespace

// The literal ids must agree with the enum in the header and with the callbacks that compute
// counts from them. The two masks after the id tell what an effect reads and writes, and they have
// to follow the generated code: a new use of Current.normal, for example, needs 0x4 among the
// inputs.
void D3D9RegisterBuiltInVertexEffects() {
    D3D9RegisterVertexShaderEffect(1, 0x18, 0x18, 0, 0, 0, nullptr, nullptr, 0, nullptr);
    for (uint32_t set = 0; set < 8; ++set) {
        // Set 0 uses bit 0x40 and set 7 uses 0x2000, just below the 0x4000 that the skinning
        // effects read.
        D3D9RegisterVertexShaderEffect(2 + set, 0x40u << set, 0x40u << set, 0, 1, 4, nullptr, TexcoordCode, 0, nullptr);
    }
    D3D9RegisterVertexShaderEffect(10, 0x20001, 0x1, 1, 0, 0, MorphGlobals, MorphCode, 0x8, MorphUpload);
    D3D9RegisterVertexShaderEffect(11, 0x60005, 0x5, 1, 0, 0, MorphGlobals, MorphCode, 0x8, MorphUpload);
    // Each pair is for one weight and for two to four weights, differing only in 0x8000, the blend
    // weights. Later groups add 0x4 for the normal, 0x80000 for the tangent and 0x100000 for the
    // binormal.
    const uint32_t skinInputs[4][2] = {{0x4001, 0xC001}, {0x4005, 0xC005}, {0x84005, 0x8C005}, {0x184005, 0x18C005}};
    const uint32_t skinOutputs[4] = {0x1, 0x5, 0x80005, 0x180005};
    for (uint32_t group = 0; group < 4; ++group) {
        for (uint32_t weights = 1; weights <= 4; ++weights) {
            // The reverse of the decoding in SkinCode: group 1 with 3 weights is 12 + 4 + 3 - 1 =
            // 18.
            D3D9RegisterVertexShaderEffect(12 + 4 * group + weights - 1, skinInputs[group][weights == 1 ? 0 : 1],
                                           skinOutputs[group], kBonePaletteConstants, 0, 0, SkinGlobals, SkinCode, 0x8,
                                           SkinBonesUpload);
        }
    }
    D3D9RegisterVertexShaderEffect(28, 0x1, 0x200000, 1, 0, 0, FogScalarGlobals, FogExpCode, 0x50000, FogUpload);
    D3D9RegisterVertexShaderEffect(29, 0x1, 0x200000, 1, 0, 0, FogScalarGlobals, FogExpCode, 0x50000, FogUpload);
    D3D9RegisterVertexShaderEffect(30, 0x1, 0x200000, 1, 0, 0, FogLinearGlobals, FogLinearCode, 0xD0000, FogUpload);
    // Adds no text and no constants; it is registered for its upload, which switches the fog
    // render state off.
    D3D9RegisterVertexShaderEffect(31, 0, 0, 0, 0, 0, nullptr, nullptr, 0xD0000, FogOffUpload);
    D3D9RegisterVertexShaderEffect(32, 0x1, 0x10000, 1, 0, 0, PointSizeGlobals, PointSizeCode, 0x804000,
                                   PointSizeUpload);
    D3D9RegisterVertexShaderEffect(33, 0x1, 0x2, 0, 0, 0, TransformGlobals, TransformCode, 0x4001, TransformUpload);
    D3D9RegisterVertexShaderEffect(34, 0x2, 0x2, 0, 0, 0, Transform2DGlobals, Transform2DCode, 0x4001,
                                   Transform2DUpload);
    D3D9RegisterVertexShaderEffect(35, 0x4, 0x4, 0, 0, 0, nullptr, NormalizeNormalCode, 0, nullptr);
    D3D9RegisterVertexShaderEffect(36, 0x80000, 0x80000, 0, 0, 0, nullptr, NormalizeTangentCode, 0, nullptr);
    D3D9RegisterVertexShaderEffect(37, 0x100000, 0x100000, 0, 0, 0, nullptr, NormalizeBinormalCode, 0, nullptr);
    D3D9RegisterVertexShaderEffect(38, 0x80004, 0x100000, 0, 0, 0, nullptr, BinormalCode, 0, nullptr);
    D3D9RegisterVertexShaderEffect(39, 0x80004, 0x100000, 0, 0, 0, nullptr, BinormalCode, 0, nullptr);
    D3D9RegisterVertexShaderEffect(40, 0, 0x8, 1, 0, 0, AmbientGlobals, AmbientCode, 0x20, AmbientUpload);
    D3D9RegisterVertexShaderEffect(41, 0x10, 0x8, 0, 0, 0, nullptr, PrelightCode, 0, nullptr);
    D3D9RegisterVertexShaderEffect(42, 0, 0x8, 0, 0, 0, nullptr, ClampColorCode, 0, nullptr);
    D3D9RegisterVertexShaderEffect(43, 0x8, 0x8, 0, 0, 0, nullptr, ModulateVertexColorCode, 0, nullptr);
    D3D9RegisterVertexShaderEffect(44, 0, 0x8, 1, 0, 0, MaterialColorGlobals, MaterialColorCode, 0x10,
                                   MaterialColorUpload);
    for (uint32_t n = 1; n <= 8; ++n) {
        const uint32_t r = RadiusRows(n);
        // The constant counts must equal what the globals callbacks declare, or the arrays would
        // run into registers given to another effect. For eight lights that is 16 directional, 18
        // point, 34 spot, 24 hemispherical and 18 area registers.
        D3D9RegisterVertexShaderEffect(44 + n, 0x4, 0x8, 2 * n, 0, 0, DirectionalGlobals, DirectionalCode, 0x3FC1,
                                       DirectionalUpload);
        D3D9RegisterVertexShaderEffect(52 + n, 0x5, 0x8, 2 * n + r, 0, 0, PointGlobals, PointCode, 0x3FC1, PointUpload);
        D3D9RegisterVertexShaderEffect(60 + n, 0x5, 0x8, 4 * n + r, 0, 0, SpotGlobals, SpotCode, 0x3FC1, SpotUpload);
        D3D9RegisterVertexShaderEffect(68 + n, 0x4, 0x8, 3 * n, 0, 0, HemisphericalGlobals, HemisphericalCode, 0x3FC1,
                                       HemisphericalUpload);
        D3D9RegisterVertexShaderEffect(76 + n, 0x1, 0x8, 2 * n + r, 0, 0, AreaGlobals, AreaCode, 0x3FC1, AreaUpload);
    }
}

// ---- default builders
void D3D9VertexShaderBuildColor(D3D9VertexShaderDescriptor* descriptor) {
    // One effect covers both kinds of vertex colour, since both are read from the same input
    // colour.
    if (Both(D3D9VERTEXELEMENT_PRELIGHT | D3D9VERTEXELEMENT_VERTEXCOLOR)) {
        D3D9VertexShaderDescriptor::AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_COLOR);
    }
    D3D9VertexShaderBuildTexcoords(descriptor);
}

void D3D9VertexShaderBuildTexcoords(D3D9VertexShaderDescriptor* descriptor) {
    // The shader's UV elements among the sets in use (both as element bits).
    const uint32_t used = ShaderElements() & S::m_uvMappingMask;
    if (used == 0) return;
    // Here each texture stage names its own UV set, counted from 1 with 0 for none, so mapping 1
    // becomes effect 2. Stages are walked in order and two of them may name the same set. The mask
    // above only decides whether anything is added.
    if (!DeviceHasPixelShaders()) {
        for (uint32_t stage = 0; stage < 8; ++stage) {
            const uint32_t mapping = S::m_uvMapping[stage];
            if (mapping != 0) D3D9VertexShaderDescriptor::AddEffect(descriptor, mapping + 1);
        }
        return;
    }
    // Adds each set at most once, in ascending order. Sets 0 and 2 in use give effects 2 and 4.
    for (uint32_t set = 0; set < S::m_uvMappingHighest && set < 8; ++set) {
        if (used & (D3D9VERTEXELEMENT_UV0 << set)) D3D9VertexShaderDescriptor::AddEffect(descriptor, set + 2);
    }
}

// The order matters: ambient starts the sum, prelight and lights add to it, the clamp caps it, and
// vertex and material colour then scale the capped value.
void D3D9VertexShaderBuildLighting(D3D9VertexShaderDescriptor* descriptor) {
    const auto& lights = S::m_lightsArray;
    D3D9VertexShaderDescriptor::AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_AMBIENT);
    // Counts the terms in the sum, starting with ambient. A lone ambient term is not clamped.
    uint32_t k = 1;
    if (Both(D3D9VERTEXELEMENT_PRELIGHT)) {
        D3D9VertexShaderDescriptor::AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_PRELIGHT);
        k = 2;
    }
    if (Both(D3D9VERTEXELEMENT_NORMAL)) {
        // Each base is one below the first id of its run, so adding the count gives the id
        // directly: three point lights are 52 + 3 = 55.
        const struct {
            uint32_t count;
            uint32_t base;
        } kinds[] = {{lights.numDirectional, 44}, {lights.numPoint, 52}, {lights.numSpot, 60}, {lights.numHemispherical, 68}};
        for (const auto& kind : kinds) {
            if (kind.count == 0) continue;
            // The cap keeps the id inside its run. Nine directional lights would otherwise give
            // 53, the id of one point light.
            D3D9VertexShaderDescriptor::AddEffect(descriptor, kind.base + (kind.count > 8 ? 8 : kind.count));
            ++k;
        }
    }
    // Stands outside the normal test, so area lights also work on meshes without normals.
    if (lights.numArea != 0) {
        D3D9VertexShaderDescriptor::AddEffect(descriptor, 76 + (lights.numArea > 8 ? 8 : lights.numArea));
        ++k;
    }
    if (k > 1) D3D9VertexShaderDescriptor::AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_CLAMPCOLOR);
    if (Both(D3D9VERTEXELEMENT_VERTEXCOLOR)) {
        D3D9VertexShaderDescriptor::AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_MODULATEVERTEXCOLOR);
    }
    D3D9VertexShaderDescriptor::AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_MATERIALCOLOR);
}

void D3D9VertexShaderBuildFog(D3D9VertexShaderDescriptor* descriptor) {
    if (S::m_fogType != 0) {
        // Fog types 1 to 3 become effects 28 to 30. A new type would need ids of its own, because
        // 31 is already FOGNONE.
        D3D9VertexShaderDescriptor::AddEffect(descriptor, 27 + S::m_fogType);
    } else if (!DeviceHasPixelShaders()) {
        D3D9VertexShaderDescriptor::AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_FOGNONE);
    }
}

void D3D9VertexShaderDescriptor::SkinningUpdate(D3D9VertexShaderDescriptor* descriptor) {
    const auto* skinWeights = static_cast<const Shader::D3D9DataSkinWeights*>(S::m_shaderData.data[D3D9DATAID_SKINWEIGHTS]);
    if (skinWeights == nullptr) return;
    const uint32_t w = skinWeights->numWeights;
    QV_ASSERT(skinWeights->numWeights >= 1);
    QV_ASSERT(skinWeights->numWeights <= 4);
    // Repeats the asserted range as a real test, because an out-of-range count would pick an
    // effect of the next group: 11 + 5 = 16 is normal skinning with one weight.
    if (w < 1 || w > 4) return;
    // The normal is skinned only when the shader and the mesh have one and some light will use it;
    // otherwise the cheaper position-only effect is enough.
    if (Both(D3D9VERTEXELEMENT_NORMAL) && HasNormalLights()) {
        AddEffect(descriptor, 15 + w);
        // A blend of several bone matrices can shorten the normal, whereas a single rigid bone
        // keeps its length.
        if (w > 1) AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_NORMALIZENORMAL);
    } else {
        AddEffect(descriptor, 11 + w);
    }
}

void D3D9VertexShaderDescriptor::MorphingUpdate(D3D9VertexShaderDescriptor* descriptor) {
    const auto* morphBlend = static_cast<const Shader::D3D9DataMorphDelta*>(S::m_shaderData.data[D3D9DATAID_MORPHDELTA]);
    if (morphBlend == nullptr) return;
    QV_ASSERT(morphBlend->delta >= 0.0f);
    QV_ASSERT(morphBlend->delta <= 1.0f);
    // A delta of 0 leaves the base shape as it is, so no morph effect is added. Written as a
    // negated comparison, the test also turns away a NaN.
    if (!(morphBlend->delta > 0.0f)) return;
    // The second normal is looked for in the mesh alone, as it is an input to the blend and not
    // something a shader asks for.
    if (Both(D3D9VERTEXELEMENT_NORMAL) && (VertexElements() & D3D9VERTEXELEMENT_NORMAL2) && HasNormalLights()) {
        AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_MORPHNORMAL);
        // Blending shortens normals: halfway between two perpendicular unit normals the length is
        // only about 0.71, which would darken the lighting.
        AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_NORMALIZENORMAL);
    } else {
        AddEffect(descriptor, D3D9VERTEXSHADEREFFECT_MORPH);
    }
}

}  // namespace qv::graphics
