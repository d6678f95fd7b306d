// The one graphics device of the process. It is not an object that callers
// hold: its operations are static and its data process-wide, used from the
// rendering thread only. Initialize makes the Direct3D 9 object (from
// whichever back end is installed), Start makes the device for the window
// given with D3D9SetWindowHandle, Stop and Release undo them.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/graphics/raster.h"
#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {

class Device {
  public:
    // What the device is started or reset with: fifteen 32-bit fields.
    // Sizes of default parameters; SIZE_NONE leaves width and height 0, the
    // window's client size.
    enum SizePreset : uint32_t {
        SIZE_1600x1200 = 0,
        SIZE_1280x1024 = 1,
        SIZE_1024x768 = 2,
        SIZE_800x600 = 3,
        SIZE_640x480 = 4,
        SIZE_NONE = 5,
    };

    struct Parameters {
        Parameters() = default;
        explicit Parameters(SizePreset preset);

        void SetWidth(uint32_t w) { width = w; }
        void SetHeight(uint32_t h) { height = h; }

        uint32_t adapter = 0;
        d3d9::D3DDEVTYPE deviceType = d3d9::D3DDEVTYPE_HAL;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t refreshRate = 0;
        d3d9::D3DFORMAT adapterFormat = d3d9::D3DFMT_UNKNOWN;
        d3d9::D3DFORMAT backBufferFormat = d3d9::D3DFMT_UNKNOWN;
        d3d9::D3DFORMAT depthStencilFormat = d3d9::D3DFMT_UNKNOWN;
        uint32_t numVSyncToWait = 0;  // 0: present at once, 1: wait for one vertical sync
        uint32_t fullScreen = 0;
        uint32_t lockableBackBuffer = 0;
        uint32_t softwareVertexProcessing = 0;
        uint32_t mixedVertexProcessing = 0;
        uint32_t enableMultithreadSafe = 0;
        uint32_t numFramesToBuffer = 0;

        // Only 0 and 1 are meaningful; any other count is reported and ignored.
        void SetNumVSyncToWait(uint32_t numVSyncToWait_) {
            if (numVSyncToWait_ == 0 || numVSyncToWait_ == 1) {
                numVSyncToWait = numVSyncToWait_;
            } else {
                QV_ASSERT_MSG((0), "Invalid number of vsyncs");
            }
        }
    };
    static_assert(sizeof(Parameters) == 15 * 4);

    // The depth raster made from the device's depth-stencil surface at start.
    static Raster* GetZRaster() { return &s_zRaster; }
    // The colour raster of the device's back buffer.
    static Raster* GetRaster() { return &s_raster; }

    // Makes the Direct3D object and reads the desktop mode of adapter 0.
    static bool Initialize();
    // Releases the Direct3D object; the device must be stopped.
    static void Release();

    static void D3D9SetWindowHandle(uint32_t window) { s_window = window; }
    static uint32_t D3D9GetWindowHandle() { return s_window; }
    static Parameters& GetCurrentParameters() { return s_current; }

    // Copies the parameters and starts the device with them.
    static bool Start(const Parameters& parameters);
    static bool StartInternal();
    static bool IsStarted() { return s_device != nullptr; }
    static void Stop();
    // Resets a started device with new parameters.
    static bool Reset(const Parameters& parameters);
    // Releases the surfaces the device holds and resets it with the current
    // presentation parameters; the Direct3D result.
    static int32_t D3D9ResetDevice();

    static void BlockUntilIdle();
    static bool SceneBegin();
    static void SceneEnd();
    static int32_t Present(Raster* raster);

    static uint32_t D3D9GetNumAdapters();
    static d3d9::D3DDISPLAYMODE D3D9GetDesktopDisplayMode() { return s_desktopMode; }
    static bool D3D9CheckBackBufferFormat(uint32_t adapter, d3d9::D3DDEVTYPE type, d3d9::D3DFORMAT displayFormat,
                                          d3d9::D3DFORMAT backBufferFormat, bool windowed);
    static bool D3D9CheckDepthStencilFormat(uint32_t adapter, d3d9::D3DDEVTYPE type, d3d9::D3DFORMAT displayFormat,
                                            d3d9::D3DFORMAT renderTargetFormat, d3d9::D3DFORMAT depthFormat);

    static void D3D9SetDumpHLSLSourceToFile(bool on) { s_dumpHLSLSource = on; }
    static bool D3D9GetDumpHLSLSourceToFile() { return s_dumpHLSLSource; }
    static void D3D9SetOutputGeneratedShaderCode(bool on) { s_outputShaderCode = on; }
    static bool D3D9GetOutputGeneratedShaderCode() { return s_outputShaderCode; }
    static void D3D9SetOutputD3DDeviceCapsInfo(bool on) { s_outputCapsInfo = on; }
    static bool D3D9GetOutputD3DDeviceCapsInfo() { return s_outputCapsInfo; }

    // The window's new client size: when the device runs in that window its
    // size follows and the device is reset. Returns 1 when it reset.
    static int32_t ResizeHandler(uint32_t window, int32_t width, int32_t height);

    static d3d9::IDirect3D9* D3D9GetDirect3D() { return s_direct3d; }
    static d3d9::IDirect3DDevice9* D3D9GetDevice() { return s_device; }

  protected:
    // Describes a surface of the device in one of its rasters.
    static void FillRaster(Raster& raster, d3d9::IDirect3DSurface9* surface, uint32_t type);
    static bool AcquireSurfaces();
    static void ReleaseSurfaces();
    static d3d9::D3DPRESENT_PARAMETERS MakePresentParameters(const Parameters& parameters);

    static inline Raster s_zRaster;
    static inline Raster s_raster;
    static Parameters s_current;
    static inline uint32_t s_window = 0;
    static inline d3d9::IDirect3D9* s_direct3d = nullptr;
    static inline d3d9::IDirect3DDevice9* s_device = nullptr;
    static inline d3d9::IDirect3DSurface9* s_backBuffer = nullptr;
    static inline d3d9::IDirect3DSurface9* s_depthSurface = nullptr;
    static inline d3d9::D3DPRESENT_PARAMETERS s_presentParameters = {};
    static inline d3d9::D3DDISPLAYMODE s_desktopMode = {};
    static inline bool s_dumpHLSLSource = false;
    static inline bool s_outputShaderCode = false;
    static inline bool s_outputCapsInfo = false;
};

}  // namespace qv::graphics
