// The recording back end's Direct3D 9 object: answers adapter, mode, format
// and caps questions from the configuration and creates recording devices.
#pragma once

#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/recording_config.h"
#include "platform/d3d9/recording_log.h"

namespace d3d9 {

// Presents the recording back end to callers as an IDirect3D9 object. The overridden methods are
// the public interface, while the const helpers FormatSupport, DeviceTypeSupport, Adapter and
// CapsOf answer from the same state without changing it. Results meant for the log go through
// Record, which carries a call id, its result and up to four argument words. The object counts its
// own references, starting with one for its creator.
class RecordingBackend;

class RecordingDirect3D final : public IDirect3D9 {
public:
    explicit RecordingDirect3D(RecordingBackend& backend);

    ULONG AddRef() override;
    ULONG Release() override;
    uint32_t GetHandle() const override { return m_handle; }

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT sourceFormat,
                                        D3DFORMAT targetFormat) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

    // Shared with the device: the same answers without logging.
    HRESULT FormatSupport(UINT adapter, D3DDEVTYPE type, DWORD usage, D3DRESOURCETYPE resourceType,
                          D3DFORMAT format) const;
    // Const like its neighbours, so the device can ask as often as it needs without leaving
    // entries in the log.
    HRESULT DeviceTypeSupport(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                              BOOL windowed) const;
    // The caps of an available device type, or null.
    const RecordingAdapter* Adapter(UINT adapter) const;
    bool CapsOf(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) const;

private:
    // Private, so outside code cannot delete the object or put it on the stack; its lifetime is
    // ended from inside the class.
    ~RecordingDirect3D();
    // Unused argument words default to 0, which a log entry cannot tell from a real 0.
    HRESULT Record(Call call, HRESULT result, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0,
                   uint32_t a3 = 0);

    // Held by reference and not owned, so the back end must outlive this object.
    RecordingBackend& m_backend;
    ULONG m_refs = 1;
    uint32_t m_handle;
};

}  // namespace d3d9
