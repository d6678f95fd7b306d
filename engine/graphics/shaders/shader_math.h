// Matrix operations of the shader constant uploads, on the engine's affine
// matrices (rows X, Y, Z axes and W translation, row-vector convention),
// with the tie-breaks the uploads rely on; and two small accessors of the
// active state (the first light, the render-state setter that skips
// redundant device calls). Pure functions except the last two, which touch
// the active state (rendering thread only).
#pragma once

#include <cstdint>

#include "engine/math/matrix.h"

namespace qv::graphics {

class Light;

constexpr uint32_t kMatrixTypeOrthonormal = 3;
constexpr uint32_t kMatrixTypeIdentity = 4;

// By matrix type: a copy (identity), the orthonormal inverse, or the affine one.
math::Matrix44Affine& Inverse(math::Matrix44Affine& out, const math::Matrix44Affine& m, uint32_t matrixType);
// The affine inverse by cofactors; a determinant within the float epsilon of
// 0 leaves the adjugate undivided (finite values for singular matrices).
math::Matrix44Affine InverseGuarded(const math::Matrix44Affine& m);
math::Matrix44Affine InverseAffine(const math::Matrix44Affine& m, float* determinant = nullptr);
math::Matrix44Affine InverseOrthoNormal(const math::Matrix44Affine& m);
// Orthonormal axes close to m's (right-handed), same translation row.
math::Matrix44Affine OrthoNormalize(const math::Matrix44Affine& m);
// |a - b| <= tolerance in the x, y and z lanes of all four rows.
bool IsSimilar(const math::Matrix44Affine& a, const math::Matrix44Affine& b, float tolerance);
// 1 / sqrt(x), refined by two Newton-Raphson steps from the hardware estimate.
float InvSqrt(float x);
// v.x*row0 + v.y*row1 + v.z*row2 + row3, all four lanes.
math::Vector4 TransformPoint(const math::Vector4& v, const math::Matrix44& m);

// The world matrix of the active state as an affine matrix.
math::Matrix44Affine LoadWorldMatrix();
// A Matrix44 from 16 floats row by row, and back.
math::Matrix44Affine MatrixFromFloats(const float* rows);
void MatrixToFloats(const math::Matrix44Affine& m, float* rows);

// The light of the lowest occupied light slot, or null.
const Light* D3D9GetFirstLight();
// Sends a render state unless the active state's shadow already holds the value.
void qvgD3D9SetRenderState(uint32_t state, uint32_t value);

}  // namespace qv::graphics
