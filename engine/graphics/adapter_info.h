// What the machine's adapters offer, read once into caller memory: per
// adapter its description, identifier and monitor, up to three device types
// and up to four display formats, each with its display modes. Built in two
// steps (GetResourceDescriptor, Initialize) and needed only while a device
// is being chosen.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {

class D3D9AdapterInfo {
  public:
    static constexpr uint32_t kMaxDeviceTypes = 3;
    static constexpr uint32_t kMaxDisplayFormats = 4;
    static constexpr uint32_t kMaxModesPerFormat = 64;

    struct DisplayFormat {
        d3d9::D3DFORMAT format;
        uint32_t numModes;
        d3d9::D3DDISPLAYMODE modes[kMaxModesPerFormat];
    };
    struct Adapter {
        char description[d3d9::MAX_DEVICE_IDENTIFIER_STRING];
        d3d9::GUID identifier;
        d3d9::HMONITOR monitor;
        uint32_t numDeviceTypes;
        d3d9::D3DDEVTYPE deviceTypes[kMaxDeviceTypes];
        uint32_t numDisplayFormats;
        DisplayFormat displayFormats[kMaxDisplayFormats];
    };

    static ResourceDescriptor GetResourceDescriptor(uint32_t numAdapters);
    // Reads the adapters of the graphics device's Direct3D object into the
    // resource; null when the memory is missing.
    static D3D9AdapterInfo* Initialize(const Resource& resource, uint32_t numAdapters);
    // Ends the list's life; its memory stays the caller's to free.
    void Destroy() {}

    uint32_t GetNumAdapters() const { return m_numAdapters; }
    // The adapter's record; an index out of range is reported and reads adapter 0.
    const Adapter& GetAdapter(uint32_t adapter) const;
    const char* GetAdapterString(uint32_t adapter) const { return GetAdapter(adapter).description; }
    d3d9::GUID GetAdapterGUID(uint32_t adapter) const { return GetAdapter(adapter).identifier; }
    d3d9::HMONITOR GetAdapterMonitor(uint32_t adapter) const { return GetAdapter(adapter).monitor; }

  private:
    D3D9AdapterInfo() = default;
    Adapter* Adapters() { return reinterpret_cast<Adapter*>(this + 1); }
    const Adapter* Adapters() const { return reinterpret_cast<const Adapter*>(this + 1); }

    uint32_t m_numAdapters = 0;
    Adapter m_empty = {};
};

}  // namespace qv::graphics
