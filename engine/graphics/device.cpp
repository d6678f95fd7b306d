// The graphics device's life: the Direct3D object and the choice of
// adapter, device type and depth format; the device with its presentation
// parameters, back-buffer and depth rasters and everything started on it;
// resets and the lost-device recovery; frame pacing and presents.
#include "engine/graphics/device.h"

#include <xmmintrin.h>

#include <cstring>

#include "engine/core/debug/deprecated.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/dynamic_index_buffer_manager.h"
#include "engine/graphics/dynamic_vertex_buffer_manager.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/static_buffer_manager.h"
#include "engine/graphics/global_state.h"
#include "engine/graphics/raster_access.h"
#include "platform/clock/counter.h"
#include "platform/d3d9/d3d9_factory.h"
#include "platform/d3d9/d3d9_format.h"
#include "platform/d3dx/d3dx_version.h"
#include "platform/window/window.h"

namespace qv::graphics {
namespace {

using namespace d3d9;
using S = D3D9ActiveState;

// Runs the device through three states: Initialize goes from cold to initialised, Start to
// started, and Stop and Release lead back. The state, the current parameters and the pointers in
// D3D9ActiveState are shared by nearly all methods, so those calls must come in that order.
// Changes of size or mode are written to the stored present parameters and then take effect
// through D3D9RecoverLostDevice, which releases, resets and restores. Each frame runs from
// SceneBegin to SceneEnd, with two event queries limiting how far the GPU may lag behind, and
// Present then advances the dynamic buffers.
constexpr D3DFORMAT kDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D24X8,        D3DFMT_D24X4S4,
                                       D3DFMT_D32,   D3DFMT_D16,          D3DFMT_D15S1,
                                       D3DFMT_D24FS8, D3DFMT_D16_LOCKABLE, D3DFMT_D32F_LOCKABLE};
constexpr uint32_t kWindowStylePopup = 0x80000000u;
// Consecutive refused resets (the device not being lost) before the
// recovery gives up instead of spinning for ever.
constexpr uint32_t kMaxRefusedResets = 64;

// The handle is kept as 32 bits and widened without sign extension, so a 64-bit build gets zeros
// in the upper half.
HWND ToHwnd(uint32_t window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

// A format that DescribeFormat does not know counts as 0 bits.
uint32_t BitsPerPixel(D3DFORMAT format) {
    FormatInfo info = {};
    return DescribeFormat(format, &info) ? info.bitsPerPixel : 0;
}

// Handles at most one waiting message and does not block; the recovery loop calls it on every
// pass, so the window stays responsive while the device is lost.
void PumpWindowMessages() {
    platform::WindowMessage message;
    if (platform::PeekWindowMessage(&message)) platform::DispatchWindowMessage(message);
}

}  // namespace

Device::Parameters Device::m_parameters;

// Starts from a copy of the current parameters, so the adapter, back-buffer and depth formats that
// Initialize chose carry over, and then overwrites the size and mode fields. Built before
// Initialize, the object has no such formats to inherit.
Device::Parameters::Parameters(uint32_t preset) {
    *this = m_parameters;
    static constexpr uint32_t kSizes[][2] = {{1600, 1200}, {1280, 1024}, {1024, 768}, {800, 600}, {640, 480}, {0, 0}};
    // Preset 2 gives 1024 by 768, and the last row gives 0 by 0. A number above SIZE_NONE is no
    // error: the size copied from the current parameters stays.
    if (preset <= SIZE_NONE) {
        width = kSizes[preset][0];
        height = kSizes[preset][1];
    }
    adapter = 0;
    deviceType = D3DDEVTYPE_HAL;
    refreshRate = 0;
    numVSyncToWait = 0;
    fullScreen = 0;
    softwareVertexProcessing = 0;
    mixedVertexProcessing = 0;
    enableMultithreadSafe = 0;
    numFramesToBuffer = 2;
}

// Asks Direct3D whether the combination of formats can work, without creating anything. It needs
// the Direct3D object, so before Initialize the answer is 0.
int Device::Parameters::Validate() const {
    IDirect3D9* d3d = S::m_d3d9;
    if (d3d == nullptr) return 0;
    if (d3d->CheckDeviceType(adapter, deviceType, adapterFormat, backBufferFormat, fullScreen ? 0 : 1) < 0) {
        QV_TRACE("D3D9Device", "Check device failed; insupported video mode\n");
        return 0;
    }
    if (d3d->CheckDepthStencilMatch(adapter, deviceType, adapterFormat, backBufferFormat, depthStencilFormat) < 0) {
        QV_TRACE("D3D9Device", "Check depth stencil match failed; incompatible depth/stencil surface with the "
                               "rendertarget\n");
        return 0;
    }
    // Equal formats need no conversion, so the query is made only when they differ.
    if (adapterFormat != backBufferFormat &&
        d3d->CheckDeviceFormatConversion(adapter, deviceType, adapterFormat, backBufferFormat) < 0) {
        QV_TRACE("D3D9Device",
                 "Check device format conversion failed; adapter format (0x%d) and back buffer format (0x%d) are not "
                 "supported together\n",
                 int(adapterFormat), int(backBufferFormat));
        return 0;
    }
    return 1;
}

IDirect3D9* Device::D3D9GetDirect3D() { return S::m_d3d9; }
IDirect3DDevice9* Device::D3D9GetDevice() { return S::m_d3d9Device; }
void Device::D3D9SetWindowHandle(uint32_t window) { S::m_windowHandle = window; }
uint32_t Device::D3D9GetWindowHandle() { return S::m_windowHandle; }

// Creates the Direct3D object, picks an adapter, device type and depth format, and stores the
// desktop mode as the default parameters. No device exists afterwards; that is the work of Start.
// A failure releases the object and leaves the state cold, so the call can be repeated.
int Device::Initialize() {
    QV_ASSERT(STATE_COLD == m_state);
    if (m_state != STATE_COLD) return 0;
    // The window may be named before the device is initialised; keep it.
    const uint32_t window = S::m_windowHandle;
    ActiveState::Initialize();
    S::m_windowHandle = window;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) return 0;
    // The object is not yet in the shared state here, so the early exits up to its assignment only
    // have to release the local pointer.
    const bool consistentD3DXVersion = d3dx::D3DXCheckVersion(D3D_SDK_VERSION, d3dx::D3DX_SDK_VERSION);
    QV_ASSERT_MSG(0 != consistentD3DXVersion,
                  "Inconsistent D3DX versions used for Tessaform SDK libraries and applications.");
    if (!consistentD3DXVersion) {
        d3d->Release();
        return 0;
    }
    s_numAdapters = d3d->GetAdapterCount();
    uint32_t adapter = 0;
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    D3DCAPS9 caps;
    bool found = false;
    // The first adapter with a hardware device wins, even if a later one is more capable.
    for (uint32_t a = 0; a < s_numAdapters && !found; ++a) {
        if (d3d->GetDeviceCaps(a, D3DDEVTYPE_HAL, &caps) >= 0) {
            adapter = a;
            found = true;
        }
    }
    // The reference rasteriser is the fallback, tried on adapter 0 alone.
    if (!found && d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps) >= 0) {
        adapter = 0;
        type = D3DDEVTYPE_REF;
        found = true;
    }
    D3DDISPLAYMODE mode = {};
    if (!found || d3d->GetAdapterDisplayMode(adapter, &mode) < 0) {
        d3d->Release();
        return 0;
    }
    // The pointer must be shared before the loop below, because D3D9CheckDepthStencilFormat reads
    // it from there and would refuse every format without it.
    S::m_d3d9 = d3d;
    D3DFORMAT depth = D3DFMT_UNKNOWN;
    // The list is in order of preference and the first match ends the search, so D3DFMT_D24S8 is
    // taken whenever it works. The lockable formats come late; choosing one makes qvg_SetPresent
    // ask for a lockable back buffer.
    for (D3DFORMAT format : kDepthFormats) {
        if (D3D9CheckDepthStencilFormat(adapter, type, mode.Format, mode.Format, format)) {
            depth = format;
            break;
        }
    }
    // The shared pointer is cleared together with the release, so nothing can reach the freed
    // object through it.
    if (depth == D3DFMT_UNKNOWN) {
        d3d->Release();
        S::m_d3d9 = nullptr;
        return 0;
    }
    s_desktopMode = mode;
    m_parameters.adapter = adapter;
    m_parameters.deviceType = type;
    m_parameters.width = mode.Width;
    m_parameters.height = mode.Height;
    m_parameters.refreshRate = mode.RefreshRate;
    m_parameters.adapterFormat = mode.Format;
    m_parameters.backBufferFormat = mode.Format;
    m_parameters.depthStencilFormat = depth;
    m_parameters.numVSyncToWait = 0;
    m_parameters.fullScreen = 0;
    m_parameters.softwareVertexProcessing = 0;
    m_parameters.mixedVertexProcessing = 0;
    m_parameters.enableMultithreadSafe = 0;
    m_parameters.numFramesToBuffer = 2;
    // Denormal SIMD results become zero from here on.
    _mm_setcsr(_mm_getcsr() | 0x8000);
    m_state = STATE_INITIALIZE;
    // There is no device at this point, so this call leaves the capability record zeroed;
    // StartInternal fills it once the device exists.
    DevCapsManager::D3D9UpdateFromDevice();
    return 1;
}

// Translates the engine's parameters into the shared present parameters. It only writes that
// structure; the values reach Direct3D with the next CreateDevice or Reset. Each caller that
// changes the parameters must therefore call this before it resets.
void Device::qvg_SetPresent(const Parameters& p) {
    D3DPRESENT_PARAMETERS& pp = S::m_presentParams;
    pp = {};
    // In windowed mode Direct3D reads a zero size as the window's client area, so a size of 0 by 0
    // is passed on as 1 by 1 to keep it explicit.
    pp.BackBufferWidth = p.width ? p.width : 1;
    pp.BackBufferHeight = p.height ? p.height : 1;
    pp.BackBufferFormat = p.backBufferFormat;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.MultiSampleQuality = 0;
    if (p.fullScreen) {
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        [[maybe_unused]] const uint32_t style = platform::GetWindowStyle(S::m_windowHandle);
        QV_ASSERT_MSG(style & 0x80000000L, "Window style requires WS_POPUP for fullscreen applications");
    } else {
        // Direct3D allows the copy swap effect only with a single back buffer.
        QV_ASSERT(1 == D3D9ActiveState::m_presentParams.BackBufferCount);
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
    }
    pp.hDeviceWindow = ToHwnd(S::m_windowHandle);
    pp.Windowed = p.fullScreen ? 0 : 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = p.depthStencilFormat;
    if (p.depthStencilFormat == D3DFMT_D16_LOCKABLE || p.depthStencilFormat == D3DFMT_D32F_LOCKABLE ||
        p.lockableBackBuffer == 1) {
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        QV_TRACE("D3D9Device", "D3DPRESENTFLAG_LOCKABLE_BACKBUFFER used - this may incur a performance penalty\n");
    }
    // Direct3D demands a refresh rate of 0 for a windowed device, so the requested rate counts
    // only in full screen.
    pp.FullScreen_RefreshRateInHz = p.fullScreen ? p.refreshRate : 0;
    // Any nonzero count means one interval; a value of 3 still waits for a single vertical sync.
    pp.PresentationInterval = p.numVSyncToWait ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// The parameters are stored before the start is tried, so they remain the current ones even when
// it fails.
int Device::Start(const Parameters& parameters) {
    m_parameters = parameters;
    return StartInternal(parameters);
}

// Creates the device, wraps its back buffer and depth surface in the two device rasters, and
// brings up everything that lives on it. The order matters: the capability record, the rasters and
// the global state come before the buffer managers, and the state turns to started only when all
// of them are ready. A failure returns 0 and leaves the state at initialised.
int Device::StartInternal(const Parameters& parameters) {
    QV_ASSERT(STATE_INITIALIZE == m_state);
    if (m_state != STATE_INITIALIZE || S::m_d3d9 == nullptr) return 0;
    QV_ASSERT(D3D9ActiveState::m_windowHandle);
    qvg_SetPresent(parameters);
    D3DCAPS9 caps;
    if (S::m_d3d9->GetDeviceCaps(parameters.adapter, parameters.deviceType, &caps) < 0) return 0;
    DWORD flags = parameters.enableMultithreadSafe ? DWORD(D3DCREATE_MULTITHREADED) : DWORD(0);
    const bool hwTnL = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    // Mixed processing has priority over software, and a pure device is chosen only when neither
    // was asked for. Without hardware transform and lighting, each of these choices ends in
    // software processing, so a mixed request is not refused.
    if (parameters.mixedVertexProcessing)
        flags |= hwTnL ? DWORD(D3DCREATE_MIXED_VERTEXPROCESSING) : DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    else if (parameters.softwareVertexProcessing)
        flags |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    else if (hwTnL && (caps.DevCaps & D3DDEVCAPS_PUREDEVICE))
        flags |= D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    else if (hwTnL)
        flags |= D3DCREATE_HARDWARE_VERTEXPROCESSING;
    else
        flags |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    IDirect3DDevice9* device = nullptr;
    if (S::m_d3d9->CreateDevice(parameters.adapter, parameters.deviceType, ToHwnd(S::m_windowHandle), flags,
                                &S::m_presentParams, &device) < 0 ||
        device == nullptr)
        return 0;
    // The pointer is shared at once, because the capability update on the next lines reads the
    // device from there, and Stop releases it from there.
    S::m_d3d9Device = device;
    // A mixed device starts in hardware mode, so a request for both flags needs this switch.
    if (parameters.softwareVertexProcessing && parameters.mixedVertexProcessing) device->SetSoftwareVertexProcessing(1);
    DevCapsManager::D3D9UpdateFromDevice();

    if (!RasterAccess::InitializeDeviceRaster(s_raster, uint16_t(parameters.width), uint16_t(parameters.height),
                                              Raster::TYPE_CAMERA, parameters.backBufferFormat)) {
        QV_TRACE("D3D9Device", "Back buffer raster initialization failed\n");
        return 0;
    }
    IDirect3DSurface9* surface = nullptr;
    if (device->GetRenderTarget(0, &surface) < 0 || surface == nullptr) {
        QV_TRACE("D3D9Device", "Unable to fetch render target 0's surface\n");
        return 0;
    }
    // GetRenderTarget added a reference to the surface; it is not dropped here but stays with the
    // raster, and has to be gone before a reset.
    s_raster.D3D9SetD3DObject(surface);
    // The depth format is read back from the present parameters that went through CreateDevice.
    if (!RasterAccess::InitializeDeviceRaster(s_zRaster, uint16_t(parameters.width), uint16_t(parameters.height),
                                              Raster::TYPE_ZBUFFER, S::m_presentParams.AutoDepthStencilFormat)) {
        QV_TRACE("D3D9Device", "Z-buffer raster initialization failed\n");
        return 0;
    }
    surface = nullptr;
    if (device->GetDepthStencilSurface(&surface) < 0 || surface == nullptr) {
        QV_TRACE("D3D9Device", "Unable to fetch depth/stencil surface\n");
        return 0;
    }
    s_zRaster.D3D9SetD3DObject(surface);
    Camera::D3D9RestoreResources();
    GlobalState::Initialize();
    // The printed report counts as part of the start: when it is switched on and fails, the start
    // fails.
    if (s_outputCapsInfo && (!PrintSelectedDevice() || !PrintCapabilities())) return 0;
    if (!IndexBufferManager::Initialize()) {
        QV_TRACE("D3D9Device", "IndexBufferManager failed to initialize()\n");
        return 0;
    }
    if (!VertexBufferManager::Initialize()) {
        QV_TRACE("D3D9Device", "VertexBufferManager failed to initialize()\n");
        return 0;
    }
    if (!DynamicIndexBufferManager::Initialize()) {
        QV_TRACE("D3D9Device", "DynamicIndexBufferManager failed to initialize\n");
        return 0;
    }
    if (!DynamicVertexBufferManager::Initialize()) {
        QV_TRACE("D3D9Device", "DynamicVertexBufferManager failed to initialize\n");
        return 0;
    }
    // The state is set before the shader system starts, so code called from there already finds a
    // started device.
    m_state = STATE_START;
    // The shader system fills its data registry; the start time follows it.
    Shader::D3D9DeviceStart();
    s_startCounter = platform::ReadPerformanceCounter();
    return 1;
}

void Device::ReleaseFrameEvents() {
    // The loop variable is a reference to the array slot, so the null below clears the slot itself
    // and a second call releases nothing twice.
    for (IDirect3DQuery9*& event : S::m_previousFramesEvents) {
        if (event != nullptr) event->Release();
        event = nullptr;
    }
}

// Takes things down in the reverse order of the start: shaders first, then the dynamic and the
// static buffers, the surfaces, and the device last, because all of these belong to it. The result
// is the device's remaining reference count; above 0, something still holds the device. Without a
// device the count is 0.
uint32_t Device::Stop() {
    Shader::D3D9DeviceStop();
    DynamicVertexBufferManager::Release();
    DynamicIndexBufferManager::Release();
    VertexBufferManager::Release();
    IndexBufferManager::Release();
    ShaderManager::Clear();
    ReleaseFrameEvents();
    Camera::D3D9ReleaseResources();
    RasterAccess::DestroyDeviceRaster(s_raster);
    RasterAccess::DestroyDeviceRaster(s_zRaster);
    uint32_t count = 0;
    if (S::m_d3d9Device != nullptr) count = S::m_d3d9Device->Release();
    S::m_d3d9Device = nullptr;
    // Only a started device steps back, so a call in the cold state does not make it look
    // initialised.
    if (m_state == STATE_START) m_state = STATE_INITIALIZE;
    return count;
}

uint32_t Device::Release() {
    QV_ASSERT_MSG(S::m_d3d9Device == nullptr, "Stop the device before releasing Direct3D");
    // The device goes before the Direct3D object that created it. The assertion reports a missing
    // Stop, and this line makes up for it.
    if (S::m_d3d9Device != nullptr) Stop();
    uint32_t count = 0;
    if (S::m_d3d9 != nullptr) count = S::m_d3d9->Release();
    S::m_d3d9 = nullptr;
    // The shared state goes last, since the lines above still read their pointers from it.
    ActiveState::Release();
    m_state = STATE_COLD;
    return count;
}

// Drops what would make Direct3D refuse a reset: default-pool resources, frame queries and the
// surfaces of the two device rasters. It needs a live device and is undone by
// RestoreDeviceResources. The application's callback runs first, while the engine's own resources
// still exist.
void Device::ReleaseDeviceResources() {
    IDirect3DDevice9* device = S::m_d3d9Device;
    if (s_releaseCallback != nullptr) s_releaseCallback();
    ReleaseFrameEvents();
    Camera::D3D9ReleaseResources();
    RasterAccess::ReleaseRestoreList();
    DynamicVertexBufferManager::ReleaseResources();
    DynamicIndexBufferManager::ReleaseResources();
    // The shaders are unbound on the device only. The shared pointers keep their values, because
    // RestoreDeviceResources uses them to bind the same shaders again.
    if (S::m_vertexShader != nullptr || S::m_pixelShader != nullptr) {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
    RasterAccess::ReleaseDeviceSurface(s_raster);
    RasterAccess::ReleaseDeviceSurface(s_zRaster);
}

// Counterpart of ReleaseDeviceResources, for use only after a reset that worked. A reset puts all
// device states back to their defaults, so the global state is restored first and the
// application's callback already finds it in place. The surfaces are fetched anew, since the reset
// replaced the old ones.
void Device::RestoreDeviceResources() {
    IDirect3DDevice9* device = S::m_d3d9Device;
    GlobalState::D3D9RestoreDeviceState();
    if (s_restoreCallback != nullptr) s_restoreCallback();
    IDirect3DSurface9* surface = nullptr;
    // Each raster gets its new surface only if the query succeeds, so a failure does not hand it a
    // null pointer.
    if (device->GetRenderTarget(0, &surface) >= 0) s_raster.D3D9SetD3DObject(surface);
    surface = nullptr;
    if (device->GetDepthStencilSurface(&surface) >= 0) s_zRaster.D3D9SetD3DObject(surface);
    Camera::D3D9RestoreResources();
    RasterAccess::RestoreRestoreList();
    DynamicVertexBufferManager::RestoreResources();
    DynamicIndexBufferManager::RestoreResources();
    if (S::m_vertexShader != nullptr) device->SetVertexShader(S::m_vertexShader);
    if (S::m_pixelShader != nullptr) device->SetPixelShader(S::m_pixelShader);
}

// Waits until the device is no longer lost, releases its resources, and resets it until that
// works. It does not require a loss: with a healthy device the wait ends at once and the reset
// still happens, which is how Reset and D3D9WindowResized apply new present parameters. The call
// blocks, for as long as the device stays lost.
bool Device::D3D9RecoverLostDevice() {
    IDirect3DDevice9* device = S::m_d3d9Device;
    if (device == nullptr) return false;
    HRESULT previous = 0;
    bool released = false;
    uint32_t refused = 0;
    for (;;) {
        HRESULT hr;
        do {
            PumpWindowMessages();
            hr = device->TestCooperativeLevel();
            // Only a change of result is traced, so a long loss gives one line and not one for
            // each pass.
            if (hr != previous)
                QV_TRACE("D3D9Device", "D3D9Device:Test State: %d D3DERR_DEVICELOST: %d D3DERR_DEVICENOTRESET: %d\n",
                         int(hr), int(D3DERR_DEVICELOST), int(D3DERR_DEVICENOTRESET));
            previous = hr;
        } while (hr == D3DERR_DEVICELOST);
        // The resources are released once for the whole call; further passes only repeat the
        // reset.
        if (!released) {
            released = true;
            ReleaseDeviceResources();
        }
        hr = device->Reset(&S::m_presentParams);
        if (hr == D3D_OK) break;
        // A reset that failed because the device was lost again does not count as refused. The
        // first 63 refusals lead to another try; the 64th gives up and returns false, with the
        // resources still released.
        if (device->TestCooperativeLevel() != D3DERR_DEVICELOST && ++refused >= kMaxRefusedResets) {
            QV_TRACE("D3D9Device", "The device refuses to reset (error 0x%x)\n", unsigned(hr));
            return false;
        }
    }
    RestoreDeviceResources();
    return true;
}

// Updates only the sizes recorded in the rasters; the surfaces behind them come from the reset.
void Device::ResizeRasters(uint32_t width, uint32_t height) {
    RasterAccess::SetSize(s_raster, uint16_t(width), uint16_t(height));
    RasterAccess::SetSize(s_zRaster, uint16_t(width), uint16_t(height));
}

// Applies new parameters to a started device. Vertex processing and thread safety are fixed when a
// device is created and a reset cannot change them, hence the assertions that they match the
// current values; with mixed processing the software flag may differ.
int Device::Reset(const Parameters& parameters) {
    QV_ASSERT(STATE_START == m_state);
    if (m_state != STATE_START) return 0;
    [[maybe_unused]] const int valid = parameters.Validate();
    QV_ASSERT(valid);
    QV_ASSERT(parameters.mixedVertexProcessing == m_parameters.mixedVertexProcessing);
    QV_ASSERT((m_parameters.mixedVertexProcessing) ||
              (parameters.softwareVertexProcessing == m_parameters.softwareVertexProcessing));
    QV_ASSERT(parameters.enableMultithreadSafe == m_parameters.enableMultithreadSafe);
    // The comparison has to come before the assignment below, which overwrites the old size.
    const bool resized = parameters.width != m_parameters.width || parameters.height != m_parameters.height;
    m_parameters = parameters;
    qvg_SetPresent(m_parameters);
    D3D9RecoverLostDevice();
    if (resized) ResizeRasters(m_parameters.width, m_parameters.height);
    return 1;
}

int Device::ValidateVideoMode(const Parameters& parameters) {
    QV_REPORT_DEPRECATED("Use qv::graphics::Device::Parameters::Validate()");
    return parameters.Validate();
}

int Device::SetVideoMode(const Parameters& parameters) {
    QV_REPORT_DEPRECATED(
        "Use qv::graphics::Device::Reset() after Device::Start, and Device::Start(const Device::Parameters &) "
        "before.");
    if (!ValidateVideoMode(parameters)) {
        QV_PRINT(nullptr, "Video mode was not validated\n");
        return 0;
    }
    const bool resized = parameters.width != m_parameters.width || parameters.height != m_parameters.height;
    m_parameters = parameters;
    // Before the start, storing the parameters is all there is to do, and that counts as success.
    if (m_state != STATE_START) return 1;
    qvg_SetPresent(m_parameters);
    D3D9RecoverLostDevice();
    if (resized) ResizeRasters(m_parameters.width, m_parameters.height);
    return 1;
}

// Reacts to a window's new size. For the device window the size becomes part of the parameters; a
// call with an unchanged size is ignored unless the device is waiting for a reset.
void Device::D3D9WindowResized(uint32_t window, uint16_t width, uint16_t height) {
    if (m_state != STATE_START) return;
    const bool deviceWindow = window == S::m_windowHandle;
    if (deviceWindow) {
        if (width == m_parameters.width && height == m_parameters.height &&
            S::m_d3d9Device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET)
            return;
        m_parameters.width = width;
        m_parameters.height = height;
        qvg_SetPresent(m_parameters);
    }
    // Another window gets here with the parameters unchanged, and the device is still reset, with
    // everything on it released and rebuilt. Resize calls are therefore costly.
    D3D9RecoverLostDevice();
    if (deviceWindow) ResizeRasters(width, height);
}

int32_t Device::ResizeHandler(uint32_t window, int32_t width, int32_t height) {
    // A minimised window may report a size of 0, and that must not reach the back buffer. The
    // check also keeps negative values out of the 16-bit casts below.
    if (m_state != STATE_START || window != S::m_windowHandle || width <= 0 || height <= 0) return 0;
    D3D9WindowResized(window, uint16_t(width), uint16_t(height));
    return 1;
}

// A single attempt with the stored present parameters: unlike D3D9RecoverLostDevice, it neither
// waits nor repeats. If the reset fails, the resources stay released and the caller gets
// Direct3D's error.
int32_t Device::D3D9ResetDevice() {
    if (S::m_d3d9Device == nullptr) return D3DERR_INVALIDCALL;
    // Direct3D refuses a reset while default-pool objects or device surfaces
    // are held, so they go first; after a reset that worked they come back.
    ReleaseDeviceResources();
    const HRESULT hr = S::m_d3d9Device->Reset(&S::m_presentParams);
    if (hr == D3D_OK) RestoreDeviceResources();
    return hr;
}

// Before the start the choice is only recorded, for use when the device is created. Afterwards it
// is switched on the device as well, which Direct3D allows only with mixed processing.
void Device::D3D9SetSoftwareVertexProcessingMode(bool enable) {
    if (uint32_t(enable) == m_parameters.softwareVertexProcessing) return;
    if (m_state == STATE_START) {
        QV_ASSERT_MSG(0 != m_parameters.D3D9GetMixedVertexProcessingMode(),
                      "Changing the software vertex processing mode, after Device::Start, can only be done with a "
                      "mixed vertex processing device.");
        S::m_d3d9Device->SetSoftwareVertexProcessing(enable ? 1 : 0);
    }
    m_parameters.softwareVertexProcessing = enable ? 1 : 0;
}

// Holds the CPU back until an earlier frame is finished, then opens the scene. Slot 0 belongs to
// the frame that ended last and slot 1 to the one before. After frames 9 and 10, a setting of 1
// waits for frame 10 and a setting of 2 for frame 9; with 3 or more there is no wait.
bool Device::SceneBegin() {
    IDirect3DDevice9* device = S::m_d3d9Device;
    if (device == nullptr) return false;
    const uint32_t numFramesToBuffer = m_parameters.numFramesToBuffer;
    QV_ASSERT(numFramesToBuffer >= 1);
    if (numFramesToBuffer == 1 || numFramesToBuffer == 2) {
        IDirect3DQuery9*& event = S::m_previousFramesEvents[numFramesToBuffer - 1];
        if (event != nullptr) {
            // Only S_FALSE means still pending. An error such as a lost device also ends the loop,
            // so it cannot hang here.
            while (event->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
            }
            event->Release();
            // An empty slot tells D3D9IsFrameComplete that this frame is done.
            event = nullptr;
        }
    }
    return device->BeginScene() >= 0;
}

// Closes the scene and marks its end in the command stream with a new event query. The queries
// move down one slot first, and the oldest is released, so at most two exist.
void Device::SceneEnd() {
    IDirect3DDevice9* device = S::m_d3d9Device;
    if (device == nullptr) return;
    device->EndScene();
    if (S::m_previousFramesEvents[1] != nullptr) S::m_previousFramesEvents[1]->Release();
    S::m_previousFramesEvents[1] = S::m_previousFramesEvents[0];
    S::m_previousFramesEvents[0] = nullptr;
    if (device->CreateQuery(D3DQUERYTYPE_EVENT, &S::m_previousFramesEvents[0]) >= 0) {
        QV_ASSERT(D3D9ActiveState::m_previousFramesEvents[0]);
        if (S::m_previousFramesEvents[0] != nullptr) S::m_previousFramesEvents[0]->Issue(D3DISSUE_END);
    } else {
        // Without a query the frame cannot be waited for; SceneBegin skips an empty slot.
        S::m_previousFramesEvents[0] = nullptr;
    }
    // The count goes up last, so a frame's number is the count during its scene, and slot 0 always
    // belongs to count - 1 afterwards.
    ++S::m_frameCounter;
}

uint32_t Device::GetFrameCount() { return S::m_frameCounter; }

// Answers without waiting, by the two queries that SceneEnd keeps. With a count of 11, frame 11 is
// not finished yet, frame 10 is looked up in slot 0 and frame 9 in slot 1; frames before that have
// no query left and count as complete.
bool Device::D3D9IsFrameComplete(uint32_t frame) {
    const uint32_t counter = S::m_frameCounter;
    if (frame >= counter) return false;
    // The flush flag pushes the queued commands to the driver; without it a caller that polls in a
    // loop might wait for commands that were never sent.
    auto poll = [](IDirect3DQuery9* event) { return event->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_OK; };
    if (frame == counter - 1) {
        if (S::m_previousFramesEvents[0] == nullptr) return true;
        if (!poll(S::m_previousFramesEvents[0])) return false;
        // The GPU works in order, so once the newest frame is done the older one is too, and both
        // queries can go.
        ReleaseFrameEvents();
        return true;
    }
    // With a count of 1 the subtraction wraps round, but no frame below the count can equal that
    // value, so nothing is matched by mistake.
    if (frame == counter - 2) {
        IDirect3DQuery9*& event = S::m_previousFramesEvents[1];
        if (event == nullptr) return true;
        if (!poll(event)) return false;
        event->Release();
        event = nullptr;
        return true;
    }
    return true;
}

// Puts a fresh event at the end of the command stream and spins until the GPU has passed it. It
// uses a query of its own, so the two frame queries are not touched.
int32_t Device::BlockUntilIdle() {
    IDirect3DDevice9* device = S::m_d3d9Device;
    QV_ASSERT_MSG(D3D9ActiveState::m_d3d9Device, "Direct3D device is no longer valid");
    if (device == nullptr) return D3DERR_INVALIDCALL;
    // With a null pointer CreateQuery makes nothing and only tells whether the query type is
    // supported.
    const HRESULT supported = device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr);
    if (supported < 0) return supported;
    IDirect3DQuery9* pEventQuery = nullptr;
    device->CreateQuery(D3DQUERYTYPE_EVENT, &pEventQuery);
    QV_ASSERT(pEventQuery);
    if (pEventQuery == nullptr) return E_FAIL;
    pEventQuery->Issue(D3DISSUE_END);
    // As in SceneBegin, an error ends the wait too, and the method then still returns 0.
    while (pEventQuery->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
    }
    pEventQuery->Release();
    return 0;
}

// Shows a camera raster, through its own swap chain if it has one and otherwise through the
// device's. The result is that of the present itself, so a caller sees D3DERR_DEVICELOST even when
// the recovery has already brought the device back.
int32_t Device::Present(Raster* raster) {
    IDirect3DDevice9* device = S::m_d3d9Device;
    if (device == nullptr || raster == nullptr) return D3DERR_INVALIDCALL;
    QV_ASSERT_MSG((raster->GetType() & Raster::TYPE_BASE_TYPE_MASK) == Raster::TYPE_CAMERA,
                  "Can only get the swap chain from a camera raster");
    IDirect3DSwapChain9* swapChain = RasterAccess::GetSwapChain(*raster);
    const HRESULT hr = swapChain != nullptr ? swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0)
                                            : device->Present(nullptr, nullptr, nullptr, nullptr);
    if (hr == D3DERR_DEVICELOST) D3D9RecoverLostDevice();
    // The dynamic buffers move on after every present, failed ones included, and only after a
    // recovery has restored their resources.
    DynamicIndexBufferManager::NextFrame();
    DynamicVertexBufferManager::NextFrame();
    return hr;
}

bool Device::D3D9CheckBackBufferFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                       D3DFORMAT backBufferFormat, bool windowed) {
    IDirect3D9* d3d = S::m_d3d9;
    if (d3d == nullptr || d3d->CheckDeviceType(adapter, type, displayFormat, backBufferFormat, windowed) < 0)
        return false;
    // The conversion query is made only for differing formats, as in Validate.
    return displayFormat == backBufferFormat ||
           d3d->CheckDeviceFormatConversion(adapter, type, displayFormat, backBufferFormat) >= 0;
}

bool Device::D3D9CheckDepthStencilFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) {
    IDirect3D9* d3d = S::m_d3d9;
    if (d3d == nullptr) return false;
    // Two questions in turn: whether the format can be a depth surface at all in this display
    // mode, and then whether it works together with the render target's format.
    if (d3d->CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depthFormat) < 0)
        return false;
    return d3d->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat, depthFormat) >= 0;
}

// The adapter and device type come from the capability record, which a caps file can replace; the
// assertions check that they still match the current parameters.
bool Device::D3D9CheckTextureFormatSupported(D3DFORMAT format, bool renderTarget, D3DFORMAT adapterFormat) {
    const D3DCAPS9& caps = DevCapsManager::GetD3DCAPS9();
    QV_ASSERT(DevCapsManager::GetD3DCAPS9().AdapterOrdinal == m_parameters.adapter);
    QV_ASSERT(DevCapsManager::GetD3DCAPS9().DeviceType == m_parameters.deviceType);
    // A format of 0 stands for the current adapter format.
    if (adapterFormat == 0) adapterFormat = m_parameters.adapterFormat;
    return S::m_d3d9 != nullptr &&
           S::m_d3d9->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, adapterFormat,
                                        renderTarget ? DWORD(D3DUSAGE_RENDERTARGET) : DWORD(0), D3DRTYPE_TEXTURE, format) >= 0;
}

bool Device::D3D9CheckCubeTextureFormatSupported(D3DFORMAT format, bool renderTarget, D3DFORMAT adapterFormat) {
    const D3DCAPS9& caps = DevCapsManager::GetD3DCAPS9();
    // Devices without cube maps are turned away by their caps before any format is asked about.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) == 0) {
        QV_TRACE("D3D9Device", "Cube maps not supported by device capabilities\n");
        return false;
    }
    if (adapterFormat == 0) adapterFormat = m_parameters.adapterFormat;
    return S::m_d3d9 != nullptr &&
           S::m_d3d9->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, adapterFormat,
                                        renderTarget ? DWORD(D3DUSAGE_RENDERTARGET) : DWORD(0), D3DRTYPE_CUBETEXTURE, format) >= 0;
}

// Gives the number of samplers, not the highest index, for a pixel shader version word: 0xFFFF0101
// gives 4, 0xFFFF0104 gives 6 and 0xFFFF0200 gives 16. Words up to 0xFFFF0000, which include 0 and
// vertex shader versions, and unknown versions give the device's number of blend stages.
uint32_t Device::D3D9GetMaxSamplerStage(uint32_t version) {
    const uint32_t blendStages = DevCapsManager::GetD3DCAPS9().MaxTextureBlendStages;
    uint32_t numSamplerStages = blendStages;
    if (version > 0xFFFF0000u) {
        switch (version) {
            case 0xFFFF0101u:
            case 0xFFFF0102u:
            case 0xFFFF0103u: numSamplerStages = 4; break;
            case 0xFFFF0104u: numSamplerStages = 6; break;
            case 0xFFFF0200u:
            case 0xFFFF0261u:
            case 0xFFFF0300u: numSamplerStages = 16; break;
            default:
                QV_TRACE("D3D9Device",
                         "Unable to identity pixel shader version 0x%x - using MaxTextureBlendStages (%d)\n",
                         unsigned(version), int(blendStages));
                break;
        }
    }
    QV_ASSERT(numSamplerStages > 0);
    return numSamplerStages;
}

// Replaces the capability record only; the device itself and the current parameters stay as they
// are.
int Device::D3D9LoadDeviceCapsFromFile(const char* path) {
    if (!DevCapsManager::LoadDevCaps(path)) {
        QV_ASSERT_MSG(0, "Unable to open capabilities file at '%s'", path);
        return 0;
    }
    if (s_outputCapsInfo) {
        QV_TRACE("D3D9Device", "Using D3D9 device caps from '%s'\n", path);
        if (!PrintCapabilities()) return 0;
    }
    return 1;
}

bool Device::PrintSelectedDevice() {
    // Static, because the structure is over a kilobyte in size; its contents are refreshed on each
    // call.
    static D3DADAPTER_IDENTIFIER9 identifier;
    if (S::m_d3d9 == nullptr || S::m_d3d9->GetAdapterIdentifier(m_parameters.adapter, 0, &identifier) < 0)
        return false;
    const D3DPRESENT_PARAMETERS& pp = S::m_presentParams;
    QV_TRACE("D3D9Device", "D3D9Device:D3D9 Device Selected Info: %s\n", identifier.Description);
    QV_TRACE("D3D9Device", "D3D9Device:------------------------------------------------------------------------------\n");
    QV_TRACE("D3D9Device", "D3D9Device:   VendorID: 0x%08X\n", unsigned(identifier.VendorId));
    QV_TRACE("D3D9Device", "D3D9Device:   DeviceID: 0x%08X\n", unsigned(identifier.DeviceId));
    // Each half of the version holds two 16-bit numbers; a high part of 0x0006000E prints as 6.14.
    QV_TRACE("D3D9Device", "D3D9Device:   Driver version: %u.%u.%u.%u\n",
             unsigned(identifier.DriverVersionHighPart >> 16), unsigned(identifier.DriverVersionHighPart & 0xFFFF),
             unsigned(identifier.DriverVersionLowPart >> 16), unsigned(identifier.DriverVersionLowPart & 0xFFFF));
    // The rate is the one in the present parameters, so a windowed device shows 0 Hz.
    QV_TRACE("D3D9Device", "D3D9Device:   Resolution: %ux%ux%u %uHz\n", unsigned(m_parameters.width),
             unsigned(m_parameters.height), unsigned(BitsPerPixel(m_parameters.backBufferFormat)),
             unsigned(pp.FullScreen_RefreshRateInHz));
    QV_TRACE("D3D9Device", "D3D9Device:   Interval: 0x%08X\n", unsigned(pp.PresentationInterval));
    QV_TRACE("D3D9Device", "D3D9Device:   MultiSample Levels: %u\n", unsigned(pp.MultiSampleType));
    QV_TRACE("D3D9Device", "D3D9Device:   MultiSample Quality: %u\n", unsigned(pp.MultiSampleQuality));
    QV_TRACE("D3D9Device", "D3D9Device:   BackBuffer format: %u (%u bits)\n", unsigned(pp.BackBufferFormat),
             unsigned(BitsPerPixel(pp.BackBufferFormat)));
    QV_TRACE("D3D9Device", "D3D9Device:   ZBuffer format: %u (%u bits)\n", unsigned(pp.AutoDepthStencilFormat),
             unsigned(BitsPerPixel(pp.AutoDepthStencilFormat)));
    return true;
}

// Prints the capability record by table: the caps are written out in their stored form, and each
// table entry names a field by its offset in those bytes and says how to format it.
bool Device::PrintCapabilities() {
    const D3DCAPS9& caps = DevCapsManager::GetD3DCAPS9();
    QV_TRACE("D3D9Device", "D3D9Device:   Hardware T&L: %u\n", unsigned((caps.DevCaps >> 16) & 1));
    QV_TRACE("D3D9Device", "D3D9Device:   Pure Device: %u\n", unsigned((caps.DevCaps >> 20) & 1));
    uint8_t stored[kCaps9StoredSize];
    WriteCaps9(caps, stored);
    // The word is copied out, since the byte array need not be aligned for a 32-bit read.
    auto word = [&](uint32_t offset) {
        uint32_t v;
        std::memcpy(&v, stored + offset, 4);
        return v;
    };
    auto print = [&](const char* prefix, const CapsField& field, uint32_t base) {
        const uint32_t v = word(base + field.offset);
        switch (field.kind) {
            case CapsFieldKind::Float: {
                float f;
                std::memcpy(&f, &v, 4);
                QV_TRACE("D3D9Device", "D3D9Device:   %s%s: %f\n", prefix, field.name, double(f));
                break;
            }
            case CapsFieldKind::Int: QV_TRACE("D3D9Device", "D3D9Device:   %s%s: %i\n", prefix, field.name, int(v)); break;
            case CapsFieldKind::Uint: QV_TRACE("D3D9Device", "D3D9Device:   %s%s: %u\n", prefix, field.name, v); break;
            default: QV_TRACE("D3D9Device", "D3D9Device:   %s%s: %X\n", prefix, field.name, v); break;
        }
    };
    size_t count = 0;
    const CapsField* fields = Caps9Fields(&count);
    for (size_t i = 0; i < count; ++i) {
        const CapsField& field = fields[i];
        // The two nested shader caps structures have tables of their own, with offsets relative to
        // the structure, so the parent's offset goes in as the base.
        if (field.kind == CapsFieldKind::VsCaps20 || field.kind == CapsFieldKind::PsCaps20) {
            const bool vs = field.kind == CapsFieldKind::VsCaps20;
            size_t n = 0;
            const CapsField* nested = vs ? VsCaps20Fields(&n) : PsCaps20Fields(&n);
            for (size_t k = 0; k < n; ++k) {
                // The entry is copied because the table is constant and the first name is replaced
                // for printing.
                CapsField named = nested[k];
                if (k == 0) named.name = vs ? "caps" : "Caps";
                print(vs ? "VS20Caps." : "PS20Caps.", named, field.offset);
            }
            continue;
        }
        print("", field, 0);
    }
    return true;
}

}  // namespace qv::graphics
