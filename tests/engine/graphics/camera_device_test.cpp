// Cameras on a started device: clearing, the matrices made by an update,
// extra render targets and windows of their own.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/active_state.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/dev_caps_manager.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using namespace qv::graphics;
using d3d9::Call;

// Gives each test a new camera, built in the fixture's own aligned storage and aimed at the
// device's raster and depth buffer with a 640 by 480 viewport.
class CameraOnDevice : public zqtest::GraphicsDeviceTest {
  protected:
    alignas(16) uint8_t memory[160];
    Camera* camera = nullptr;
    void SetUp() override {
        // Must run first: the rasters fetched below belong to the device that the base fixture
        // starts.
        GraphicsDeviceTest::SetUp();
        camera = Camera::Initialize(qv::Resource(memory));
        camera->SetRaster(Device::GetRaster());
        camera->SetZRaster(Device::GetZBuffer());
        camera->SetViewport(0, 0, 640, 480);
    }
};

// Copies the matrix out as 16 floats and reads it row by row, so At(m, 3, 2) is float 14.
float At(const qv::math::Matrix44& m, int row, int column) {
    float f[16];
    std::memcpy(f, &m, sizeof f);
    return f[row * 4 + column];
}

TEST_F(CameraOnDevice, ClearConvertsTheColourAndHonoursTheDepthFormat) {
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    ASSERT_TRUE(camera->Clear(colour, 1 | 2 | 4));
    const d3d9::CallRecord* clear = backend->Log().Last(Call::Clear);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->args[0], uint32_t(d3d9::D3DCLEAR_TARGET | d3d9::D3DCLEAR_ZBUFFER | d3d9::D3DCLEAR_STENCIL));
    // The float colour is in red, green, blue, alpha order and the device's is packed as ARGB:
    // alpha FF, red FF, green 7F, blue 00.
    EXPECT_EQ(clear->args[1], 0xFFFF7F00u) << "0.5 x 255 truncates to 127";

    // D24X8 has depth but no stencil bits, so the stencil request must be dropped. The format is
    // read at each Clear, which lets the test change it in place; it is put back below.
    Device::GetCurrentParameters().depthStencilFormat = d3d9::D3DFMT_D24X8;
    ASSERT_TRUE(camera->Clear(colour, 4 | 2));
    EXPECT_EQ(backend->Log().Last(Call::Clear)->args[0], uint32_t(d3d9::D3DCLEAR_ZBUFFER)) << "no stencil bits";
    Device::GetCurrentParameters().depthStencilFormat = d3d9::D3DFMT_D24S8;

    camera->SetZRaster(nullptr);
    zqtest::DispatchCapture capture;
    // A null colour is accepted because the colour target is not among the flags.
    camera->Clear(nullptr, 2);
    EXPECT_TRUE(capture.asserts.empty());
    EXPECT_EQ(backend->Log().Last(Call::Clear)->args[0], 0u) << "no depth raster: nothing to clear";
}

TEST_F(CameraOnDevice, AnUpdateMakesTheProjectionAndNestingIsReported) {
    ZQ_NEEDS_ASSERTIONS();
    camera->SetNearClip(1.0f);
    camera->SetFarClip(10.0f);
    ASSERT_TRUE(camera->BeginUpdate());
    EXPECT_EQ(ActiveState::GetCurrentCamera(), camera);
    // With near 1 and far 10 the depth scale is 10 / (10 - 1) and the offset is -1 x 10 / (10 -
    // 1). A point at z = 1 gives depth 0, and one at z = 10 gives 10 / 10 = 1 after the divide by
    // w.
    EXPECT_FLOAT_EQ(At(D3D9ActiveState::m_projectionMatrix, 2, 2), 10.0f / 9.0f);
    EXPECT_FLOAT_EQ(At(D3D9ActiveState::m_projectionMatrix, 3, 2), -10.0f / 9.0f);
    EXPECT_EQ(At(D3D9ActiveState::m_projectionMatrix, 2, 3), 1.0f);
    EXPECT_TRUE(D3D9ActiveState::m_softStateChanged & qvgD3D9SOFTSTATE_CAMERA);
    zqtest::DispatchCapture capture;
    // The nested call is reported but adds no level: the single EndUpdate that follows clears the
    // current camera, and the next one finds none.
    camera->BeginUpdate();
    EXPECT_TRUE(capture.Reported("(Camera *)0 == qvgD3DCurCam"));
    camera->EndUpdate();
    EXPECT_EQ(ActiveState::GetCurrentCamera(), nullptr);
    // Drops the nesting report, whose text also contains qvgD3DCurCam, so the next check needs a
    // new one.
    capture.Clear();
    camera->EndUpdate();
    EXPECT_TRUE(capture.Reported("qvgD3DCurCam"));

    camera->SetProjectionType(Camera::PROJECTION_PERSPECTIVE_INFINITE);
    ASSERT_TRUE(camera->BeginUpdate());
    // As far grows without limit the scale tends to 1 and the offset to -near, here -1.
    EXPECT_EQ(At(D3D9ActiveState::m_projectionMatrix, 2, 2), 1.0f);
    EXPECT_EQ(At(D3D9ActiveState::m_projectionMatrix, 3, 2), -1.0f);
    camera->EndUpdate();
}

TEST_F(CameraOnDevice, TheViewIsTheInverseOfThePlacementWithXMirrored) {
    qv::math::Matrix44Affine placement(qv::math::Vector4(1, 0, 0, 0), qv::math::Vector4(0, 1, 0, 0),
                                       qv::math::Vector4(0, 0, 1, 0), qv::math::Vector4(3, 4, 5, 1));
    // Set before BeginUpdate, which is where the view matrix is made from it. Moving by (3, 4, 5)
    // inverts to (-3, -4, -5), and negating the X column turns -3 into 3.
    camera->SetWorldMatrix(placement);
    ASSERT_TRUE(camera->BeginUpdate());
    const qv::math::Matrix44& view = D3D9ActiveState::m_viewMatrix;
    EXPECT_EQ(At(view, 0, 0), -1.0f);
    EXPECT_EQ(At(view, 3, 0), 3.0f) << "-(-3) after the mirror";
    EXPECT_EQ(At(view, 3, 1), -4.0f);
    EXPECT_EQ(At(view, 3, 2), -5.0f);
    EXPECT_EQ(At(view, 3, 3), 1.0f);
    camera->EndUpdate();
}

TEST_F(CameraOnDevice, ASecondTargetNeedsTheCaps) {
    // Lowers the limit in the shared device information, so index 0 is the only target left; the
    // last line of the test reads the real caps back.
    DevCapsManager::GetDeviceInfo().devCaps.NumSimultaneousRTs = 1;
    Raster second;
    zqtest::DispatchCapture capture;
    camera->D3D9SetRaster(1, Device::GetRaster());
    // Compared with the build flag rather than with true, so builds without debug checks must stay
    // silent.
    EXPECT_EQ(capture.ReportedMessage("Device only supports 1 simultaneous rendertargets. Cannot set to RT 1"), zqtest::kDebugChecksCompiled);
    camera->D3D9SetRaster(1, nullptr);
    capture.Clear();
    camera->D3D9SetRaster(4, nullptr);
    EXPECT_EQ(capture.ReportedMessage("Rendertarget index specified, 4, is out of range. Valid range is [0, 3]."), zqtest::kDebugChecksCompiled);
    DevCapsManager::D3D9UpdateFromDevice();
}

TEST_F(CameraOnDevice, WindowsOfTheirOwnButNotInFullScreen) {
    alignas(16) uint8_t rasterMemory[32];
    Raster* raster = Raster::Initialize(qv::Resource(rasterMemory), 64, 64, 0, Raster::TYPE_CAMERA, d3d9::D3DFMT_X8R8G8B8);
    ASSERT_NE(raster, nullptr);
    camera->SetRaster(raster);
    zqtest::DispatchCapture capture;
    EXPECT_FALSE(camera->D3D9AttachToWindow(zqtest::kTestWindow));
    ASSERT_FALSE(capture.messages.empty());
    EXPECT_EQ(capture.messages.back(), "Unable to attach a camera to the main window using this API\n");
    Device::GetCurrentParameters().fullScreen = 1;
    // The same window is accepted once the flag is cleared, which shows that full screen alone
    // caused this refusal.
    EXPECT_FALSE(camera->D3D9AttachToWindow(0x20));
    EXPECT_EQ(capture.messages.back(), "Unable to attach a camera to a window in fullscreen mode\n");
    Device::GetCurrentParameters().fullScreen = 0;
    ASSERT_TRUE(camera->D3D9AttachToWindow(0x20));
    EXPECT_EQ(Device::Present(raster), d3d9::D3D_OK);
    EXPECT_EQ(Count(Call::SwapChainPresent), 1u);
    // A reset releases the swap chain and makes it again.
    ASSERT_EQ(Device::Reset(Device::GetCurrentParameters()), 1);
    EXPECT_EQ(Device::Present(raster), d3d9::D3D_OK);
    // The count is cumulative: one present before the reset and one after it.
    EXPECT_EQ(Count(Call::SwapChainPresent), 2u);
    // The raster was built in local storage, so its destructor is called directly and no memory is
    // freed.
    raster->~Raster();
}

}  // namespace
