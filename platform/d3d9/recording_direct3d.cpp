// The recording Direct3D 9 object. Its answers come from the configuration
// of its back end; format checks follow the configured format lists and the
// caps (cube and volume textures, dynamic textures, automatic mipmaps).
#include "platform/d3d9/recording_direct3d.h"

#include "platform/d3d9/d3d9_handles.h"
#include "platform/d3d9/recording_backend.h"
#include "platform/d3d9/recording_device.h"

namespace d3d9 {
namespace {

// A format missing from the configured list counts as unsupported, and an empty list supports
// nothing.
bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    for (D3DFORMAT entry : formats) {
        if (entry == format) return true;
    }
    return false;
}

}  // namespace

// The handle identifies this object in its call records. Registration and the creation notice are
// both undone in the destructor, so the two must stay paired.
RecordingDirect3D::RecordingDirect3D(RecordingBackend& backend) : m_backend(backend) {
    m_handle = RegisterHandle(this);
    m_backend.ObjectCreated();
}

RecordingDirect3D::~RecordingDirect3D() {
    UnregisterHandle(m_handle);
    m_backend.ObjectDestroyed();
}

ULONG RecordingDirect3D::AddRef() { return ++m_refs; }

// The new count is kept in a local because m_refs is gone once the object has deleted itself.
ULONG RecordingDirect3D::Release() {
    ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
}

// Adds one entry to the back end's log and hands the result back unchanged, so that callers can
// record and return in a single statement.
HRESULT RecordingDirect3D::Record(Call call, HRESULT result, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    m_backend.Log().Add(CallRecord{call, result, m_handle, {a0, a1, a2, a3}});
    return result;
}

// An ordinal out of range gives null, which callers must test. The pointer leads into the
// configuration's adapter list and holds only while that list is left unchanged.
const RecordingAdapter* RecordingDirect3D::Adapter(UINT adapter) const {
    const auto& adapters = m_backend.Config().adapters;
    return adapter < adapters.size() ? &adapters[adapter] : nullptr;
}

// Both device types start from the same configured caps; only the type and ordinal are then set to
// match the request. When it returns false, the caller's structure has not been touched.
bool RecordingDirect3D::CapsOf(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) const {
    const RecordingAdapter* a = Adapter(adapter);
    if (a == nullptr) return false;
    if (!((type == D3DDEVTYPE_HAL && a->hasHal) || (type == D3DDEVTYPE_REF && a->hasRef))) return false;
    *caps = a->halCaps;
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    return true;
}

UINT RecordingDirect3D::GetAdapterCount() {
    // There is no HRESULT to return here, so the count itself is logged as the first argument.
    UINT count = static_cast<UINT>(m_backend.Config().adapters.size());
    Record(Call::GetAdapterCount, D3D_OK, count);
    return count;
}

HRESULT RecordingDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) {
    const RecordingAdapter* a = Adapter(adapter);
    HRESULT injected;
    // Arguments are tested before the fault plan is asked, so an invalid call does not reach the
    // plan. The WHQL bit is the only flag accepted.
    if (a == nullptr || identifier == nullptr || (flags & ~DWORD(D3DENUM_WHQL_LEVEL)) != 0) {
        return Record(Call::GetAdapterIdentifier, D3DERR_INVALIDCALL, adapter, flags);
    }
    if (m_backend.Faults().TakeFailure(Call::GetAdapterIdentifier, &injected)) {
        return Record(Call::GetAdapterIdentifier, injected, adapter, flags);
    }
    if (!a->identifiable) return Record(Call::GetAdapterIdentifier, D3DERR_NOTAVAILABLE, adapter, flags);
    *identifier = a->identifier;
    return Record(Call::GetAdapterIdentifier, D3D_OK, adapter, flags);
}

// An unknown adapter has no modes: the answer is 0, still recorded with D3D_OK.
UINT RecordingDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    const RecordingAdapter* a = Adapter(adapter);
    UINT count = 0;
    if (a != nullptr) {
        for (const D3DDISPLAYMODE& mode : a->modes) count += mode.Format == format ? 1 : 0;
    }
    Record(Call::GetAdapterModeCount, D3D_OK, adapter, format, count);
    return count;
}

// The mode number counts only entries of the requested format. If the first and third entries have
// that format, mode 1 is the third: the first raises seen to 1, the second is skipped, and the
// third matches. A number past the last match ends in D3DERR_INVALIDCALL.
HRESULT RecordingDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
    const RecordingAdapter* a = Adapter(adapter);
    if (a == nullptr || out == nullptr) return Record(Call::EnumAdapterModes, D3DERR_INVALIDCALL, adapter, format, mode);
    UINT seen = 0;
    for (const D3DDISPLAYMODE& entry : a->modes) {
        if (entry.Format != format) continue;
        if (seen++ == mode) {
            *out = entry;
            return Record(Call::EnumAdapterModes, D3D_OK, adapter, format, mode);
        }
    }
    return Record(Call::EnumAdapterModes, D3DERR_INVALIDCALL, adapter, format, mode);
}

HRESULT RecordingDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    const RecordingAdapter* a = Adapter(adapter);
    HRESULT injected;
    if (a == nullptr || mode == nullptr) return Record(Call::GetAdapterDisplayMode, D3DERR_INVALIDCALL, adapter);
    if (m_backend.Faults().TakeFailure(Call::GetAdapterDisplayMode, &injected)) {
        return Record(Call::GetAdapterDisplayMode, injected, adapter);
    }
    *mode = a->desktopMode;
    return Record(Call::GetAdapterDisplayMode, D3D_OK, adapter);
}

// Gives the answer without logging or asking the fault plan. CheckDeviceType adds both, while the
// device's own present check calls this directly.
HRESULT RecordingDirect3D::DeviceTypeSupport(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                             D3DFORMAT backBufferFormat, BOOL windowed) const {
    D3DCAPS9 caps;
    const RecordingAdapter* a = Adapter(adapter);
    if (a == nullptr) return D3DERR_INVALIDCALL;
    if (!CapsOf(adapter, type, &caps)) return D3DERR_NOTAVAILABLE;
    // Only a window may leave the back buffer format open, and it then takes the display format.
    // In full screen D3DFMT_UNKNOWN is looked up as it is.
    if (windowed && backBufferFormat == D3DFMT_UNKNOWN) backBufferFormat = displayFormat;
    for (const BackBufferPair& pair : a->backBufferPairs) {
        if (pair.display == displayFormat && pair.backBuffer == backBufferFormat && !(windowed && pair.fullScreenOnly)) {
            return D3D_OK;
        }
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT RecordingDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                           D3DFORMAT backBufferFormat, BOOL windowed) {
    HRESULT injected;
    // The plan is asked before the adapter is looked at, so a planned failure wins even over an
    // invalid ordinal.
    if (m_backend.Faults().TakeFailure(Call::CheckDeviceType, &injected)) {
        return Record(Call::CheckDeviceType, injected, adapter, type, displayFormat, backBufferFormat);
    }
    return Record(Call::CheckDeviceType, DeviceTypeSupport(adapter, type, displayFormat, backBufferFormat, windowed),
                  adapter, type, displayFormat, backBufferFormat);
}

// Like DeviceTypeSupport, this leaves no record, so the device can use it for its texture checks.
// The usage selects which configured list applies, and the resource type can then rule out a
// listed format.
HRESULT RecordingDirect3D::FormatSupport(UINT adapter, D3DDEVTYPE type, DWORD usage, D3DRESOURCETYPE resourceType,
                                         D3DFORMAT format) const {
    D3DCAPS9 caps;
    const RecordingAdapter* a = Adapter(adapter);
    if (a == nullptr) return D3DERR_INVALIDCALL;
    if (!CapsOf(adapter, type, &caps)) return D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_CUBETEXTURE && (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) == 0) {
        return D3DERR_NOTAVAILABLE;
    }
    if (resourceType == D3DRTYPE_VOLUMETEXTURE && (caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) == 0) {
        return D3DERR_NOTAVAILABLE;
    }
    if ((usage & D3DUSAGE_DYNAMIC) != 0 && (caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) == 0) return D3DERR_NOTAVAILABLE;
    bool supported;
    // Depth usage is tested first, so a request that carries both target bits is judged by the
    // depth list. Cube and volume textures cannot be depth targets.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
        supported = Contains(a->depthFormats, format) &&
                    (resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE);
    } else if ((usage & D3DUSAGE_RENDERTARGET) != 0) {
        supported = Contains(a->renderTargetFormats, format) && resourceType != D3DRTYPE_VOLUMETEXTURE;
    } else if (resourceType == D3DRTYPE_SURFACE) {
        // A surface without target usage is accepted from either list, while a texture must be in
        // the texture list.
        supported = Contains(a->textureFormats, format) || Contains(a->renderTargetFormats, format);
    } else {
        supported = Contains(a->textureFormats, format);
    }
    if (!supported) return D3DERR_NOTAVAILABLE;
    // D3DOK_NOAUTOGEN is a success code: the format works, only without generated mipmaps. Callers
    // that test with FAILED will not notice the difference.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) != 0 && (caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) == 0) {
        return D3DOK_NOAUTOGEN;
    }
    return D3D_OK;
}

HRESULT RecordingDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                             D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    HRESULT injected;
    if (m_backend.Faults().TakeFailure(Call::CheckDeviceFormat, &injected)) {
        return Record(Call::CheckDeviceFormat, injected, usage, resourceType, checkFormat, adapterFormat);
    }
    // The record has room for four arguments, which go to the usage, resource type and two
    // formats. The adapter ordinal and device type do not appear in it.
    return Record(Call::CheckDeviceFormat, FormatSupport(adapter, type, usage, resourceType, checkFormat), usage,
                  resourceType, checkFormat, adapterFormat);
}

HRESULT RecordingDirect3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT sourceFormat,
                                                       D3DFORMAT targetFormat) {
    D3DCAPS9 caps;
    const RecordingAdapter* a = Adapter(adapter);
    HRESULT result = D3DERR_NOTAVAILABLE;
    if (a == nullptr) {
        result = D3DERR_INVALIDCALL;
    } else if (CapsOf(adapter, type, &caps)) {
        // A pair counts in both directions, so one entry of X8R8G8B8 display and A8R8G8B8 back
        // buffer answers both conversions.
        for (const BackBufferPair& pair : a->backBufferPairs) {
            if ((pair.display == sourceFormat && pair.backBuffer == targetFormat) ||
                (pair.display == targetFormat && pair.backBuffer == sourceFormat)) {
                result = D3D_OK;
            }
        }
    }
    return Record(Call::CheckDeviceFormatConversion, result, adapter, type, sourceFormat, targetFormat);
}

HRESULT RecordingDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                  D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    D3DCAPS9 caps;
    const RecordingAdapter* a = Adapter(adapter);
    HRESULT result = D3DERR_NOTAVAILABLE;
    if (a == nullptr) {
        result = D3DERR_INVALIDCALL;
    } else if (CapsOf(adapter, type, &caps) && Contains(a->depthFormats, depthStencilFormat)) {
        bool target = Contains(a->renderTargetFormats, renderTargetFormat);
        // Back buffers serve as render targets too, so a format found only in the pairs still
        // counts. Depth and colour formats are looked up separately; no particular combination is
        // excluded.
        for (const BackBufferPair& pair : a->backBufferPairs) target |= pair.backBuffer == renderTargetFormat;
        if (target) result = D3D_OK;
    }
    return Record(Call::CheckDepthStencilMatch, result, adapterFormat, renderTargetFormat, depthStencilFormat);
}

HRESULT RecordingDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    HRESULT injected;
    if (caps == nullptr || Adapter(adapter) == nullptr) {
        return Record(Call::GetDeviceCaps, D3DERR_INVALIDCALL, adapter, type);
    }
    if (m_backend.Faults().TakeFailure(Call::GetDeviceCaps, &injected)) {
        return Record(Call::GetDeviceCaps, injected, adapter, type);
    }
    // The caller's structure is filled directly, which is possible because CapsOf writes nothing
    // when it fails.
    if (!CapsOf(adapter, type, caps)) return Record(Call::GetDeviceCaps, D3DERR_NOTAVAILABLE, adapter, type);
    return Record(Call::GetDeviceCaps, D3D_OK, adapter, type);
}

HMONITOR RecordingDirect3D::GetAdapterMonitor(UINT adapter) {
    const RecordingAdapter* a = Adapter(adapter);
    Record(Call::GetAdapterMonitor, a != nullptr ? D3D_OK : D3DERR_INVALIDCALL, adapter);
    return a != nullptr ? a->monitor : nullptr;
}

// Checks run from the arguments to the device type and then the processing flags, all before the
// fault plan is asked. The present parameters come last, since checking them needs the device
// object. The output pointer is set only after the device has started.
HRESULT RecordingDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                        D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    const Call call = Call::CreateDevice;
    const RecordingAdapter* a = Adapter(adapter);
    D3DCAPS9 caps;
    if (a == nullptr || device == nullptr || parameters == nullptr) {
        return Record(call, D3DERR_INVALIDCALL, adapter, type, behaviorFlags);
    }
    if (!CapsOf(adapter, type, &caps)) return Record(call, D3DERR_NOTAVAILABLE, adapter, type, behaviorFlags);
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    const bool hardwareTnl = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    // Equality demands exactly one processing flag: none, or software and hardware together,
    // matches no case and is invalid. Hardware and mixed processing also need the transform and
    // lighting cap.
    bool valid = processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING ||
                 (processing == D3DCREATE_HARDWARE_VERTEXPROCESSING && hardwareTnl) ||
                 (processing == D3DCREATE_MIXED_VERTEXPROCESSING && hardwareTnl);
    // A pure device adds two conditions to those above: hardware processing and its own cap.
    // Software processing with this flag is therefore invalid on any adapter.
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) != 0) {
        valid = valid && processing == D3DCREATE_HARDWARE_VERTEXPROCESSING &&
                (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) != 0;
    }
    if (!valid) {
        m_backend.AddViolation(Rule::BeyondCaps, call, "vertex processing flags do not fit the caps");
        return Record(call, D3DERR_INVALIDCALL, adapter, type, behaviorFlags);
    }
    HRESULT injected;
    if (m_backend.Faults().TakeFailure(call, &injected)) return Record(call, injected, adapter, type, behaviorFlags);
    D3DDEVICE_CREATION_PARAMETERS creation{adapter, type, focusWindow, behaviorFlags};
    auto* created = new RecordingDevice(m_backend, *this, *a, creation, caps);
    HRESULT hr = created->ValidatePresentForCreation(parameters);
    // Start runs only if the parameters were accepted. When it fails, hr still holds success, so
    // the record below reports D3DERR_OUTOFVIDEOMEMORY in its place. Either way the device is
    // released first.
    if (FAILED(hr) || !created->Start(*parameters)) {
        created->Release();
        return Record(call, FAILED(hr) ? hr : D3DERR_OUTOFVIDEOMEMORY, adapter, type, behaviorFlags);
    }
    *device = created;
    return Record(call, D3D_OK, adapter, type, behaviorFlags);
}

}  // namespace d3d9
