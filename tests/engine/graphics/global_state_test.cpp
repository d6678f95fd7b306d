// The global state on a started device: what a flush sends, the defaults
// at start and after a reset, blend modes, stage limits and soft states.
#include "engine/graphics/global_state.h"

#include <gtest/gtest.h>

#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/light.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics;
using d3d9::Call;

class GlobalStateFlush : public zqtest::GraphicsDeviceTest {};

TEST_F(GlobalStateFlush, AValueReachesTheDeviceOnceAndOnlyWhenItDiffers) {
    // Starting the device has already sent states, so the test compares against this baseline and
    // not against 0.
    const uint32_t sent = Count(Call::SetRenderState);
    GlobalState::SetDeviceState(d3d9::D3DRS_ALPHAREF, 7);
    // The 7 is overwritten before the flush, so the device sees a single call carrying 8.
    GlobalState::SetDeviceState(d3d9::D3DRS_ALPHAREF, 8);
    EXPECT_EQ(Count(Call::SetRenderState), sent) << "setters never touch the device";
    GlobalState::D3D9FlushPending();
    EXPECT_EQ(Count(Call::SetRenderState), sent + 1);
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_ALPHAREF), 8u);
    GlobalState::SetDeviceState(d3d9::D3DRS_ALPHAREF, 8);
    GlobalState::D3D9FlushPending();
    EXPECT_EQ(Count(Call::SetRenderState), sent + 1) << "the shadow already holds it";
    // GlobalState is static and would carry the 8 beyond this test, so the value goes back to 0
    // and is flushed.
    GlobalState::SetDeviceState(d3d9::D3DRS_ALPHAREF, 0);
    GlobalState::D3D9FlushPending();
}

TEST_F(GlobalStateFlush, ZeroDefaultsAreAssumedAtStartButSentAfterAReset) {
    // Start sent only the defaults that are not 0: STENCILREF (0) was never sent.
    bool stencilRefSent = false, cullSent = false;
    // Nothing has cleared the log yet, so it still holds the calls made while the device started.
    for (const d3d9::CallRecord& r : backend->Log().Records()) {
        if (r.call != Call::SetRenderState) continue;
        stencilRefSent |= r.args[0] == d3d9::D3DRS_STENCILREF;
        cullSent |= r.args[0] == d3d9::D3DRS_CULLMODE;
    }
    EXPECT_FALSE(stencilRefSent);
    EXPECT_TRUE(cullSent);
    Raster raster;
    // This raster is set but not flushed, so the reset meets a pending texture change as well as
    // the pending render state below.
    GlobalState::D3D9SetRaster(3, &raster);
    GlobalState::SetDeviceState(d3d9::D3DRS_ALPHAREF, 9);  // pending across the reset
    // Without the clear, the second search could match calls from before the reset.
    backend->Log().Clear();
    ASSERT_EQ(Device::Reset(Device::GetCurrentParameters()), 1);
    stencilRefSent = false;
    for (const d3d9::CallRecord& r : backend->Log().Records())
        stencilRefSent |= r.call == Call::SetRenderState && r.args[0] == d3d9::D3DRS_STENCILREF;
    EXPECT_TRUE(stencilRefSent);
    EXPECT_EQ(D3D9ActiveState::m_raster[3], nullptr) << "no stage keeps a texture over a reset";
    // The reset also drops pending soft state changes, so the raster set on stage 3 cannot come
    // back with the next flush.
    EXPECT_EQ(GlobalState::D3D9GetSoftStateDirty(), 0u);
    // A state with a default is back with its pending value; it stays pending.
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_ALPHAREF), 9u);
    GlobalState::D3D9FlushPending();
    EXPECT_EQ(D3D9ActiveState::m_raster[3], nullptr) << "the stage's raster was reset to none";
    GlobalState::D3D9SetRaster(3, nullptr);
    GlobalState::SetDeviceState(d3d9::D3DRS_ALPHAREF, 0);
    GlobalState::D3D9FlushPending();
}

TEST_F(GlobalStateFlush, InvalidateSendsEveryDefaultAgain) {
    GlobalState::D3D9Invalidate();
    const uint32_t sent = Count(Call::SetRenderState);
    GlobalState::D3D9FlushPending();
    // Once the shadow is forgotten, defaults of 0 count as differences too, so a single flush
    // sends more than 90 states.
    EXPECT_GT(Count(Call::SetRenderState), sent + 90) << "the shadow was forgotten";
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_STENCILREF), 0u);
}

TEST_F(GlobalStateFlush, BlendModeOffLeavesTheFactors) {
    GlobalState::SetBlendMode(D3D9BlendModeConstruct(2, 2));
    // Each factor takes one 16-bit half of the mode, so the pair (2, 2) becomes 0x00020002.
    EXPECT_EQ(GlobalState::GetBlendMode(), 0x20002u);
    GlobalState::SetBlendMode(kBlendModeOff);
    EXPECT_EQ(GlobalState::GetDeviceState(d3d9::D3DRS_ALPHABLENDENABLE), 0u);
    // Switching off clears the enable state and keeps the factor at 2. GetBlendMode still answers
    // kBlendModeOff, so its result cannot be used to learn which factors are stored.
    EXPECT_EQ(GlobalState::GetDeviceState(d3d9::D3DRS_SRCBLEND), 2u);
    EXPECT_EQ(GlobalState::GetBlendMode(), kBlendModeOff);
    GlobalState::SetBlendMode(D3D9BlendModeConstruct(5, 6));
    GlobalState::D3D9FlushPending();
}

TEST_F(GlobalStateFlush, SoftStatesMoveIntoTheActiveState) {
    zqtest::DispatchCapture capture;
    GlobalState::D3D9SoftStateDispatch(0);
    // An empty mask trips the softStateDirty check, but just in builds that compile debug checks,
    // so the expected result follows the build.
    EXPECT_EQ(capture.Reported("softStateDirty"), zqtest::kDebugChecksCompiled);
    D3D9ActiveState::m_softStateChanged = 0;
    GlobalState::D3D9SoftStateDispatch(qvgD3D9SOFTSTATE_TRANSFORM_REFERENCE);
    EXPECT_EQ(D3D9ActiveState::m_softStateChanged, 0u) << "bit 1 alone changes nothing";

    alignas(16) uint8_t lightMemory[2][64];
    // Both lights are built in the local buffer, whose slots are 16-byte aligned. The last
    // argument is the light type, 2 for the spot light and 1 for the point light.
    Light* spot = Light::Initialize(qv::Resource(lightMemory[0]), 2);
    Light* point = Light::Initialize(qv::Resource(lightMemory[1]), 1);
    GlobalState::D3D9SetLight(5, spot);
    GlobalState::D3D9SetLight(2, point);
    GlobalState::D3D9SetUVMapping(0, 1);
    GlobalState::D3D9SetUVMapping(4, 3);
    const float red[4] = {1, 0, 0, 1};
    GlobalState::D3D9SetMaterialColor(red);
    // The setters above leave the lights, mappings and colour pending; the flush is what moves
    // them into D3D9ActiveState.
    GlobalState::D3D9FlushPending();
    const auto& lights = D3D9ActiveState::m_lightsArray;
    EXPECT_EQ(lights.numLights, 2u);
    EXPECT_EQ(lights.numPoint, 1u);
    EXPECT_EQ(lights.numSpot, 1u);
    // The first index is the light type and the second a packed position within it, so the spot
    // light set in slot 5 is found at position 0 of type 2.
    EXPECT_EQ(lights.lights[2][0], spot);
    // The mappings set were 1 and 3, and the highest keeps the larger value, not the stage number.
    EXPECT_EQ(D3D9ActiveState::m_uvMappingHighest, 3u);
    EXPECT_EQ(D3D9ActiveState::m_uvMappingMask, 0x140u);
    EXPECT_FALSE(D3D9ActiveState::m_materialIsWhite);
    // The active state holds plain pointers into lightMemory, so both lights must be removed and
    // flushed before the buffer goes out of scope.
    GlobalState::D3D9SetLight(5, nullptr);
    GlobalState::D3D9SetLight(2, nullptr);
    GlobalState::D3D9FlushPending();
    EXPECT_EQ(lights.numLights, 0u);
}

TEST_F(GlobalStateFlush, StagesTheDeviceLacksAreNeverSent) {
    // The stage limit follows the caps: pretend to a four-stage, pixel shader 1.1 device.
    qv::graphics::DevCapsManager::GetDeviceInfo().devCaps.PixelShaderVersion = 0xFFFF0101;
    Raster raster;
    const uint32_t textures = Count(Call::SetTexture), samplers = Count(Call::SetSamplerState);
    // A four-stage device has stages 0 to 3, so the raster on stage 5 and the sampler state on
    // stage 6 both lie past the limit. The flush must skip them without a device call.
    GlobalState::D3D9SetRaster(5, &raster);
    GlobalState::SetRasterState(6, d3d9::D3DSAMP_MAGFILTER, 2);
    GlobalState::D3D9FlushPending();
    EXPECT_EQ(Count(Call::SetTexture), textures);
    EXPECT_EQ(Count(Call::SetSamplerState), samplers);
    // Reads the real caps again, which undoes the pretended shader model for whatever runs next.
    qv::graphics::DevCapsManager::D3D9UpdateFromDevice();
    // The raster is a local, so its stage must let go of the pointer before the test returns.
    GlobalState::D3D9SetRaster(5, nullptr);
    GlobalState::SetRasterState(6, d3d9::D3DSAMP_MAGFILTER, 1);
}

TEST_F(GlobalStateFlush, SettingAStageToItsRasterStillMarksTheChange) {
    D3D9ActiveState::m_softStateChanged = 0;
    const uint32_t textures = Count(Call::SetTexture);
    // This goes straight to the active state with no flush. Stage 3 already has no raster, so
    // SetTexture is skipped, yet the change bit is set and code that reads m_softStateChanged
    // still sees a raster change.
    ActiveState::D3D9SetRaster(3, nullptr);
    EXPECT_EQ(Count(Call::SetTexture), textures);
    EXPECT_EQ(D3D9ActiveState::m_softStateChanged, qvgD3D9CHANGE_RASTER);
}

}  // namespace
