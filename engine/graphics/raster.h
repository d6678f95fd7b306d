// A picture on the graphics device: texture, cube or volume texture,
// render-target or depth texture, depth-stencil surface, or a window's back
// buffer. The record is 32 bytes in its stored order (also its arena form):
// device objects are held by their 32-bit device-layer handles and the
// restore-list link by a 32-bit reference, so the record keeps its size on
// every target. Rasters are built in caller memory; rendering thread only.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"
#include "platform/d3d9/d3d9_handles.h"
#include "platform/d3d9/d3d9_interfaces.h"

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
}  // namespace qv::core::arena

namespace qv::graphics {

class Raster;

enum : uint32_t { QVGRASTERLOCK_READ = 1, QVGRASTERLOCK_WRITE = 2, QVGRASTERLOCK_DISCARD = 8 };

// What Lock hands out; Unlock checks it and clears it.
struct LockedRaster {
    void* pixels = nullptr;
    Raster* raster = nullptr;
    uint32_t mipLevel = 0;
    uint32_t rowPitch = 0;
    uint32_t slicePitch = 0;  // volumes only
    uint32_t lockFlags = 0;
    uint32_t numSlices = 0;   // volumes: slices at the level
};

class Raster {
  public:
    enum : uint32_t {
        TYPE_CAMERA = 1,
        TYPE_ZBUFFER = 2,
        TYPE_TEXTURE = 8,
        TYPE_CAMERATEXTURE = 9,
        TYPE_ZTEXTURE = 10,
        TYPE_BASE_TYPE_MASK = 0xF,
        TYPE_DYNAMIC = 0x10,
        TYPE_DONTALLOCATE = 0x40,
        TYPE_HW_BUILT_MIPS = 0x200,
        TYPE_CUBE = 0x1000,
        TYPE_VOLUME = 0x2000,
        TYPE_D3D_VOLUME_SIZE_MASK = 0xFFFF0000,
        TYPE_D3D_VOLUME_SIZE_SHIFT = 16,
    };
    // Texture addressing modes, the device's sampler-state values.
    enum : uint32_t { ADDRESSING_WRAP = 1, ADDRESSING_MIRROR = 2, ADDRESSING_CLAMP = 3, ADDRESSING_BORDER = 4 };
    // Texture filters, the device's filter values.
    enum : uint32_t { FILTER_NONE = 0, FILTER_POINT = 1, FILTER_LINEAR = 2, FILTER_ANISOTROPIC = 3 };
    using StateID = uint32_t;

    Raster() = default;
    ~Raster();
    Raster(const Raster&) = default;
    Raster& operator=(const Raster&) = default;

    static ResourceDescriptor GetResourceDescriptor(uint32_t width, uint32_t height, uint32_t numMipLevels,
                                                    uint32_t type, uint32_t format);
    // Builds the raster in the resource's memory and, unless
    // TYPE_DONTALLOCATE, its device object; null when that fails.
    static Raster* Initialize(const Resource& resource, uint32_t width, uint32_t height, uint32_t numMipLevels,
                              uint32_t type, uint32_t format);
    static Raster* Initialize(void* memory, uint32_t width, uint32_t height, uint32_t numMipLevels, uint32_t type,
                              uint32_t format);
    // Creates the device object the record describes.
    bool D3D9CreateSurface();
    // Releases the device object (and a camera raster's swap chain).
    void Destroy();

    // Arena callbacks: the stored form holds the ids of what the record
    // names and of a raw block with the device resource's contents.
    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);
    static void Destruct(void* object);

    Raster* Lock(uint32_t lockFlags, uint32_t mipLevel, LockedRaster& locked);
    Raster* Unlock(LockedRaster& locked);
    // Writes one level from a linear buffer of packed rows.
    bool Fill(const void* pixelData, uint32_t mipLevel);
    // Reads one level into a linear buffer of packed rows.
    bool Extract(void* pixelData, uint32_t size, uint32_t mipLevel);
    void SetActiveFace(uint32_t face);

    bool IsCompressed() const;
    uint32_t D3D9GetStreamedRowSize(uint32_t mipLevel) const;
    uint32_t D3D9GetStreamedMipLevelSize(uint32_t mipLevel) const;
    uint32_t GetLinearBufferSize(uint32_t mipLevel) const { return D3D9GetStreamedMipLevelSize(mipLevel); }
    uint32_t D3D9GetStreamedSize() const;
    static uint32_t D3D9GetStreamedRowSize(uint32_t width, uint32_t height, uint32_t mipLevel, uint32_t format);
    static uint32_t D3D9GetStreamedMipLevelSize(uint32_t width, uint32_t height, uint32_t mipLevel, uint32_t format);
    static uint32_t D3D9GetBitsPerPixel(uint32_t format);
    static bool D3D9FormatHasAlpha(uint32_t format);

    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    uint32_t GetType() const { return m_type; }
    uint32_t GetFormat() const { return m_format; }
    uint32_t GetNumMipLevels() const { return m_numMipLevels; }
    uint32_t GetActiveFace() const { return m_activeFace; }

    // The device object: texture, cube or volume texture, or surface.
    d3d9::IUnknown* D3D9GetD3DObject() const { return d3d9::LookupHandle(m_d3dObject); }
    void D3D9SetD3DObject(d3d9::IUnknown* object) { m_d3dObject = object ? object->GetHandle() : d3d9::kNullHandle; }
    // The texture bound to a stage; null for rasters that are not textures.
    d3d9::IDirect3DBaseTexture9* D3D9GetBaseTexture() const {
        if ((m_type & TYPE_TEXTURE) == 0) return nullptr;
        return static_cast<d3d9::IDirect3DBaseTexture9*>(D3D9GetD3DObject());
    }
    // The surface of a depth or camera raster.
    d3d9::IDirect3DSurface9* D3D9GetSurface() const {
        d3d9::IUnknown* object = D3D9GetD3DObject();
        return static_cast<d3d9::IDirect3DSurface9*>(object);
    }

  protected:
    uint32_t VolumeDepth() const { return (m_type & TYPE_D3D_VOLUME_SIZE_MASK) >> TYPE_D3D_VOLUME_SIZE_SHIFT; }
    void UnbindFromStages(bool direct);

    friend class Device;
    friend class RasterAccess;

    uint32_t m_format = 0;  // device format code
    uint32_t m_type = 0;
    uint32_t m_d3dObject = d3d9::kNullHandle;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint8_t m_depth = 0;  // bits per pixel
    uint8_t m_numMipLevels = 0;
    uint8_t m_activeFace = 0;
    uint8_t m_reserved = 0;
    core::ref::Ref32<Raster> m_next;  // restore list
    uint32_t m_swapChain = d3d9::kNullHandle;
    uint32_t m_window = 0;  // camera raster: its window; in an arena: its pixel block
};
static_assert(sizeof(Raster) == 32, "the stored raster record");

}  // namespace qv::graphics
