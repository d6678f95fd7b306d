// Enumeration of the adapters into the adapter list.
#include "engine/graphics/adapter_info.h"

#include <cstring>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/graphics/device.h"

namespace qv::graphics {
namespace {

// Build appends to Adapter::deviceTypes without a bound check, so this list must not outgrow
// kMaxDeviceTypes.
constexpr d3d9::D3DDEVTYPE kAdapterDeviceTypes[] = {d3d9::D3DDEVTYPE_HAL, d3d9::D3DDEVTYPE_REF, d3d9::D3DDEVTYPE_SW};
// Display formats tried, in the order they are listed.
constexpr d3d9::D3DFORMAT kAdapterDisplayFormats[] = {d3d9::D3DFMT_A2R10G10B10, d3d9::D3DFMT_X8R8G8B8,
                                                      d3d9::D3DFMT_X1R5G5B5, d3d9::D3DFMT_R5G6B5};
// Build adds at most one DisplayFormat per entry of this table and checks no bound itself, so the
// record's array must be as long.
static_assert(sizeof kAdapterDisplayFormats / sizeof kAdapterDisplayFormats[0] == D3D9AdapterInfo::kMaxDisplayFormats);

d3d9::D3DADAPTER_IDENTIFIER9 sAdapterIdentifier;

// Reports a bad index and also returns the verdict, so callers still take their fallback where the
// assert does not stop the program.
bool AdapterIndexValid(uint32_t adapter) {
    const uint32_t count = Device::D3D9GetNumAdapters();
    QV_ASSERT_MSG(adapter < count, "Adapter index %d is invalid on this system (%d adapters are present)",
                  static_cast<int>(adapter), static_cast<int>(count));
    return adapter < count;
}

// Reads the identifier into the shared buffer; false (buffer zeroed) when
// Direct3D cannot identify the adapter.
bool ReadAdapterIdentifier(uint32_t adapter) {
    // Cleared before the checks, so that an early return leaves zeros and not the previous
    // adapter's identifier; GetAdapterGUID relies on this.
    sAdapterIdentifier = {};
    d3d9::IDirect3D9* d3d = Device::D3D9GetDirect3D();
    if (!AdapterIndexValid(adapter) || d3d == nullptr) return false;
    if (d3d->GetAdapterIdentifier(adapter, 0, &sAdapterIdentifier) >= 0) {
        // GetAdapterString hands this array out as a C string, so it must end within its bounds.
        sAdapterIdentifier.Description[sizeof sAdapterIdentifier.Description - 1] = '\0';
        return true;
    }
    // A failed call may have written part of the buffer.
    sAdapterIdentifier = {};
    return false;
}

}  // namespace

// Two adapters with 100 modes between them need 2 * 68 + 100 * 16 = 1736 bytes. Without a Direct3D
// object the size covers the records alone.
ResourceDescriptor D3D9AdapterInfo::GetResourceDescriptor(uint32_t numAdapters) {
    QV_ASSERT(numAdapters);
    uint32_t numModes = 0;
    if (d3d9::IDirect3D9* d3d = Device::D3D9GetDirect3D()) {
        for (uint32_t a = 0; a < numAdapters; ++a) {
            for (d3d9::D3DFORMAT format : kAdapterDisplayFormats) numModes += d3d->GetAdapterModeCount(a, format);
        }
    }
    return ResourceDescriptor(numAdapters * uint32_t(sizeof(Adapter)) + numModes * uint32_t(sizeof(d3d9::D3DDISPLAYMODE)),
                              1);
}

uint32_t D3D9AdapterInfo::GetSize(uint32_t numAdapters) {
    QV_REPORT_DEPRECATED("");
    return GetResourceDescriptor(numAdapters).GetSize();
}

D3D9AdapterInfo* D3D9AdapterInfo::Initialize(void* memory, uint32_t size, uint32_t numAdapters) {
    QV_REPORT_DEPRECATED("");
    return Build(memory, size, numAdapters);
}

D3D9AdapterInfo* D3D9AdapterInfo::Initialize(const Resource& resource, const ResourceDescriptor& descriptor,
                                             uint32_t numAdapters) {
    return Build(resource.GetMainMemory(), descriptor.GetSize(), numAdapters);
}

D3D9AdapterInfo* D3D9AdapterInfo::Initialize(const Resource& resource, uint32_t numAdapters) {
    return Initialize(resource, GetResourceDescriptor(numAdapters), numAdapters);
}

D3D9AdapterInfo* D3D9AdapterInfo::Build(void* memory, uint32_t size, uint32_t numAdapters) {
    QV_ASSERT(memory);
    QV_ASSERT(numAdapters);
    if (memory == nullptr || numAdapters == 0) return nullptr;
    // Multiplied in 64 bits, so a huge adapter count cannot wrap to a small size and pass the
    // check below.
    const uint64_t records = uint64_t(numAdapters) * sizeof(Adapter);
    QV_ASSERT_MSG(records <= size, "The adapter list's memory cannot hold its %d adapter records", int(numAdapters));
    if (records > size) return nullptr;
    auto* bytes = static_cast<uint8_t*>(memory);
    // Zeroed records read as no device types and no formats, which is what the list holds when
    // there is no Direct3D object.
    std::memset(bytes, 0, size_t(records));
    d3d9::IDirect3D9* d3d = Device::D3D9GetDirect3D();
    // Byte offset of the next free mode. It runs on across formats and adapters, so the modes lie
    // back to back after the records.
    uint32_t nextMode = uint32_t(records);
    for (uint32_t index = 0; d3d != nullptr && index < numAdapters; ++index) {
        Adapter a = {};
        d3d9::D3DCAPS9 caps;
        for (d3d9::D3DDEVTYPE type : kAdapterDeviceTypes) {
            // Types the adapter refuses leave no gap: with HAL and SW alone, the array holds those
            // two and the count is 2.
            if (d3d->GetDeviceCaps(index, type, &caps) >= 0) a.deviceTypes[a.numDeviceTypes++] = type;
        }
        for (d3d9::D3DFORMAT format : kAdapterDisplayFormats) {
            const uint32_t count = d3d->GetAdapterModeCount(index, format);
            if (count == 0) continue;
            DisplayFormat& f = a.displayFormats[a.numDisplayFormats++];
            f.format = format;
            f.firstMode = nextMode;
            // nextMode starts at or below size and advances only when a whole mode fits, so the
            // unsigned subtraction cannot wrap.
            for (uint32_t m = 0; m < count && size - nextMode >= sizeof(d3d9::D3DDISPLAYMODE); ++m) {
                d3d9::D3DDISPLAYMODE mode = {};
                // A mode that cannot be read is skipped without using space, so numModes may end
                // below count.
                if (d3d->EnumAdapterModes(index, format, m, &mode) < 0) continue;
                std::memcpy(bytes + nextMode, &mode, sizeof mode);
                nextMode += uint32_t(sizeof mode);
                ++f.numModes;
            }
        }
        std::memcpy(bytes + index * sizeof(Adapter), &a, sizeof a);
    }
    // The class has no data members; the object is simply the start of the list, and its accessors
    // compute addresses from `this`.
    return static_cast<D3D9AdapterInfo*>(memory);
}

const D3D9AdapterInfo::Adapter& D3D9AdapterInfo::GetAdapter(uint32_t adapter) const {
    const auto* records = reinterpret_cast<const Adapter*>(this);
    return AdapterIndexValid(adapter) ? records[adapter] : records[0];
}

// The offset counts from this list's start, so the format must come from this same list.
const d3d9::D3DDISPLAYMODE* D3D9AdapterInfo::GetModes(const DisplayFormat& format) const {
    return reinterpret_cast<const d3d9::D3DDISPLAYMODE*>(Bytes() + format.firstMode);
}

const char* D3D9AdapterInfo::GetAdapterString(uint32_t adapter) {
    return ReadAdapterIdentifier(adapter) ? sAdapterIdentifier.Description : nullptr;
}

d3d9::GUID D3D9AdapterInfo::GetAdapterGUID(uint32_t adapter) {
    // The result can be ignored: on failure the buffer is all zero, and so is the returned GUID.
    ReadAdapterIdentifier(adapter);
    return sAdapterIdentifier.DeviceIdentifier;
}

d3d9::HMONITOR D3D9AdapterInfo::GetAdapterMonitor(uint32_t adapter) {
    d3d9::IDirect3D9* d3d = Device::D3D9GetDirect3D();
    return AdapterIndexValid(adapter) && d3d != nullptr ? d3d->GetAdapterMonitor(adapter) : nullptr;
}

}  // namespace qv::graphics
