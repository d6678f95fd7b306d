// Matrix and vector helpers; each works on a copy so outputs may alias inputs.
#include "platform/d3dx/d3dx_math.h"

namespace d3dx {

// Multiplies and transposes 4x4 matrices and carries points or directions through them, with
// vectors as rows on the left, so translation sits in row 3. Each result is built in a local and
// stored last. The combined multiply-and-transpose relies on that when it passes its output back
// in as input.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a->m[row][k] * b->m[k][column];
            product.m[row][column] = sum;
        }
    }
    *out = product;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX transposed;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) transposed.m[column][row] = m->m[row][column];
    }
    *out = transposed;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMatrixMultiply(out, a, b);
    return D3DXMatrixTranspose(out, out);
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR3 p = *v;
    float result[4];
    for (int column = 0; column < 4; ++column) {
        // The implied w of 1 adds row 3 whole: (1, 2, 3) through an identity matrix whose row 3 is
        // (10, 0, 0, 1) gives (11, 2, 3, 1).
        result[column] = p.x * m->m[0][column] + p.y * m->m[1][column] + p.z * m->m[2][column] + m->m[3][column];
    }
    *out = {result[0], result[1], result[2], result[3]};
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR3 d = *v;
    float result[3];
    for (int column = 0; column < 3; ++column) {
        // Row 3 is left out, so translation does not affect a direction.
        result[column] = d.x * m->m[0][column] + d.y * m->m[1][column] + d.z * m->m[2][column];
    }
    *out = {result[0], result[1], result[2]};
    return out;
}

}  // namespace d3dx
