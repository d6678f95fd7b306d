// The recording device: an IDirect3DDevice9 that keeps its state for tests
// to read, logs every call and enforces the Direct3D rules (see Rule).
//
// Lost-device model: a loss requested through the fault plan takes effect at
// the next Present, TestCooperativeLevel, Reset, BeginScene, Clear, draw,
// creation, lock or query call (state setters do not look). TestCooperativeLevel then answers
// D3DERR_DEVICELOST the requested number of times and D3DERR_DEVICENOTRESET
// afterwards; Present answers D3DERR_DEVICELOST until a Reset succeeds, and
// Reset succeeds only once no default-pool object is held.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/recording_log.h"
#include "platform/d3d9/recording_objects.h"
#include "platform/d3d9/render_sink.h"

namespace d3d9 {

class RecordingBackend;
class RecordingDirect3D;
struct RecordingAdapter;

class RecordingDevice final : public IDirect3DDevice9 {
public:
    enum class Cooperation { Operational, Lost, NotReset };

    struct StreamBinding {
        RecordingVertexBuffer* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };

    static constexpr UINT kTextureSlots = 21;  // 16 pixel samplers, the displacement map and 4 vertex samplers
    static constexpr UINT kMaxStreams = 16;
    static constexpr UINT kMaxRenderTargets = 4;

    RecordingDevice(RecordingBackend& backend, RecordingDirect3D& direct3d, const RecordingAdapter& adapter,
                    const D3DDEVICE_CREATION_PARAMETERS& creation, const D3DCAPS9& caps);
    // Checks (and completes, as Direct3D does) the parameters of CreateDevice.
    HRESULT ValidatePresentForCreation(D3DPRESENT_PARAMETERS* parameters) {
        return ValidatePresent(parameters, Call::CreateDevice, false);
    }
    // Builds the device surfaces; false when they cannot be made.
    bool Start(const D3DPRESENT_PARAMETERS& parameters);

    // ---- What tests read -------------------------------------------------------
    RecordingBackend& Backend() { return m_backend; }
    const D3DCAPS9& Caps() const { return m_caps; }
    Cooperation State() const { return m_cooperation; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_present; }
    bool InScene() const { return m_inScene; }
    uint32_t PresentCount() const { return m_presents; }
    BOOL SoftwareVertexProcessing() const { return m_softwareVertexProcessing; }
    DWORD RenderState(D3DRENDERSTATETYPE state) const { return m_renderStates[state & 0xFF]; }
    DWORD TextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;
    DWORD SamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const;
    // Handles of what is bound, 0 for nothing.
    uint32_t TextureHandle(DWORD sampler) const;
    uint32_t RenderTargetHandle(DWORD index) const;
    uint32_t DepthStencilHandle() const;
    uint32_t IndicesHandle() const;
    uint32_t DeclarationHandle() const;
    uint32_t VertexShaderHandle() const;
    uint32_t PixelShaderHandle() const;
    StreamBinding Stream(UINT stream) const { return stream < kMaxStreams ? m_streams[stream] : StreamBinding{}; }
    const D3DVIEWPORT9& Viewport() const { return m_viewport; }
    // Null when never set.
    const D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE state) const;
    const PALETTEENTRY* Palette(UINT number) const;
    UINT CurrentPalette() const { return m_currentPalette; }
    // Shader constant registers: four values per float or int register.
    const std::vector<float>& VertexConstantsF() const { return m_vsF; }
    const std::vector<int>& VertexConstantsI() const { return m_vsI; }
    const std::vector<BOOL>& VertexConstantsB() const { return m_vsB; }
    const std::vector<float>& PixelConstantsF() const { return m_psF; }
    const std::vector<int>& PixelConstantsI() const { return m_psI; }
    const std::vector<BOOL>& PixelConstantsB() const { return m_psB; }
    // Pixel samplers usable with the caps' shader version.
    UINT PixelSamplerLimit() const;
    // Objects alive on this device that block a Reset, by kind name.
    std::vector<const char*> ResetBlockers() const;

    // ---- IUnknown / IDirect3DDevice9 ---------------------------------------------
    ULONG AddRef() override;
    ULONG Release() override;
    uint32_t GetHandle() const override { return m_handle; }

    HRESULT TestCooperativeLevel() override;
    HRESULT EvictManagedResources() override;
    HRESULT ValidateDevice(DWORD* numPasses) override;
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) override;
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** texture) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD multiSampleQuality, BOOL discard, IDirect3DSurface9** surface) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override;
    HRESULT SetCurrentTexturePalette(UINT paletteNumber) override;

    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;

    // ---- For the device's objects ------------------------------------------------
    // Logs a call and returns its result.
    HRESULT Record(Call call, HRESULT result, uint32_t handle = 0, uint32_t a0 = 0, uint32_t a1 = 0,
                   uint32_t a2 = 0, uint32_t a3 = 0);
    // Records a broken rule, logs the call as failed with D3DERR_INVALIDCALL.
    HRESULT Refuse(Rule rule, Call call, uint32_t handle, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // True when the fault plan fails this call now (result in `result`).
    bool Injected(Call call, HRESULT* result);
    // Applies a pending loss from the fault plan.
    void PollFaults();
    bool Lost() const { return m_cooperation != Cooperation::Operational; }
    RenderSink* Sink() const;
    // What draws read, for a drawing back end.
    RecordingTextureBase* BoundTexture(DWORD sampler) const;
    RecordingSurfaceBase* BoundRenderTarget(DWORD index) const {
        return index < kMaxRenderTargets ? m_renderTargets[index] : nullptr;
    }
    RecordingSurfaceBase* BoundDepthStencil() const { return m_depthStencil; }
    RecordingIndexBuffer* BoundIndices() const { return m_indices; }
    RecordingVertexDeclaration* BoundDeclaration() const { return m_declaration; }
    RecordingVertexShader* BoundVertexShader() const { return m_vertexShader; }
    RecordingPixelShader* BoundPixelShader() const { return m_pixelShader; }
    UINT PitchAlignment() const;
    UINT EventBusyPolls() const;
    void Track(RecordedObject* object) { m_objects.push_back(object); }
    void Untrack(RecordedObject* object);

private:
    ~RecordingDevice();
    HRESULT ValidatePresent(D3DPRESENT_PARAMETERS* parameters, Call call, bool additional);
    bool BuildDeviceSurfaces();
    void DropDeviceSurfaces();
    void ReleaseBindings();
    void SetDefaultStates();
    int SamplerSlot(DWORD sampler) const;
    // True for an object made by another device.
    bool Foreign(const RecordedObject* object) const;
    HRESULT CheckTextureRequest(Call call, D3DRESOURCETYPE type, UINT width, UINT height, UINT depth, UINT* levels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool, ImageDescription* description);
    HRESULT CheckStreamsForDraw(Call call, UINT firstVertex, UINT vertexCount);
    template <class T>
    HRESULT SetConstants(Call call, std::vector<T>& registers, UINT width, UINT start, const T* data, UINT count);
    void BindSurface(RecordingSurfaceBase*& slot, RecordingSurfaceBase* surface);
    template <class T>
    void Bind(T*& slot, T* object);

    RecordingBackend& m_backend;
    RecordingDirect3D& m_direct3d;
    const RecordingAdapter& m_adapter;
    D3DDEVICE_CREATION_PARAMETERS m_creation;
    D3DCAPS9 m_caps;
    D3DPRESENT_PARAMETERS m_present{};
    ULONG m_refs = 1;
    uint32_t m_handle = 0;

    Cooperation m_cooperation = Cooperation::Operational;
    uint32_t m_lostPolls = 0;
    bool m_inScene = false;
    uint32_t m_presents = 0;
    BOOL m_softwareVertexProcessing = 0;

    RecordingSurface* m_backBuffer = nullptr;
    RecordingSurface* m_depthBuffer = nullptr;
    std::vector<RecordedObject*> m_objects;  // every live object of this device, its own surfaces too

    std::array<DWORD, 256> m_renderStates{};
    std::array<std::array<DWORD, 33>, 8> m_stageStates{};
    std::array<std::array<DWORD, 14>, kTextureSlots> m_samplerStates{};
    std::array<RecordingTextureBase*, kTextureSlots> m_textures{};
    std::array<RecordingSurfaceBase*, kMaxRenderTargets> m_renderTargets{};
    RecordingSurfaceBase* m_depthStencil = nullptr;
    std::array<StreamBinding, kMaxStreams> m_streams{};
    RecordingIndexBuffer* m_indices = nullptr;
    RecordingVertexDeclaration* m_declaration = nullptr;
    RecordingVertexShader* m_vertexShader = nullptr;
    RecordingPixelShader* m_pixelShader = nullptr;
    D3DVIEWPORT9 m_viewport{};
    std::map<uint32_t, D3DMATRIX> m_transforms;
    std::map<UINT, std::array<PALETTEENTRY, 256>> m_palettes;
    UINT m_currentPalette = 0xFFFF;
    std::vector<float> m_vsF, m_psF;
    std::vector<int> m_vsI, m_psI;
    std::vector<BOOL> m_vsB, m_psB;
};

}  // namespace d3d9
