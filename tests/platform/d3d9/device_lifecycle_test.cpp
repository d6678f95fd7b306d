// A device's life scripted through creation, frames, a loss, a refused and
// then an accepted reset, and release; plus the injected failures.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/d3d9_factory.h"
#include "platform/d3d9/d3d9_handles.h"
#include "tests/platform/d3d9/recording_fixture.h"

namespace d3d9 {
namespace {

using testing::RecordingTest;
using testing::TestWindow;
using testing::WindowedParameters;

class DeviceLifecycle : public RecordingTest {};

TEST_F(DeviceLifecycle, LostDeviceIsResetOnceDefaultPoolObjectsAreGone) {
    // What the engine keeps across a reset: a managed texture with contents.
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memset(locked.pBits, 0x5A, size_t(locked.Pitch) * 8);
    ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, managed), D3D_OK);

    // What it must give up: a dynamic vertex buffer, a frame event, the back buffer reference.
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(1024, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic),
              D3D_OK);
    IDirect3DQuery9* frameEvent = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &frameEvent), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);

    // A normal frame.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // The device is lost: two answers of "lost", then "not reset".
    backend->Faults().LoseDevice(2);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = WindowedParameters(800, 600);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);  // too early
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_TRUE(backend->Violations().empty()) << ViolationText();

    // A reset with default-pool objects still held is refused and names them.
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    ASSERT_TRUE(backend->HasViolation(Rule::ResetWithDefaultPoolResource));
    const std::string detail = backend->Violations().back().detail;
    EXPECT_NE(detail.find("vertex buffer"), std::string::npos) << detail;
    EXPECT_NE(detail.find("query"), std::string::npos) << detail;
    EXPECT_NE(detail.find("device surface"), std::string::npos) << detail;
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    EXPECT_EQ(dynamic->Release(), 0u);
    EXPECT_EQ(frameEvent->Release(), 0u);
    EXPECT_EQ(backBuffer->Release(), 1u);  // the device's render-target binding remains
    backend->ClearViolations();
    ASSERT_EQ(device->Reset(&p), D3D_OK) << ViolationText();
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    // After the reset: the new size, default states, nothing bound, managed contents kept.
    EXPECT_EQ(recording->Viewport().Width, 800u);
    EXPECT_EQ(recording->TextureHandle(0), 0u);
    EXPECT_EQ(recording->RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[17], 0x5A);
    managed->UnlockRect(0);

    ASSERT_EQ(device->CreateVertexBuffer(1024, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic),
              D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(recording->PresentCount(), 2u);
    EXPECT_EQ(backend->Log().Count(Call::Reset), 3u);

    // Every object holds the device: it outlives them, and its count says so.
    EXPECT_EQ(device->AddRef(), 4u);  // the test, the texture, the buffer, this call
    device->Release();
    dynamic->Release();
    managed->Release();
    EXPECT_TRUE(backend->Violations().empty()) << ViolationText();
}

TEST_F(DeviceLifecycle, ScriptedFaultsFailTheChosenCalls) {
    backend->Faults().FailCall(Call::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, 1, 1);
    IDirect3DTexture9* first = nullptr;
    IDirect3DTexture9* second = nullptr;
    IDirect3DTexture9* third = nullptr;
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &first), D3D_OK);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &second), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &third), D3D_OK);

    backend->Faults().FailCall(Call::LockRect, D3DERR_INVALIDCALL, 2);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(first->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(third->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(first->LockRect(0, &locked, nullptr, 0), D3D_OK);  // the fault is used up
    EXPECT_EQ(first->UnlockRect(0), D3D_OK);
    EXPECT_EQ(third->UnlockRect(0), D3DERR_INVALIDCALL);  // its failed lock opened nothing
    first->Release();
    third->Release();

    // Queries that cannot be made: the frame pacing's support test sees the error.
    backend->Faults().FailCall(Call::CreateQuery, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3DERR_NOTAVAILABLE);
}

TEST_F(DeviceLifecycle, FailedResetLeavesTheDeviceWaitingForAnother) {
    backend->Faults().FailCall(Call::Reset, D3DERR_DRIVERINTERNALERROR);
    D3DPRESENT_PARAMETERS p = WindowedParameters();
    EXPECT_EQ(device->Reset(&p), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST(DeviceCreation, InjectedFailureAndBadParametersMakeNoDevice) {
    RecordingBackend backend(MakeRecordingConfig(CapsPreset::Full));
    backend.InstallAsFactory();
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);

    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS p = WindowedParameters();
    backend.Faults().FailCall(Call::CreateDevice, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device, nullptr);

    D3DPRESENT_PARAMETERS bad[4] = {p, p, p, p};
    bad[0].FullScreen_RefreshRateInHz = 60;                      // a refresh rate for a window
    bad[1].AutoDepthStencilFormat = D3DFMT_D15S1;               // not offered
    bad[2].SwapEffect = D3DSWAPEFFECT_COPY, bad[2].BackBufferCount = 2;
    bad[3].Windowed = 0, bad[3].FullScreen_RefreshRateInHz = 61;  // no such mode
    for (D3DPRESENT_PARAMETERS& parameters : bad) {
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                    &device),
                  D3DERR_INVALIDCALL);
        EXPECT_EQ(device, nullptr);
    }

    // A window of size 0 takes the client size, as Direct3D fills it in.
    p.BackBufferWidth = p.BackBufferHeight = 0;
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, TestWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    EXPECT_EQ(p.BackBufferWidth, backend.Config().clientWidth);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    EXPECT_EQ(backend.LiveObjects(), 0);
}

TEST_F(DeviceLifecycle, AdditionalSwapChainsPresentAndBlockReset) {
    D3DPRESENT_PARAMETERS p = WindowedParameters(0, 0);
    p.EnableAutoDepthStencil = 0;
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->CreateAdditionalSwapChain(&p, &chain), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(surface->Release(), 1u);  // the surface counts as its swap chain
    EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);

    D3DPRESENT_PARAMETERS reset = WindowedParameters();
    EXPECT_EQ(device->Reset(&reset), D3DERR_INVALIDCALL);
    EXPECT_EQ(chain->Release(), 0u);
    EXPECT_EQ(device->Reset(&reset), D3D_OK);
}

}  // namespace
}  // namespace d3d9
