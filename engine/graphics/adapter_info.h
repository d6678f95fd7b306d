// What the machine's adapters offer, read once into caller memory for the
// device-selection dialog. The list is one record of seventeen 32-bit words
// per adapter (its device types, then up to four display formats, each with
// its mode count and where its modes start), followed by the display modes
// of all adapters (16 bytes each). Built in two steps (GetResourceDescriptor,
// Initialize) from the graphics device's Direct3D object; needed only while
// a device is being chosen.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {

class D3D9AdapterInfo {
  public:
    static constexpr uint32_t kMaxDeviceTypes = 3;
    static constexpr uint32_t kMaxDisplayFormats = 4;

    struct DisplayFormat {
        d3d9::D3DFORMAT format;
        uint32_t numModes;
        // Byte offset of the format's first mode from the start of the list
        // (a 32-bit word, so the record keeps its size on every build).
        uint32_t firstMode;
    };
    struct Adapter {
        uint32_t numDeviceTypes;
        d3d9::D3DDEVTYPE deviceTypes[kMaxDeviceTypes];  // tried as HAL, REF, SW
        uint32_t numDisplayFormats;
        DisplayFormat displayFormats[kMaxDisplayFormats];
    };

    // 68 bytes per adapter and 16 per display mode of the tried formats.
    static ResourceDescriptor GetResourceDescriptor(uint32_t numAdapters);
    // Builds the list in memory of the descriptor's size (the one the
    // memory was allocated with): modes that do not fit (a monitor plugged
    // in since the descriptor was asked for) are left out, never written
    // past it. Null when there is no memory, no adapter, or no room for
    // the adapter records.
    static D3D9AdapterInfo* Initialize(const Resource& resource, const ResourceDescriptor& descriptor,
                                       uint32_t numAdapters);
    // The same in memory of the size GetResourceDescriptor gives now.
    static D3D9AdapterInfo* Initialize(const Resource& resource, uint32_t numAdapters);
    // Deprecated forms: each reports it first; Initialize builds within `size`.
    static uint32_t GetSize(uint32_t numAdapters);
    static D3D9AdapterInfo* Initialize(void* memory, uint32_t size, uint32_t numAdapters);
    // Ends the list's life; its memory stays the caller's to free.
    void Destroy() {}

    // The adapter's record; an index past the device's adapters is reported
    // and reads adapter 0.
    const Adapter& GetAdapter(uint32_t adapter) const;
    // The first of `format.numModes` modes of a format of this list.
    const d3d9::D3DDISPLAYMODE* GetModes(const DisplayFormat& format) const;

    // Asked of Direct3D each time. The text lives in one buffer shared by
    // all calls (valid until the next); null when the adapter cannot be
    // identified, as the identifier is then all zero.
    static const char* GetAdapterString(uint32_t adapter);
    static d3d9::GUID GetAdapterGUID(uint32_t adapter);
    static d3d9::HMONITOR GetAdapterMonitor(uint32_t adapter);

  private:
    D3D9AdapterInfo() = default;
    static D3D9AdapterInfo* Build(void* memory, uint32_t size, uint32_t numAdapters);
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};

static_assert(sizeof(D3D9AdapterInfo::Adapter) == 68, "seventeen 32-bit words per adapter");
static_assert(sizeof(d3d9::D3DDISPLAYMODE) == 16, "width, height, refresh rate, format");

}  // namespace qv::graphics
