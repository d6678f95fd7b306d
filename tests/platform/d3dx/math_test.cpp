// Matrix helpers: products in the row-vector convention, outputs that alias inputs.
#include <gtest/gtest.h>

#include "platform/d3dx/d3dx_math.h"

namespace d3dx {
namespace {

// The offsets sit in row 3 because a row vector multiplied from the left picks them up through its
// w of 1.
D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
    return m;
}

D3DXMATRIX ScaleX(float s) {
    D3DXMATRIX m = {{{s, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return m;
}

TEST(D3DXMath, ProductAppliesTheFirstMatrixFirst) {
    const D3DXMATRIX translate = Translation(1, 0, 0);
    const D3DXMATRIX scale = ScaleX(2);
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &translate, &scale);  // translate, then scale
    const D3DXVECTOR3 origin = {0, 0, 0};
    D3DXVECTOR4 moved;
    // The origin moves to x = 1 and is then doubled to 2. The opposite order would double 0 first
    // and end at 1.
    D3DXVec3Transform(&moved, &origin, &product);
    EXPECT_FLOAT_EQ(moved.x, 2.0f);
    EXPECT_FLOAT_EQ(moved.w, 1.0f);

    D3DXMATRIX transposed;
    D3DXMatrixMultiplyTranspose(&transposed, &translate, &scale);
    // The plain product has its x offset of 2 at m[3][0], so the transpose holds it at m[0][3].
    EXPECT_FLOAT_EQ(transposed.m[0][3], 2.0f);
    EXPECT_FLOAT_EQ(transposed.m[3][0], 0.0f);
}

TEST(D3DXMath, OutputsMayAliasInputs) {
    D3DXMATRIX m = Translation(1, 2, 3);
    const D3DXMATRIX scale = ScaleX(3);
    D3DXMatrixMultiply(&m, &m, &scale);
    EXPECT_FLOAT_EQ(m.m[3][0], 3.0f);
    EXPECT_FLOAT_EQ(m.m[3][1], 2.0f);
    D3DXMatrixTranspose(&m, &m);
    EXPECT_FLOAT_EQ(m.m[0][3], 3.0f);
    EXPECT_FLOAT_EQ(m.m[1][3], 2.0f);
}

TEST(D3DXMath, NormalsIgnoreTranslationAndPointsDoNotDivideByW) {
    D3DXMATRIX m = Translation(5, 6, 7);
    m.m[3][3] = 2;   // a w that a division would show
    m.m[0][3] = 1;   // x feeds w
    D3DXVECTOR3 v = {1, 1, 1};
    D3DXVECTOR4 point;
    // x is 1 * 1 + 5 = 6 and w is 1 * 1 + 2 = 3. Dividing by w would give x = 2.
    D3DXVec3Transform(&point, &v, &m);
    EXPECT_FLOAT_EQ(point.x, 6.0f);
    EXPECT_FLOAT_EQ(point.w, 3.0f);
    // A normal leaves row 3 out, so z stays 1 instead of becoming 8.
    D3DXVec3TransformNormal(&v, &v, &m);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.z, 1.0f);
}

}  // namespace
}  // namespace d3dx
