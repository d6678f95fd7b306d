// Rasters: creation of their device objects by base type, locking, filling
// and extracting levels, streamed sizes, and the default-pool restore.
#include "engine/graphics/raster.h"

#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/deprecated.h"
#include "engine/graphics/active_state.h"
#include "engine/graphics/dev_caps_manager.h"
#include "engine/graphics/device.h"
#include "engine/graphics/object_ref.h"
#include "engine/graphics/raster_access.h"
#include "platform/window/window.h"

namespace qv::graphics {
namespace {

using namespace d3d9;
using S = D3D9ActiveState;

// Subtracting 1 flips the lowest set bit and those below it, so the AND is zero only for a single
// set bit: 64 & 63 is 0, but 96 & 95 is 64. Zero would pass that test and is excluded first.
[[maybe_unused]] bool IsPow2(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }
// Each level halves the size, but never below 1, as in a Direct3D mip chain: a 256x64 raster at
// level 7 is 2x1, because 64 >> 7 would give 0.
uint32_t Level(uint32_t size, uint32_t level) { return size >> level ? size >> level : 1; }

bool IsDxt(uint32_t format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

}  // namespace

// For block-compressed formats this is the average per pixel: a DXT1 block spends 8 bytes on 16
// pixels, hence 4 bits, and the other DXT formats spend 16 bytes, hence 8. An unknown format is
// reported and yields 0, which makes its row size 0 as well, so callers that divide by a row size
// must guard against it.
uint32_t Raster::D3D9GetBitsPerPixel(uint32_t format) {
    switch (format) {
        case D3DFMT_A32B32G32R32F: return 128;
        case D3DFMT_A16B16G16R16: case D3DFMT_Q16W16V16U16: case D3DFMT_A16B16G16R16F: case D3DFMT_G32R32F:
            return 64;
        case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8: case D3DFMT_G16R16: case D3DFMT_A2R10G10B10: case D3DFMT_X8L8V8U8:
        case D3DFMT_Q8W8V8U8: case D3DFMT_V16U16: case D3DFMT_A2W10V10U10: case D3DFMT_D32: case D3DFMT_D24S8:
        case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D32F_LOCKABLE: case D3DFMT_D24FS8:
        case D3DFMT_INDEX32: case D3DFMT_G16R16F: case D3DFMT_R32F: case MakeFourCC('M', 'E', 'T', '1'):
            return 32;
        case D3DFMT_R8G8B8: return 24;
        case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4: case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_V8U8: case D3DFMT_L6V5U5:
        case D3DFMT_D16_LOCKABLE: case D3DFMT_D15S1: case D3DFMT_D16: case D3DFMT_L16: case D3DFMT_INDEX16:
        case D3DFMT_R16F: case D3DFMT_CxV8U8: case D3DFMT_YUY2: case D3DFMT_UYVY: case D3DFMT_R8G8_B8G8:
        case D3DFMT_G8R8_G8B8:
            return 16;
        case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_P8: case D3DFMT_L8: case D3DFMT_A4L4: case D3DFMT_DXT2:
        case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
            return 8;
        case D3DFMT_DXT1: return 4;
        default: QV_PRINT(nullptr, "Format 0x%x not understood\n", unsigned(format)); return 0;
    }
}

// Tells whether the format can store alpha, not whether the pixels use it. DXT1 counts because its
// blocks can encode transparent texels, while the X formats, whose spare bits carry no alpha, fall
// through to false.
bool Raster::D3D9FormatHasAlpha(uint32_t format) {
    switch (format) {
        case D3DFMT_A8R8G8B8: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_A8: case D3DFMT_A8R3G3B2:
        case D3DFMT_A2B10G10R10: case D3DFMT_A8B8G8R8: case D3DFMT_A2R10G10B10: case D3DFMT_A16B16G16R16:
        case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_A4L4: case D3DFMT_A2W10V10U10: case D3DFMT_A16B16G16R16F:
        case D3DFMT_A32B32G32R32F: case MakeFourCC('M', 'E', 'T', '1'): case D3DFMT_DXT1: case D3DFMT_DXT2:
        case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
            return true;
        default: return false;
    }
}

// The size is the same whatever the dimensions or format, because the pixels live in the Direct3D
// object and the memory here holds just the Raster record.
ResourceDescriptor Raster::GetResourceDescriptor([[maybe_unused]] uint32_t width, [[maybe_unused]] uint32_t height,
                                                 uint32_t, uint32_t, uint32_t) {
    QV_ASSERT_MSG(width > 0, "Raster width must be greater than zero");
    QV_ASSERT_MSG(height > 0, "Raster height must be greater than zero");
    return ResourceDescriptor(sizeof(Raster), 4);
}

Raster* Raster::Initialize(void* memory, uint32_t width, uint32_t height, uint32_t numMipLevels, uint32_t type,
                           uint32_t format) {
    QV_REPORT_DEPRECATED("");
    return Initialize(Resource(memory), width, height, numMipLevels, type, format);
}

// Constructs the record in the caller's memory, settles the mip count and then creates the device
// object, in that order because D3D9CreateSurface reads its parameters from the members. Null
// comes back when there is no memory or when creation fails. With TYPE_DONTALLOCATE the raster is
// returned without a device object.
Raster* Raster::Initialize(const Resource& resource, uint32_t width, uint32_t height, uint32_t numMipLevels,
                           uint32_t type, uint32_t format) {
    QV_ASSERT_MSG(width > 0, "Raster width must be greater than zero");
    QV_ASSERT_MSG(height > 0, "Raster height must be greater than zero");
    QV_ASSERT_MSG((type & (TYPE_CUBE | TYPE_VOLUME)) != (TYPE_CUBE | TYPE_VOLUME),
                  "Cannot specify a cube and volume flags for a single raster");
    QV_ASSERT_MSG(!(type & TYPE_CUBE) || width == height, "Cube rasters must be square");
    void* memory = resource.GetMainMemory();
    if (memory == nullptr) return nullptr;
    Raster* raster = new (memory) Raster();
    raster->m_format = format;
    raster->m_type = type;
    raster->m_width = uint16_t(width);
    raster->m_height = uint16_t(height);
    // This is bits per pixel, not the depth of a volume. The largest value, 128, fits the 8-bit
    // field, and Extract uses it to work out the row pitch of a surface.
    raster->m_depth = uint8_t(D3D9GetBitsPerPixel(format));
    if (type & TYPE_TEXTURE) {
        if (type & TYPE_HW_BUILT_MIPS) {
            // The driver generates the lower levels itself, so the application has a single level
            // to fill, whatever count was asked for.
            numMipLevels = 1;
        } else if (numMipLevels == 0) {
            // Zero asks for the full chain down to 1x1, counted along the longer side: 256x64
            // halves eight times from 256 to 1, giving 9 levels.
            uint32_t largest = width > height ? width : height;
            numMipLevels = 1;
            while (largest > 1) {
                largest >>= 1;
                ++numMipLevels;
            }
        }
    } else {
        QV_ASSERT_MSG(numMipLevels <= 1, "Only texture rasters may be mipmapped");
        numMipLevels = 1;
    }
    raster->m_numMipLevels = uint8_t(numMipLevels);
    if (!(type & TYPE_DONTALLOCATE) && !raster->D3D9CreateSurface()) return nullptr;
    return raster;
}

// Creates the Direct3D object that the base type calls for and stores it with D3D9SetD3DObject.
// Objects in the default pool are lost on a device reset, so their rasters also join the restore
// list; managed textures survive a reset and stay off it. An unknown base type yields false.
bool Raster::D3D9CreateSurface() {
    IDirect3DDevice9* device = S::m_d3d9Device;
    const uint32_t baseType = m_type & TYPE_BASE_TYPE_MASK;
    // A camera raster gets no object here, so it succeeds even before a device exists.
    if (baseType == TYPE_CAMERA) return true;
    if (device == nullptr) return false;
    const D3DCAPS9& caps = DevCapsManager::GetD3DCAPS9();
    const D3DFORMAT format = static_cast<D3DFORMAT>(m_format);
    if (baseType == TYPE_ZBUFFER) {
        Raster* deviceDepth = Device::GetZBuffer();
        int32_t clientWidth = 0, clientHeight = 0;
        platform::GetClientSize(S::m_windowHandle, &clientWidth, &clientHeight);
        IDirect3DSurface9* shared = deviceDepth->D3D9GetSurface();
        // A depth raster as large as the window's client area shares the device's own depth
        // surface instead of allocating another. With an 800x600 client area, an 800x600 raster
        // shares and a 512x512 one goes on to get its own surface, provided the device has a
        // surface to share.
        if (this != deviceDepth &&
            ((m_width == uint32_t(clientWidth) && m_height == uint32_t(clientHeight)) || shared == nullptr)) {
            // Each raster that stores the surface needs its own reference, because Destroy
            // releases one for each.
            if (shared != nullptr) shared->AddRef();
            D3D9SetD3DObject(shared);
            RasterAccess::AddToRestoreList(*this);
            return true;
        }
        // The device's own depth raster has nothing to create here.
        if (this == deviceDepth) return true;
        // Pushes managed resources out of video memory first, to make room for a default-pool
        // surface, which the runtime can't page out.
        device->EvictManagedResources();
        IDirect3DSurface9* surface = nullptr;
        // Format and multisampling come from the present parameters and not from m_format, because
        // a depth surface must match the multisampling of the render target it is used with.
        device->CreateDepthStencilSurface(m_width, m_height, S::m_presentParams.AutoDepthStencilFormat,
                                          S::m_presentParams.MultiSampleType, S::m_presentParams.MultiSampleQuality, 0,
                                          &surface);
        D3D9SetD3DObject(surface);
        RasterAccess::AddToRestoreList(*this);
        return true;
    }
    if (baseType == TYPE_TEXTURE) {
        DWORD usage = 0;
        // The managed pool keeps a system-memory copy, so these textures can be locked and come
        // back by themselves after a reset.
        D3DPOOL pool = D3DPOOL_MANAGED;
        if (m_type & TYPE_HW_BUILT_MIPS) {
            if (m_type & TYPE_DYNAMIC) {
                QV_PRINT(nullptr, "TYPE_HW_BUILT_MIPS incompatible with TYPE_DYNAMIC\n");
                return false;
            }
            if ((caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) == 0) {
                QV_PRINT(nullptr, "TYPE_HW_BUILT_MIPS requested on a device that does not support it\n");
                return false;
            }
            const D3DRESOURCETYPE resourceType = (m_type & TYPE_CUBE)     ? D3DRTYPE_CUBETEXTURE
                                                 : (m_type & TYPE_VOLUME) ? D3DRTYPE_VOLUMETEXTURE
                                                                          : D3DRTYPE_TEXTURE;
            const Device::Parameters& p = Device::GetCurrentParameters();
            const HRESULT hr = S::m_d3d9 ? S::m_d3d9->CheckDeviceFormat(p.adapter, p.deviceType, p.adapterFormat,
                                                                        D3DUSAGE_AUTOGENMIPMAP, resourceType, format)
                                         : E_FAIL;
            // Compared with D3D_OK rather than tested for a negative value, because
            // CheckDeviceFormat can answer D3DOK_NOAUTOGEN. That is a success code, yet it means
            // no mip levels would be generated.
            if (hr != D3D_OK) {
                QV_PRINT(nullptr, "TYPE_HW_BUILT_MIPS for format %d would fail on this device (error code %d)\n",
                         int(format), int(hr));
                return false;
            }
            usage = D3DUSAGE_AUTOGENMIPMAP;
        }
        // Direct3D 9 doesn't allow dynamic textures in the managed pool, so they move to the
        // default pool. That is why they have to be put on the restore list once created.
        if (m_type & TYPE_DYNAMIC) {
            QV_ASSERT(caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES);
            usage |= D3DUSAGE_DYNAMIC;
            pool = D3DPOOL_DEFAULT;
        }
        HRESULT hr;
        // Only the width is passed since a cube map has a single edge length; Initialize asserts
        // that width and height are equal.
        if (m_type & TYPE_CUBE) {
            QV_ASSERT_MSG(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP, "Cubemaps are not supported by this device");
            QV_ASSERT_MSG(m_numMipLevels == 1 || (caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP),
                          "Mipmapped cubemaps are not supported by this device");
            QV_ASSERT_MSG(!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) || IsPow2(m_width),
                          "Cubemaps must have dimensions specified as powers of two");
            IDirect3DCubeTexture9* texture = nullptr;
            hr = device->CreateCubeTexture(m_width, m_numMipLevels, usage, format, pool, &texture);
            if (hr < 0) {
                QV_PRINT(nullptr, "Texture CreateCubeTexture failed, with error code %d\n", int(hr));
                return false;
            }
            D3D9SetD3DObject(texture);
        } else if (m_type & TYPE_VOLUME) {
            QV_ASSERT_MSG(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP,
                          "Volume textures are not supported on this device");
            QV_ASSERT_MSG(m_numMipLevels == 1 || (caps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP),
                          "Mipmapped volume textures are not supported by this device");
            QV_ASSERT_MSG(!(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) ||
                              (IsPow2(m_width) && IsPow2(m_height) && IsPow2(VolumeDepth())),
                          "Volume textures must have dimensions specified as powers of two");
            IDirect3DVolumeTexture9* texture = nullptr;
            hr = device->CreateVolumeTexture(m_width, m_height, VolumeDepth(), m_numMipLevels, usage, format, pool,
                                             &texture);
            if (hr < 0) {
                QV_PRINT(nullptr, "Texture CreateVolumeTexture failed, with error code %d\n", int(hr));
                return false;
            }
            D3D9SetD3DObject(texture);
        } else {
            QV_ASSERT_MSG(m_numMipLevels == 1 || (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP),
                          "Mipmapped textures are not supported by this device");
            [[maybe_unused]] const bool pow2 = IsPow2(m_width) && IsPow2(m_height);
            // A size such as 640x480 passes when the device has no power-of-two limit, or has one
            // but relaxes it conditionally. In the conditional case the next assert also demands a
            // single mip level and an uncompressed format.
            QV_ASSERT_MSG(pow2 || !(caps.TextureCaps & D3DPTEXTURECAPS_POW2) ||
                              (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL),
                          "Non-power 2 texture not supported by this device");
            QV_ASSERT_MSG(pow2 || !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) ||
                              (m_numMipLevels == 1 && !IsCompressed()),
                          "Non-power 2 texture does not satisfy the criteria to be supported");
            QV_ASSERT_MSG(!(caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) || m_width == m_height,
                          "Textures must have square dimensions");
            IDirect3DTexture9* texture = nullptr;
            hr = device->CreateTexture(m_width, m_height, m_numMipLevels, usage, format, pool, &texture);
            if (hr < 0) {
                QV_PRINT(nullptr, "Texture CreateTexture failed, with error code %d\n", int(hr));
                return false;
            }
            D3D9SetD3DObject(texture);
        }
        // Only the dynamic case used the default pool, so only it needs restoring after a reset.
        if (m_type & TYPE_DYNAMIC) RasterAccess::AddToRestoreList(*this);
        return true;
    }
    // Render targets must be in the default pool, so these rasters are always listed for
    // restoring. They get exactly one level.
    if (baseType == TYPE_CAMERATEXTURE) {
        HRESULT hr;
        if (m_type & TYPE_CUBE) {
            QV_ASSERT_MSG(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP, "Cubemaps are not supported by this device");
            QV_ASSERT_MSG(!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) || IsPow2(m_width),
                          "Cubemaps must have dimensions specified as powers of two");
            IDirect3DCubeTexture9* texture = nullptr;
            hr = device->CreateCubeTexture(m_width, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture);
            if (hr < 0) {
                QV_PRINT(nullptr, "CameraTexture CreateCubeTexture failed, with error code %d\n", int(hr));
                return false;
            }
            D3D9SetD3DObject(texture);
        } else {
            IDirect3DTexture9* texture = nullptr;
            hr = device->CreateTexture(m_width, m_height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture);
            if (hr < 0) {
                QV_PRINT(nullptr, "CameraTexture CreateTexture failed, with error code %d\n", int(hr));
                return false;
            }
            D3D9SetD3DObject(texture);
        }
        RasterAccess::AddToRestoreList(*this);
        return true;
    }
    // A depth texture is created with depth-stencil usage, so it can be rendered to as a depth
    // buffer and then sampled. It too has one level in the default pool.
    if (baseType == TYPE_ZTEXTURE) {
        IDirect3DTexture9* texture = nullptr;
        const HRESULT hr =
            device->CreateTexture(m_width, m_height, 1, D3DUSAGE_DEPTHSTENCIL, format, D3DPOOL_DEFAULT, &texture);
        if (hr < 0) {
            QV_PRINT(nullptr, "Depth texture CreateTexture failed, with error code %d\n", int(hr));
            return false;
        }
        D3D9SetD3DObject(texture);
        RasterAccess::AddToRestoreList(*this);
        return true;
    }
    return false;
}

// A raster may be bound to several stages, so the loop goes through them all. With direct set, the
// device is called and the entry in m_raster stays as it is; otherwise the change goes through
// ActiveState::D3D9SetRaster.
void Raster::UnbindFromStages(bool direct) {
    for (uint32_t stage = 0; stage < QVGDRIVER_MAX_TEXTURES; ++stage) {
        if (S::m_raster[stage] != this) continue;
        if (direct) {
            if (S::m_d3d9Device != nullptr) S::m_d3d9Device->SetTexture(stage, nullptr);
        } else {
            ActiveState::D3D9SetRaster(stage, nullptr);
        }
    }
}

// The raster leaves the restore list and the texture stages before its references are released, so
// neither still names it once the object is gone. Clearing m_d3dObject makes a second call skip
// this block, which matters because the destructor calls Destroy again after an explicit one.
void Raster::Destroy() {
    if (m_d3dObject != kNullHandle) {
        RasterAccess::RemoveFromRestoreList(*this);
        UnbindFromStages(false);
        if (IDirect3DSwapChain9* chain = RasterAccess::GetSwapChain(*this)) chain->Release();
        m_swapChain = kNullHandle;
        if (IUnknown* object = D3D9GetD3DObject()) object->Release();
        m_d3dObject = kNullHandle;
    }
    // Done even without a device object, since a handle may have been taken for any raster that
    // was named. It comes after the removal from the restore list, which links rasters through
    // such handles.
    ObjectRef::Forget(this);
}

Raster::~Raster() { Destroy(); }

bool Raster::IsCompressed() const { return IsDxt(m_format); }

// For compressed formats a row is a row of 4x4 blocks, and a level narrower than 4 pixels still
// takes a whole block. DXT1 at width 256 gives 64 blocks of 8 bytes, or 512; at level 7 the width
// is 2 and the row is one block of 8 bytes. Other formats are packed without padding, so 10 pixels
// of 24 bits take 30 bytes.
uint32_t Raster::D3D9GetStreamedRowSize(uint32_t width, uint32_t, uint32_t mipLevel, uint32_t format) {
    const uint32_t w = Level(width, mipLevel);
    if (IsDxt(format)) {
        const uint32_t across = w < 4 ? 1 : w / 4;
        return across * (format == D3DFMT_DXT1 ? 8 : 16);
    }
    return w * (D3D9GetBitsPerPixel(format) / 8);
}

// Multiplies the row size by the number of rows, which for compressed formats are block rows. A
// 256x256 DXT5 level 0 is 1024 bytes times 64, or 65536, and its 2x2 level 7 is a single block of
// 16 bytes. The result covers one face or one slice only.
uint32_t Raster::D3D9GetStreamedMipLevelSize(uint32_t width, uint32_t height, uint32_t mipLevel, uint32_t format) {
    const uint32_t h = Level(height, mipLevel);
    uint32_t size;
    if (IsDxt(format)) {
        const uint32_t down = h < 4 ? 1 : h / 4;
        size = D3D9GetStreamedRowSize(width, height, mipLevel, format) * down;
        QV_ASSERT(8 <= size);
    } else {
        size = h * D3D9GetStreamedRowSize(width, height, mipLevel, format);
    }
    return size;
}

uint32_t Raster::D3D9GetStreamedRowSize(uint32_t mipLevel) const {
    return D3D9GetStreamedRowSize(m_width, m_height, mipLevel, m_format);
}
uint32_t Raster::D3D9GetStreamedMipLevelSize(uint32_t mipLevel) const {
    return D3D9GetStreamedMipLevelSize(m_width, m_height, mipLevel, m_format);
}

// Adds up the packed levels. The slices of a volume halve with each level just as width and height
// do, whereas a cube has six full chains. A 4x4 raster of 32-bit pixels with 3 levels takes 64 +
// 16 + 4 = 84 bytes, and as a cube 504.
uint32_t Raster::D3D9GetStreamedSize() const {
    uint32_t total = 0;
    for (uint32_t level = 0; level < m_numMipLevels; ++level) {
        uint32_t size = D3D9GetStreamedMipLevelSize(level);
        if (m_type & TYPE_VOLUME) size *= Level(VolumeDepth(), level);
        total += size;
    }
    return (m_type & TYPE_CUBE) ? total * 6 : total;
}

// Lock and Unlock both read this face when they call the device, so it must not change while a
// lock is held, or Unlock would address a different face. Fill reaches the other faces only after
// a call here.
void Raster::SetActiveFace(uint32_t face) {
    QV_ASSERT(m_type & TYPE_CUBE);
    QV_ASSERT(face < 6);
    m_activeFace = uint8_t(face);
}

// Maps one mip level, of the active face in the case of a cube, and describes it in the record
// that Unlock needs later. Only texture rasters with a device object can be locked; others give
// null. The pitch is the driver's and may exceed the packed row size, so callers must step by
// rowPitch.
Raster* Raster::Lock(uint32_t lockFlags, uint32_t mipLevel, LockedRaster& locked) {
    QV_ASSERT_MSG(lockFlags & (QVGRASTERLOCK_READ | QVGRASTERLOCK_WRITE), "Lock flags are invalid");
    QV_ASSERT_MSG(!(m_type & TYPE_DONTALLOCATE), "Cannot lock a raster created with TYPE_DONTALLOCATE");
    QV_ASSERT_MSG((m_type & TYPE_BASE_TYPE_MASK) != TYPE_CAMERATEXTURE,
                  "Cannot lock a raster created with Raster::TYPE_CAMERATEXTURE");
    QV_ASSERT_MSG((m_type & TYPE_BASE_TYPE_MASK) != TYPE_ZTEXTURE,
                  "Cannot lock a raster created with Raster::TYPE_ZTEXTURE");
    QV_ASSERT_MSG(!(lockFlags & QVGRASTERLOCK_DISCARD) ||
                      ((lockFlags & (QVGRASTERLOCK_READ | QVGRASTERLOCK_WRITE)) == QVGRASTERLOCK_WRITE &&
                       (m_type & TYPE_DYNAMIC)),
                  "Can only use QVGRASTERLOCK_DISCARD with QVGRASTERLOCK_WRITE and Raster::TYPE_DYNAMIC");
    if ((m_type & TYPE_BASE_TYPE_MASK) != TYPE_TEXTURE || D3D9GetD3DObject() == nullptr) return nullptr;
    DWORD flags = 0;
    if (!(lockFlags & QVGRASTERLOCK_WRITE)) flags |= D3DLOCK_READONLY;
    if (lockFlags & QVGRASTERLOCK_DISCARD) flags |= D3DLOCK_DISCARD;
    // Cleared before the device is asked, so a failed lock leaves no pointer or owner from an
    // earlier use.
    locked = LockedRaster();
    if (m_type & TYPE_CUBE) {
        auto* texture = static_cast<IDirect3DCubeTexture9*>(D3D9GetD3DObject());
        D3DLOCKED_RECT rect = {};
        const HRESULT hr =
            texture->LockRect(static_cast<D3DCUBEMAP_FACES>(m_activeFace), mipLevel, &rect, nullptr, flags);
        if (hr < 0) {
            QV_PRINT(nullptr, "CubTexture LockRect failed, with error %d\n", int(hr));
            return nullptr;
        }
        locked.pixels = rect.pBits;
        locked.rowPitch = uint32_t(rect.Pitch);
    } else if (m_type & TYPE_VOLUME) {
        auto* texture = static_cast<IDirect3DVolumeTexture9*>(D3D9GetD3DObject());
        D3DLOCKED_BOX box = {};
        const HRESULT hr = texture->LockBox(mipLevel, &box, nullptr, flags);
        if (hr < 0) {
            QV_PRINT(nullptr, "Volume texture LockBox failed, with error code %d\n", int(hr));
            return nullptr;
        }
        locked.pixels = box.pBits;
        locked.rowPitch = uint32_t(box.RowPitch);
        locked.slicePitch = uint32_t(box.SlicePitch);
        // The slice count belongs to the locked level: a volume 16 deep has 4 slices at level 2.
        locked.numSlices = Level(VolumeDepth(), mipLevel);
    } else {
        auto* texture = static_cast<IDirect3DTexture9*>(D3D9GetD3DObject());
        D3DLOCKED_RECT rect = {};
        const HRESULT hr = texture->LockRect(mipLevel, &rect, nullptr, flags);
        if (hr < 0) {
            QV_PRINT(nullptr, "Texture LockRect failed, with error code %d\n", int(hr));
            return nullptr;
        }
        locked.pixels = rect.pBits;
        locked.rowPitch = uint32_t(rect.Pitch);
    }
    // The owner and level are filled in before the pointer is tested, because the Unlock call
    // below checks the owner and passes the level to the device.
    locked.raster = this;
    locked.mipLevel = mipLevel;
    locked.lockFlags = lockFlags;
    if (locked.pixels == nullptr) {
        Unlock(locked);
        return nullptr;
    }
    return this;
}

// Needs the record filled by Lock on this same raster. If the device refuses, null is returned and
// the record still names its raster. On success only raster and lockFlags are cleared, so the
// pixel pointer and pitches are stale from then on and must not be used.
Raster* Raster::Unlock(LockedRaster& locked) {
    QV_ASSERT_MSG(locked.raster != nullptr, "Raster is not currently locked.");
    QV_ASSERT_MSG(locked.raster == this, "Rasters in the unlock/lock scope do not match");
    if (locked.raster != this || D3D9GetD3DObject() == nullptr) return nullptr;
    HRESULT hr;
    if (m_type & TYPE_CUBE) {
        hr = static_cast<IDirect3DCubeTexture9*>(D3D9GetD3DObject())
                 ->UnlockRect(static_cast<D3DCUBEMAP_FACES>(m_activeFace), locked.mipLevel);
        if (hr < 0) QV_PRINT(nullptr, "Cube Texture UnlockRect failed, with error code %d\n", int(hr));
    } else if (m_type & TYPE_VOLUME) {
        hr = static_cast<IDirect3DVolumeTexture9*>(D3D9GetD3DObject())->UnlockBox(locked.mipLevel);
        if (hr < 0) QV_PRINT(nullptr, "Volume Texture UnlockBox failed, with error code %d\n", int(hr));
    } else {
        hr = static_cast<IDirect3DTexture9*>(D3D9GetD3DObject())->UnlockRect(locked.mipLevel);
        if (hr < 0) QV_PRINT(nullptr, "Texture UnlockRect failed, with error code %d\n", int(hr));
    }
    if (hr < 0) return nullptr;
    locked.raster = nullptr;
    locked.lockFlags = 0;
    return this;
}

// Copies one level from tightly packed data whose layout is given by D3D9GetStreamedRowSize and
// D3D9GetStreamedMipLevelSize. The source must hold the whole level, since no size is passed to
// check it against.
bool Raster::Fill(const void* pixelData, uint32_t mipLevel) {
    QV_ASSERT(pixelData);
    QV_ASSERT(mipLevel < m_numMipLevels);
    if (pixelData == nullptr || mipLevel >= m_numMipLevels) return false;
    LockedRaster locked;
    // Discard lets the driver hand out fresh memory instead of waiting for the GPU to finish with
    // the old contents. Lock accepts it just for dynamic rasters, and it fits here because the
    // level is overwritten.
    const uint32_t flags = QVGRASTERLOCK_WRITE | ((m_type & TYPE_DYNAMIC) ? uint32_t(QVGRASTERLOCK_DISCARD) : 0u);
    if (Lock(flags, mipLevel, locked) == nullptr) {
        QV_PRINT(nullptr, "Raster lock failed on mip %d\n", int(mipLevel));
        return false;
    }
    const uint8_t* source = static_cast<const uint8_t*>(pixelData);
    uint8_t* destination = static_cast<uint8_t*>(locked.pixels);
    const uint32_t rowSize = D3D9GetStreamedRowSize(mipLevel);
    const uint32_t levelSize = D3D9GetStreamedMipLevelSize(mipLevel);
    // A 64x32 level of 32-bit pixels has rows of 256 bytes and 8192 in all, so 32 rows. The guard
    // avoids dividing by zero for a format of unknown size.
    const uint32_t rows = rowSize ? levelSize / rowSize : 0;
    if (IsCompressed()) {
        std::memcpy(destination, source, levelSize);
    } else if (m_type & TYPE_VOLUME) {
        // One copy will do only if neither rows nor slices are padded; otherwise the padding would
        // shift everything after the first row or slice.
        if (rowSize == locked.rowPitch && rowSize * rows == locked.slicePitch) {
            std::memcpy(destination, source, size_t(levelSize) * locked.numSlices);
        } else {
            for (uint32_t slice = 0; slice < locked.numSlices; ++slice) {
                // Each slice starts again from slicePitch, which may include padding after the
                // last row, while the packed source simply runs on from slice to slice.
                uint8_t* row = destination + size_t(slice) * locked.slicePitch;
                for (uint32_t r = 0; r < rows; ++r, row += locked.rowPitch, source += rowSize)
                    std::memcpy(row, source, rowSize);
            }
        }
    } else if (rowSize == locked.rowPitch) {
        std::memcpy(destination, source, levelSize);
    } else {
        // The driver padded the rows, so the destination steps by its pitch and the source by the
        // packed row size.
        for (uint32_t r = 0; r < rows; ++r, destination += locked.rowPitch, source += rowSize)
            std::memcpy(destination, source, rowSize);
    }
    Unlock(locked);
    return true;
}

// Reads a level back into packed rows. Lockable rasters are copied straight from a read lock.
// Camera and camera texture rasters hold render targets, which Lock refuses, so their pixels go
// through a system-memory surface.
bool Raster::Extract(void* pixelData, [[maybe_unused]] uint32_t size, uint32_t mipLevel) {
    QV_ASSERT(pixelData);
    QV_ASSERT(size >= GetLinearBufferSize(mipLevel));
    QV_ASSERT(mipLevel < m_numMipLevels);
    QV_ASSERT(m_type != TYPE_ZTEXTURE);
    if (pixelData == nullptr || mipLevel >= m_numMipLevels || size < GetLinearBufferSize(mipLevel)) return false;
    uint8_t* destination = static_cast<uint8_t*>(pixelData);
    if (m_type != TYPE_CAMERA && m_type != TYPE_CAMERATEXTURE) {
        LockedRaster locked;
        if (Lock(QVGRASTERLOCK_READ, mipLevel, locked) == nullptr) {
            QV_PRINT(nullptr, "Raster lock failed on mip %d\n", int(mipLevel));
            return false;
        }
        const uint8_t* source = static_cast<const uint8_t*>(locked.pixels);
        const uint32_t rowSize = D3D9GetStreamedRowSize(mipLevel);
        const uint32_t levelSize = D3D9GetStreamedMipLevelSize(mipLevel);
        if (IsCompressed() || rowSize == locked.rowPitch) {
            std::memcpy(destination, source, levelSize);
        } else {
            std::memset(destination, 0, levelSize);
            const uint32_t rows = rowSize ? levelSize / rowSize : 0;
            // The reverse of the row loop in Fill: the padded side is now the source, and the
            // caller's buffer receives the rows without gaps.
            for (uint32_t r = 0; r < rows; ++r, source += locked.rowPitch, destination += rowSize)
                std::memcpy(destination, source, rowSize);
        }
        Unlock(locked);
        return true;
    }
    IDirect3DDevice9* device = S::m_d3d9Device;
    if (device == nullptr) return false;
    IDirect3DSurface9* surface = nullptr;
    if (m_type == TYPE_CAMERATEXTURE) {
        auto* texture = static_cast<IDirect3DTexture9*>(D3D9GetD3DObject());
        // GetSurfaceLevel adds a reference to the surface it returns. The other branch adds one by
        // hand, so the single Release at the end balances both.
        if (texture == nullptr || texture->GetSurfaceLevel(0, &surface) < 0) return false;
    } else {
        surface = D3D9GetSurface();
        if (surface == nullptr) return false;
        surface->AddRef();
    }
    D3DSURFACE_DESC desc = {};
    [[maybe_unused]] HRESULT hr = surface->GetDesc(&desc);
    QV_ASSERT(hr >= 0);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData copies only into a system-memory surface with the same size and format
    // as the render target, hence the format taken from the surface's description.
    hr = device->CreateOffscreenPlainSurface(m_width, m_height, desc.Format, D3DPOOL_SYSTEMMEM, &copy);
    QV_ASSERT(hr >= 0);
    bool done = false;
    if (copy != nullptr) {
        hr = device->GetRenderTargetData(surface, copy);
        QV_ASSERT(hr >= 0);
        // Zeroed so that a failed LockRect leaves pBits null, and the copy and unlock are then
        // skipped.
        D3DLOCKED_RECT rect = {};
        hr = copy->LockRect(&rect, nullptr, D3DLOCK_READONLY);
        QV_ASSERT(hr >= 0);
        if (rect.pBits != nullptr) {
            // Bytes in a packed row, with the bits rounded up to whole bytes: 640 pixels of 32
            // bits give 20480 bits, or 2560 bytes.
            const uint32_t pitch = (uint32_t(m_width) * m_depth + 7) / 8;
            QV_ASSERT(uint32_t(rect.Pitch) == pitch);
            // Packed rows whatever the surface's pitch, within the caller's buffer.
            const uint8_t* source = static_cast<const uint8_t*>(rect.pBits);
            for (uint32_t r = 0; r < m_height; ++r) std::memcpy(destination + size_t(r) * pitch, source + size_t(r) * uint32_t(rect.Pitch), pitch);
            copy->UnlockRect();
            done = true;
        }
        copy->Release();
    }
    surface->Release();
    return done;
}

}  // namespace qv::graphics
