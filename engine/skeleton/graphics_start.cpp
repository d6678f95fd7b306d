// The graphics half of the skeleton: start the core, the Direct3D object
// and the device with parameters from the selection or the information
// block; stop in reverse.
#include "engine/core/debug/assert.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/adapter_info.h"
#include "engine/graphics/device.h"
#include "engine/skeleton/device_selection.h"
#include "engine/skeleton/skeleton.h"

namespace sk {
namespace {

using qv::graphics::Device;

// Brings up the core, then Direct3D, then fills the device parameters and starts the device with
// them; stopping runs the other way. The parameters come from the dialog's selection if the dialog
// ran and was accepted, otherwise from the information block. Both routes also adjust the window's
// style for full screen, so the window must exist before the start. The adapter list used for
// these choices lives only during the pre-start step.
void MakePopupWindow(platform::WindowHandle window) {
  uint32_t style = platform::GetWindowStyle(window);
  style = (style & ~platform::kWindowStyleOverlapped) | platform::kWindowStylePopup;
  platform::SetWindowStyle(window, style);
}

// A windowed start on another adapter than the first moves the window onto
// that adapter's monitor, by the corner of its work area.
void PlaceWindowOnAdapterMonitor(platform::WindowHandle window, uint32_t adapter) {
  // Adapter 0 yields a null monitor and leaves the window where it is, as does any failed query.
  platform::MonitorArea area;
  int32_t left = 0, top = 0, width = 0, height = 0;
  const d3d9::HMONITOR monitor = adapter != 0 ? qv::graphics::D3D9AdapterInfo::GetAdapterMonitor(adapter) : nullptr;
  if (monitor == nullptr || !platform::GetMonitorWorkArea(reinterpret_cast<uintptr_t>(monitor), &area) ||
      !platform::GetWindowPosition(window, &left, &top) || !platform::GetClientSize(window, &width, &height))
    return;
  // The old position is kept as an offset into the monitor's work area: a window at (100, 50) with
  // a work area starting at (1920, 0) goes to (2020, 50).
  platform::SetWindowPlacement(window, left + area.left, top + area.top, width, height);
}

// The parameters of the dialog's selection.
void ApplySelection(Device::Parameters& parameters, const qv::graphics::D3D9AdapterInfo& adapters,
                    const SKAppInfo& info) {
  const detail::DeviceSelection& s = detail::GetDeviceSelection();
  if (!s.windowed) {
    const auto& adapter = adapters.GetAdapter(s.adapterIndex);
    // Both indices are tested before the mode is read, the format first because the second test
    // indexes with it. If either is out of range, width, height and refresh rate keep the values
    // the caller passed in, while full screen is still set.
    if (s.adapterFormatIndex < adapter.numDisplayFormats &&
        s.displayModeIndex < adapter.displayFormats[s.adapterFormatIndex].numModes) {
      const d3d9::D3DDISPLAYMODE& mode = adapters.GetModes(adapter.displayFormats[s.adapterFormatIndex])[s.displayModeIndex];
      parameters.SetWidth(mode.Width);
      parameters.SetHeight(mode.Height);
      parameters.refreshRate = mode.RefreshRate;
    }
    parameters.fullScreen = 1;
    MakePopupWindow(info.window);
  } else {
    // Windowed, the back buffer takes the window's current client size, not the size in the
    // information block.
    int32_t width = 0, height = 0;
    platform::GetClientSize(info.window, &width, &height);
    parameters.SetWidth(static_cast<uint32_t>(width));
    parameters.SetHeight(static_cast<uint32_t>(height));
    // Direct3D 9 requires a refresh rate of zero for a windowed device.
    parameters.refreshRate = 0;
    // Clears the popup bit that MakePopupWindow sets, then picks the frame by whether the window
    // has a parent: a child loses the overlapped bits, a top-level window gains them.
    uint32_t style = platform::GetWindowStyle(info.window) & ~platform::kWindowStylePopup;
    if (info.parentWindow) {
      QV_ASSERT_MSG(style & platform::kWindowStyleChild, "Skeleton suggests a child window but without the WS_CHILD style");
      style &= ~platform::kWindowStyleOverlapped;
    } else {
      style |= platform::kWindowStyleOverlapped;
    }
    platform::SetWindowStyle(info.window, style);
    PlaceWindowOnAdapterMonitor(info.window, s.adapterIndex);
  }
  parameters.adapter = s.adapterIndex;
  parameters.deviceType = s.deviceType;
  parameters.adapterFormat = s.displayFormat;
  parameters.backBufferFormat = s.backBufferFormat;
  parameters.depthStencilFormat = s.depthStencilFormat;
  // Any nonzero setting becomes a wait of one vertical sync.
  parameters.SetNumVSyncToWait(s.verticalSync ? 1 : 0);
  parameters.softwareVertexProcessing = s.softwareVertexProcessing;
  parameters.mixedVertexProcessing = s.mixedVertexProcessing;
  parameters.enableMultithreadSafe = s.multithreaded;
  Device::D3D9SetDumpHLSLSourceToFile(s.dumpHLSLSourceToFile != 0);
  Device::D3D9SetOutputGeneratedShaderCode(s.outputGeneratedShaderCode != 0);
  Device::D3D9SetOutputD3DDeviceCapsInfo(s.outputD3DDeviceCapsInfo != 0);
}

// Gives Device::ResizeHandler the signature of SKResizeCallback; SKGraphicsPreStart installs it.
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
  const qv::ResourceDescriptor adapterList = qv::graphics::D3D9AdapterInfo::GetResourceDescriptor(numAdapters);
  // The adapter list is built in this block, so the block must outlive every use of the list,
  // including the references to its modes.
  qv::Resource memory = allocator->Allocate(adapterList, "sk::SKGraphicsPreStart");
  qv::graphics::D3D9AdapterInfo* adapters = qv::graphics::D3D9AdapterInfo::Initialize(memory, adapterList, numAdapters);

  detail::DeviceSelection& selection = detail::GetDeviceSelection();
  // False when the dialog is switched off, there is no adapter list, it cannot be shown or it was
  // not accepted; each of these falls back to the information block.
  bool dialogRan = info->deviceSelection && adapters && detail::RunDeviceSelectionDialog(*adapters, info->window);
  if (dialogRan) {
    ApplySelection(parameters, *adapters, *info);
  } else {
    // Windowed without the dialog sets only the size; the other parameters stay as the caller
    // constructed them.
    if (!info->fullScreen) {
      parameters.SetWidth(static_cast<uint32_t>(info->width));
      parameters.SetHeight(static_cast<uint32_t>(info->height));
    } else if (adapters) {
      d3d9::D3DDISPLAYMODE mode = detail::BestMatchDisplayMode(*adapters);
      parameters.SetWidth(mode.Width);
      parameters.SetHeight(mode.Height);
      parameters.refreshRate = mode.RefreshRate;
      // The same index BestMatchDisplayMode searched, so the mode and the adapter belong together.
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
  // Destroy comes before Free because the object lives in that memory.
  if (adapters) adapters->Destroy();
  allocator->Free(memory);
  return 1;
}

int32_t SKGraphicsPostStop() { return 1; }

// Each step relies on the one before it, and the first failure is reported and returns 0 without
// trying later steps.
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

// The device is stopped before it is released, and the core goes last because it was started
// first.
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
