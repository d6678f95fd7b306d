// The device's life on the recording back end: the choice made at
// Initialize, the present parameters, resets and resizes, the lost-device
// recovery, frame pacing and the capability questions.
#include "engine/graphics/device.h"

#include <gtest/gtest.h>

#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "platform/d3d9/d3d9_factory.h"
#include "tests/engine/graphics/device_fixture.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/needs_assertions.h"

namespace {

using d3d9::Call;
using qv::graphics::D3D9ActiveState;
using qv::graphics::Device;

// The three flags shape the adapter before Initialize. The device type is compared only in rows
// whose result is 1, so its value in the failing rows has no effect.
struct InitializeCase {
    const char* name;
    bool hal, ref, depth;
    int result;
    d3d9::D3DDEVTYPE type;
};

TEST(DeviceInitialize, PicksHalThenRefAndNeedsADepthFormat) {
    const InitializeCase cases[] = {
        {"hal", true, true, true, 1, d3d9::D3DDEVTYPE_HAL},
        {"ref only", false, true, true, 1, d3d9::D3DDEVTYPE_REF},
        {"neither", false, false, true, 0, d3d9::D3DDEVTYPE_HAL},
        {"no depth format", true, true, false, 0, d3d9::D3DDEVTYPE_HAL},
    };
    for (const InitializeCase& c : cases) {
        // Each case has its own back end, because the adapter must be changed before Initialize
        // looks at it.
        d3d9::RecordingBackend backend(d3d9::MakeRecordingConfig(d3d9::CapsPreset::Full));
        backend.Config().adapters[0].hasHal = c.hal;
        backend.Config().adapters[0].hasRef = c.ref;
        // This row keeps both device types, so the empty depth format list alone must make
        // Initialize fail.
        if (!c.depth) backend.Config().adapters[0].depthFormats.clear();
        backend.InstallAsFactory();
        EXPECT_EQ(Device::Initialize(), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(Device::GetState(), Device::STATE_INITIALIZE);
            const Device::Parameters& p = Device::GetCurrentParameters();
            EXPECT_EQ(p.deviceType, c.type) << c.name;
            EXPECT_EQ(p.depthStencilFormat, d3d9::D3DFMT_D24S8) << c.name;
            EXPECT_EQ(p.numFramesToBuffer, 2u);
            EXPECT_EQ(p.adapterFormat, backend.Config().adapters[0].desktopMode.Format);
            EXPECT_EQ(Device::Release(), 0u);
        } else {
            // A failed Initialize has to clean up after itself: there is no Release on this path,
            // yet the state must be cold, the Direct3D pointer null and the count of live objects
            // 0.
            EXPECT_EQ(Device::GetState(), Device::STATE_COLD) << c.name;
            EXPECT_EQ(Device::D3D9GetDirect3D(), nullptr) << c.name;
        }
        EXPECT_EQ(backend.LiveObjects(), 0) << c.name;
    }
}

// The constructor starts from the process-wide current parameters. The back buffer format is
// carried over, while full screen goes back to 0 although the current record holds 1.
TEST(DeviceParameters, PresetsKeepTheFormatsAndResetTheOptions) {
    Device::GetCurrentParameters().backBufferFormat = d3d9::D3DFMT_R5G6B5;
    Device::GetCurrentParameters().fullScreen = 1;
    // A width that no preset has serves as a marker: preset 9 must give it back, while SIZE_NONE
    // must give 0.
    Device::GetCurrentParameters().width = 1;
    const Device::Parameters small(Device::SIZE_640x480);
    EXPECT_EQ(small.width, 640u);
    EXPECT_EQ(small.backBufferFormat, d3d9::D3DFMT_R5G6B5);
    EXPECT_EQ(small.fullScreen, 0u);
    EXPECT_EQ(small.numFramesToBuffer, 2u);
    EXPECT_EQ(Device::Parameters(Device::SIZE_NONE).width, 0u);
    EXPECT_EQ(Device::Parameters(9).width, 1u) << "an unknown preset keeps the current size";
    // The record is shared by the whole process, so the defaults are put back for the tests that
    // follow.
    Device::GetCurrentParameters() = Device::Parameters();
}

// No device is started here; the checks read the static present parameters that qvg_SetPresent
// fills from the record and the window handle.
TEST(DevicePresent, ParametersFollowTheRecord) {
    Device::D3D9SetWindowHandle(zqtest::kTestWindow);
    Device::Parameters p;
    p.width = 0;
    p.height = 200;
    p.backBufferFormat = d3d9::D3DFMT_X8R8G8B8;
    // The lockable depth format is what brings the lockable back buffer flag and its trace; with
    // D24S8 in the second half the flags must be 0 again.
    p.depthStencilFormat = d3d9::D3DFMT_D16_LOCKABLE;
    p.numVSyncToWait = 1;
    zqtest::DispatchCapture capture;
    Device::qvg_SetPresent(p);
    // This is a reference to the static record, so the second qvg_SetPresent call shows through it
    // without another lookup.
    const d3d9::D3DPRESENT_PARAMETERS& pp = D3D9ActiveState::m_presentParams;
    EXPECT_EQ(pp.BackBufferWidth, 1u) << "a 0 becomes 1";
    EXPECT_EQ(pp.BackBufferHeight, 200u);
    EXPECT_EQ(pp.SwapEffect, d3d9::D3DSWAPEFFECT_COPY);
    EXPECT_EQ(pp.Windowed, 1);
    EXPECT_EQ(pp.Flags, uint32_t(d3d9::D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
    EXPECT_EQ(pp.PresentationInterval, uint32_t(d3d9::D3DPRESENT_INTERVAL_ONE));
    // Direct3D 9 demands a refresh rate of 0 for a windowed device; the 75 set further down may
    // reach the record only together with full screen.
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
    ASSERT_EQ(capture.traces.size(), 1u);
    EXPECT_NE(capture.traces[0].find("D3DPRESENTFLAG_LOCKABLE_BACKBUFFER used"), std::string::npos);

    p.depthStencilFormat = d3d9::D3DFMT_D24S8;
    p.numVSyncToWait = 0;
    p.fullScreen = 1;
    p.refreshRate = 75;
    Device::qvg_SetPresent(p);
    EXPECT_EQ(pp.Flags, 0u);
    EXPECT_EQ(pp.PresentationInterval, uint32_t(d3d9::D3DPRESENT_INTERVAL_IMMEDIATE));
    EXPECT_EQ(pp.SwapEffect, d3d9::D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 75u);
    // The comparison works both ways: the message must appear where the debug checks are compiled
    // and must be absent where they are not.
    EXPECT_EQ(capture.ReportedMessage("Window style requires WS_POPUP for fullscreen applications"), zqtest::kDebugChecksCompiled);
    Device::D3D9SetWindowHandle(0);
}

// The device takes plain functions as callbacks, so the counters have to be static.
class DeviceRunning : public zqtest::GraphicsDeviceTest {
  protected:
    static inline int releases = 0, restores = 0;
    static void OnRelease() { ++releases; }
    static void OnRestore() { ++restores; }
    void SetUp() override {
        GraphicsDeviceTest::SetUp();
        // The counters outlive each test and are set to 0 before the callbacks are installed.
        // Installing them after the base SetUp also keeps the start of the device out of the
        // counts.
        releases = restores = 0;
        Device::SetReleaseResourcesCallback(OnRelease);
        Device::SetRestoreResourcesCallback(OnRestore);
    }
    void TearDown() override {
        // The callbacks go first, so that stopping the device cannot reach them and no later test
        // inherits them.
        Device::SetReleaseResourcesCallback(nullptr);
        Device::SetRestoreResourcesCallback(nullptr);
        GraphicsDeviceTest::TearDown();
    }
};

TEST_F(DeviceRunning, StartMadeTheRastersAndTheDefaults) {
    EXPECT_EQ(Device::GetState(), Device::STATE_START);
    EXPECT_EQ(Device::GetRaster()->GetWidth(), 640);
    EXPECT_EQ(Device::GetZBuffer()->GetHeight(), 480);
    EXPECT_NE(Device::GetRaster()->D3D9GetSurface(), nullptr);
    EXPECT_NE(Device::GetZBuffer()->D3D9GetSurface(), nullptr);
    // 2 is D3DCULL_CW. The value is checked both on the recording device and in the engine's own
    // copy (D3DRS_CULLMODE is state 22), because the two must agree.
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_CULLMODE), 2u);
    EXPECT_EQ(D3D9ActiveState::m_renderStates[22], 2u);
    EXPECT_TRUE(qv::graphics::DynamicVertexBufferManager::IsInitialized());
}

TEST_F(DeviceRunning, ResetResizesTheRastersOnlyWhenTheSizeChanges) {
    // Counting starts here, so resets made while the device was starting do not matter.
    const uint32_t resets = Count(Call::Reset);
    Device::Parameters p = Device::GetCurrentParameters();
    // Unchanged parameters still cause a real reset of the device; only the raster size stays as
    // it was.
    EXPECT_EQ(Device::Reset(p), 1);
    EXPECT_EQ(Count(Call::Reset), resets + 1);
    EXPECT_EQ(Device::GetRaster()->GetWidth(), 640);
    p.width = 320;
    p.height = 240;
    EXPECT_EQ(Device::Reset(p), 1);
    EXPECT_EQ(Device::GetRaster()->GetWidth(), 320);
    EXPECT_EQ(Device::GetZBuffer()->GetHeight(), 240);
    EXPECT_EQ(recording->PresentParameters().BackBufferWidth, 320u);
    // Each of the two resets runs the release and the restore callback once, whether or not the
    // size changed.
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(restores, 2);
}

TEST_F(DeviceRunning, ALostDeviceIsWaitedForAndBroughtBackAtPresent) {
    backend->Faults().LoseDevice(3);
    zqtest::DispatchCapture capture;
    // Present reports the loss although the recovery is already over when it returns: one release,
    // one reset and one restore happen inside this call. A caller must not take the error to mean
    // that the device is still lost.
    EXPECT_EQ(Device::Present(Device::GetRaster()), d3d9::D3DERR_DEVICELOST);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(recording->State(), d3d9::RecordingDevice::Cooperation::Operational) << "reset";
    // The device works again: surfaces, states and the vertex ring are back.
    EXPECT_NE(Device::GetRaster()->D3D9GetSurface(), nullptr);
    // A Direct3D reset puts render states back to their defaults, and the default cull mode is 3.
    // Reading 2 shows that the engine sent its own value again.
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_CULLMODE), 2u);
    EXPECT_EQ(recording->RenderState(d3d9::D3DRS_STENCILREF), 0u);
    ASSERT_TRUE(Device::SceneBegin());
    Device::SceneEnd();
    // The second Present must succeed, so the loss is reported once and does not stick.
    EXPECT_EQ(Device::Present(Device::GetRaster()), d3d9::D3D_OK);
    bool sawLost = false;
    // -2005530520 is D3DERR_DEVICELOST (0x88760868) printed as a signed decimal number.
    for (const std::string& t : capture.traces) sawLost |= t.find("Test State: -2005530520") != std::string::npos;
    EXPECT_TRUE(sawLost);
}

TEST_F(DeviceRunning, ARefusedResetIsRetriedAfterReleasingOnce) {
    backend->Faults().LoseDevice(1);
    // The failing resets must be repeated between one release and one restore. A loop that began
    // again with the release would raise the counts above 1.
    backend->Faults().FailCall(Call::Reset, d3d9::D3DERR_DEVICELOST, 2);
    Device::Present(Device::GetRaster());
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(recording->State(), d3d9::RecordingDevice::Cooperation::Operational);
}

TEST_F(DeviceRunning, ResizesOfTheDeviceWindowResetAndResize) {
    const uint32_t resets = Count(Call::Reset);
    Device::D3D9WindowResized(zqtest::kTestWindow, 640, 480);
    EXPECT_EQ(Count(Call::Reset), resets) << "the same size and a device that needs no reset";
    // The size that comes with another window is not taken over: the device is reset, but the
    // raster stays 640 wide.
    Device::D3D9WindowResized(zqtest::kTestWindow + 1, 100, 100);
    EXPECT_EQ(Count(Call::Reset), resets + 1) << "another window still resets";
    EXPECT_EQ(Device::GetRaster()->GetWidth(), 640);
    // Here the window is the device's own, so the new size must reach both the raster and the
    // current parameters.
    EXPECT_EQ(Device::ResizeHandler(zqtest::kTestWindow, 800, 600), 1);
    EXPECT_EQ(Device::GetRaster()->GetWidth(), 800);
    EXPECT_EQ(Device::GetCurrentParameters().height, 600u);
}

TEST_F(DeviceRunning, PauseResetLeavesAWorkingDevice) {
    EXPECT_EQ(Device::D3D9ResetDevice(), d3d9::D3D_OK);
    EXPECT_NE(Device::GetRaster()->D3D9GetSurface(), nullptr);
    // Direct3D refuses a reset while default-pool resources are alive, so a second reset right
    // after the first shows that the rebuilt ones can be let go again.
    EXPECT_EQ(Device::Reset(Device::GetCurrentParameters()), 1);
}

TEST_F(DeviceRunning, FramesRunAtMostTwoAheadAndReportCompletion) {
    ZQ_NEEDS_ASSERTIONS();
    // Events answer busy for a while, so an unfinished frame can be told from a finished one and a
    // wait shows up as extra GetData calls.
    backend->Config().eventBusyPolls = 3;
    EXPECT_FALSE(Device::D3D9IsFrameComplete(0)) << "not ended yet";
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(Device::SceneBegin());
        Device::SceneEnd();
    }
    // Frames are numbered from 0: three ended scenes are frames 0 to 2, and the count 3 is the
    // number of the next one.
    EXPECT_EQ(Device::GetFrameCount(), 3u);
    EXPECT_TRUE(Device::D3D9IsFrameComplete(0)) << "three frames old";
    EXPECT_FALSE(Device::D3D9IsFrameComplete(2)) << "the GPU is still busy with it";
    EXPECT_FALSE(Device::D3D9IsFrameComplete(3));
    // The next scene waits for the end of frame 1 (the one before the last).
    const uint32_t polls = Count(Call::GetData);
    // With two frames to buffer, frame 3 may not begin before frame 1 (3 - 2) is finished.
    ASSERT_TRUE(Device::SceneBegin());
    EXPECT_GT(Count(Call::GetData), polls);
    EXPECT_EQ(D3D9ActiveState::m_previousFramesEvents[1], nullptr);
    Device::SceneEnd();

    Device::GetCurrentParameters().numFramesToBuffer = 3;
    const uint32_t before = Count(Call::GetData);
    ASSERT_TRUE(Device::SceneBegin());
    // The count was taken afresh just before this scene, because the waits above have already
    // added to it.
    EXPECT_EQ(Count(Call::GetData), before) << "three or more frames never wait";
    Device::SceneEnd();
    Device::GetCurrentParameters().numFramesToBuffer = 0;
    zqtest::DispatchCapture capture;
    // A count of 0 is reported, but the scene still opens and has to be closed as usual.
    ASSERT_TRUE(Device::SceneBegin());
    Device::SceneEnd();
    EXPECT_TRUE(capture.Reported("numFramesToBuffer >= 1"));
    Device::GetCurrentParameters().numFramesToBuffer = 2;
    EXPECT_EQ(Device::BlockUntilIdle(), 0);
}

// The low word of a version holds major and minor: 0xFFFF0104 is 1.4 and gets 6 stages, 1.1 and
// 1.3 get 4, 2.0 and up get 16. Without a shader version the answer is the blend stage count from
// the device caps.
TEST_F(DeviceRunning, SamplerStagesByPixelShaderVersion) {
    const uint32_t blend = qv::graphics::DevCapsManager::GetD3DCAPS9().MaxTextureBlendStages;
    const struct {
        uint32_t version, stages;
    } cases[] = {{0xFFFF0101, 4}, {0xFFFF0103, 4}, {0xFFFF0104, 6}, {0xFFFF0200, 16},
                 {0xFFFF0261, 16}, {0xFFFF0300, 16}, {0xFFFF0000, blend}, {0, blend}};
    for (const auto& c : cases) EXPECT_EQ(Device::D3D9GetMaxSamplerStage(c.version), c.stages) << std::hex << c.version;
    zqtest::DispatchCapture capture;
    // 1.5 is not a known version: it falls back to the blend stage count, and unlike an absent
    // version it leaves a trace.
    EXPECT_EQ(Device::D3D9GetMaxSamplerStage(0xFFFF0105), blend);
    ASSERT_EQ(capture.traces.size(), 1u);
    EXPECT_NE(capture.traces[0].find("Unable to identity pixel shader version 0xffff0105"), std::string::npos);
}

TEST_F(DeviceRunning, TextureFormatChecks) {
    EXPECT_TRUE(Device::D3D9CheckTextureFormatSupported(d3d9::D3DFMT_A8R8G8B8, false, d3d9::D3DFMT_UNKNOWN));
    EXPECT_TRUE(Device::D3D9CheckCubeTextureFormatSupported(d3d9::D3DFMT_A8R8G8B8, false, d3d9::D3DFMT_UNKNOWN));
    // Only the cube map bit of the engine's device info changes. The same format was accepted one
    // call earlier, so the refusal must come from this bit.
    qv::graphics::DevCapsManager::GetDeviceInfo().devCaps.TextureCaps &= ~uint32_t(d3d9::D3DPTEXTURECAPS_CUBEMAP);
    zqtest::DispatchCapture capture;
    EXPECT_FALSE(Device::D3D9CheckCubeTextureFormatSupported(d3d9::D3DFMT_A8R8G8B8, false, d3d9::D3DFMT_UNKNOWN));
    ASSERT_EQ(capture.traces.size(), 1u);
    EXPECT_NE(capture.traces[0].find("Cube maps not supported by device capabilities"), std::string::npos);
}

TEST_F(DeviceRunning, WithoutEventQueriesIdleWaitsReturnTheError) {
    backend->Config().eventQueries = false;
    // Without an event there is nothing to wait on, so a negative result must come back instead of
    // an endless wait.
    EXPECT_LT(Device::BlockUntilIdle(), 0);
    // Event queries are switched on again before TearDown stops the device.
    backend->Config().eventQueries = true;
}

}  // namespace
