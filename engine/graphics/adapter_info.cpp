// Enumeration of the adapters into the adapter list.
#include "engine/graphics/adapter_info.h"

#include <new>

#include "engine/core/debug/assert.h"
#include "engine/graphics/device.h"

namespace qv::graphics {
namespace {

using namespace d3d9;

constexpr D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF, D3DDEVTYPE_SW};
// Display formats tried, in the order they are listed.
constexpr D3DFORMAT kDisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10};

void ReadAdapter(IDirect3D9* d3d, uint32_t index, D3D9AdapterInfo::Adapter& a) {
  a = {};
  D3DADAPTER_IDENTIFIER9 id = {};
  if (d3d->GetAdapterIdentifier(index, 0, &id) >= 0) {
    for (uint32_t i = 0; i + 1 < sizeof a.description && id.Description[i]; ++i) a.description[i] = id.Description[i];
    a.identifier = id.DeviceIdentifier;
  }
  a.monitor = d3d->GetAdapterMonitor(index);
  D3DCAPS9 caps;
  for (D3DDEVTYPE type : kDeviceTypes)
    if (a.numDeviceTypes < D3D9AdapterInfo::kMaxDeviceTypes && d3d->GetDeviceCaps(index, type, &caps) >= 0)
      a.deviceTypes[a.numDeviceTypes++] = type;
  for (D3DFORMAT format : kDisplayFormats) {
    UINT count = d3d->GetAdapterModeCount(index, format);
    if (count == 0 || a.numDisplayFormats >= D3D9AdapterInfo::kMaxDisplayFormats) continue;
    D3D9AdapterInfo::DisplayFormat& f = a.displayFormats[a.numDisplayFormats++];
    f.format = format;
    for (UINT m = 0; m < count && f.numModes < D3D9AdapterInfo::kMaxModesPerFormat; ++m)
      if (d3d->EnumAdapterModes(index, format, m, &f.modes[f.numModes]) >= 0) ++f.numModes;
  }
}

}  // namespace

ResourceDescriptor D3D9AdapterInfo::GetResourceDescriptor(uint32_t numAdapters) {
  return ResourceDescriptor(static_cast<uint32_t>(sizeof(D3D9AdapterInfo) + numAdapters * sizeof(Adapter)),
                            alignof(D3D9AdapterInfo) > alignof(Adapter) ? alignof(D3D9AdapterInfo) : alignof(Adapter));
}

D3D9AdapterInfo* D3D9AdapterInfo::Initialize(const Resource& resource, uint32_t numAdapters) {
  void* memory = const_cast<Resource&>(resource).GetBaseResource(0);
  if (!memory) return nullptr;
  auto* info = new (memory) D3D9AdapterInfo();
  IDirect3D9* d3d = Device::D3D9GetDirect3D();
  info->m_numAdapters = d3d ? numAdapters : 0;
  for (uint32_t i = 0; i < info->m_numAdapters; ++i) ReadAdapter(d3d, i, info->Adapters()[i]);
  return info;
}

const D3D9AdapterInfo::Adapter& D3D9AdapterInfo::GetAdapter(uint32_t adapter) const {
  QV_ASSERT_MSG(adapter < m_numAdapters, "Adapter index %d is invalid on this system (%d adapters are present)",
                static_cast<int>(adapter), static_cast<int>(m_numAdapters));
  if (adapter < m_numAdapters) return Adapters()[adapter];
  return m_numAdapters ? Adapters()[0] : m_empty;
}

}  // namespace qv::graphics
