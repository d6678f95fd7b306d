// Constant uploads of the engine's data ids and the light arrays, as the
// recording device receives them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/active_state.h"
#include "engine/graphics/light.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shaders/constant_uploads.h"
#include "engine/graphics/shaders/light_uploads.h"
#include "engine/graphics/shaders/shader_math.h"
#include "tests/engine/graphics/shaders/shader_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace qv::graphics {
namespace {

using zqtest::ExpectRegister;

using S = D3D9ActiveState;
using Calls = std::vector<std::pair<uint32_t, uint32_t>>;

// The uploads take their input from static state and write to the recording device. A test
// therefore fills the state, calls an upload and reads the registers back.
class UploadsTest : public zqtest::GraphicsDeviceTest {
  protected:
    void SetUp() override {
        zqtest::GraphicsDeviceTest::SetUp();
        backend->Log().Clear();
        std::memset(&S::m_shaderData, 0, sizeof S::m_shaderData);
        std::memset(S::m_light, 0, sizeof S::m_light);
        std::memset(&S::m_lightsArray, 0, sizeof S::m_lightsArray);
        // A null matrix with the identity type gives each test a world transform that changes
        // nothing until the test sets its own.
        ActiveState::D3D9SetTransform(nullptr, kMatrixTypeIdentity);
    }
    // The light pointers refer to storage inside this fixture and must not stay in the static
    // tables after it is destroyed.
    void TearDown() override {
        std::memset(&S::m_shaderData, 0, sizeof S::m_shaderData);
        std::memset(S::m_light, 0, sizeof S::m_light);
        std::memset(&S::m_lightsArray, 0, sizeof S::m_lightsArray);
        S::m_fogType = 0;
        ActiveState::D3D9SetTransform(nullptr, 0);
        zqtest::GraphicsDeviceTest::TearDown();
    }
    const float* VertexRegister(uint32_t r) const { return &recording->VertexConstantsF()[r * 4]; }
    Calls VertexCalls() { return zqtest::ConstantCalls(*backend, d3d9::Call::SetVertexShaderConstantF); }

    // Enters the light in both places the uploads may look: the slot table, and the list of its
    // type, whose count goes up by one. The slot must be below 8 and not yet in use, because the
    // light is built in that slot's storage.
    Light* AddLight(uint32_t slot, uint32_t type) {
        Light* light = Light::Initialize(Resource(m_lightMemory[slot]), type);
        S::m_light[slot] = light;
        S::m_lightsArray.lights[type][S::m_lightsArray.CountOf(type)++] = light;
        return light;
    }
    alignas(16) unsigned char m_lightMemory[8][sizeof(Light)];
};

TEST_F(UploadsTest, FogPointSizeAndTime) {
    float fog[4];
    S::m_fogType = 3;
    S::m_fogStart = 10;
    S::m_fogEnd = 110;
    // Type 3 is linear fog over a range of 100: the scale is -1 / 100 = -0.01 and the offset 110 /
    // 100 = 1.1. A distance of 10 then gives 1 and a distance of 110 gives 0.
    qvgD3D9CalculateFogParameters(fog);
    EXPECT_NEAR(fog[0], -0.01f, 1e-7f);
    EXPECT_NEAR(fog[1], 1.1f, 1e-6f);
    EXPECT_EQ(fog[3], 1.0f);
    S::m_fogType = 1;
    S::m_fogStart = 0.5f;
    qvgD3D9CalculateFogParameters(fog);
    // For type 1 the density is divided by the natural logarithm of 2: 0.5 / 0.693147 = 0.7213475.
    // A power of two with this factor equals the power of e with the density.
    EXPECT_NEAR(fog[0], 0.7213475f, 1e-7f);

    S::m_viewport.Height = 480;
    ShaderUploads::D3D9PointSizeScaleUpload(7, 1, 1);
    // The expected value is the viewport height times the square root of 2: 480 * 1.41421 =
    // 678.8225.
    ExpectRegister(VertexRegister(7), 678.8225f, 0, 0, 1, "point size");

    // The value depends on the clock, so just its range is checked: 0 included, 1 excluded.
    ShaderUploads::D3D9TimeFractionUpload(8, 1, 1);
    EXPECT_GE(VertexRegister(8)[0], 0.0f);
    EXPECT_LT(VertexRegister(8)[0], 1.0f);
}

TEST_F(UploadsTest, SkinWeightsAndBones) {
    Shader::D3D9DataSkinWeights weights = {2};
    S::m_shaderData.data[D3D9DATAID_SKINWEIGHTS] = &weights;
    // Writes one register per possible weight, 40 to 43, with 1 in the first lane while the
    // weight's index is below numWeights. With 2 weights, register 41 is on and 42 is off.
    ShaderUploads::D3D9SkinUsedWeightsFloat(40, 4, 1);
    ExpectRegister(VertexRegister(41), 1, 0, 0, 0, "second weight used");
    ExpectRegister(VertexRegister(42), 0, 0, 0, 0, "third weight unused");
    weights.numWeights = 6;
    ShaderUploads::D3D9SkinUsedWeightsBool(0, 4, 1);
    // Six weights are more than the four registers asked for, so the last of them, register 3, is
    // on as well.
    EXPECT_EQ(recording->VertexConstantsB()[3], 1);

    // Bones 0..9, every float of bone b holding b.
    alignas(16) float matrices[10][12];
    for (int b = 0; b < 10; ++b)
        for (float& f : matrices[b]) f = float(b);
    uint8_t remap[3] = {2, 0, 7};
    // Starts at bone 2 with five bones and a remap length of 0, so the remap is ignored. A bone
    // takes three registers: the upload begins at 4 + 2 * 3 = 10 and covers 15, and register 24 is
    // the last row of bone 6.
    Shader::D3D9DataSkinBones bones = {2, 5, 0, ObjectRef::HandleOf(remap), ObjectRef::HandleOf(matrices)};
    S::m_shaderData.data[D3D9DATAID_SKINBONES] = &bones;
    backend->Log().Clear();
    ShaderUploads::SkinBonesUpload(4, 0, 1);
    EXPECT_EQ(VertexCalls(), (Calls{{10, 15}}));
    EXPECT_EQ(VertexRegister(10)[0], 2.0f);
    EXPECT_EQ(VertexRegister(24)[0], 6.0f);

    bones.remapLength = 3;  // bones 7 and 8 into the slots of bones 0 and 1
    backend->Log().Clear();
    ShaderUploads::SkinBonesUpload(4, 0, 1);
    // With the remap in use, the range of five bones from bone 2 no longer sets the registers. Two
    // bones of three registers each fill 4 to 9, taken from matrices 7 and 8.
    EXPECT_EQ(VertexCalls(), (Calls{{4, 6}}));
    EXPECT_EQ(VertexRegister(4)[0], 7.0f);
    EXPECT_EQ(VertexRegister(9)[0], 8.0f);
    // The handles refer to local arrays, so they are dropped before the arrays go out of scope.
    ObjectRef::Forget(remap);
    ObjectRef::Forget(matrices);
}

TEST_F(UploadsTest, FirstLightValuesByType) {
    const auto upload = [&](void (*callback)(uint32_t, uint32_t, uint32_t), uint32_t reg) { callback(reg, 1, 1); };
    // No light at all.
    upload(ShaderUploads::D3D9LightPosWorldSpaceUpload, 20);
    upload(ShaderUploads::D3D9LightDirObjectSpaceUpload, 23);
    upload(ShaderUploads::D3D9LightColorUpload, 29);
    upload(ShaderUploads::D3D9LightRadiusObjectSpaceUpload, 26);
    upload(ShaderUploads::D3D9LightRadiusViewSpaceUpload, 28);
    ExpectRegister(VertexRegister(20), 0, 0, 0, 0, "no light position");
    ExpectRegister(VertexRegister(23), 0, 0, 0, 0, "no light direction");
    ExpectRegister(VertexRegister(29), 0, 0, 0, 0, "no light colour");
    // Without a light the radius is the largest float and not 0, unlike position, direction and
    // colour, which become zero.
    EXPECT_EQ(VertexRegister(26)[0], FLT_MAX);
    EXPECT_EQ(VertexRegister(28)[0], FLT_MAX);
    EXPECT_EQ(VertexRegister(28)[3], 1.0f);

    // A directional first light has a direction but no position.
    Light* light = AddLight(2, Light::TYPE_DIRECTIONAL);
    // The 9 in w must not reach the shader: a direction is sent with w 0, so that a translation
    // cannot affect it.
    light->SetDirection(math::Vector4(0, 0, 1, 9));
    light->SetPosition(math::Vector4(5, 5, 5, 1));
    upload(ShaderUploads::D3D9LightPosObjectSpaceUpload, 20);
    upload(ShaderUploads::D3D9LightDirWorldSpaceUpload, 24);
    upload(ShaderUploads::D3D9LightDirObjectSpaceUpload, 23);
    ExpectRegister(VertexRegister(20), 0, 0, 0, 0, "directional position");
    ExpectRegister(VertexRegister(24), 0, 0, 1, 0, "direction with w 0");
    ExpectRegister(VertexRegister(23), 0, 0, 1, 0, "identity transform copies x, y, z");
}

TEST_F(UploadsTest, MatricesFollowTheWorldType) {
    // Scales by 2 and moves by (1, 2, 3). With the view-projection matrix set to identity below,
    // the combined matrix equals this one and the expected numbers can be read from it directly.
    alignas(16) float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    S::m_viewProjectionMatrix = math::Matrix44(math::Vector4(1, 0, 0, 0), math::Vector4(0, 1, 0, 0),
                                               math::Vector4(0, 0, 1, 0), math::Vector4(0, 0, 0, 1));
    S::m_viewProjectionTransposeMatrix = S::m_viewProjectionMatrix;
    ActiveState::D3D9SetTransform(world, kMatrixTypeIdentity);  // claims identity though it is not
    ShaderUploads::D3D9WorldViewProjectionMatrixUpload(0, 4, 1);
    // The declared type decides and not the matrix contents: the multiplication by W is skipped
    // and the first row is 1, where the real product would give 2.
    ExpectRegister(VertexRegister(0), 1, 0, 0, 0, "VP alone");
    ShaderUploads::D3D9WorldMatrixUpload(4, 4, 1);
    // The plain world upload ignores the type and sends the stored matrix; register 7 is its
    // fourth row, the translation.
    ExpectRegister(VertexRegister(7), 1, 2, 3, 1, "W still");
    // Type 0 makes no claim about the matrix, so from here on the uploads use its real contents.
    ActiveState::D3D9SetTransform(world, 0);
    // Id 6: the columns of W·V·P as rows, so the translation lands in lane 3.
    ShaderUploads::D3D9WorldViewProjectionTransposedMatrixUpload(8, 4, 1);
    ExpectRegister(VertexRegister(8), 2, 0, 0, 1, "first column");
    ShaderUploads::D3D9WorldInverseTransposedMatrixUpload(12, 4, 1);
    // The inverse scales by 0.5 and moves x by -1 * 0.5 = -0.5; transposing puts that translation
    // in the fourth lane of the first row.
    ExpectRegister(VertexRegister(12), 0.5f, 0, 0, -0.5f, "inverse, transposed");
    ExpectRegister(VertexRegister(15), 0, 0, 0, 1, "last row");
}

TEST_F(UploadsTest, PointLightsPackRadiiAndSplitGeometryFromColour) {
    for (uint32_t i = 0; i < 5; ++i) {
        Light* light = AddLight(i, Light::TYPE_POINT);
        light->SetPosition(math::Vector4(float(i), 0, 0, 1));
        light->SetAttenuationRadius(float(i + 1));
        light->SetColor(0.5f, 0.25f, 1.0f);
    }
    qvgD3D9UploadPointLightsLocalSpace(5, 20, 0x40);
    // Five positions take registers 20 to 24, and the radii, packed four to a register, take 25
    // and 26. That makes one call of 7; the five colours follow in a second call from 27.
    EXPECT_EQ(VertexCalls(), (Calls{{20, 7}, {27, 5}}));
    // Light 4 was given w 1, but its position is sent with w 0.
    ExpectRegister(VertexRegister(24), 4, 0, 0, 0, "fifth position, w 0");
    ExpectRegister(VertexRegister(25), 1, 2, 3, 4, "radii of lights 0-3");
    ExpectRegister(VertexRegister(26), 5, 0, 0, 0, "radius of light 4");
    ExpectRegister(VertexRegister(31), 0.5f, 0.25f, 1.0f, 1, "colour");

    backend->Log().Clear();
    qvgD3D9UploadPointLightsLocalSpace(5, 20, qvgD3D9SOFTSTATE_TRANSFORM);
    // Positions are sent in object space, so a new world transform changes them; colours do not
    // depend on it and are left out.
    EXPECT_EQ(VertexCalls(), (Calls{{20, 7}})) << "the transform alone moves geometry only";
    backend->Log().Clear();
    qvgD3D9UploadPointLightsLocalSpace(5, 20, qvgD3D9SOFTSTATE_CAMERA);
    EXPECT_TRUE(VertexCalls().empty());
    zqtest::DispatchCapture capture;
    // Nine lights exceed the driver's limit, which is reported where the debug checks are compiled
    // in.
    qvgD3D9UploadPointLightsLocalSpace(9, 20, 0x40);
    EXPECT_EQ(capture.Reported("numLights <= QVGDRIVER_MAX_LIGHTS"), zqtest::kDebugChecksCompiled);
}

TEST_F(UploadsTest, SpotAndHemisphericalLayouts) {
    Light* spot = AddLight(0, Light::TYPE_SPOT);
    spot->SetConeAngles(0.5f, 0.7f);
    spot->SetAttenuationRadius(3.0f);
    qvgD3D9UploadSpotLightsLocalSpace(1, 10, 0x40);
    EXPECT_EQ(VertexCalls(), (Calls{{10, 4}, {14, 1}}));
    // The first two terms map the cosine of the angle to a falloff. With cos 0.5 = 0.87758 and cos
    // 0.7 = 0.76484, the scale is 1 / 0.11274 = 8.86994 and the offset -0.76484 * 8.86994 =
    // -6.78410. This gives 1 at the inner angle and 0 at the outer one.
    ExpectRegister(VertexRegister(12), 8.86994f, -6.78410f, 0.5f, 0, "angle terms");
    ExpectRegister(VertexRegister(13), 3, 0, 0, 0, "radius");

    backend->Log().Clear();
    // The spot light still occupies slot 0, so these go into slots 1 and 2. The uploads count
    // lights by type, which keeps the spot light out of the call below.
    for (uint32_t i = 1; i < 3; ++i) {
        Light* light = AddLight(i, Light::TYPE_HEMISPHERICAL);
        light->SetDirection(math::Vector4(0, 1, 0, 0));
        light->SetColor(1, 0, 0);
        light->SetPosition(math::Vector4(0, 0, 1, 0));  // the second colour
    }
    qvgD3D9UploadHemisphericalLightsLocalSpace(2, 0, 0x80);
    // Directions take registers 0 and 1. The colours are grouped by kind and not by light: both
    // first colours in 2 and 3, then both second colours in 4 and 5.
    EXPECT_EQ(VertexCalls(), (Calls{{0, 2}, {2, 4}}));
    ExpectRegister(VertexRegister(1), 0, 1, 0, 0.5f, "direction with w 0.5");
    ExpectRegister(VertexRegister(3), 1, 0, 0, 1, "first colour");
    ExpectRegister(VertexRegister(5), 0, 0, 1, 1, "second colour");
}

TEST_F(UploadsTest, RenderStateSetterSkipsRepeats) {
    // Known starting values are needed because the setter compares with this cached copy; a 1 left
    // over in it would suppress the first call.
    S::m_renderStates[28] = 0;
    S::m_renderStates[29] = 0;
    qvgD3D9SetRenderState(28, 1);
    qvgD3D9SetRenderState(28, 1);
    qvgD3D9SetRenderState(29, 1);
    // Of the three calls, the repeated one for state 28 is dropped before it reaches the device.
    // State 29 is still sent although its value is also 1, since each state is compared with its
    // own entry.
    EXPECT_EQ(Count(d3d9::Call::SetRenderState), 2u);
}

}  // namespace
}  // namespace qv::graphics
