// Matrix helpers and the object-space conversions of light and camera values.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/active_state.h"
#include "engine/graphics/light.h"
#include "engine/graphics/shaders/local_space.h"
#include "engine/graphics/shaders/shader_math.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace qv::graphics {
namespace {

using math::Matrix44Affine;
using math::Vector4;
using S = D3D9ActiveState;

// The arguments become the matrix rows: X, Y and Z axes, then the translation in the W row. Points
// are row vectors, so an object's local X axis lands on the first row in world space.
Matrix44Affine Rows(Vector4 x, Vector4 y, Vector4 z, Vector4 w) { return Matrix44Affine(x, y, z, w); }

// Compares three lanes only, within 1e-5. The w lane is not looked at, so a test that depends on w
// has to check it separately.
void ExpectRow(const Vector4& row, float x, float y, float z, const char* what) {
    EXPECT_NEAR(row.GetElement(0), x, 1e-5f) << what;
    EXPECT_NEAR(row.GetElement(1), y, 1e-5f) << what;
    EXPECT_NEAR(row.GetElement(2), z, 1e-5f) << what;
}

TEST(ShaderMath, GuardedInverseOfScaledAndSingularMatrices) {
    // Scales of 2, 4 and 8 invert to 0.5, 0.25 and 0.125. The translation (2, 4, 8) is carried
    // through that inverse and negated, which gives -1 in each lane.
    const Matrix44Affine scaled = Rows(Vector4(2, 0, 0, 0), Vector4(0, 4, 0, 0), Vector4(0, 0, 8, 0), Vector4(2, 4, 8, 1));
    const Matrix44Affine inverse = InverseGuarded(scaled);
    ExpectRow(inverse.GetXAxis(), 0.5f, 0, 0, "x");
    ExpectRow(inverse.GetZAxis(), 0, 0, 0.125f, "z");
    ExpectRow(inverse.GetWAxis(), -1, -1, -1, "translation");

    // The zero X axis makes the determinant 0 * 2 * 3 = 0, so dividing by it would fill the result
    // with infinities or NaNs. The guarded version leaves the cofactors undivided: the first one
    // is 2 * 3 = 6.
    const Matrix44Affine singular = Rows(Vector4(0, 0, 0, 0), Vector4(0, 2, 0, 0), Vector4(0, 0, 3, 0), Vector4(1, 1, 1, 1));
    const Matrix44Affine adjugate = InverseGuarded(singular);
    for (const Vector4* row : {&adjugate.GetXAxis(), &adjugate.GetYAxis(), &adjugate.GetZAxis(), &adjugate.GetWAxis()}) {
        for (int lane = 0; lane < 3; ++lane) EXPECT_TRUE(std::isfinite(row->GetElement(lane)));
    }
    ExpectRow(adjugate.GetXAxis(), 6, 0, 0, "the undivided cofactors");

    Matrix44Affine out;
    // The matrix is deliberately not an identity. A computed inverse would have 0.5 in the X axis,
    // so equality with the input shows that the type argument alone selects the copy.
    Inverse(out, scaled, kMatrixTypeIdentity);
    EXPECT_TRUE(IsSimilar(out, scaled, 0.0f)) << "the identity type copies";
}

TEST(ShaderMath, OrthoNormalizeKeepsTheMostPerpendicularPair) {
    // All three matrices must come out as the unit axes. In the sheared case X and Z are already
    // perpendicular and are kept, and Y is rebuilt as Z cross X = (0, 1, 0); keeping Y and Z
    // instead would tilt X to about (0.707, -0.707, 0). In the zero case X can only come from Y
    // cross Z.
    const struct {
        Matrix44Affine m;
        const char* what;
    } cases[] = {
        {Rows(Vector4(2, 0, 0, 0), Vector4(0, 3, 0, 0), Vector4(0, 0, 4, 0), Vector4(0, 0, 0, 1)), "scaled"},
        {Rows(Vector4(1, 0, 0, 0), Vector4(1, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)), "sheared y"},
        {Rows(Vector4(0, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)), "zero x"},
    };
    for (const auto& c : cases) {
        const Matrix44Affine result = OrthoNormalize(c.m);
        ExpectRow(result.GetXAxis(), 1, 0, 0, c.what);
        ExpectRow(result.GetYAxis(), 0, 1, 0, c.what);
        ExpectRow(result.GetZAxis(), 0, 0, 1, c.what);
    }
}

TEST(ShaderMath, SimilarityInvSqrtAndFirstLight) {
    Matrix44Affine a = math::GetMatrix44Affine_Identity();
    Matrix44Affine b = a;
    // 1.25 and the difference of 0.25 are exact in binary, so the inclusive comparison below does
    // not hang on rounding.
    b.GetYAxis().SetElement(1, 1.25f);
    EXPECT_TRUE(IsSimilar(a, b, 0.25f)) << "inclusive";
    EXPECT_FALSE(IsSimilar(a, b, 0.2f));
    b = a;
    b.GetXAxis().SetElement(3, 99.0f);
    EXPECT_TRUE(IsSimilar(a, b, 0.0f)) << "w lanes ignored";
    EXPECT_NEAR(InvSqrt(4.0f), 0.5f, 1e-7f);

    // Raw storage for two lights built in place. It lives on this test's stack, so the light slots
    // must not keep pointers into it after the test.
    alignas(16) unsigned char memory[2][sizeof(Light)];
    Light* third = Light::Initialize(Resource(memory[0]), Light::TYPE_POINT);
    Light* fifth = Light::Initialize(Resource(memory[1]), Light::TYPE_SPOT);
    EXPECT_EQ(D3D9GetFirstLight(), nullptr);
    // The higher slot is filled first, so the result shows that the lowest occupied slot wins, not
    // the order of setting.
    S::m_light[5] = fifth;
    S::m_light[3] = third;
    EXPECT_EQ(D3D9GetFirstLight(), third);
    // The slots are static state; clearing them also keeps the null expectation above true for a
    // later run.
    S::m_light[3] = S::m_light[5] = nullptr;
}

// The conversions take no matrix argument: they read the transform last given to ActiveState. Each
// test therefore calls SetWorld before converting, and TearDown clears the transform so that none
// leaks into the next test.
class LocalSpaceTest : public ::testing::Test {
  protected:
    // The type is the caller's promise about the matrix and is passed on without being checked
    // here. Type 0 promises nothing and leads to the general path.
    void SetWorld(const Matrix44Affine& m, uint32_t type) {
        MatrixToFloats(m, m_world);
        ActiveStateSetTransform(type);
    }
    void ActiveStateSetTransform(uint32_t type) { ActiveState::D3D9SetTransform(m_world, type); }
    void TearDown() override { ActiveState::D3D9SetTransform(nullptr, 0); }
    alignas(16) float m_world[16];
};

TEST_F(LocalSpaceTest, IdentityCopiesEverything) {
    SetWorld(math::GetMatrix44Affine_Identity(), kMatrixTypeIdentity);
    // The w of 7 is neither a point's 1 nor a direction's 0, so it shows that the fourth lane is
    // copied as well.
    const Vector4 point(1, 2, 3, 7);
    Vector4 local(0, 0, 0, 0);
    qvgD3D9GetLocalSpacePosition(&local, &point);
    EXPECT_EQ(local.GetElement(3), 7.0f);
    ExpectRow(local, 1, 2, 3, "point");
    float radius = 0;
    qvgD3D9GetLocalSpaceRadius(&radius, 0.5f);
    EXPECT_EQ(radius, 0.5f);
}

TEST_F(LocalSpaceTest, OrthonormalRotationWithTranslation) {
    // 90 degrees about Z: X axis to (0, 1, 0), Y axis to (-1, 0, 0); then (10, 0, 0).
    SetWorld(Rows(Vector4(0, 1, 0, 0), Vector4(-1, 0, 0, 0), Vector4(0, 0, 1, 0), Vector4(10, 0, 0, 1)),
             kMatrixTypeOrthonormal);
    // Taking the translation off the point leaves (0, 1, 0), which is where the local X axis
    // points, hence (1, 0, 0). The direction gives the same answer without the translation being
    // subtracted.
    const Vector4 point(10, 1, 0, 1), direction(0, 1, 0, 0);
    Vector4 local, localDirection;
    qvgD3D9GetLocalSpacePosition(&local, &point);
    qvgD3D9GetLocalSpaceDirection(&localDirection, &direction);
    ExpectRow(local, 1, 0, 0, "point");
    ExpectRow(localDirection, 1, 0, 0, "direction");
}

TEST_F(LocalSpaceTest, GeneralScaleKeepsDirectionLengthAndScalesRadii) {
    SetWorld(Rows(Vector4(2, 0, 0, 0), Vector4(0, 2, 0, 0), Vector4(0, 0, 2, 0), Vector4(0, 0, 5, 1)), 0);
    // The point becomes ((2, 2, 5) - (0, 0, 5)) / 2 = (1, 1, 0). The direction would shrink to 1.5
    // under the same inverse, but its original length of 3 is restored.
    const Vector4 point(2, 2, 5, 1), direction(0, 0, 3, 0);
    Vector4 local, localDirection;
    qvgD3D9GetLocalSpacePosition(&local, &point);
    qvgD3D9GetLocalSpaceDirection(&localDirection, &direction);
    ExpectRow(local, 1, 1, 0, "point");
    ExpectRow(localDirection, 0, 0, 3, "direction keeps its length");
    float radius = 0;
    qvgD3D9GetLocalSpaceRadius(&radius, 0.5f);
    // The radius value is multiplied by the world scale, 0.5 * 2 = 1, whereas the position above
    // is divided by it.
    EXPECT_NEAR(radius, 1.0f, 1e-5f);

    // A new transform drops the cached inverse: the next radius uses the new scale.
    SetWorld(Rows(Vector4(4, 0, 0, 0), Vector4(0, 4, 0, 0), Vector4(0, 0, 4, 0), Vector4(0, 0, 0, 1)), 0);
    qvgD3D9GetLocalSpaceRadius(&radius, 0.5f);
    // 0.5 * 4 = 2; a stale inverse from the first transform would still give 1.
    EXPECT_NEAR(radius, 2.0f, 1e-5f);
}

TEST_F(LocalSpaceTest, OrthonormalCheckAllowsOnePercent) {
    ZQ_NEEDS_ASSERTIONS();
    {
        // The inner scope ends this capture before the second one starts, so each counts only the
        // asserts of its own matrix.
        zqtest::DispatchCapture capture;
        SetWorld(Rows(Vector4(1.01f, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)),
                 kMatrixTypeOrthonormal);
        Vector4 local;
        const Vector4 point(1, 0, 0, 1);
        qvgD3D9GetLocalSpacePosition(&local, &point);
        EXPECT_TRUE(capture.asserts.empty());
    }
    zqtest::DispatchCapture capture;
    // An X axis of length 1.1 is ten percent off, well past the tolerance, and is reported exactly
    // once for the one conversion.
    SetWorld(Rows(Vector4(1.1f, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)),
             kMatrixTypeOrthonormal);
    Vector4 local;
    const Vector4 point(1, 0, 0, 1);
    qvgD3D9GetLocalSpacePosition(&local, &point);
    EXPECT_EQ(capture.asserts.size(), 1u);
}

}  // namespace
}  // namespace qv::graphics
