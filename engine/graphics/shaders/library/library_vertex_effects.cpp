// The library's vertex effects 85 to 136: map coordinates, fresnel weights,
// texture lighting from light slot 0 and the tangent-space light vectors
// of the normal map shaders. Uploads convert lights and the camera into
// object space with the active world transform.
#include <cmath>
#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/light.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/constant_uploads.h"
#include "engine/graphics/shaders/library/library_effects.h"
#include "engine/graphics/shaders/library/shader_library.h"
#include "engine/graphics/shaders/local_space.h"
#include "engine/graphics/shaders/shader_math.h"
#include "engine/graphics/shaders/shader_text.h"
#include "engine/graphics/shaders/vertex_shader.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;
using T = char*;
using d3dx::D3DXMATRIX;

// Generates HLSL text for vertex effects and fills the constants which that text reads. An effect
// is a trio of functions: one declares its registers, one emits the statements and one uploads the
// values; the functions at the end bind the three to an effect id together with their sizes.
// Declaration and upload count from the same first register, so their offsets have to change
// together. The emitted statements read and update Current, while the uploads take lights, camera,
// world transform and per-effect records from the active state. Text writers hand the text pointer
// on from call to call.
const char kLanes[] = "xyzw";
// Indexed by how many lanes of a register are in use, from 0 to 4, so that a partly filled group
// of lights touches only its own components.
const char* const kSwizzles[] = {"", "x", "xy", "xyz", "xyzw"};

// The text goes in as an argument of %s, so a percent sign inside it is not taken for a format.
T Line(T t, const char* text) { return D3D9ShaderTextPrintf(t, "%s", text); }
T Lines(T t, const char* const* lines, size_t count) {
    for (size_t i = 0; i < count; ++i) t = Line(t, lines[i]);
    return t;
}
// Takes the table by reference so that its length is deduced; statements can be added to a table
// without a count to keep in step.
template <size_t N>
T Lines(T t, const char* const (&lines)[N]) {
    return Lines(t, lines, N);
}
// Registers needed for n floats packed four to a register, rounded up: 5 gives 8 >> 2 = 2, 8 gives
// 11 >> 2 = 2, and 0 gives 0.
uint32_t Groups(uint32_t n) { return (n + 3) >> 2; }
// How many of n items fall into a group: with n = 6, group 0 has 4 and group 1 has 6 - 4 = 2. The
// group must be below Groups(n); past that the unsigned subtraction can wrap and the result is 4.
uint32_t InGroup(uint32_t n, uint32_t group) { return n - 4 * group < 4 ? n - 4 * group : 4; }

// The count is in registers of four floats, so values must hold 4 * count floats. With no device
// or a zero count nothing is sent.
void UploadVertex(uint32_t first, const float* values, uint32_t count) {
    if (S::m_d3d9Device != nullptr && count != 0) S::m_d3d9Device->SetVertexShaderConstantF(first, values, count);
}
void UploadOne(uint32_t first, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    UploadVertex(first, v, 1);
}
// Only x, y and z come from the vector. The caller picks w because some emitted code reads a
// constant from that lane, such as the 0.5 of the hemispherical texture lighting.
void UploadVector(uint32_t first, const math::Vector4& v, float w) {
    UploadOne(first, v.GetElement(0), v.GetElement(1), v.GetElement(2), w);
}

// The cast is unchecked, so the id and the record type must belong together. An empty slot comes
// back as null, and the callers have to allow for that.
template <typename Record>
const Record* Current(uint32_t id) {
    return static_cast<const Record*>(S::m_shaderData.data[id]);
}

// A missing transform counts as identity, and it is tested first so that the type bits matter only
// when a transform is set. Callers ask this before they load the world matrix.
bool WorldIsIdentity() { return S::m_transform == nullptr || (S::m_matrixType & math::MATRIXTYPE_IDENTITY) != 0; }

// The inverse of a record's matrix by its matrix type: a copy for the
// identity type, the orthonormal inverse, or the guarded general one.
math::Matrix44Affine InverseByKind(const math::Matrix44Affine& m, uint32_t matrixType) {
    // The order of the tests matters: the bit of value 4 wins whatever the low bits say, so type 7
    // is copied. Type 3 has both low bits and takes the orthonormal inverse, while 0, 1 and 2 go
    // to the general one.
    if (matrixType & 4) return m;
    if ((matrixType & 3) == 3) return InverseOrthoNormal(m);
    return InverseGuarded(m);
}

// Points are multiplied as row vectors, so a coordinate's coefficients stand in a column. The
// transpose puts them in one row, which fills one register, and the shader then gets the
// coordinate from a single dot.
D3DXMATRIX TransposedOf(const math::Matrix44Affine& m) {
    const D3DXMATRIX in = D3D9ToD3DXMatrix(m);
    D3DXMATRIX out;
    qvgD3D9MatrixTranspose(&out, &in);
    return out;
}
// transpose(W·m), W left out when it is the identity.
D3DXMATRIX WorldTimesTransposed(const math::Matrix44Affine& m) {
    if (WorldIsIdentity()) return TransposedOf(m);
    D3DXMATRIX out;
    qvgD3D9MultiplyAffineTransposed(&out, LoadWorldMatrix(), m);
    return out;
}

void UploadCameraPosition(uint32_t first) {
    QV_ASSERT_MSG(S::m_currentCamera, "qvgD3DCurCam");
    ShaderUploads::D3D9EyePosObjectSpaceUpload(first, 1, 1);
}

// Packs three components with the first one highest: 1.0, 0.5, 0.0 become 255, 127, 0 and so
// 0xFF7F00. The fraction is cut off, not rounded, and the top byte stays 0. Components are
// expected in 0 to 1, since the mask keeps the low eight bits and does not clamp: 2.0 gives 510,
// which is stored as 254.
uint32_t PackColor(const float* color) {
    uint32_t packed = 0;
    for (int i = 0; i < 3; ++i) packed = (packed << 8) | (uint32_t(int32_t(color[i] * 255.0f)) & 0xFF);
    return packed;
}
// Without pixel shaders the map colour reaches the fixed-function stages as
// the texture factor.
void UploadTextureFactor(uint32_t dirty, const D3D9ShaderDataEnvMap* record) {
    // Does nothing unless the device is at pixel shader version 0.0 and bit 0x8 of dirty is set. A
    // null record leaves the render state as it was.
    if (DevCapsManager::GetD3DCAPS9().PixelShaderVersion > 0xFFFF0000u || (dirty & 0x8) == 0) return;
    if (record != nullptr) qvgD3D9SetRenderState(60, PackColor(record->color));
}

// ---- 85 environment map, 136 its tangent-space form
T EnvMapGlobals(T t, uint32_t, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 EnvMapProjection[2] : register(c%d);\n", first);
}
T EnvMapCode(T t, uint32_t, uint32_t set) {
    // Each coordinate is the normal's dot with one row of the projection. The row's w lane holds
    // the 0.5 written by EnvMapUpload, and the normal's w decides how much of it is added.
    t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.x = dot(Current.normal, EnvMapProjection[0]);\n", set);
    return D3D9ShaderTextPrintf(t, "Current.texcoord%d.y = dot(Current.normal, EnvMapProjection[1]);\n", set);
}
void EnvMapUpload(uint32_t, uint32_t dirty, uint32_t first) {
    const D3DXMATRIX e = D3D9ToD3DXMatrix(ShaderLibrary::GetEnvironmentTextureMatrix());
    D3DXMATRIX m;
    qvgD3D9MultiplyWorldViewTransposed(&m, &e);
    // After the transpose the fourth column holds the translation, which a normal must not pick
    // up. It is replaced by 0.5 to centre the map: with a normal whose w is 1, an xyz dot of 0
    // lands on coordinate 0.5.
    m.m[0][3] = 0.5f;
    m.m[1][3] = 0.5f;
    UploadVertex(first, &m.m[0][0], 2);
    // The record serves only the texture factor, so the assert sits inside this test and a device
    // with pixel shaders can run the effect without a record.
    if (DevCapsManager::GetD3DCAPS9().PixelShaderVersion <= 0xFFFF0000u && (dirty & 0x8) != 0) {
        const auto* envmapData = Current<D3D9ShaderDataEnvMap>(D3D9DATAID_ENVMAP);
        QV_ASSERT(envmapData);
        UploadTextureFactor(dirty, envmapData);
    }
}
// Rotates the projection rows into tangent space and leaves the normal out, so it fills two
// coordinate sets, one for each row. A tangent-space normal can then be dotted with xyz in a later
// stage, and w brings the 0.5 offset along. It reads the same two registers as EnvMapCode, which
// is why both share globals and upload.
T TangentSpaceEnvMapCode(T t, uint32_t, uint32_t set) {
    static const char* const kAxes[] = {"tangent", "binormal", "normal"};
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t axis = 0; axis < 3; ++axis)
            t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.%c = dot(Current.%s.xyz, EnvMapProjection[%d].xyz);\n",
                                     set + row, kLanes[axis], kAxes[axis], row);
        t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.w = EnvMapProjection[%d].w;\n", set + row, row);
    }
    return t;
}

// ---- 86 cube map
T CubeMapGlobals(T t, uint32_t, uint32_t first) {
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 CubeMapEyePos : register(c%d);\n", first);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 CubeMapTransform[3] : register(c%d);\n", first + 1);
}
// Expects the calling code to have declared and filled CubeMapReflection; the plain and the
// fresnel cube map both end their reflection steps here.
T CubeMapDirections(T t, uint32_t set) {
    for (uint32_t axis = 0; axis < 3; ++axis)
        t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.%c = dot(CubeMapReflection, CubeMapTransform[%d].xyz);\n", set,
                                 kLanes[axis], axis);
    return t;
}
// The vector runs from the eye to the vertex, the incident direction that reflect expects. Eye,
// position and normal are all in object space, so CubeMapDirections has to turn the result
// afterwards.
T CubeMapCode(T t, uint32_t, uint32_t set) {
    static const char* const kCode[] = {
        "float3 CubeMapReflection;\n",
        "CubeMapReflection.xyz = Current.position.xyz - CubeMapEyePos.xyz;\n",
        "CubeMapReflection = normalize(CubeMapReflection);\n",
        "CubeMapReflection = reflect(CubeMapReflection, Current.normal.xyz);\n",
    };
    return CubeMapDirections(Lines(t, kCode), set);
}
void CubeMapUploadAt(uint32_t dirty, uint32_t first) {
    UploadCameraPosition(first);
    float rows[16];
    // The inverse world matrix goes up without a transpose step, unlike the projections above. For
    // a rotation the inverse equals the transpose, so its rows already hold what the dots need to
    // turn an object-space direction into world space. The emitted code reads xyz only, so the
    // fourth lane has no effect.
    MatrixToFloats(D3D9GetInverseWorldMatrix(), rows);
    UploadVertex(first + 1, rows, 3);
    if (DevCapsManager::GetD3DCAPS9().PixelShaderVersion <= 0xFFFF0000u && (dirty & 0x8) != 0) {
        const auto* cubemapData = Current<D3D9ShaderDataCubeMap>(D3D9DATAID_CUBEMAP);
        QV_ASSERT(cubemapData);
        UploadTextureFactor(dirty, cubemapData);
    }
}
void CubeMapUpload(uint32_t, uint32_t dirty, uint32_t first) { CubeMapUploadAt(dirty, first); }

// ---- 87 specular map
T SpecularMapGlobals(T t, uint32_t, uint32_t first) {
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 SpecularMapEyePos : register(c%d);\n", first);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 SpecularMapTransform[3] : register(c%d);\n", first + 1);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 SpecularMapColor : register(c%d);\n", first + 4);
}
// In.position.w serves as the number 1 in these formulas, so they count on input positions with w
// = 1. Copied into the reflection's w, it lets the first two dots pick up the 0.5 offsets stored
// in the rows.
T SpecularMapCode(T t, uint32_t, uint32_t set) {
    static const char* const kReflection[] = {
        "float4 SpecularMapReflection;\n",
        "float SpecularMapTemp;\n",
        "SpecularMapReflection.xyz = Current.position.xyz - SpecularMapEyePos.xyz;\n",
        "SpecularMapReflection.xyz = normalize(SpecularMapReflection.xyz);\n",
        "SpecularMapReflection.xyz = reflect(SpecularMapReflection.xyz, Current.normal.xyz);\n",
        "SpecularMapReflection.w = In.position.w;\n",
    };
    // Scales the colour by 1 minus the third dot, capped at 1. A dot of 0.25 gives 0.75; a dot of
    // -0.5 gives 1.5, which is cut to 1.
    static const char* const kColor[] = {
        "SpecularMapTemp = dot(SpecularMapReflection.xyz, SpecularMapTransform[2].xyz);\n",
        "SpecularMapTemp = In.position.w - SpecularMapTemp;\n",
        "SpecularMapTemp = min(In.position.w, SpecularMapTemp);\n",
        "Current.specular = SpecularMapTemp * SpecularMapColor.xyz;\n",
    };
    t = Lines(t, kReflection);
    t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.x = dot(SpecularMapReflection, SpecularMapTransform[0]);\n", set);
    t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.y = dot(SpecularMapReflection, SpecularMapTransform[1]);\n", set);
    return Lines(t, kColor);
}
void SpecularMapUpload(uint32_t, uint32_t, uint32_t first) {
    const auto* specularMap = Current<D3D9ShaderDataSpecularMap>(D3D9DATAID_SPECULARMAP);
    QV_ASSERT(specularMap);
    // Where the assert does not stop execution, a missing record ends the upload before the first
    // write and the registers keep their former values.
    if (specularMap == nullptr) return;
    UploadCameraPosition(first);
    const math::Matrix44Affine& e = ShaderLibrary::GetEnvironmentTextureMatrix();
    D3DXMATRIX m;
    if (specularMap->matrixType == math::MATRIXTYPE_IDENTITY) {
        m = D3D9ToD3DXMatrix(e);
    } else {
        qvgD3D9MultiplyOrthoNormalWorldTransposed(&m, math::Mult(InverseByKind(specularMap->matrix, uint32_t(specularMap->matrixType)), e));
    }
    // The 0.5 offsets centre the two map coordinates. The third row gets 0 because it feeds a
    // brightness factor, not a coordinate, and its w is not read.
    m.m[0][3] = 0.5f;
    m.m[1][3] = 0.5f;
    m.m[2][3] = 0.0f;
    UploadVertex(first + 1, &m.m[0][0], 3);
    UploadOne(first + 4, specularMap->color[0], specularMap->color[1], specularMap->color[2], 0.0f);
}

// ---- 88 projected map
T ProjectedMapGlobals(T t, uint32_t, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 ProjectedMapProjection[3] : register(c%d);\n", first);
}
T ProjectedMapCode(T t, uint32_t, uint32_t set) {
    // The third dot goes to both z and w, so a projective texture lookup divides x and y by it.
    // ProjectedMapUpload decides whether that divisor varies or is fixed.
    t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.x = dot(Current.position, ProjectedMapProjection[0]);\n", set);
    t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.y = dot(Current.position, ProjectedMapProjection[1]);\n", set);
    return D3D9ShaderTextPrintf(t, "Current.texcoord%d.zw = dot(Current.position, ProjectedMapProjection[2]);\n", set);
}
void ProjectedMapUpload(uint32_t, uint32_t, uint32_t first) {
    const auto* projectedMap = Current<D3D9ShaderDataProjectedMap>(D3D9DATAID_PROJECTEDMAP);
    QV_ASSERT(projectedMap);
    if (projectedMap == nullptr) return;
    const uint32_t type = uint32_t(projectedMap->matrixType);
    // A plain record needs no inverse, and its matrix is not read at all.
    const bool plain = type == math::MATRIXTYPE_IDENTITY;
    D3DXMATRIX m;
    if (projectedMap->projection == 2) {
        if (plain) {
            m = TransposedOf(WorldIsIdentity() ? math::GetMatrix44Affine_Identity() : LoadWorldMatrix());
        } else {
            m = WorldTimesTransposed(InverseByKind(projectedMap->matrix, type));
        }
        m.m[0][1] = -m.m[0][1];
        m.m[1][1] = -m.m[1][1];
        // The third row becomes 0, 0, 0, 1, so its dot is just the position's w. With w = 1 the
        // divisor is 1 and a projective lookup leaves x and y unchanged, which makes this a
        // parallel projection.
        m.m[2][0] = 0.0f;
        m.m[2][1] = 0.0f;
        m.m[2][2] = 0.0f;
        m.m[2][3] = 1.0f;
    } else {
        // The bias is the right-hand factor, so it acts after the world matrix and the map's
        // inverse. The third row is kept as computed here and supplies a divisor that changes with
        // the position.
        const math::Matrix44Affine& bias = ShaderLibrary::GetProjectionBiasMatrix();
        m = WorldTimesTransposed(plain ? bias : math::Mult(InverseByKind(projectedMap->matrix, type), bias));
    }
    UploadVertex(first, &m.m[0][0], 3);
}

// ---- 89 to 92 texture lighting from light slot 0
T TextureLightingDirectionGlobals(T t, uint32_t, uint32_t first) {
    // Shared by the directional and the hemispherical effect. Only the hemispherical one reads w,
    // where the upload puts 0.5.
    return D3D9ShaderTextPrintf(t, "extern uniform float4 TextureLightingDirection : register(c%d);\n", first);
}
T TextureLightingRadiusGlobals(T t, uint32_t, uint32_t first) {
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 TextureLightingRadius : register(c%d);\n", first);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 TextureLightingPosition : register(c%d);\n", first + 1);
}
T TextureLightingDirectionalCode(T t, uint32_t, uint32_t set) {
    // The direction is negated so that a normal facing the light gives a positive value. Both
    // coordinates receive the same dot, unclamped, so the lookup moves along the texture's
    // diagonal.
    return D3D9ShaderTextPrintf(t, "Current.texcoord%d.xy = dot(Current.normal.xyz, -TextureLightingDirection.xyz);\n", set);
}
T TextureLightingPointCode(T t, uint32_t, uint32_t set) {
    static const char* const kCode[] = {
        "float4 TextureLightingDistance;\n",
        "float TextureLightingIntensity;\n",
        "float TextureLightingAttenuation;\n",
        "TextureLightingDistance.xyz = TextureLightingPosition.xyz - Current.position.xyz;\n",
        "TextureLightingAttenuation = dot(TextureLightingDistance.xyz, TextureLightingDistance.xyz);\n",
        "TextureLightingAttenuation = 1.0f / sqrt(TextureLightingAttenuation);\n",
        "TextureLightingDistance.xyz *= TextureLightingAttenuation;\n",
        "TextureLightingIntensity = saturate(dot(Current.normal.xyz, TextureLightingDistance.xyz));\n",
        "TextureLightingAttenuation = 1.0f / TextureLightingAttenuation;\n",
        "TextureLightingAttenuation = TextureLightingAttenuation - TextureLightingRadius.x;\n",
    };
    t = Lines(t, kCode);
    t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.x = TextureLightingIntensity * TextureLightingAttenuation;\n", set);
    return D3D9ShaderTextPrintf(t, "Current.texcoord%d.y = Current.texcoord%d.x;\n", set, set);
}
T TextureLightingAreaCode(T t, uint32_t, uint32_t set) {
    static const char* const kCode[] = {
        "float4 TextureLightingDistance;\n",
        "float TextureLightingAttenuation;\n",
        "TextureLightingDistance.xyz = TextureLightingPosition.xyz - Current.position.xyz;\n",
        "TextureLightingAttenuation = dot(TextureLightingDistance.xyz, TextureLightingDistance.xyz);\n",
        "TextureLightingAttenuation = 1.0f / sqrt(TextureLightingAttenuation);\n",
        "TextureLightingAttenuation = 1.0f / TextureLightingAttenuation;\n",
    };
    // The two reciprocals turn the squared length back into the distance. The result is 1 minus
    // distance times the uploaded radius value, which therefore acts as a reciprocal: with 0.1
    // uploaded, distance 4 gives 0.6 and distance 10 gives 0. It is not clamped here, so greater
    // distances go below 0. Current.position.w has to be 1 for this.
    t = Lines(t, kCode);
    t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.x = (-TextureLightingAttenuation * TextureLightingRadius.x) + Current.position.w;\n", set);
    return D3D9ShaderTextPrintf(t, "Current.texcoord%d.y = Current.texcoord%d.x;\n", set, set);
}
T TextureLightingHemisphericalCode(T t, uint32_t, uint32_t set) {
    // Maps the dot from the range -1 to 1 onto 0 to 1 by using w = 0.5 as both scale and offset:
    // -1 gives 0, 0 gives 0.5 and 1 gives 1. The raw dot is held in x first, so the second
    // statement depends on the first.
    t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.x = dot(Current.normal.xyz, -TextureLightingDirection.xyz);\n", set);
    return D3D9ShaderTextPrintf(t, "Current.texcoord%d.xy = (Current.texcoord%d.x * TextureLightingDirection.w) + TextureLightingDirection.w;\n",
                                set, set);
}
void TextureLightingDirectionUpload(uint32_t, uint32_t, uint32_t first) {
    const Light* light = S::m_light[0];
    // An empty slot 0 is allowed here. The zero direction makes each dot 0, so the directional
    // effect reads coordinate 0 and the hemispherical one 0.5.
    if (light == nullptr) {
        UploadOne(first, 0.0f, 0.0f, 0.0f, 0.5f);
        return;
    }
    math::Vector4 direction;
    qvgD3D9GetLocalSpaceDirection(&direction, &light->GetDirection());
    UploadVector(first, direction, 0.5f);
}
// Also serves the area effect, which declares the same two registers: radius value in x of the
// first, object-space position in the second. Unlike the direction upload it has no fallback, so
// an empty slot 0 leaves both registers untouched.
void TextureLightingPointUpload(uint32_t, uint32_t, uint32_t first) {
    const Light* light = S::m_light[0];
    QV_ASSERT(light);
    if (light == nullptr) return;
    float radius = 0.0f;
    qvgD3D9GetLocalSpaceRadius(&radius, light->GetAttenuationRadius());
    UploadOne(first, radius, 0.0f, 0.0f, 0.0f);
    math::Vector4 position;
    qvgD3D9GetLocalSpacePosition(&position, &light->GetPosition());
    UploadVector(first + 1, position, 0.0f);
}

// ---- 93 to 95 fresnel
void UploadFresnelData(uint32_t first) {
    const auto* fresnelData = Current<D3D9ShaderDataFresnelCoefficients>(D3D9DATAID_FRESNELCOEFFICIENTS);
    QV_ASSERT(fresnelData);
    if (fresnelData == nullptr) return;
    // Stores the span and the base, so that the shader reaches the final weight with one multiply
    // and one add. With minimum 0.2 and maximum 1.0 this sends 0.8 and 0.2: a squared term of 0
    // gives 0.2, and 1 gives 1.0.
    UploadOne(first, fresnelData->maximum - fresnelData->minimum, fresnelData->minimum, 0.0f, 1.0f);
}
// Fills two neighbouring registers, the eye position and then the fresnel range. The fresnel
// environment map has the same pair behind its projection rows and calls this with an offset of 2.
void FresnelTransparencyUploadAt(uint32_t first) {
    UploadCameraPosition(first);
    UploadFresnelData(first + 1);
}
// EnvMapProjection keeps its name and place from the plain effect, because EnvMapCode and
// EnvMapUpload are reused for it.
T FresnelEnvMapGlobals(T t, uint32_t, uint32_t first) {
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 EnvMapProjection[2] : register(c%d);\n", first);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 EnvMapEyePos : register(c%d);\n", first + 2);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 FresnelMinMax : register(c%d);\n", first + 3);
}
T FresnelEnvMapCode(T t, uint32_t, uint32_t set) {
    // Squares 1 minus the cosine between normal and eye: facing the camera gives 0, a cosine of
    // 0.5 gives 0.25, and a surface seen edge-on gives 1.
    static const char* const kWeight[] = {
        "EnvMapEye = EnvMapEyePos.xyz - Current.position.xyz;\n",
        "EnvMapEye = normalize(EnvMapEye);\n",
        "EnvMapNormalDotEye = dot(Current.normal.xyz, EnvMapEye);\n",
        "EnvMapNormalDotEye = In.position.w - EnvMapNormalDotEye;\n",
        "EnvMapNormalDotEye *= EnvMapNormalDotEye;\n",
    };
    t = Line(t, "float3 EnvMapEye;\n");
    t = Line(t, "float EnvMapNormalDotEye;\n");
    t = EnvMapCode(t, 0, set);
    t = Lines(t, kWeight);
    // The weight goes into z, since EnvMapCode has already filled x and y of the same set. This is
    // why the effect is registered with three components where the plain map has two.
    return D3D9ShaderTextPrintf(t, "Current.texcoord%d.z = (EnvMapNormalDotEye * FresnelMinMax.x) + FresnelMinMax.y;\n", set);
}
void FresnelEnvMapUpload(uint32_t effect, uint32_t dirty, uint32_t first) {
    EnvMapUpload(effect, dirty, first);
    FresnelTransparencyUploadAt(first + 2);
}
T FresnelCubeMapGlobals(T t, uint32_t, uint32_t first) {
    // The eye position and three matrix rows of the plain cube map take four registers, so the
    // fresnel range follows at first + 4.
    t = CubeMapGlobals(t, 0, first);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 FresnelMinMax : register(c%d);\n", first + 4);
}
T FresnelCubeMapCode(T t, uint32_t, uint32_t set) {
    // Here the vector runs from the vertex to the eye, the opposite of CubeMapCode, because the
    // weight needs that cosine. The reflection is written out as 2 * (n.e) * n - e, which gives
    // the same direction as reflect on the reversed vector and reuses the cosine.
    static const char* const kReflection[] = {
        "float3 CubeMapReflection;\n",
        "float CubeMapNormalDotEye;\n",
        "float CubeMapTemp;\n",
        "CubeMapReflection = CubeMapEyePos.xyz - Current.position.xyz;\n",
        "CubeMapReflection = normalize(CubeMapReflection);\n",
        "CubeMapNormalDotEye = dot(Current.normal.xyz, CubeMapReflection);\n",
        "CubeMapTemp = CubeMapNormalDotEye + CubeMapNormalDotEye;\n",
        "CubeMapReflection = (CubeMapTemp * Current.normal.xyz) - CubeMapReflection;\n",
    };
    t = CubeMapDirections(Lines(t, kReflection), set);
    // The cosine is turned into the weight only after the reflection has used it. The result goes
    // to w, as x, y and z hold the lookup direction.
    t = Line(t, "CubeMapNormalDotEye = In.position.w - CubeMapNormalDotEye;\n");
    t = Line(t, "CubeMapNormalDotEye *= CubeMapNormalDotEye;\n");
    return D3D9ShaderTextPrintf(t, "Current.texcoord%d.w = (CubeMapNormalDotEye * FresnelMinMax.x) + FresnelMinMax.y;\n", set);
}
void FresnelCubeMapUpload(uint32_t, uint32_t dirty, uint32_t first) {
    CubeMapUploadAt(dirty, first);
    UploadFresnelData(first + 4);
}
T FresnelTransparencyGlobals(T t, uint32_t, uint32_t first) {
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 FresnelEyePos : register(c%d);\n", first);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 FresnelMinMax : register(c%d);\n", first + 1);
}
// Scales the alpha already in Current.color, so the colour has to be written before this code
// runs. No coordinate set is used, which matches the zeros in its registration.
T FresnelTransparencyCode(T t, uint32_t, uint32_t) {
    static const char* const kCode[] = {
        "float3 FresnelEye;\n",
        "float FresnelNormalDotEye;\n",
        "FresnelEye = FresnelEyePos.xyz - Current.position.xyz;\n",
        "FresnelEye = normalize(FresnelEye);\n",
        "FresnelNormalDotEye = dot(Current.normal.xyz, FresnelEye);\n",
        "FresnelNormalDotEye = In.position.w - FresnelNormalDotEye;\n",
        "FresnelNormalDotEye *= FresnelNormalDotEye;\n",
        "Current.color.w *= (FresnelNormalDotEye * FresnelMinMax.x) + FresnelMinMax.y;\n",
    };
    return Lines(t, kCode);
}
void FresnelTransparencyUpload(uint32_t, uint32_t, uint32_t first) { FresnelTransparencyUploadAt(first); }

// ---- 96 to 135 tangent-space lights
uint32_t LightsOf(uint32_t effect, uint32_t first) { return effect - first + 1; }
// Returns null for an index beyond the light table, so the upload loops treat such an index like
// an empty slot.
const Light* LightOf(uint32_t type, uint32_t i) {
    return i < QVGDRIVER_MAX_LIGHTS ? S::m_lightsArray.lights[type][i] : nullptr;
}
// Light i keeps register first + i even when an earlier slot is empty; the gap is skipped, not
// closed up. The register of a missing light keeps its former value.
void UploadDirections(uint32_t type, uint32_t n, uint32_t first) {
    for (uint32_t i = 0; i < n; ++i) {
        const Light* light = LightOf(type, i);
        if (light == nullptr) continue;
        math::Vector4 direction;
        qvgD3D9GetLocalSpaceDirection(&direction, &light->GetDirection());
        UploadVector(first + i, direction, 0.0f);
    }
}
void UploadPositions(uint32_t type, uint32_t n, uint32_t first) {
    for (uint32_t i = 0; i < n; ++i) {
        const Light* light = LightOf(type, i);
        if (light == nullptr) continue;
        math::Vector4 position;
        qvgD3D9GetLocalSpacePosition(&position, &light->GetPosition());
        // The 0 in w is not just padding: SpotCode reads SpotLightsPosition[0].w as its lower
        // bound for the cone falloff.
        UploadVector(first + i, position, 0.0f);
    }
}
void UploadRadii(uint32_t type, uint32_t n, uint32_t first) {
    // Holds one value for each light, so n may be at most 8, the largest count that is registered.
    // Unused lanes and missing lights stay 0. With n = 5 two registers are sent: lights 0 to 3 in
    // the first, and light 4 in x of the second.
    float radii[8] = {};
    for (uint32_t i = 0; i < n; ++i) {
        const Light* light = LightOf(type, i);
        if (light != nullptr) qvgD3D9GetLocalSpaceRadius(&radii[i], light->GetAttenuationRadius());
    }
    UploadVertex(first, radii, Groups(n));
}

T TangentLightsGlobals(T t, const char* name, uint32_t n, uint32_t first) {
    return D3D9ShaderTextPrintf(t, "extern uniform float4 %s[%d] : register(c%d);\n", name, n, first);
}
// The light vector in tangent space: dot with tangent, binormal and normal.
T TangentVector(T t, uint32_t set, const char* vector, uint32_t index, bool negate) {
    static const char* const kAxes[] = {"tangent", "binormal", "normal"};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // The index ~0u marks the vector as a local variable of the emitted code, not an element
        // of a constant array. The negate flag has no effect in that case, so such a vector must
        // already point the right way.
        if (index == ~0u) {
            t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.%c = dot(%s, Current.%s.xyz);\n", set, kLanes[axis], vector,
                                     kAxes[axis]);
        } else {
            t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.%c = dot(%s%s[%d].xyz, Current.%s.xyz);\n", set, kLanes[axis],
                                     negate ? "-" : "", vector, index, kAxes[axis]);
        }
    }
    return t;
}

T DirectionalGlobals(T t, uint32_t effect, uint32_t first) {
    return TangentLightsGlobals(t, "DirectionalLights", LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEDIRECTIONAL1), first);
}
T DirectionalCode(T t, uint32_t effect, uint32_t set) {
    // The light count is encoded in the effect id: ids of one kind are consecutive, starting at
    // one light, so the third id means 3 lights. Globals, code and upload each derive n this way
    // and thereby agree on the layout.
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEDIRECTIONAL1);
    // Negating turns the light's direction into a vector towards the light, the same sense as the
    // vectors that point and spot lights compute.
    for (uint32_t i = 0; i < n; ++i) t = TangentVector(t, set + i, "DirectionalLights", i, true);
    return t;
}
void DirectionalUpload(uint32_t effect, uint32_t, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEDIRECTIONAL1);
    // The shader's light count may not exceed the active lights of the kind; fewer lights than the
    // scene offers is fine.
    QV_ASSERT(n <= D3D9ActiveState::m_lightsArray.numDirectional);
    UploadDirections(Light::TYPE_DIRECTIONAL, n, first);
}

T PointGlobals(T t, uint32_t effect, uint32_t first) {
    QV_ASSERT_MSG(S::m_shader == nullptr || S::m_shader->D3D9GetMaxPixelShaderVersion() >= (0xFFFF0000 | ((2) << 8) | (0)),
                  "Unable to support point lights for normal maps below PS2.0 - no rsq functionality");
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEPOINT1);
    // Positions take one register each and radii are packed by four. With 5 lights the positions
    // lie at first to first + 4 and the radii at first + 5 and first + 6.
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 PointLightsPosition[%d] : register(c%d);\n", n, first);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 PointLightsRadius[%d] : register(c%d);\n", Groups(n), first + n);
}
T PointCode(T t, uint32_t effect, uint32_t set) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEPOINT1);
    t = Line(t, "float3 pointDirToLight;\nfloat4 pointAtten;\n");
    // Works through the lights in groups of up to four, so that the falloff of a whole group can
    // be computed with single vector instructions. Lane k of pointAtten belongs to light 4 * g +
    // k, which matches the packing of UploadRadii.
    for (uint32_t g = 0; g < Groups(n); ++g) {
        const uint32_t m = InGroup(n, g), b = 4 * g;
        const char* sw = kSwizzles[m];
        for (uint32_t k = 0; k < m; ++k) {
            const char c = kLanes[k];
            t = D3D9ShaderTextPrintf(t, "pointDirToLight = PointLightsPosition[%d].xyz - Current.position.xyz;\n", b + k);
            t = D3D9ShaderTextPrintf(t, "pointAtten.%c = dot(pointDirToLight, pointDirToLight);\n", c);
            t = D3D9ShaderTextPrintf(t, "pointAtten.%c = 1.0f / sqrt(pointAtten.%c);\n", c, c);
            t = D3D9ShaderTextPrintf(t, "pointDirToLight *= pointAtten.%c;\n", c);
            t = TangentVector(t, set + b + k, "pointDirToLight", ~0u, false);
        }
        // At this point each lane holds 1 / distance. Taking the larger of it and the radius value
        // limits the distance, so the falloff ends at 0 and does not turn negative. With a radius
        // value of 0.1, distance 4 gives max(0.25, 0.1), then 4, then 1 - 0.4 = 0.6; distance 20
        // gives max(0.05, 0.1), then 10, then 0. A radius value of 0 means no falloff at all.
        t = D3D9ShaderTextPrintf(t, "pointAtten.%s = max(pointAtten.%s, PointLightsRadius[%d].%s);\n", sw, sw, g, sw);
        t = D3D9ShaderTextPrintf(t, "pointAtten.%s = 1.0f / pointAtten.%s;\n", sw, sw);
        t = D3D9ShaderTextPrintf(t, "pointAtten.%s = (In.position.w - (pointAtten.%s * PointLightsRadius[%d].%s));\n", sw, sw,
                                 g, sw);
        // The falloff travels in w beside the light vector in xyz, which is why point and spot
        // effects are registered with four components per set.
        for (uint32_t k = 0; k < m; ++k)
            t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.w = pointAtten.%c;\n", set + b + k, kLanes[k]);
    }
    return t;
}
void PointUpload(uint32_t effect, uint32_t, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEPOINT1);
    QV_ASSERT(n <= D3D9ActiveState::m_lightsArray.numPoint);
    UploadPositions(Light::TYPE_POINT, n, first);
    UploadRadii(Light::TYPE_POINT, n, first + n);
}

T SpotGlobals(T t, uint32_t effect, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACESPOT1);
    // Four blocks in a row: positions, directions and angles with one register for each light,
    // then the packed radii. For 5 lights they begin at first, first + 5, first + 10 and first +
    // 15 and take 17 registers; SpotUpload writes with the same offsets.
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsPosition[%d] : register(c%d);\n", n, first);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsDirection[%d] : register(c%d);\n", n, first + n);
    t = D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsAngle[%d] : register(c%d);\n", n, first + 2 * n);
    return D3D9ShaderTextPrintf(t, "extern uniform float4 SpotLightsRadius[%d] : register(c%d);\n", Groups(n), first + 3 * n);
}
T SpotCode(T t, uint32_t effect, uint32_t set) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACESPOT1);
    t = Line(t, "float3 SpotDirToLight;\nfloat4 spotDistInv, spotAngleAtten, spotAtten;\n");
    for (uint32_t g = 0; g < Groups(n); ++g) {
        const uint32_t m = InGroup(n, g), b = 4 * g;
        const char* sw = kSwizzles[m];
        for (uint32_t k = 0; k < m; ++k) {
            const char c = kLanes[k];
            t = D3D9ShaderTextPrintf(t, "SpotDirToLight = SpotLightsPosition[%d].xyz - Current.position.xyz;\n", b + k);
            t = D3D9ShaderTextPrintf(t, "spotDistInv.%c = dot(SpotDirToLight, SpotDirToLight);\n", c);
            t = D3D9ShaderTextPrintf(t, "spotDistInv.%c = 1.0f / sqrt(spotDistInv.%c);\n", c, c);
            t = D3D9ShaderTextPrintf(t, "SpotDirToLight *= spotDistInv.%c;\n", c);
            // The vector to the light is reversed to run from the light to the vertex, so the dot
            // is the cosine of the angle off the cone's axis. It must already be normalised, hence
            // the scaling just before.
            t = D3D9ShaderTextPrintf(t, "spotAngleAtten.%c = dot(SpotLightsDirection[%d].xyz, -SpotDirToLight);\n", c, b + k);
            t = D3D9ShaderTextPrintf(t, "spotAngleAtten.%c = (spotAngleAtten.%c * SpotLightsAngle[%d].x) + SpotLightsAngle[%d].y;\n",
                                     c, c, b + k, b + k);
            t = TangentVector(t, set + b + k, "SpotDirToLight", ~0u, false);
        }
        // Limits the distance to the light's reach in the same way as PointCode, so the distance
        // part of the falloff bottoms out at 0.
        t = D3D9ShaderTextPrintf(t, "spotDistInv.%s = max(SpotLightsRadius[%d].%s, spotDistInv.%s);\n", sw, g, sw, sw);
        // The w lane of the first position is uploaded as 0 and acts as the constant 0 here:
        // outside the outer cone the linear term is negative and has to be cut off before it
        // multiplies the distance falloff.
        t = D3D9ShaderTextPrintf(t, "spotAngleAtten.%s = max(SpotLightsPosition[0].w, spotAngleAtten.%s);\n", sw, sw);
        t = D3D9ShaderTextPrintf(t, "spotAtten.%s = 1.0f / spotDistInv.%s;\n", sw, sw);
        t = D3D9ShaderTextPrintf(t, "spotAtten.%s = (In.position.w - (spotAtten.%s * SpotLightsRadius[%d].%s));\n", sw, sw, g, sw);
        t = D3D9ShaderTextPrintf(t, "spotAtten.%s *= spotAngleAtten.%s;\n", sw, sw);
        for (uint32_t k = 0; k < m; ++k)
            t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.w = spotAtten.%c;\n", set + b + k, kLanes[k]);
    }
    return t;
}
void SpotUpload(uint32_t effect, uint32_t, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACESPOT1);
    QV_ASSERT(n <= D3D9ActiveState::m_lightsArray.numSpot);
    UploadPositions(Light::TYPE_SPOT, n, first);
    UploadDirections(Light::TYPE_SPOT, n, first + n);
    for (uint32_t i = 0; i < n; ++i) {
        const Light* light = LightOf(Light::TYPE_SPOT, i);
        if (light == nullptr) continue;
        // Scale and offset for a linear ramp between the cones: 0 at the outer cosine, 1 at the
        // inner. With cosines 0.9 and 0.8 the range is 0.1, the scale 10 and the offset -8, so a
        // cosine of 0.85 gives 0.5. The two angles must differ, because the range is the divisor.
        const float cosInner = std::cos(light->GetInnerConeAngle());
        const float cosOuter = std::cos(light->GetOuterConeAngle());
        const float range = cosInner - cosOuter;
        UploadOne(first + 2 * n + i, 1.0f / range, -cosOuter / range, 0.5f, 0.0f);
    }
    UploadRadii(Light::TYPE_SPOT, n, first + 3 * n);
}

T HemisphericalGlobals(T t, uint32_t effect, uint32_t first) {
    return TangentLightsGlobals(t, "HemisphericalLights", LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEHEMISPHERICAL1), first);
}
T HemisphericalCode(T t, uint32_t effect, uint32_t set) {
    // Emits the same kind of vectors as the directional effect. The half scale and offset used by
    // the hemispherical texture lighting are not applied here.
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEHEMISPHERICAL1);
    for (uint32_t i = 0; i < n; ++i) t = TangentVector(t, set + i, "HemisphericalLights", i, true);
    return t;
}
void HemisphericalUpload(uint32_t effect, uint32_t, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEHEMISPHERICAL1);
    QV_ASSERT(n <= D3D9ActiveState::m_lightsArray.numHemispherical);
    UploadDirections(Light::TYPE_HEMISPHERICAL, n, first);
}

T AreaGlobals(T t, uint32_t effect, uint32_t first) {
    return TangentLightsGlobals(t, "AreaLightsPosition", LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEAREA1), first);
}
T AreaCode(T t, uint32_t effect, uint32_t set) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEAREA1);
    // A plain difference per light with no normalise step, so the vector's length still carries
    // the distance.
    for (uint32_t i = 0; i < n; ++i)
        t = D3D9ShaderTextPrintf(t, "Current.texcoord%d.xyz = AreaLightsPosition[%d].xyz - Current.position.xyz;\n", set + i, i);
    return t;
}
void AreaUpload(uint32_t effect, uint32_t, uint32_t first) {
    const uint32_t n = LightsOf(effect, D3D9VERTEXSHADEREFFECT_TANGENTSPACEAREA1);
    QV_ASSERT(n <= D3D9ActiveState::m_lightsArray.numArea);
    UploadPositions(Light::TYPE_AREA, n, first);
}

}  // namespace

void qvg_D3D9RegisterVertexShaderEffectsEnvMap() {
    // The three counts after the masks have to match the functions passed along: 2 registers
    // declared, 1 coordinate set written, 2 components used in it. The same reading holds for the
    // other registrations.
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_ENVMAP, 0x4, 0x40, 2, 1, 2, EnvMapGlobals, EnvMapCode, 0x4001,
                                   EnvMapUpload);
}
void qvg_D3D9RegisterVertexShaderEffectsCubeMap() {
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_CUBEMAP, 0x4, 0x40, 4, 1, 3, CubeMapGlobals, CubeMapCode,
                                   0x4001, CubeMapUpload);
}
void qvg_D3D9RegisterVertexShaderEffectsSpecularMap() {
    // The 5 registers are the eye position, three matrix rows and the colour.
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_SPECULARMAP, 0x5, 0x60, 5, 1, 2, SpecularMapGlobals,
                                   SpecularMapCode, 0x4001, SpecularMapUpload);
}
void qvg_D3D9RegisterVertexShaderEffectsProjectedMap() {
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_PROJECTEDMAP, 0x1, 0x40, 3, 1, 4, ProjectedMapGlobals,
                                   ProjectedMapCode, 0x9, ProjectedMapUpload);
}
void qvg_D3D9RegisterVertexShaderEffectsTextureLighting() {
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGDIRECTIONAL, 0x4, 0x40, 1, 1, 2,
                                   TextureLightingDirectionGlobals, TextureLightingDirectionalCode, 0x3FC1,
                                   TextureLightingDirectionUpload);
    // The point and area effects differ only in their emitted code; they share declaration and
    // upload, just as the directional and hemispherical effects share theirs.
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGPOINT, 0x5, 0x40, 2, 1, 2,
                                   TextureLightingRadiusGlobals, TextureLightingPointCode, 0x3FC1,
                                   TextureLightingPointUpload);
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGAREA, 0x1, 0x40, 2, 1, 2,
                                   TextureLightingRadiusGlobals, TextureLightingAreaCode, 0x3FC1,
                                   TextureLightingPointUpload);
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TEXTURELIGHTINGHEMISPHERICAL, 0x4, 0x40, 1, 1, 2,
                                   TextureLightingDirectionGlobals, TextureLightingHemisphericalCode, 0x3FC1,
                                   TextureLightingDirectionUpload);
}
void qvg_D3D9RegisterVertexShaderEffectsFresnel() {
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_FRESNELENVMAP, 0x5, 0x40, 4, 1, 3, FresnelEnvMapGlobals,
                                   FresnelEnvMapCode, 0x4009, FresnelEnvMapUpload);
    // One register more than the plain cube map for the fresnel range, and a fourth component for
    // the weight in w.
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_FRESNELCUBEMAP, 0x5, 0x40, 5, 1, 4, FresnelCubeMapGlobals,
                                   FresnelCubeMapCode, 0x4009, FresnelCubeMapUpload);
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_FRESNELTRANSPARENCY, 0x5, 0x8, 2, 0, 0,
                                   FresnelTransparencyGlobals, FresnelTransparencyCode, 0x4009,
                                   FresnelTransparencyUpload);
}
void qvg_D3D9RegisterVertexShaderEffectsNormalMap() {
    // Adding n - 1 to the first id of a kind is the counterpart of LightsOf, so the ids of each
    // kind need eight consecutive values. For n = 5, g is 2 and the register counts are 5 for
    // directional, 7 for point, 17 for spot, 5 for hemispherical and 5 for area.
    for (uint32_t n = 1; n <= 8; ++n) {
        const uint32_t g = Groups(n);
        D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TANGENTSPACEDIRECTIONAL1 + n - 1, 0x180004, 0x40, n, n, 3,
                                       DirectionalGlobals, DirectionalCode, 0x3FC1, DirectionalUpload);
        D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TANGENTSPACEPOINT1 + n - 1, 0x180004, 0x40, n + g, n, 4,
                                       PointGlobals, PointCode, 0x3FC1, PointUpload);
        D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TANGENTSPACESPOT1 + n - 1, 0x180004, 0x40, 3 * n + g, n, 4,
                                       SpotGlobals, SpotCode, 0x3FC1, SpotUpload);
        D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TANGENTSPACEHEMISPHERICAL1 + n - 1, 0x180004, 0x40, n, n,
                                       3, HemisphericalGlobals, HemisphericalCode, 0x3FC1, HemisphericalUpload);
        D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TANGENTSPACEAREA1 + n - 1, 0x180004, 0x40, n, n, 3,
                                       AreaGlobals, AreaCode, 0x3FC1, AreaUpload);
    }
    // Uses two coordinate sets with all four components, one set for each projection row, while
    // the declaration and upload are those of the plain environment map.
    D3D9RegisterVertexShaderEffect(D3D9VERTEXSHADEREFFECT_TANGENTSPACEENVMAP, 0x180004, 0x40, 2, 2, 4, EnvMapGlobals,
                                   TangentSpaceEnvMapCode, 0x4001, EnvMapUpload);
}

}  // namespace qv::graphics
