// The engine's shader data uploads.
#include "engine/graphics/shaders/constant_uploads.h"

#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/core/debug/assert.h"
#include "engine/core/ref/ref_table.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/local_space.h"
#include "engine/graphics/shaders/shader_math.h"
#include "platform/clock/counter.h"

namespace qv::graphics {

using S = D3D9ActiveState;
using d3dx::D3DXMATRIX;

namespace {

// Radius uploaded when the first light is missing or has no position.
constexpr float kLargestFloat = 3.4028235e+38f;
// One over the square root of three, so a vector with this value in all three components has
// length 1.
constexpr float kUnitDiagonal = 0.57735026f;

// The count is in registers of four floats, so data must hold at least 4 * count floats. The flag
// only chooses which shader's register file is written.
void UploadF(uint32_t first, const float* data, uint32_t count, uint32_t vertexShader) {
    if (vertexShader) {
        S::m_d3d9Device->SetVertexShaderConstantF(first, data, count);
    } else {
        S::m_d3d9Device->SetPixelShaderConstantF(first, data, count);
    }
}

// One matrix row goes into each register, starting with row 0, so a count of 3 leaves out the last
// row. The assert reports a count outside 1 to 4, and the clamp below keeps a larger one from
// reading past the sixteen floats.
void UploadMatrix(uint32_t first, const D3DXMATRIX& m, uint32_t count, uint32_t vertexShader) {
    QV_ASSERT(count >= 1 && count <= 4);
    UploadF(first, &m.m[0][0], count > 4 ? 4 : count, vertexShader);
}

void UploadOne(uint32_t first, float x, float y, float z, float w, uint32_t vertexShader) {
    const float value[4] = {x, y, z, w};
    UploadF(first, value, 1, vertexShader);
}

// The matrix uploads use this to skip the world product. The flag has to be kept in step with
// S::m_transform, because the transform itself is not looked at here.
bool IsIdentityWorld() { return S::m_matrixType == kMatrixTypeIdentity; }

D3DXMATRIX Transposed(const D3DXMATRIX& m) {
    D3DXMATRIX out;
    d3dx::D3DXMatrixTranspose(&out, &m);
    return out;
}

// For use after a transpose, when the last row holds what were the w lanes of the four axes.
// Writing 0, 0, 0, 1 there makes the result a proper affine matrix whatever those lanes contained.
void SetLastRowUnitW(D3DXMATRIX* m) {
    m->m[3][0] = m->m[3][1] = m->m[3][2] = 0.0f;
    m->m[3][3] = 1.0f;
}

// A missing camera is asserted but still returned as null, so callers test the result and upload
// nothing. The registers then keep their previous contents.
const Camera* CurrentCamera() {
    const Camera* qvgD3DCurCam = S::m_currentCamera;
    QV_ASSERT(qvgD3DCurCam != NULL);
    return qvgD3DCurCam;
}

// False for a null light, so a caller may dereference the light once this has returned true. The
// same holds for HasDirection, and a spot light passes both tests.
bool IsPositional(const Light* light) {
    return light != nullptr && (light->GetType() == Light::TYPE_POINT || light->GetType() == Light::TYPE_SPOT ||
                                light->GetType() == Light::TYPE_AREA);
}
bool HasDirection(const Light* light) {
    return light != nullptr && (light->GetType() == Light::TYPE_DIRECTIONAL || light->GetType() == Light::TYPE_SPOT ||
                                light->GetType() == Light::TYPE_HEMISPHERICAL);
}

void UploadVector(uint32_t first, const math::Vector4& v, uint32_t vertexShader) {
    UploadOne(first, v.GetElement(0), v.GetElement(1), v.GetElement(2), v.GetElement(3), vertexShader);
}

// Reciprocal length of the unit diagonal through a matrix's axes.
float DiagonalScale(const math::Matrix44& m) {
    // Sends the direction (1, 1, 1) / sqrt(3) through the three axes, without the translation. A
    // pure rotation keeps its length at 1 and gives 1. Axes of length 2 at right angles give a
    // squared length of 4 and so 0.5.
    float v[3];
    for (int lane = 0; lane < 3; ++lane) {
        v[lane] = kUnitDiagonal * (m.GetXAxis().GetElement(lane) + m.GetYAxis().GetElement(lane) +
                                   m.GetZAxis().GetElement(lane));
    }
    return InvSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Arena callbacks of the skin records: the bone record's two references
// become arena ids in a saved image and references again after a load.
using core::arena::ArenaIterator;
using core::arena::UnfixContextImpl;

// The three Keep callbacks serve records that hold no references, the skin weights and the morph
// delta: nothing is rewritten on save or load, and the fixup simply reports success.
UnfixContextImpl* KeepUnfix(void*, UnfixContextImpl* context) { return context; }
void KeepRefix(void*, ArenaIterator*) {}
bool KeepFixup(void*, ArenaIterator*) { return true; }

// Without an arena in the context both references stay as they are. Any reference added to the
// bone record must be converted here and in SkinBonesFixup, or it would be saved as a reference
// that means nothing after a load.
UnfixContextImpl* SkinBonesUnfix(void* data, UnfixContextImpl* context) {
    auto* bones = static_cast<Shader::D3D9DataSkinBones*>(data);
    if (context->arena != nullptr) {
        bones->remap = context->arena->RefToId(bones->remap);
        bones->boneMatrices = context->arena->RefToId(bones->boneMatrices);
    }
    return context;
}
// Counterpart of SkinBonesUnfix: the iterator turns both stored ids back into references, in
// place.
bool SkinBonesFixup(void* data, ArenaIterator* iterator) {
    auto* bones = static_cast<Shader::D3D9DataSkinBones*>(data);
    iterator->Serialize(bones->remap);
    iterator->Serialize(bones->boneMatrices);
    return true;
}
// A refix needs the same two conversions as a fixup; the success value has no use here.
void SkinBonesRefix(void* data, ArenaIterator* iterator) { SkinBonesFixup(data, iterator); }

void EnsureWorldInverse(math::Matrix44Affine* out) { *out = D3D9GetInverseWorldMatrix(); }

}  // namespace

// Each axis becomes a row, which puts the translation in row 3. This is the D3DX row-vector
// layout, and the order of the products below depends on it.
D3DXMATRIX D3D9ToD3DXMatrix(const math::Matrix44& m) {
    D3DXMATRIX out;
    const math::Vector4* rows[4] = {&m.GetXAxis(), &m.GetYAxis(), &m.GetZAxis(), &m.GetWAxis()};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out.m[r][c] = rows[r]->GetElement(c);
    }
    return out;
}

D3DXMATRIX D3D9ToD3DXMatrix(const math::Matrix44Affine& m) {
    D3DXMATRIX out;
    MatrixToFloats(m, &out.m[0][0]);
    return out;
}

// A null transform stands for the identity. Otherwise S::m_transform must point to sixteen floats
// in row order, since they are copied without conversion.
D3DXMATRIX D3D9WorldMatrix() {
    D3DXMATRIX out;
    if (S::m_transform == nullptr) {
        std::memset(&out, 0, sizeof out);
        out.m[0][0] = out.m[1][1] = out.m[2][2] = out.m[3][3] = 1.0f;
    } else {
        std::memcpy(&out, S::m_transform, sizeof out);
    }
    return out;
}

// ---- skinning and morphing
void ShaderUploads::SkinBonesUpload(uint32_t first, uint32_t, uint32_t vertexShader) {
    // Bone matrices go to vertex registers only, at three registers a bone. The incoming count is
    // ignored because the active bone record says how much to send.
    QV_ASSERT(vertexShader);
    const auto* skinBoneData =
        static_cast<const Shader::D3D9DataSkinBones*>(S::m_shaderData.data[D3D9DATAID_SKINBONES]);
    QV_ASSERT_MSG(skinBoneData, "There is no active skinning bone data");
    if (skinBoneData == nullptr) return;
    // The record stores a reference rather than an address, so it is resolved on each upload and
    // the pointer is not kept. If it resolves to null, nothing is uploaded.
    const auto* matrices = static_cast<const uint8_t*>(core::ref::RefTable::Resolve(skinBoneData->boneMatrices));
    QV_ASSERT_MSG(skinBoneData->boneMatrices, "Bone matrix pointer has not been initialized");
    if (matrices == nullptr) return;
    // Without a remap table the bones keep their own places. A bone is 48 bytes, or twelve floats
    // in three registers. With firstBone 10 and boneCount 4, twelve registers from first + 30 are
    // filled from byte 480 of the matrices.
    if (skinBoneData->remapLength == 0) {
        S::m_d3d9Device->SetVertexShaderConstantF(first + 3 * skinBoneData->firstBone,
                                                  reinterpret_cast<const float*>(matrices + 48 * skinBoneData->firstBone),
                                                  3 * skinBoneData->boneCount);
        return;
    }
    const auto* remap = static_cast<const uint8_t*>(core::ref::RefTable::Resolve(skinBoneData->remap));
    if (remap == nullptr) return;
    // The table is a run of byte triples: count, destination bone, source bone. The triple (2, 5,
    // 20) copies six registers from byte 960 of the matrices to first + 15. remapLength counts
    // bytes, not triples, and the bound i + 2 ignores an incomplete triple at the end.
    for (uint32_t i = 0; i + 2 < skinBoneData->remapLength; i += 3) {
        const uint32_t count = remap[i], destination = remap[i + 1], source = remap[i + 2];
        S::m_d3d9Device->SetVertexShaderConstantF(first + 3 * destination,
                                                  reinterpret_cast<const float*>(matrices + 48 * source), 3 * count);
    }
}

// Uploads a blend weight and its complement, so x and y add up to 1: a delta of 0.25 gives (0.25,
// 0.75, 0, 1). The flag passed on is fixed at 1, so the value goes to the vertex shader whatever
// the caller passed.
void ShaderUploads::MorphDeltaUpload(uint32_t first, uint32_t, uint32_t vertexShader) {
    QV_ASSERT(vertexShader);
    const auto* morphData = static_cast<const Shader::D3D9DataMorphDelta*>(S::m_shaderData.data[D3D9DATAID_MORPHDELTA]);
    QV_ASSERT(morphData != NULL);
    if (morphData == nullptr) return;
    UploadOne(first, morphData->delta, 1.0f - morphData->delta, 0.0f, 1.0f, 1);
}

// Gives the shader one float register per possible weight, with x at 1 for a weight in use and 0
// for the rest. With numWeights 3 and size 4 the x values are 1, 1, 1, 0. All size registers are
// written, so none keeps a flag from an earlier draw.
void ShaderUploads::D3D9SkinUsedWeightsFloat(uint32_t first, uint32_t size, uint32_t vertexShader) {
    QV_ASSERT(size <= 16);
    QV_ASSERT(vertexShader);
    const auto* skinWeights = static_cast<const Shader::D3D9DataSkinWeights*>(S::m_shaderData.data[D3D9DATAID_SKINWEIGHTS]);
    QV_ASSERT_MSG(skinWeights, "There is no active skinning weights data");
    // The local array has sixteen rows, so a larger size is refused instead of being cut down.
    if (skinWeights == nullptr || size > 16) return;
    // A mesh may have more weights than the shader has registers for; the extra ones are dropped.
    const uint32_t used = skinWeights->numWeights < size ? skinWeights->numWeights : size;
    alignas(16) float rows[16][4] = {};
    for (uint32_t i = 0; i < used; ++i) rows[i][0] = 1.0f;
    S::m_d3d9Device->SetVertexShaderConstantF(first, &rows[0][0], size);
}

// Same flags as D3D9SkinUsedWeightsFloat, but for the boolean registers.
void ShaderUploads::D3D9SkinUsedWeightsBool(uint32_t first, uint32_t size, uint32_t vertexShader) {
    QV_ASSERT(size <= 16);
    QV_ASSERT(vertexShader);
    const auto* skinWeights = static_cast<const Shader::D3D9DataSkinWeights*>(S::m_shaderData.data[D3D9DATAID_SKINWEIGHTS]);
    QV_ASSERT_MSG(skinWeights, "There is no active skinning weights data");
    if (skinWeights == nullptr || size > 16) return;
    const uint32_t used = skinWeights->numWeights < size ? skinWeights->numWeights : size;
    // A boolean register takes a single 32-bit value, not four, so the array is flat and size is
    // also its element count.
    int32_t flags[16] = {};
    for (uint32_t i = 0; i < used; ++i) flags[i] = 1;
    S::m_d3d9Device->SetVertexShaderConstantB(first, flags, size);
}

// ---- matrices
void ShaderUploads::D3D9WorldViewProjectionTransposedMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    const D3DXMATRIX vpt = D3D9ToD3DXMatrix(S::m_viewProjectionTransposeMatrix);
    if (IsIdentityWorld()) return UploadMatrix(first, vpt, count, vs);
    const D3DXMATRIX wt = Transposed(D3D9WorldMatrix());
    D3DXMATRIX out;
    d3dx::D3DXMatrixMultiply(&out, &vpt, &wt);
    UploadMatrix(first, out, count, vs);
}

// Same reversed product as for the view-projection, but the view matrix has no stored transpose
// and is transposed on each call.
void ShaderUploads::D3D9WorldViewTransposedMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    const D3DXMATRIX vt = Transposed(D3D9ToD3DXMatrix(S::m_viewMatrix));
    if (IsIdentityWorld()) return UploadMatrix(first, vt, count, vs);
    const D3DXMATRIX wt = Transposed(D3D9WorldMatrix());
    D3DXMATRIX out;
    d3dx::D3DXMatrixMultiply(&out, &vt, &wt);
    UploadMatrix(first, out, count, vs);
}

void ShaderUploads::D3D9WorldTransposedMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    UploadMatrix(first, Transposed(D3D9WorldMatrix()), count, vs);
}

// With row vectors the world matrix comes first, so the product is W * VP. Swapping the operands
// would apply the camera before the object's own placement.
void ShaderUploads::D3D9WorldViewProjectionMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    const D3DXMATRIX vp = D3D9ToD3DXMatrix(S::m_viewProjectionMatrix);
    if (IsIdentityWorld()) return UploadMatrix(first, vp, count, vs);
    const D3DXMATRIX w = D3D9WorldMatrix();
    D3DXMATRIX out;
    d3dx::D3DXMatrixMultiply(&out, &w, &vp);
    UploadMatrix(first, out, count, vs);
}

// Untransposed W * V, in the same operand order as the world-view-projection upload.
void ShaderUploads::D3D9WorldViewMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    const D3DXMATRIX v = D3D9ToD3DXMatrix(S::m_viewMatrix);
    if (IsIdentityWorld()) return UploadMatrix(first, v, count, vs);
    const D3DXMATRIX w = D3D9WorldMatrix();
    D3DXMATRIX out;
    d3dx::D3DXMatrixMultiply(&out, &w, &v);
    UploadMatrix(first, out, count, vs);
}

void ShaderUploads::D3D9WorldMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    UploadMatrix(first, D3D9WorldMatrix(), count, vs);
}

void ShaderUploads::D3D9ViewProjectionTransposedMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    UploadMatrix(first, D3D9ToD3DXMatrix(S::m_viewProjectionTransposeMatrix), count, vs);
}

// The camera's world matrix is the inverse of its view matrix, so no inversion is done.
void ShaderUploads::D3D9ViewInverseTransposedMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    const Camera* camera = CurrentCamera();
    if (camera == nullptr) return;
    D3DXMATRIX out = Transposed(D3D9ToD3DXMatrix(camera->GetWorldMatrix()));
    // The w lanes of the camera's axes have landed in the last row and are replaced, so a shader
    // that takes all four registers gets 0, 0, 0, 1 there.
    SetLastRowUnitW(&out);
    UploadMatrix(first, out, count, vs);
}

void ShaderUploads::D3D9ViewTransposedMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    D3DXMATRIX out = Transposed(D3D9ToD3DXMatrix(S::m_viewMatrix));
    SetLastRowUnitW(&out);
    UploadMatrix(first, out, count, vs);
}

void ShaderUploads::D3D9ViewProjectionMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    UploadMatrix(first, D3D9ToD3DXMatrix(S::m_viewProjectionMatrix), count, vs);
}

// Takes the inverse view from the camera as the transposed variant does, but leaves the
// translation in the fourth register.
void ShaderUploads::D3D9ViewInverseMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    const Camera* camera = CurrentCamera();
    if (camera == nullptr) return;
    UploadMatrix(first, D3D9ToD3DXMatrix(camera->GetWorldMatrix()), count, vs);
}

void ShaderUploads::D3D9ViewMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    UploadMatrix(first, D3D9ToD3DXMatrix(S::m_viewMatrix), count, vs);
}

void ShaderUploads::D3D9ProjectionTransposedMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    UploadMatrix(first, Transposed(D3D9ToD3DXMatrix(S::m_projectionMatrix)), count, vs);
}

void ShaderUploads::D3D9ProjectionMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    UploadMatrix(first, D3D9ToD3DXMatrix(S::m_projectionMatrix), count, vs);
}

void ShaderUploads::D3D9WorldInverseMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    math::Matrix44Affine inverse;
    EnsureWorldInverse(&inverse);
    UploadMatrix(first, D3D9ToD3DXMatrix(inverse), count, vs);
}

// A count of 3 is enough to carry the whole affine inverse here, because the transpose moves the
// translation into the w lanes of the first three rows.
void ShaderUploads::D3D9WorldInverseTransposedMatrixUpload(uint32_t first, uint32_t count, uint32_t vs) {
    math::Matrix44Affine inverse;
    EnsureWorldInverse(&inverse);
    D3DXMATRIX out = Transposed(D3D9ToD3DXMatrix(inverse));
    SetLastRowUnitW(&out);
    UploadMatrix(first, out, count, vs);
}

// ---- the first light
void ShaderUploads::D3D9LightPosObjectSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    math::Vector4 value(0, 0, 0, 0);
    if (IsPositional(light)) qvgD3D9GetLocalSpacePosition(&value, &light->GetPosition());
    UploadVector(first, value, vs);
}

void ShaderUploads::D3D9LightPosWorldSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    UploadVector(first, IsPositional(light) ? light->GetPosition() : math::Vector4(0, 0, 0, 0), vs);
}

void ShaderUploads::D3D9LightPosViewSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    UploadVector(first, IsPositional(light) ? TransformPoint(light->GetPosition(), S::m_viewMatrix)
                                            : math::Vector4(0, 0, 0, 0),
                 vs);
}

// Uploads zero for a point or area light, which has no direction, and when there is no light at
// all.
void ShaderUploads::D3D9LightDirObjectSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    math::Vector4 value(0, 0, 0, 0);
    if (HasDirection(light)) qvgD3D9GetLocalSpaceDirection(&value, &light->GetDirection());
    UploadVector(first, value, vs);
}

void ShaderUploads::D3D9LightDirWorldSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    math::Vector4 value(0, 0, 0, 0);
    if (HasDirection(light)) {
        value = light->GetDirection();
        // Whatever the light keeps in w is cleared, so that a shader multiplying by a 4x4 matrix
        // does not add a translation to the direction.
        value.SetElement(3, 0.0f);
    }
    UploadVector(first, value, vs);
}

void ShaderUploads::D3D9LightDirViewSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    math::Vector4 value(0, 0, 0, 0);
    if (HasDirection(light)) {
        const math::Vector4& d = light->GetDirection();
        const math::Matrix44& v = S::m_viewMatrix;
        // Only the three axes are summed and the W axis is left out, so the view's translation
        // does not affect the direction. The fourth lane combines the axes' w lanes and is 0 when
        // those are 0.
        for (int lane = 0; lane < 4; ++lane) {
            value.SetElement(lane, d.GetElement(0) * v.GetXAxis().GetElement(lane) +
                                       d.GetElement(1) * v.GetYAxis().GetElement(lane) +
                                       d.GetElement(2) * v.GetZAxis().GetElement(lane));
        }
    }
    UploadVector(first, value, vs);
}

// A light without a position reaches everywhere, so it gets the largest float instead of 0. The
// value sits in x, with y and z at 0 and w at 1, as in the other two radius uploads.
void ShaderUploads::D3D9LightRadiusObjectSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    float radius = kLargestFloat;
    if (IsPositional(light)) qvgD3D9GetLocalSpaceRadius(&radius, light->GetRadius());
    UploadOne(first, radius, 0, 0, 1, vs);
}

void ShaderUploads::D3D9LightRadiusWorldSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    UploadOne(first, IsPositional(light) ? light->GetRadius() : kLargestFloat, 0, 0, 1, vs);
}

void ShaderUploads::D3D9LightRadiusViewSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    const float radius = IsPositional(light) ? light->GetRadius() * DiagonalScale(S::m_viewMatrix) : kLargestFloat;
    UploadOne(first, radius, 0, 0, 1, vs);
}

// Without a light the colour is black with alpha 0. Otherwise GetColor must point to four floats,
// because a whole register is read from it.
void ShaderUploads::D3D9LightColorUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Light* light = D3D9GetFirstLight();
    if (light == nullptr) return UploadOne(first, 0, 0, 0, 0, vs);
    const float* color = light->GetColor();
    UploadF(first, color, 1, vs);
}

// ---- the camera
void ShaderUploads::D3D9EyePosObjectSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Camera* camera = CurrentCamera();
    if (camera == nullptr) return;
    math::Vector4 value = camera->GetWorldMatrix().GetWAxis();
    qvgD3D9GetLocalSpacePosition(&value, &camera->GetWorldMatrix().GetWAxis());
    // Forces a point's w, whatever the conversion left in that lane.
    value.SetElement(3, 1.0f);
    UploadVector(first, value, vs);
}

void ShaderUploads::D3D9EyePosWorldSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Camera* camera = CurrentCamera();
    if (camera != nullptr) UploadVector(first, camera->GetWorldMatrix().GetWAxis(), vs);
}

// Uses the Z axis of the camera's world matrix as the viewing direction and converts it as a
// direction, not as a point.
void ShaderUploads::D3D9EyeDirObjectSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Camera* camera = CurrentCamera();
    if (camera == nullptr) return;
    math::Vector4 value = camera->GetWorldMatrix().GetZAxis();
    qvgD3D9GetLocalSpaceDirection(&value, &camera->GetWorldMatrix().GetZAxis());
    value.SetElement(3, 1.0f);
    UploadVector(first, value, vs);
}

void ShaderUploads::D3D9EyeDirWorldSpaceUpload(uint32_t first, uint32_t, uint32_t vs) {
    const Camera* camera = CurrentCamera();
    if (camera != nullptr) UploadVector(first, camera->GetWorldMatrix().GetZAxis(), vs);
}

// ---- colours, fog, point size, time
void ShaderUploads::D3D9MaterialColorUpload(uint32_t first, uint32_t, uint32_t vs) {
    UploadF(first, S::m_materialColor, 1, vs);
}

void ShaderUploads::D3D9AmbientColorUpload(uint32_t first, uint32_t, uint32_t vs) {
    UploadF(first, S::m_ambientColor, 1, vs);
}

// Only the three colour channels come from the state; w is always 0.
void ShaderUploads::D3D9FogColorUpload(uint32_t first, uint32_t, uint32_t vs) {
    UploadOne(first, S::m_fogColor[0], S::m_fogColor[1], S::m_fogColor[2], 0.0f, vs);
}

void ShaderUploads::D3D9FogParametersUpload(uint32_t first, uint32_t, uint32_t vs) {
    float parameters[4];
    qvgD3D9CalculateFogParameters(parameters);
    UploadF(first, parameters, 1, vs);
}

// Depends on the height of the current viewport, so the value changes with the render target area:
// a height of 1080 gives about 1527.35 in x.
void ShaderUploads::D3D9PointSizeScaleUpload(uint32_t first, uint32_t, uint32_t vs) {
    UploadOne(first, static_cast<float>(S::m_viewport.Height) * 1.4142135381698608f, 0, 0, 1, vs);
}

namespace {
// Signed ticks since the device started, and the ticks per second.
void ElapsedTicks(int64_t* elapsed, int64_t* frequency) {
    *frequency = static_cast<int64_t>(platform::GetPerformanceCounterFrequency());
    *elapsed = static_cast<int64_t>(platform::ReadPerformanceCounter() - Device::D3D9GetStartCounter());
}
}  // namespace

// Seconds since the device started. The division is done in double and narrowed last, but the
// float still gets coarser as time passes: beyond 65536 seconds its steps are about 0.008 seconds.
// Use the fraction upload for smooth short cycles.
void ShaderUploads::D3D9TimeUpload(uint32_t first, uint32_t, uint32_t vs) {
    int64_t elapsed, frequency;
    ElapsedTicks(&elapsed, &frequency);
    UploadOne(first, static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(frequency)), 0, 0, 1, vs);
}

// The position within the current second, which wraps to 0 each second.
void ShaderUploads::D3D9TimeFractionUpload(uint32_t first, uint32_t, uint32_t vs) {
    int64_t elapsed, frequency;
    ElapsedTicks(&elapsed, &frequency);
    // The remainder is taken on whole ticks before any conversion to floating point, so the
    // precision does not fall with running time. At 10,000,000 ticks per second, 25,000,000
    // elapsed ticks leave 5,000,000, which uploads 0.5.
    const int64_t remainder = elapsed % frequency;
    UploadOne(first, static_cast<float>(static_cast<double>(remainder) / static_cast<double>(frequency)), 0, 0, 1,
              vs);
}

// Produces the two factors from which a shader computes fog. The meaning of x and y depends on the
// mode, so shader and fog type have to agree.
void qvgD3D9CalculateFogParameters(float out[4]) {
    const float start = S::m_fogStart, end = S::m_fogEnd;
    out[0] = out[1] = 0.0f;  // no fog: the shader reads neither
    switch (S::m_fogType) {
        case 1:
        case 2:
            // Modes 1 and 2 depend on the start value alone and ignore the end value.
            out[0] = start * 1.4426950216293335f;
            out[1] = 0.0f;
            break;
        case 3:
            // Linear fog: distance * x + y equals (end - distance) / (end - start), which is 1 at
            // the start and 0 at the end. With start 10 and end 110, x is -0.01 and y is 1.1, so
            // distance 60 gives 0.5. Start and end must differ, since both factors divide by their
            // difference.
            out[0] = -1.0f / (end - start);
            out[1] = end / (end - start);
            break;
        default: break;
    }
    out[2] = 0.0f;
    out[3] = 1.0f;
}

void qvgD3D9MatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* in) { d3dx::D3DXMatrixTranspose(out, in); }

void qvgD3D9MultiplyWorldViewTransposed(D3DXMATRIX* out, const D3DXMATRIX* m) {
    const D3DXMATRIX v = D3D9ToD3DXMatrix(S::m_viewMatrix);
    // This yields transpose(V * M). With an identity world that is already the result.
    d3dx::D3DXMatrixMultiplyTranspose(out, &v, m);
    if (IsIdentityWorld()) return;
    const D3DXMATRIX wt = Transposed(D3D9WorldMatrix());
    // Multiplying by transpose(W) on the right turns transpose(V * M) into transpose(W * V * M).
    // The matrix out is both operand and result, so the multiply must accept overlapping
    // arguments.
    d3dx::D3DXMatrixMultiply(out, out, &wt);
}

void qvgD3D9MultiplyAffineTransposed(D3DXMATRIX* out, const math::Matrix44Affine& a, const math::Matrix44Affine& b) {
    D3DXMATRIX product = D3D9ToD3DXMatrix(math::Mult(a, b));
    // The w lanes of the affine product are not relied on. Column 3 is set to 0, 0, 0, 1 here,
    // before the transpose, and becomes the last row of out.
    product.m[0][3] = product.m[1][3] = product.m[2][3] = 0.0f;
    product.m[3][3] = 1.0f;
    d3dx::D3DXMatrixTranspose(out, &product);
}

// Computes transpose(W * M) with a world matrix free of scale. An identity world needs only the
// transpose of m.
void qvgD3D9MultiplyOrthoNormalWorldTransposed(D3DXMATRIX* out, const math::Matrix44Affine& m) {
    if (IsIdentityWorld()) {
        D3DXMATRIX plain = D3D9ToD3DXMatrix(m);
        d3dx::D3DXMatrixTranspose(out, &plain);
        return;
    }
    const math::Matrix44Affine world = LoadWorldMatrix();
    // A world already marked orthonormal is used directly, which saves the work of
    // orthonormalising it. Any other type goes through OrthoNormalize first.
    qvgD3D9MultiplyAffineTransposed(out, S::m_matrixType == kMatrixTypeOrthonormal ? world : OrthoNormalize(world), m);
}

void ShaderUploads::RegisterEngineData() {
    // The weights record has no upload of its own. The two used-weights uploads at the end of the
    // table read it from the active shader data.
    Shader::D3D9RegisterData(D3D9DATAID_SKINWEIGHTS, KeepUnfix, KeepRefix, KeepFixup, nullptr);
    Shader::D3D9RegisterData(D3D9DATAID_SKINBONES, SkinBonesUnfix, SkinBonesRefix, SkinBonesFixup, SkinBonesUpload);
    Shader::D3D9RegisterData(D3D9DATAID_MORPHDELTA, KeepUnfix, KeepRefix, KeepFixup, MorphDeltaUpload);
    // The position in this table decides the id: the first entry gets 6 and the last 44. A new
    // upload must go in at the place of its id, or all those after it would be registered under
    // the wrong one.
    static const ShaderDataUploadCallback kUploads[] = {
        D3D9WorldViewProjectionTransposedMatrixUpload, D3D9WorldViewTransposedMatrixUpload,
        D3D9WorldTransposedMatrixUpload, D3D9WorldViewProjectionMatrixUpload, D3D9WorldViewMatrixUpload,
        D3D9WorldMatrixUpload, D3D9ViewProjectionTransposedMatrixUpload, D3D9ViewInverseTransposedMatrixUpload,
        D3D9ViewTransposedMatrixUpload, D3D9ViewProjectionMatrixUpload, D3D9ViewInverseMatrixUpload,
        D3D9ViewMatrixUpload, D3D9ProjectionTransposedMatrixUpload, D3D9ProjectionMatrixUpload,
        D3D9LightPosObjectSpaceUpload, D3D9LightPosWorldSpaceUpload, D3D9LightPosViewSpaceUpload,
        D3D9LightDirObjectSpaceUpload, D3D9LightDirWorldSpaceUpload, D3D9LightDirViewSpaceUpload,
        D3D9LightRadiusObjectSpaceUpload, D3D9LightRadiusWorldSpaceUpload, D3D9LightRadiusViewSpaceUpload,
        D3D9LightColorUpload, D3D9EyePosObjectSpaceUpload, D3D9EyePosWorldSpaceUpload, D3D9EyeDirObjectSpaceUpload,
        D3D9EyeDirWorldSpaceUpload, D3D9MaterialColorUpload, D3D9AmbientColorUpload, D3D9FogColorUpload,
        D3D9FogParametersUpload, D3D9PointSizeScaleUpload, D3D9TimeUpload, D3D9TimeFractionUpload,
        D3D9WorldInverseMatrixUpload, D3D9WorldInverseTransposedMatrixUpload, D3D9SkinUsedWeightsFloat,
        D3D9SkinUsedWeightsBool,
    };
    // Checks the length only, 44 - 5 = 39 entries. Two entries swapped by mistake would still
    // compile.
    static_assert(sizeof(kUploads) / sizeof(kUploads[0]) == D3D9DATAID_SKINUSEDWEIGHTSBOOL - 5);
    uint32_t id = D3D9DATAID_WORLDVIEWPROJECTIONTRANSPOSE;
    // These ids have no arena callbacks because they own no record; their values are computed from
    // the active state at upload time.
    for (ShaderDataUploadCallback upload : kUploads) Shader::D3D9RegisterData(id++, nullptr, nullptr, nullptr, upload);
}

}  // namespace qv::graphics
