// The device selection: which adapter, device type, formats and display mode
// the graphics device starts with, kept for the whole process and stored
// under the user's registry key between runs. The selection dialog edits it
// when a dialog presenter can show it (platform/dialog); without one the
// built-in defaults and the information block decide.
#pragma once

#include <cstdint>

#include "engine/graphics/adapter_info.h"
#include "platform/d3d9/d3d9_types.h"
#include "platform/window/window.h"

namespace sk::detail {

struct DeviceSelection {
  uint32_t adapterIndex = 0;
  uint32_t deviceTypeIndex = 0;
  uint32_t adapterFormatIndex = 0;
  uint32_t backBufferFormatIndex = 0;
  uint32_t depthStencilFormatIndex = 0;
  uint32_t displayModeIndex = 0;
  uint32_t windowed = 1;
  uint32_t verticalSync = 0;
  uint32_t multithreaded = 0;
  uint32_t softwareVertexProcessing = 0;
  uint32_t mixedVertexProcessing = 0;
  uint32_t dumpHLSLSourceToFile = 0;
  uint32_t outputGeneratedShaderCode = 0;
  uint32_t outputD3DDeviceCapsInfo = 0;
  // The selected values beside their indices.
  d3d9::D3DDEVTYPE deviceType = d3d9::D3DDEVTYPE_HAL;
  d3d9::D3DFORMAT displayFormat = d3d9::D3DFMT_UNKNOWN;
  d3d9::D3DFORMAT backBufferFormat = d3d9::D3DFMT_UNKNOWN;
  d3d9::D3DFORMAT depthStencilFormat = d3d9::D3DFMT_UNKNOWN;
};

constexpr const char* kDeviceSelectionKey = "Software\\Tessaform\\DX9DeviceSelection\\4.0";
constexpr const char* kDeviceSelectionParentKey = "Software\\Tessaform";
constexpr const char* kDeviceSelectionSubKey = "DX9DeviceSelection\\4.0";

DeviceSelection& GetDeviceSelection();

// Reads the stored selection. A stored adapter that this machine does not
// have (index out of range or another identifier) resets the adapter to 0
// and deletes the key.
void LoadDeviceSelection(const qv::graphics::D3D9AdapterInfo& adapters);
// Writes the fifteen values; a failed write deletes the key. True on success.
bool SaveDeviceSelection(const qv::graphics::D3D9AdapterInfo& adapters);
void ForgetDeviceSelection();

// Shows the selection dialog over `owner`: loads the stored selection, lets
// the user edit it and answers true when the dialog was closed with its
// close button; false when it cannot be shown.
bool RunDeviceSelectionDialog(const qv::graphics::D3D9AdapterInfo& adapters, platform::WindowHandle owner);
// The names the dialog shows for device types and formats ("?" for others).
const char* DeviceTypeName(d3d9::D3DDEVTYPE type);
const char* FormatName(d3d9::D3DFORMAT format);

// The first 60 Hz mode of the information block's size, searching the
// selected adapter's display formats in order and each one's modes from the
// last; without one, the stored format and mode (after a report).
d3d9::D3DDISPLAYMODE BestMatchDisplayMode(const qv::graphics::D3D9AdapterInfo& adapters);

}  // namespace sk::detail
