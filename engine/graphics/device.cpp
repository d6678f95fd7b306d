// The graphics device's life: the Direct3D object, the device with its
// presentation parameters, the back-buffer and depth rasters, scenes and
// presents, resets after a resize.
#include "engine/graphics/device.h"

#include "platform/d3d9/d3d9_factory.h"

namespace qv::graphics {
namespace {

using namespace d3d9;

d3d9::HWND ToHwnd(uint32_t window) { return reinterpret_cast<d3d9::HWND>(static_cast<uintptr_t>(window)); }

}  // namespace

Device::Parameters Device::s_current;

Device::Parameters::Parameters(SizePreset preset) {
  static constexpr uint32_t kSizes[][2] = {{1600, 1200}, {1280, 1024}, {1024, 768}, {800, 600}, {640, 480}, {0, 0}};
  const uint32_t index = preset <= SIZE_NONE ? preset : SIZE_NONE;
  width = kSizes[index][0];
  height = kSizes[index][1];
  backBufferFormat = D3DFMT_X8R8G8B8;
  adapterFormat = D3DFMT_X8R8G8B8;
  depthStencilFormat = D3DFMT_D24S8;
}

void Device::FillRaster(Raster& raster, IDirect3DSurface9* surface, uint32_t type) {
  D3DSURFACE_DESC desc = {};
  if (surface) surface->GetDesc(&desc);
  raster = Raster();
  raster.m_format = static_cast<uint32_t>(desc.Format);
  raster.m_type = type;
  raster.m_width = static_cast<uint16_t>(desc.Width);
  raster.m_height = static_cast<uint16_t>(desc.Height);
}

bool Device::Initialize() {
  if (s_direct3d) return true;
  s_direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!s_direct3d) return false;
  if (s_direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &s_desktopMode) < 0) s_desktopMode = {};
  return true;
}

void Device::Release() {
  QV_ASSERT_MSG(s_device == nullptr, "Stop the device before releasing Direct3D");
  if (s_device) Stop();
  if (s_direct3d) s_direct3d->Release();
  s_direct3d = nullptr;
}

D3DPRESENT_PARAMETERS Device::MakePresentParameters(const Parameters& p) {
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = p.width;
  pp.BackBufferHeight = p.height;
  pp.BackBufferFormat = p.backBufferFormat;
  pp.BackBufferCount = 1;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = ToHwnd(s_window);
  pp.Windowed = p.fullScreen ? 0 : 1;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = p.depthStencilFormat;
  pp.FullScreen_RefreshRateInHz = p.fullScreen ? p.refreshRate : 0;
  pp.PresentationInterval = p.numVSyncToWait ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

bool Device::Start(const Parameters& parameters) {
  s_current = parameters;
  return StartInternal();
}

bool Device::StartInternal() {
  if (!s_direct3d || s_device) return false;
  s_presentParameters = MakePresentParameters(s_current);
  DWORD behaviour = s_current.softwareVertexProcessing ? D3DCREATE_SOFTWARE_VERTEXPROCESSING
                    : s_current.mixedVertexProcessing  ? D3DCREATE_MIXED_VERTEXPROCESSING
                                                       : D3DCREATE_HARDWARE_VERTEXPROCESSING;
  if (s_current.enableMultithreadSafe) behaviour |= D3DCREATE_MULTITHREADED;
  if (s_direct3d->CreateDevice(s_current.adapter, s_current.deviceType, ToHwnd(s_window), behaviour,
                               &s_presentParameters, &s_device) < 0) {
    s_device = nullptr;
    return false;
  }
  if (!AcquireSurfaces()) {
    Stop();
    return false;
  }
  return true;
}

bool Device::AcquireSurfaces() {
  // Render target 0 of a fresh or reset device is its back buffer.
  if (s_device->GetRenderTarget(0, &s_backBuffer) < 0) s_backBuffer = nullptr;
  if (s_device->GetDepthStencilSurface(&s_depthSurface) < 0) s_depthSurface = nullptr;
  FillRaster(s_raster, s_backBuffer, Raster::TYPE_CAMERA);
  FillRaster(s_zRaster, s_depthSurface, Raster::TYPE_ZBUFFER);
  return s_backBuffer != nullptr;
}

void Device::ReleaseSurfaces() {
  if (s_backBuffer) s_backBuffer->Release();
  if (s_depthSurface) s_depthSurface->Release();
  s_backBuffer = s_depthSurface = nullptr;
}

void Device::Stop() {
  ReleaseSurfaces();
  if (s_device) s_device->Release();
  s_device = nullptr;
  s_raster = Raster();
  s_zRaster = Raster();
}

int32_t Device::D3D9ResetDevice() {
  if (!s_device) return D3DERR_INVALIDCALL;
  ReleaseSurfaces();
  HRESULT result = s_device->Reset(&s_presentParameters);
  if (result >= 0) AcquireSurfaces();
  return result;
}

bool Device::Reset(const Parameters& parameters) {
  if (!s_device) return false;
  s_current = parameters;
  s_presentParameters = MakePresentParameters(s_current);
  return D3D9ResetDevice() >= 0;
}

void Device::BlockUntilIdle() {
  if (!s_device) return;
  IDirect3DQuery9* query = nullptr;
  if (s_device->CreateQuery(D3DQUERYTYPE_EVENT, &query) < 0 || !query) return;
  // The event answers once the commands before it have run; bounded so a
  // lost device cannot hold the caller.
  if (query->Issue(D3DISSUE_END) >= 0)
    for (int polls = 0; polls < 100000 && query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE; ++polls) {
    }
  query->Release();
}

bool Device::SceneBegin() { return s_device && s_device->BeginScene() >= 0; }
void Device::SceneEnd() {
  if (s_device) s_device->EndScene();
}

int32_t Device::Present(Raster* raster) {
  if (!s_device || raster != &s_raster) return D3DERR_INVALIDCALL;
  return s_device->Present(nullptr, nullptr, nullptr, nullptr);
}

uint32_t Device::D3D9GetNumAdapters() { return s_direct3d ? s_direct3d->GetAdapterCount() : 0; }

bool Device::D3D9CheckBackBufferFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                       D3DFORMAT backBufferFormat, bool windowed) {
  return s_direct3d && s_direct3d->CheckDeviceType(adapter, type, displayFormat, backBufferFormat, windowed) >= 0;
}

bool Device::D3D9CheckDepthStencilFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) {
  if (!s_direct3d) return false;
  if (s_direct3d->CheckDeviceFormat(adapter, type, displayFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                    depthFormat) < 0)
    return false;
  return s_direct3d->CheckDepthStencilMatch(adapter, type, displayFormat, renderTargetFormat, depthFormat) >= 0;
}

int32_t Device::ResizeHandler(uint32_t window, int32_t width, int32_t height) {
  if (!s_device || window != s_window || width <= 0 || height <= 0) return 0;
  Parameters parameters = s_current;
  parameters.SetWidth(static_cast<uint32_t>(width));
  parameters.SetHeight(static_cast<uint32_t>(height));
  return Reset(parameters) ? 1 : 0;
}

}  // namespace qv::graphics
