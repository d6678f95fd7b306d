// Lane conventions, the numerical methods and the matrix product.
#include "engine/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace qv::math;

// Compares representations rather than values: +0 and -0 are equal under == but have different
// bits, and the sign-of-zero tests depend on seeing that difference.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Neighbouring floats of one sign have neighbouring integer patterns, so the difference counts
// representable steps between them. This needs finite arguments of the same sign; 0.6f against the
// next float up gives 1.
int UlpDistance(float a, float b) {
    const int32_t ia = static_cast<int32_t>(Bits(a)), ib = static_cast<int32_t>(Bits(b));
    return std::abs(ia - ib);
}

void ExpectLanes(const FourLanes& v, float x, float y, float z, float w) {
    EXPECT_EQ(Bits(v.GetElement(0)), Bits(x));
    EXPECT_EQ(Bits(v.GetElement(1)), Bits(y));
    EXPECT_EQ(Bits(v.GetElement(2)), Bits(z));
    EXPECT_EQ(Bits(v.GetElement(3)), Bits(w));
}

TEST(MathLanes, ConstructorsFillTheUnusedLanes) {
    ExpectLanes(Vector3(1, 2, 3), 1, 2, 3, 1);
    // Built from three VecFloats, lane 3 repeats z, whereas the plain float constructor above puts
    // 1 there. Code that reads lane 3 must not assume either value.
    ExpectLanes(Vector3(VecFloat(1), VecFloat(2), VecFloat(3)), 1, 2, 3, 3);
    ExpectLanes(Vector2(5, 6), 5, 6, 5, 5);
    ExpectLanes(Vector4(1, 2, 3, 4), 1, 2, 3, 4);
}

TEST(MathLanes, ProxiesChangeOneLane) {
    Vector3 v(1, 2, 3);
    v.Y() = 9.0f;
    ExpectLanes(v, 1, 9, 3, 1);
    v.X() = VecFloat(7);
    ExpectLanes(v, 7, 9, 3, 1);
    Vector4 w(1, 2, 3, 4);
    w.W() = 8.0f;
    ExpectLanes(w, 1, 2, 3, 8);
    // The proxy is read back as a scalar here: W was just set to 8, so every lane is multiplied by
    // 8.
    ExpectLanes(Vector4(1, 2, 3, 4) * w.W(), 8, 16, 24, 32);
    Vector2 p(5, 6);
    // Lanes 2 and 3 took their 5 from x at construction and do not follow later writes to the
    // vector.
    p.Y() = 1;
    ExpectLanes(p, 5, 1, 5, 5);
}

TEST(MathArithmetic, SignsOfZero) {
    ExpectLanes(-Vector4(0, 0, 0, 0), 0.0f, 0.0f, 0.0f, 0.0f);  // +0, not -0
    // Abs has to leave -0 as it is, so an implementation that simply clears the sign bit fails
    // here.
    ExpectLanes(Abs(Vector4(-0.0f, -2, 3, -4)), -0.0f, 2, 3, 4);
}

TEST(MathArithmetic, DivisionMultipliesByTheRoundedReciprocal) {
    const Vector4 v(1, 10, 100, 7);
    ExpectLanes(v / VecFloat(4), 0.25f, 2.5f, 25.0f, 1.75f);
    // The expected values repeat the two roundings: 1/3 is rounded to float once, then each
    // product is rounded again. A true division rounds once and may differ in the last bit.
    const float third = static_cast<float>(1.0 / 3.0);
    ExpectLanes(v / VecFloat(3), 1 * third, 10 * third, 100 * third, 7 * third);
}

TEST(MathArithmetic, MinMaxTieRules) {
    EXPECT_EQ(Min(1, 2), 1.0f);
    EXPECT_EQ(Max(1, 2), 2.0f);
    EXPECT_EQ(Bits(Min(0.0f, -0.0f)), Bits(-0.0f));  // difference +0: second argument
    EXPECT_EQ(Bits(Max(0.0f, -0.0f)), Bits(0.0f));   // difference +0: first argument
    EXPECT_FALSE(VecFloat(NAN) > VecFloat(1));
    EXPECT_TRUE(VecFloat(2) > VecFloat(1));
}

TEST(MathGeometry, NormalizeIsAccurateAndScalesLaneThree) {
    Vector3 v(3, 4, 0);
    v.SetW(10);
    // The length comes from x, y and z alone, giving 5, yet the factor 1/5 is applied to lane 3 as
    // well.
    const Vector3 n = Normalize(v);
    EXPECT_LE(UlpDistance(n.GetElement(0), 0.6f), 2);
    EXPECT_LE(UlpDistance(n.GetElement(1), 0.8f), 2);
    EXPECT_EQ(n.GetElement(2), 0.0f);
    EXPECT_LE(UlpDistance(n.GetElement(3), 2.0f), 4);  // 10 * 0.2
    // A zero vector has no direction, and all four lanes become NaN, even lane 3, which starts as
    // 1. Callers have to rule out zero length themselves.
    const Vector3 zero = Normalize(Vector3(0, 0, 0));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(zero.GetElement(i))) << i;
}

TEST(MathGeometry, DotLengthSinCos) {
    EXPECT_EQ(float(Dot(Vector3(1, 2, 3), Vector3(4, 5, 6))), 32.0f);
    // 9 + 16 + 144 = 169, whose root is exactly 13. Lane 3 holds 1 and would make the sum 170 if
    // it were counted.
    EXPECT_EQ(float(Length(Vector3(3, 4, 12))), 13.0f);
    VecFloat s, c;
    SinCos(VecFloat(0.5f), s, c);
    EXPECT_EQ(float(s), static_cast<float>(std::sin(0.5)));
    EXPECT_EQ(float(c), static_cast<float>(std::cos(0.5)));
}

TEST(MathMatrix, MultByIdentityKeepsAxesAndTranslation) {
    // The 9s mark lane 3 of the left operand, so any that leaked into the product would show.
    const Matrix44Affine m(Vector4(1, 2, 3, 9), Vector4(4, 5, 6, 9), Vector4(7, 8, 9, 9), Vector4(10, 11, 12, 9));
    const Matrix44Affine r = Mult(m, GetMatrix44Affine_Identity());
    ExpectLanes(r.GetXAxis(), 1, 2, 3, 0);
    ExpectLanes(r.GetYAxis(), 4, 5, 6, 0);
    ExpectLanes(r.GetZAxis(), 7, 8, 9, 0);
    ExpectLanes(r.GetWAxis(), 10, 11, 12, 0);  // lane 3 comes from the right operand
}

TEST(MathMatrix, MultComposesTranslations) {
    Matrix44Affine a;
    a.SetIdentity();
    a.GetWAxis() = Vector4(1, 2, 3, 1);
    Matrix44Affine b;
    b.SetIdentity();
    b.GetWAxis() = Vector4(10, 20, 30, 1);
    a = Mult(a, a);  // the destination may be an operand
    ExpectLanes(a.GetWAxis(), 2, 4, 6, 1);
    ExpectLanes(Mult(a, b).GetWAxis(), 12, 24, 36, 1);
}

TEST(MathMatrix, TransformVectorIgnoresTranslation) {
    Matrix44Affine m;
    m.SetIdentity();
    m.GetXAxis() = Vector4(0, 1, 0, 0);  // x maps to y
    m.GetYAxis() = Vector4(-1, 0, 0, 0);
    m.GetWAxis() = Vector4(100, 100, 100, 1);
    // 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 1) = (-2, 1, 3). None of the 100s of the W axis
    // may appear.
    ExpectLanes(TransformVector(Vector3(1, 2, 3), m), -2, 1, 3, 0);
}

}  // namespace
