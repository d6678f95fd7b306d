// The objects of the recording back end and their reference counting.
//
// A count has two parts: references the application holds and references
// that device bindings hold (SetTexture, SetStreamSource, ...). Both show in
// what AddRef and Release return, as in Direct3D 9. While the application
// holds an object, the object holds the device, so the device outlives every
// object that a caller can still reach; objects kept only by bindings die
// when unbound. Surfaces of textures and swap chains share their
// container's count; the device's own back buffer and depth surface are
// owned by the device and only counted.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/recording_log.h"

namespace d3d9 {

class RecordingBackend;
class RecordingDevice;

class RecordedObject {
public:
    RecordedObject(const RecordedObject&) = delete;
    RecordedObject& operator=(const RecordedObject&) = delete;

    ULONG AppAddRef();
    ULONG AppRelease();
    void BindAddRef();
    void BindRelease();

    ULONG Refs() const { return m_refs; }
    bool HeldByApplication() const { return m_refs > m_bindRefs; }
    uint32_t Handle() const { return m_handle; }
    RecordingDevice* Device() const { return m_device; }
    // True for objects that must be released before the device is reset.
    bool BlocksReset() const { return m_blocksReset; }
    virtual bool AnyLockOpen() const { return false; }
    virtual const char* KindName() const = 0;

protected:
    RecordedObject(RecordingDevice* device, bool blocksReset);
    virtual ~RecordedObject();
    void Register(IUnknown* self);
    // Called when the count reaches zero; device-owned objects stay.
    virtual void Destroy() { delete this; }

    RecordingDevice* m_device;

private:
    friend class RecordingDevice;
    ULONG m_refs = 1;
    ULONG m_bindRefs = 0;
    uint32_t m_handle = 0;
    bool m_blocksReset;
};

// Ties an interface to the shared counting.
template <class Interface>
class Recorded : public Interface, public RecordedObject {
public:
    ULONG AddRef() override { return AppAddRef(); }
    ULONG Release() override { return AppRelease(); }
    uint32_t GetHandle() const override { return Handle(); }

protected:
    Recorded(RecordingDevice* device, bool blocksReset) : RecordedObject(device, blocksReset) {
        Register(static_cast<IUnknown*>(this));
    }
};

// One level (or one face's level) of an image in CPU memory.
struct ImageLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t rowPitch = 0;
    uint32_t rowCount = 0;  // block rows for compressed formats
    uint32_t slicePitch = 0;
    std::vector<uint8_t> bytes;
    bool locked = false;
};

// What every image resource shares: format, usage, pool and its levels.
struct ImageDescription {
    D3DFORMAT format;
    FormatInfo info;
    DWORD usage;
    D3DPOOL pool;
    D3DRESOURCETYPE type;
    bool lockable;  // false for render targets and depth buffers that Direct3D will not lock
};

// Allocates the levels of an image; false when the size overflows.
bool BuildLevels(const ImageDescription& description, uint32_t width, uint32_t height, uint32_t depth,
                 uint32_t levels, uint32_t pitchAlignment, std::vector<ImageLevel>* out);

class RecordingSurfaceBase;

// ---- Surfaces ------------------------------------------------------------------

// What SetRenderTarget, Clear and GetRenderTargetData need of any surface.
class RecordingSurfaceBase : public IDirect3DSurface9 {
public:
    virtual ImageLevel& Level() = 0;
    virtual const ImageDescription& Description() const = 0;
    // The object whose count a binding of this surface holds.
    virtual RecordedObject& Owner() = 0;

protected:
    ~RecordingSurfaceBase() = default;
};

// A surface of its own: depth-stencil, offscreen plain, or the device's
// back buffer and depth surface (then owned by the device).
class RecordingSurface final : public Recorded<RecordingSurfaceBase> {
public:
    RecordingSurface(RecordingDevice* device, const ImageDescription& description, uint32_t width, uint32_t height,
                     bool ownedByDevice);

    bool Valid() const { return !m_levels.empty(); }
    ImageLevel& Level() override { return m_levels[0]; }
    const ImageDescription& Description() const override { return m_description; }
    RecordedObject& Owner() override { return *this; }
    bool AnyLockOpen() const override { return m_levels.size() == 1 && m_levels[0].locked; }
    const char* KindName() const override { return m_ownedByDevice ? "device surface" : "surface"; }
    bool OwnedByDevice() const { return m_ownedByDevice; }
    void DeleteOwned();

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

private:
    void Destroy() override;
    ImageDescription m_description;
    std::vector<ImageLevel> m_levels;
    bool m_ownedByDevice;
};

// A surface that stands for one level of a texture or a swap chain's back
// buffer; its count is its container's.
class ContainedSurface final : public RecordingSurfaceBase {
public:
    ContainedSurface(RecordingDevice* device, RecordedObject& container, IUnknown* containerInterface,
                     const ImageDescription& description, ImageLevel& level);
    ~ContainedSurface();
    ContainedSurface(const ContainedSurface&) = delete;
    ContainedSurface& operator=(const ContainedSurface&) = delete;

    ULONG AddRef() override { return m_container.AppAddRef(); }
    ULONG Release() override { return m_container.AppRelease(); }
    uint32_t GetHandle() const override { return m_handle; }
    ImageLevel& Level() override { return m_level; }
    const ImageDescription& Description() const override { return m_description; }
    RecordedObject& Owner() override { return m_container; }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

private:
    RecordingDevice* m_device;
    RecordedObject& m_container;
    ImageDescription m_description;
    ImageLevel& m_level;
    uint32_t m_handle;
};

// ---- Textures --------------------------------------------------------------------

// Textures of all three kinds: faces x levels of ImageLevel.
class TextureStore {
public:
    TextureStore(const ImageDescription& description, uint32_t faces) : m_description(description), m_faces(faces) {}
    bool Build(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t pitchAlignment);

    uint32_t LevelCount() const { return m_levelCount; }
    uint32_t FaceCount() const { return m_faces; }
    ImageLevel* Find(uint32_t face, uint32_t level);
    bool AnyLockOpen() const;
    const ImageDescription& Description() const { return m_description; }
    ContainedSurface* Surface(uint32_t face, uint32_t level, RecordingDevice* device, RecordedObject& owner,
                              IUnknown* ownerInterface);

private:
    ImageDescription m_description;
    uint32_t m_faces;
    uint32_t m_levelCount = 0;
    std::vector<ImageLevel> m_levels;  // face-major
    std::vector<ContainedSurface*> m_surfaces;

public:
    ~TextureStore();
};

// Something SetTexture can bind, with its description for the stage rules.
class RecordingTextureBase {
public:
    virtual RecordedObject& Object() = 0;
    virtual TextureStore& Store() = 0;

protected:
    ~RecordingTextureBase() = default;
};

class RecordingTexture final : public Recorded<IDirect3DTexture9>, public RecordingTextureBase {
public:
    RecordingTexture(RecordingDevice* device, const ImageDescription& description);
    TextureStore& Store() override { return m_store; }
    RecordedObject& Object() override { return *this; }
    bool AnyLockOpen() const override { return m_store.AnyLockOpen(); }
    const char* KindName() const override { return "texture"; }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return m_store.LevelCount(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

private:
    TextureStore m_store;
};

class RecordingCubeTexture final : public Recorded<IDirect3DCubeTexture9>, public RecordingTextureBase {
public:
    RecordingCubeTexture(RecordingDevice* device, const ImageDescription& description);
    TextureStore& Store() override { return m_store; }
    RecordedObject& Object() override { return *this; }
    bool AnyLockOpen() const override { return m_store.AnyLockOpen(); }
    const char* KindName() const override { return "cube texture"; }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return m_store.LevelCount(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

private:
    TextureStore m_store;
};

class RecordingVolumeTexture final : public Recorded<IDirect3DVolumeTexture9>, public RecordingTextureBase {
public:
    RecordingVolumeTexture(RecordingDevice* device, const ImageDescription& description);
    TextureStore& Store() override { return m_store; }
    RecordedObject& Object() override { return *this; }
    bool AnyLockOpen() const override { return m_store.AnyLockOpen(); }
    const char* KindName() const override { return "volume texture"; }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    DWORD GetLevelCount() override { return m_store.LevelCount(); }
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
    HRESULT UnlockBox(UINT level) override;

private:
    TextureStore m_store;
};

// ---- Buffers ---------------------------------------------------------------------

struct BufferStore {
    DWORD usage;
    D3DPOOL pool;
    std::vector<uint8_t> bytes;
    bool locked = false;
    UINT lockOffset = 0;  // the bytes the open lock may write
    UINT lockSize = 0;
};

class RecordingVertexBuffer final : public Recorded<IDirect3DVertexBuffer9> {
public:
    RecordingVertexBuffer(RecordingDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    BufferStore& Store() { return m_store; }
    bool AnyLockOpen() const override { return m_store.locked; }
    const char* KindName() const override { return "vertex buffer"; }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
    BufferStore m_store;
    DWORD m_fvf;
};

class RecordingIndexBuffer final : public Recorded<IDirect3DIndexBuffer9> {
public:
    RecordingIndexBuffer(RecordingDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    BufferStore& Store() { return m_store; }
    D3DFORMAT Format() const { return m_format; }
    bool AnyLockOpen() const override { return m_store.locked; }
    const char* KindName() const override { return "index buffer"; }

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

private:
    BufferStore m_store;
    D3DFORMAT m_format;
};

// ---- Declarations, shaders, queries, swap chains ------------------------------

class RecordingVertexDeclaration final : public Recorded<IDirect3DVertexDeclaration9> {
public:
    RecordingVertexDeclaration(RecordingDevice* device, std::vector<D3DVERTEXELEMENT9> elements);
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_elements; }  // without the end marker
    const char* KindName() const override { return "vertex declaration"; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

private:
    std::vector<D3DVERTEXELEMENT9> m_elements;
};

template <class Interface>
class RecordingShader final : public Recorded<Interface> {
public:
    RecordingShader(RecordingDevice* device, const DWORD* tokens, uint32_t tokenCount, uint32_t version)
        : Recorded<Interface>(device, false), m_tokens(tokens, tokens + tokenCount), m_version(version) {}
    uint32_t Version() const { return m_version; }
    const std::vector<DWORD>& Tokens() const { return m_tokens; }
    const char* KindName() const override { return "shader"; }
    HRESULT GetFunction(void* data, UINT* size) override;

private:
    std::vector<DWORD> m_tokens;
    uint32_t m_version;
};

using RecordingVertexShader = RecordingShader<IDirect3DVertexShader9>;
using RecordingPixelShader = RecordingShader<IDirect3DPixelShader9>;

class RecordingQuery final : public Recorded<IDirect3DQuery9> {
public:
    RecordingQuery(RecordingDevice* device, D3DQUERYTYPE type);
    const char* KindName() const override { return "query"; }
    D3DQUERYTYPE GetType() override { return m_type; }
    DWORD GetDataSize() override { return sizeof(BOOL); }
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;

private:
    D3DQUERYTYPE m_type;
    bool m_issued = false;
    uint32_t m_busyPolls = 0;
};

class RecordingSwapChain final : public Recorded<IDirect3DSwapChain9> {
public:
    RecordingSwapChain(RecordingDevice* device, const D3DPRESENT_PARAMETERS& parameters, const ImageDescription& back,
                       uint32_t width, uint32_t height);
    ~RecordingSwapChain();
    bool Valid() const { return m_surface != nullptr; }
    const char* KindName() const override { return "swap chain"; }
    uint32_t PresentCount() const { return m_presents; }

    HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion,
                    DWORD flags) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override;

private:
    D3DPRESENT_PARAMETERS m_parameters;
    std::vector<ImageLevel> m_level;
    ContainedSurface* m_surface = nullptr;
    uint32_t m_presents = 0;
};

}  // namespace d3d9
