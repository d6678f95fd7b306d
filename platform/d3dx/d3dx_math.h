// The D3DX 9 matrix and vector helpers the shader constants are built with.
// Row-vector convention: a point times a matrix, and A·B applies A first.
// Every function accepts an output that aliases an input and returns `out`.
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace d3dx {

using D3DXMATRIX = d3d9::D3DMATRIX;

struct D3DXVECTOR3 {
    float x, y, z;
};

struct D3DXVECTOR4 {
    float x, y, z, w;
};

// out = a·b
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// out = transpose(a·b)
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// out = (x, y, z, 1)·m, without a division by w
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// out = (x, y, z)·(upper 3x3 of m)
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

}  // namespace d3dx
