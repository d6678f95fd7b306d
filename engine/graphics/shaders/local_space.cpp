// Object-space conversions over the cached inverse world matrix, kept here;
// the active state's inverse-transform flag says whether it is current. The direction matrix is kept here, flagged valid in the active
// state's first derived-transform flag. When a cache "is the identity" the
// conversion copies the value.
#include "engine/graphics/shaders/local_space.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/graphics_math.h"
#include "engine/graphics/shaders/shader_math.h"
#include "platform/d3dx/d3dx_math.h"

namespace qv::graphics {
namespace {

using S = D3D9ActiveState;
using math::Matrix44Affine;

// Keeps the inverse of the current world matrix and a direction version of it, and uses them to
// carry light and camera values into object space. Both are built on first use and stay until the
// active state's validity flags are cleared, so conversions under one transform share one
// inversion. The active state's matrix type picks the route: no arithmetic for identity, a special
// inverse for orthonormal, a general one otherwise.
alignas(16) Matrix44Affine s_inverse = math::GetMatrix44Affine_Identity();
alignas(16) Matrix44Affine s_direction = math::GetMatrix44Affine_Identity();
// While this is true, s_inverse may still hold an older matrix, because EnsureInverse does not
// write it for an identity world. Test the flag before reading the storage.
bool s_inverseIsIdentity = false;
bool s_directionIsIdentity = false;

Matrix44Affine& InverseStorage() { return s_inverse; }

Matrix44Affine InvertOrthoNormalized(const Matrix44Affine& source) {
    // This form of inverse holds only for perpendicular axes of unit length, which the matrix type
    // promises and the assert checks within 0.01.
    QV_ASSERT(IsNormal3x3(source, 0.01f) && IsOrthogonal3x3(source, 0.01f));
    return InverseOrthoNormal(source);
}

void CheckIdentity(const Matrix44Affine& world) {
    // The identity route never uses the matrix values, so a wrongly labelled transform would go
    // unnoticed without this check.
    QV_ASSERT(IsSimilar(world, math::GetMatrix44Affine_Identity(), 0.01f));
}

// Fills the inverse cache unless it is valid.
void EnsureInverse() {
    if (S::m_inverseTransformValid) return;
    const Matrix44Affine world = LoadWorldMatrix();
    if (S::m_matrixType == kMatrixTypeOrthonormal) {
        InverseStorage() = InvertOrthoNormalized(world);
        s_inverseIsIdentity = false;
    } else if (S::m_matrixType == kMatrixTypeIdentity) {
        CheckIdentity(world);
        s_inverseIsIdentity = true;
    } else {
        InverseStorage() = InverseGuarded(world);
        s_inverseIsIdentity = false;
    }
    S::m_inverseTransformValid = true;
}

d3dx::D3DXMATRIX ToD3DX(const Matrix44Affine& m) {
    d3dx::D3DXMATRIX out;
    MatrixToFloats(m, &out.m[0][0]);
    // Completes the matrix to a regular affine one with a last column of 0, 0, 0, 1.
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;  // the w lanes of affine rows are not kept
    out.m[3][3] = 1.0f;
    return out;
}

}  // namespace

const Matrix44Affine& D3D9GetInverseWorldMatrix() {
    EnsureInverse();
    // Callers of this function get a matrix and not the flag, so the identity has to be written
    // out here.
    if (s_inverseIsIdentity) InverseStorage() = math::GetMatrix44Affine_Identity();
    return InverseStorage();
}

void qvgD3D9GetLocalSpacePosition(math::Vector4* positionLocalSpace, const math::Vector4* position) {
    QV_ASSERT(position);
    QV_ASSERT(positionLocalSpace);
    if (position == nullptr || positionLocalSpace == nullptr) return;
    EnsureInverse();
    if (s_inverseIsIdentity) {
        *positionLocalSpace = *position;
        return;
    }
    const d3dx::D3DXMATRIX inverse = ToD3DX(InverseStorage());
    const d3dx::D3DXVECTOR3 in = {position->GetElement(0), position->GetElement(1), position->GetElement(2)};
    d3dx::D3DXVECTOR4 out;
    // Treats the point as having w = 1, so translation applies: in a world moved by (5, 0, 0) the
    // point (7, 0, 0) becomes (2, 0, 0).
    d3dx::D3DXVec3Transform(&out, &in, &inverse);
    positionLocalSpace->SetElement(0, out.x);
    positionLocalSpace->SetElement(1, out.y);
    positionLocalSpace->SetElement(2, out.z);
}

void qvgD3D9GetLocalSpaceDirection(math::Vector4* directionLocalSpace, const math::Vector4* direction) {
    QV_ASSERT(direction);
    if (direction == nullptr || directionLocalSpace == nullptr) return;
    if (!S::m_transformDerivedValid[0]) {
        if (S::m_matrixType == kMatrixTypeOrthonormal) {
            EnsureInverse();
            // The inverse of an orthonormal matrix already has unit axes, so it serves for
            // directions unchanged.
            s_direction = InverseStorage();
            s_directionIsIdentity = false;
        } else if (S::m_matrixType == kMatrixTypeIdentity) {
            CheckIdentity(LoadWorldMatrix());
            // The identity settles both caches at once, and a later EnsureInverse returns straight
            // away.
            S::m_inverseTransformValid = true;
            s_inverseIsIdentity = true;
            s_directionIsIdentity = true;
        } else {
            EnsureInverse();
            // Removes scale so that a direction keeps its length: a world scaled by 2 has inverse
            // axes of length 0.5, which are brought back to 1.
            s_direction = OrthoNormalize(InverseStorage());
            s_directionIsIdentity = false;
        }
        S::m_transformDerivedValid[0] = true;
    }
    if (s_directionIsIdentity) {
        for (int lane = 0; lane < 3; ++lane) directionLocalSpace->SetElement(lane, direction->GetElement(lane));
        return;
    }
    const d3dx::D3DXMATRIX matrix = ToD3DX(s_direction);
    const d3dx::D3DXVECTOR3 in = {direction->GetElement(0), direction->GetElement(1), direction->GetElement(2)};
    d3dx::D3DXVECTOR3 out;
    // Treats the input as having w = 0, so the translation still present in the matrix has no
    // effect.
    d3dx::D3DXVec3TransformNormal(&out, &in, &matrix);
    directionLocalSpace->SetElement(0, out.x);
    directionLocalSpace->SetElement(1, out.y);
    directionLocalSpace->SetElement(2, out.z);
}

void qvgD3D9GetLocalSpaceRadius(float* radiusLocalSpace, float radius) {
    QV_ASSERT(radiusLocalSpace);
    if (radiusLocalSpace == nullptr) return;
    // Rotation and translation keep lengths, so these types need no inverse.
    if (S::m_matrixType == kMatrixTypeOrthonormal || S::m_matrixType == kMatrixTypeIdentity) {
        *radiusLocalSpace = radius;
        return;
    }
    EnsureInverse();
    const float u = 0.57735026f;
    const Matrix44Affine& inverse = InverseStorage();
    float v[3];
    for (int lane = 0; lane < 3; ++lane) {
        v[lane] = u * inverse.GetXAxis().GetElement(lane) + u * inverse.GetYAxis().GetElement(lane) +
                  u * inverse.GetZAxis().GetElement(lane);
    }
    *radiusLocalSpace = radius * InvSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace qv::graphics
