// The orthonormality tests behind the camera inverse, the plain vector and
// the alignment helpers.
#include "engine/graphics/graphics_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qv::graphics::IsNormal3x3;
using qv::graphics::IsOrthogonal3x3;
using qv::math::Matrix44Affine;
using qv::math::Vector4;

// The fourth row is a translation of (5, 6, 7). It is far from unit length, so the identity case
// passes only if the tests look at the upper 3x3 part alone.
Matrix44Affine Rows(Vector4 x, Vector4 y, Vector4 z) { return Matrix44Affine(x, y, z, Vector4(5, 6, 7, 1)); }

TEST(GraphicsMath, OrthonormalityWithinOneHundredth) {
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    struct Case {
        const char* name;
        Matrix44Affine m;
        bool normal, orthogonal;
    };
    // The first number in the remarks is the squared error of a row's squared length. A row of
    // length 1.1 gives (1.21 - 1)^2 = 0.0441, above the 0.01 limit; shear 0.2 gives (1.04 - 1)^2 =
    // 0.0016, below it; shear 0.5 gives 0.25^2 = 0.0625, above it.
    const Case cases[] = {
        {"identity", Rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), true, true},
        {"rotation", Rows({c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}), true, true},
        {"x of length 1.1", Rows({1.1f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), false, true},  // 0.0441; 0.0019
        {"shear 0.5", Rows({1, 0.5f, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), false, false},
        {"shear 0.2", Rows({1, 0.2f, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), true, true},  // 0.0016; about 0.0033
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IsNormal3x3(k.m, 0.01f), k.normal) << k.name;
        EXPECT_EQ(IsOrthogonal3x3(k.m, 0.01f), k.orthogonal) << k.name;
    }
}

TEST(GraphicsMath, PlainVector) {
    using qv::graphics::Vec3;
    const Vec3 x(1, 0, 0), y(0, 1, 0);
    const Vec3 z = x.Cross(y);
    EXPECT_EQ(z.z, 1.0f);
    Vec3 v(3, 4, 0);
    // The 3-4-5 triangle has an exact root, so plain equality works here, while 3/5 has no exact
    // float and needs the tolerant compare.
    EXPECT_EQ(v.Length(), 5.0f);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    Vec3 zero;
    zero.Normalize();
    EXPECT_FALSE(std::isfinite(zero.x)) << "no guard against a zero length";
}

TEST(GraphicsMath, Alignment) {
    EXPECT_EQ(qv::graphics::AlignUp(13, 8), 16u);
    // An alignment of 1 changes nothing, and a value that is already a multiple stays where it is.
    EXPECT_EQ(qv::graphics::AlignUp(13, 1), 13u);
    EXPECT_EQ(qv::graphics::AlignUp(16, 16), 16u);
    // The addresses are only tested and never read: 0x1008 lies 8 bytes past a multiple of 16,
    // 0x1010 is one.
    EXPECT_FALSE(qv::graphics::IsAligned(reinterpret_cast<void*>(0x1008), 16));
    EXPECT_TRUE(qv::graphics::IsAligned(reinterpret_cast<void*>(0x1010), 16));
}

}  // namespace
