// The graphics half of the skeleton: start the core, the Direct3D object
// and the device with parameters from the selection or the information
// block; stop in reverse.
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/adapter_info.h"
#include "engine/graphics/device.h"
#include "engine/skeleton/device_selection.h"
#include "engine/skeleton/skeleton.h"

namespace sk {
namespace {

using qv::graphics::Device;

// The selection dialog is a resource of the host module on the original
// platform; this library has none, so the block always decides.
bool RunDeviceSelectionDialog(const qv::graphics::D3D9AdapterInfo&) { return false; }

void MakePopupWindow(platform::WindowHandle window) {
  uint32_t style = platform::GetWindowStyle(window);
  style = (style & ~platform::kWindowStyleOverlapped) | platform::kWindowStylePopup;
  platform::SetWindowStyle(window, style);
}

int32_t ResizeCallback(platform::WindowHandle window, int32_t width, int32_t height) {
  return Device::ResizeHandler(window, width, height);
}

}  // namespace

int32_t SKGraphicsPreStart(Device::Parameters& parameters) {
  SKAppInfo* info = SKGetAppInfo();
  Device::D3D9SetWindowHandle(info->window);
  SKSetResizeCallback(ResizeCallback);

  uint32_t numAdapters = Device::D3D9GetNumAdapters();
  qv::IResourceAllocator* allocator = qv::GetDefaultAllocator();
  qv::Resource memory =
      allocator->Allocate(qv::graphics::D3D9AdapterInfo::GetResourceDescriptor(numAdapters), "sk::SKGraphicsPreStart");
  qv::graphics::D3D9AdapterInfo* adapters = qv::graphics::D3D9AdapterInfo::Initialize(memory, numAdapters);

  detail::DeviceSelection& selection = detail::GetDeviceSelection();
  bool dialogRan = info->deviceSelection && adapters && RunDeviceSelectionDialog(*adapters);
  if (!dialogRan) {
    if (!info->fullScreen) {
      parameters.SetWidth(static_cast<uint32_t>(info->width));
      parameters.SetHeight(static_cast<uint32_t>(info->height));
    } else if (adapters) {
      d3d9::D3DDISPLAYMODE mode = detail::BestMatchDisplayMode(*adapters);
      parameters.SetWidth(mode.Width);
      parameters.SetHeight(mode.Height);
      parameters.refreshRate = mode.RefreshRate;
      parameters.adapter = selection.adapterIndex;
      parameters.deviceType = selection.deviceType;
      parameters.adapterFormat = d3d9::D3DFMT_X8R8G8B8;
      parameters.backBufferFormat = d3d9::D3DFMT_X8R8G8B8;
      parameters.depthStencilFormat = d3d9::D3DFMT_D24S8;
      parameters.fullScreen = 1;
      parameters.SetNumVSyncToWait(0);
      MakePopupWindow(info->window);
    }
  }
  if (adapters) adapters->Destroy();
  allocator->Free(memory);
  return 1;
}

int32_t SKGraphicsPostStop() { return 1; }

int32_t SKGraphicsStart(qv::core::arena::ArenaIdMap* arenaIdMap) {
  if (!SKCoreStart(arenaIdMap)) {
    SKErrorMessage("SKCoreStart Failed.");
    return 0;
  }
  if (!Device::Initialize()) {
    SKErrorMessage("GraphicsInitialize Failed.");
    return 0;
  }
  Device::Parameters parameters(Device::SIZE_NONE);
  if (!SKGraphicsPreStart(parameters)) {
    SKErrorMessage("SKGraphicsPreStart Failed.");
    return 0;
  }
  if (!Device::Start(parameters)) {
    SKErrorMessage("Device::Start Failed.");
    return 0;
  }
  SKInfoMessage("QvgCore modules started successfully.");
  return 1;
}

int32_t SKGraphicsStop() {
  Device::Stop();
  if (!SKGraphicsPostStop()) {
    SKErrorMessage("SKGraphicsPostStop Failed.");
    return 0;
  }
  Device::Release();
  SKInfoMessage("QvgCore modules stopped successfully.");
  if (!SKCoreStop()) {
    SKErrorMessage("SKCoreStop Failed.");
    return 0;
  }
  return 1;
}

}  // namespace sk
