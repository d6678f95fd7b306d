// The device selection's registry values and the display-mode match.
#include "engine/skeleton/device_selection.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/graphics/device.h"
#include "engine/skeleton/skeleton.h"
#include "platform/registry/registry.h"

namespace sk::detail {
namespace {

// Keeps one selection for the whole process and moves it to and from the registry. The adapter
// index and its GUID are handled by hand, and a name-to-field table drives the other values for
// both directions. Loading checks the stored adapter against the machine before it trusts the
// rest, and a mismatch or failed save removes the key. The mode match searches whichever adapter
// the same shared object currently names.
DeviceSelection gSelection;

struct NamedValue {
  const char* name;
  // Pointer to member, so one table row serves both the read and the write loop; only uint32_t
  // fields fit.
  uint32_t DeviceSelection::*field;
};

// The values after "AdapterIndex" and "AdapterGUID", in their stored order.
constexpr NamedValue kValues[] = {
    {"DeviceType", &DeviceSelection::deviceTypeIndex},
    {"AdapterFormat", &DeviceSelection::adapterFormatIndex},
    {"BackBufferFormat", &DeviceSelection::backBufferFormatIndex},
    {"DepthStencilFormat", &DeviceSelection::depthStencilFormatIndex},
    {"DisplayMode", &DeviceSelection::displayModeIndex},
    {"Windowed", &DeviceSelection::windowed},
    {"VerticalSync", &DeviceSelection::verticalSync},
    {"Multithreaded", &DeviceSelection::multithreaded},
    {"SoftwareVertexProcessing", &DeviceSelection::softwareVertexProcessing},
    {"MixedVertexProcessing", &DeviceSelection::mixedVertexProcessing},
    {"DumpHLSLSourceToFile", &DeviceSelection::dumpHLSLSourceToFile},
    {"OutputGeneratedShaderCode", &DeviceSelection::outputGeneratedShaderCode},
    {"OutputD3DDeviceCapsInfo", &DeviceSelection::outputD3DDeviceCapsInfo},
};

}  // namespace

DeviceSelection& GetDeviceSelection() { return gSelection; }

void ForgetDeviceSelection() { platform::DeleteRegistryKey(kDeviceSelectionParentKey, kDeviceSelectionSubKey); }

void LoadDeviceSelection(const qv::graphics::D3D9AdapterInfo& adapters) {
  platform::RegistryKey key;
  if (!key.Open(kDeviceSelectionKey)) return;
  key.ReadDword("AdapterIndex", &gSelection.adapterIndex);
  // The range test comes first because the GUID lookup below takes this index. Without a stored
  // GUID, the range test alone decides.
  bool foreign = gSelection.adapterIndex >= qv::graphics::Device::D3D9GetNumAdapters();
  if (!foreign && key.HasValue("AdapterGUID")) {
    d3d9::GUID stored = {};
    key.ReadBinary("AdapterGUID", &stored, sizeof stored);
    d3d9::GUID actual = qv::graphics::D3D9AdapterInfo::GetAdapterGUID(gSelection.adapterIndex);
    foreign = std::memcmp(&stored, &actual, sizeof stored) != 0;
  }
  if (foreign) {
    // Only the adapter index is reset; the table's fields keep their in-memory values because the
    // loop below is not reached.
    gSelection.adapterIndex = 0;
    key.Close();
    ForgetDeviceSelection();
    return;
  }
  for (const NamedValue& v : kValues) key.ReadDword(v.name, &(gSelection.*v.field));
  key.Close();
}

bool SaveDeviceSelection(const qv::graphics::D3D9AdapterInfo& adapters) {
  platform::RegistryKey key;
  if (!key.Create(kDeviceSelectionKey)) return false;
  d3d9::GUID identifier = qv::graphics::Device::D3D9GetNumAdapters() > gSelection.adapterIndex
                              ? qv::graphics::D3D9AdapterInfo::GetAdapterGUID(gSelection.adapterIndex)
                              : d3d9::GUID{};
  bool ok = key.WriteDword("AdapterIndex", gSelection.adapterIndex) &&
            key.WriteBinary("AdapterGUID", &identifier, sizeof identifier);
  // After one failed write, the && skips the remaining ones.
  for (const NamedValue& v : kValues) ok = ok && key.WriteDword(v.name, gSelection.*v.field);
  // Close stands on the left so that it runs even when a write has failed.
  ok = key.Close() && ok;
  if (!ok) ForgetDeviceSelection();
  return ok;
}

d3d9::D3DDISPLAYMODE BestMatchDisplayMode(const qv::graphics::D3D9AdapterInfo& adapters) {
  const SKAppInfo* info = SKGetAppInfo();
  const auto& adapter = adapters.GetAdapter(gSelection.adapterIndex);
  for (uint32_t f = 0; f < adapter.numDisplayFormats; ++f) {
    const auto& format = adapter.displayFormats[f];
    // Counts down without unsigned wrap: numModes 3 visits 2, 1, 0, and numModes 0 skips the body.
    for (uint32_t m = format.numModes; m-- > 0;) {
      const d3d9::D3DDISPLAYMODE& mode = adapters.GetModes(format)[m];
      if (mode.RefreshRate == 60 && mode.Width == static_cast<uint32_t>(info->width) &&
          mode.Height == static_cast<uint32_t>(info->height))
        return mode;
    }
  }
  QV_ASSERT_MSG(false, "A display mode should have been matched.");
  // Stored indices beyond the lists give no mode rather than a read past them.
  if (gSelection.adapterFormatIndex >= adapter.numDisplayFormats) return {};
  const auto& format = adapter.displayFormats[gSelection.adapterFormatIndex];
  if (gSelection.displayModeIndex >= format.numModes) return {};
  // Reached when no 60 Hz mode has the exact size, so the result may differ from the size in the
  // information block.
  return adapters.GetModes(format)[gSelection.displayModeIndex];
}

}  // namespace sk::detail
