// The one graphics device of the process. It is not an object that callers
// hold: its operations are static and its data process-wide, used from the
// thread that owns the game's window only. Initialize makes the Direct3D 9
// object (from whichever back end is installed) and picks adapter, device
// type and depth format; Start makes the device for the window given with
// D3D9SetWindowHandle and starts what lives on it; Stop and Release undo
// them. A lost device is noticed by Present, Reset and window resizes, whose
// recovery pumps the thread's window messages until the device is back.
#pragma once

#include <cstdint>

#include "engine/core/debug/assert.h"
#include "engine/graphics/raster.h"
#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/d3d9_types.h"

namespace qv::graphics {

class Device {
  public:
    enum State : uint32_t { STATE_COLD = 0, STATE_INITIALIZE = 1, STATE_START = 2 };

    // Sizes of preset parameters; SIZE_NONE leaves width and height 0, the
    // window's client size.
    enum SizePreset : uint32_t {
        SIZE_1600x1200 = 0,
        SIZE_1280x1024 = 1,
        SIZE_1024x768 = 2,
        SIZE_800x600 = 3,
        SIZE_640x480 = 4,
        SIZE_NONE = 5,
    };

    // What the device is started or reset with: fifteen 32-bit fields.
    struct Parameters {
        Parameters() = default;
        // The current parameters with a preset size and default options.
        explicit Parameters(uint32_t preset);

        void SetWidth(uint32_t w) { width = w; }
        void SetHeight(uint32_t h) { height = h; }
        uint32_t D3D9GetMixedVertexProcessingMode() const { return mixedVertexProcessing; }
        // Checks the combination against the Direct3D object; 0 after a trace.
        int Validate() const;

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
        uint32_t numFramesToBuffer = 0;  // frames the CPU may run ahead; 1 or 2 take effect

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

    using ResourcesCallback = void (*)();

    // Life cycle.
    static int Initialize();
    static void D3D9SetWindowHandle(uint32_t window);
    static uint32_t D3D9GetWindowHandle();
    static int Start(const Parameters& parameters);
    static int StartInternal(const Parameters& parameters);
    static uint32_t Stop();
    static uint32_t Release();
    static int Reset(const Parameters& parameters);
    static int32_t D3D9ResetDevice();
    static void D3D9WindowResized(uint32_t window, uint16_t width, uint16_t height);
    // The skeleton's resize entry point: 1 when the device took the new size.
    static int32_t ResizeHandler(uint32_t window, int32_t width, int32_t height);
    static int SetVideoMode(const Parameters& parameters);
    static int ValidateVideoMode(const Parameters& parameters);
    static void D3D9SetSoftwareVertexProcessingMode(bool enable);
    static bool IsStarted() { return m_state == STATE_START; }
    static State GetState() { return m_state; }
    static Parameters& GetCurrentParameters() { return m_parameters; }
    static void GetCurrentParameters(Parameters& out) { out = m_parameters; }

    // Per frame.
    static bool SceneBegin();
    static void SceneEnd();
    static int32_t Present(Raster* raster);
    static int32_t BlockUntilIdle();
    static uint32_t GetFrameCount();
    static bool D3D9IsFrameComplete(uint32_t frame);
    static void SetReleaseResourcesCallback(ResourcesCallback callback) { s_releaseCallback = callback; }
    static ResourcesCallback GetReleaseResourcesCallback() { return s_releaseCallback; }
    static void SetRestoreResourcesCallback(ResourcesCallback callback) { s_restoreCallback = callback; }
    static ResourcesCallback GetRestoreResourcesCallback() { return s_restoreCallback; }
    // Brings a lost device back; false only when Direct3D keeps refusing
    // the reset for another reason than a lost device.
    static bool D3D9RecoverLostDevice();

    // Queries.
    static Raster* GetRaster() { return &s_raster; }
    static Raster* GetZBuffer() { return &s_zRaster; }
    static Raster* GetZRaster() { return &s_zRaster; }
    static uint32_t D3D9GetNumAdapters() { return s_numAdapters; }
    static d3d9::D3DDISPLAYMODE D3D9GetDesktopDisplayMode() { return s_desktopMode; }
    static bool D3D9CheckBackBufferFormat(uint32_t adapter, d3d9::D3DDEVTYPE type, d3d9::D3DFORMAT displayFormat,
                                          d3d9::D3DFORMAT backBufferFormat, bool windowed);
    static bool D3D9CheckDepthStencilFormat(uint32_t adapter, d3d9::D3DDEVTYPE type, d3d9::D3DFORMAT adapterFormat,
                                            d3d9::D3DFORMAT renderTargetFormat, d3d9::D3DFORMAT depthFormat);
    static bool D3D9CheckTextureFormatSupported(d3d9::D3DFORMAT format, bool renderTarget,
                                                d3d9::D3DFORMAT adapterFormat);
    static bool D3D9CheckCubeTextureFormatSupported(d3d9::D3DFORMAT format, bool renderTarget,
                                                    d3d9::D3DFORMAT adapterFormat);
    // Sampler stages for a pixel-shader version token; versions up to
    // 0xFFFF0000 give the device's texture-blend stage count.
    static uint32_t D3D9GetMaxSamplerStage(uint32_t pixelShaderVersion);
    static int D3D9LoadDeviceCapsFromFile(const char* path);
    static uint64_t D3D9GetStartCounter() { return s_startCounter; }

    static void D3D9SetDumpHLSLSourceToFile(bool on) { s_dumpHLSLSource = on; }
    static bool D3D9GetDumpHLSLSourceToFile() { return s_dumpHLSLSource; }
    static void D3D9SetOutputGeneratedShaderCode(bool on) { s_outputShaderCode = on; }
    static bool D3D9GetOutputGeneratedShaderCode() { return s_outputShaderCode; }
    static void D3D9SetOutputD3DDeviceCapsInfo(bool on) { s_outputCapsInfo = on; }
    static bool D3D9GetOutputD3DDeviceCapsInfo() { return s_outputCapsInfo; }

    static d3d9::IDirect3D9* D3D9GetDirect3D();
    static d3d9::IDirect3DDevice9* D3D9GetDevice();

    // The present parameters derived from `parameters` (also stored in the
    // active state).
    static void qvg_SetPresent(const Parameters& parameters);

  private:
    static void ReleaseFrameEvents();
    // The two halves of a reset: what Direct3D wants gone first, and what
    // comes back afterwards.
    static void ReleaseDeviceResources();
    static void RestoreDeviceResources();
    static bool PrintSelectedDevice();
    static bool PrintCapabilities();
    static void ResizeRasters(uint32_t width, uint32_t height);

    static inline State m_state = STATE_COLD;
    static Parameters m_parameters;
    static inline Raster s_raster;
    static inline Raster s_zRaster;
    static inline uint32_t s_numAdapters = 0;
    static inline d3d9::D3DDISPLAYMODE s_desktopMode = {};
    static inline ResourcesCallback s_releaseCallback = nullptr;
    static inline ResourcesCallback s_restoreCallback = nullptr;
    static inline uint64_t s_startCounter = 0;
    static inline bool s_dumpHLSLSource = false;
    static inline bool s_outputShaderCode = true;
    static inline bool s_outputCapsInfo = true;
};

}  // namespace qv::graphics
