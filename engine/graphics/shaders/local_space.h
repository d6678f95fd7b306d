// Carrying world-space light and camera values into the object space of the
// current world transform. The conversions share the active state's cached
// inverse world matrix (and an orthonormalised copy for directions), which
// the active state drops whenever a new transform is dispatched, so one
// mesh's uploads invert the world matrix at most once. Rendering thread only.
#pragma once

#include "engine/math/matrix.h"

namespace qv::graphics {

// x, y, z of the world point in object space; w copied only for the identity transform.
void qvgD3D9GetLocalSpacePosition(math::Vector4* positionLocalSpace, const math::Vector4* position);
// x, y, z of the world direction in object space, its length kept; w left as it was.
void qvgD3D9GetLocalSpaceDirection(math::Vector4* directionLocalSpace, const math::Vector4* direction);
// A world radius scaled into object space.
void qvgD3D9GetLocalSpaceRadius(float* radiusLocalSpace, float radius);
// The cached inverse of the world matrix, computed on first use after a transform change.
const math::Matrix44Affine& D3D9GetInverseWorldMatrix();

}  // namespace qv::graphics
