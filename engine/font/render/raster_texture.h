// Font textures on graphics rasters. Every kind starts with the ITexture
// table and a second table through which the renderer gets the raster to
// draw with. RasterTexture keeps its raster locked from the first blit
// until SyncRaster; DeferredRasterTexture creates its raster on first use,
// so it can be built on the update thread; DoubleBufferedTexture writes a
// CPU image and copies it into one of two rasters. Every raster operation
// takes the font library lock and runs on the render thread.
#pragma once

#include <cstdint>

#include "engine/core/ref/ref32.h"
#include "engine/core/resource/resource_descriptor.h"
#include "engine/font/texture.h"
#include "engine/graphics/raster.h"

namespace qv::graphics::imageoperate {
class Image;
}

namespace qv::core::arena {
class ArenaIterator;
class UnfixContextImpl;
class qv_ArenaTypeRegistry;
}  // namespace qv::core::arena

namespace qv::graphics::font {

struct RasterTextureTables;

struct RasterTextureVTable2 {
    Raster* (*m_GetRaster)(RasterTextureTables* self);
    uint32_t (*m_GetRasterFormat)(RasterTextureTables* self);
};

// The part every kind shares: both tables.
struct RasterTextureTables : ITexture {
    Raster* GetRaster() {
        QV_ASSERT(m_vTable2->m_GetRaster != 0);
        return m_vTable2->m_GetRaster ? m_vTable2->m_GetRaster(this) : nullptr;
    }
    uint32_t GetRasterFormat() {
        QV_ASSERT(m_vTable2->m_GetRasterFormat != 0);
        return m_vTable2->m_GetRasterFormat ? m_vTable2->m_GetRasterFormat(this) : 0;
    }
    const RasterTextureVTable2* m_vTable2 = nullptr;
};

class RasterTexture : public RasterTextureTables {
  public:
    static constexpr uint32_t QVGOBJECTTYPE_RASTERTEXTURE = 0x20024;

    static ResourceDescriptor GetResourceDescriptor() { return ResourceDescriptor(sizeof(RasterTexture), 8); }
    // Creates the raster at once (render thread).
    static RasterTexture* Create(void* memory, uint32_t width, uint32_t height, uint32_t format);
    static RasterTexture* Create(void* memory, Raster* raster);
    static RasterTexture* Create(void* memory);
    void CreateRaster(uint32_t width, uint32_t height, uint32_t format);
    // Unlocks and destroys the raster; the texture can get a new one later.
    static void Release(RasterTexture* texture);

    static void BlitThis(ITexture* self, const GlyphImage* image, int32_t destU, int32_t destV);
    static void ClearThis(ITexture* self);
    static void ResetThis(ITexture* self);
    static void SyncThis(ITexture* self);

    bool IsLocked() const { return mLocked; }
    Raster* GetOwnRaster() const { return mRaster.Get(); }

    // In an arena the texture is stored as it lies in memory with its two
    // tables and its lock record as 0 and its raster as the raster's object
    // id. A loaded texture draws from the arena's raster and leaves it to
    // the arena: its reset only forgets it.
    static core::arena::UnfixContextImpl* Unfix(void* object, core::arena::UnfixContextImpl* context);
    static void Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator);
    static bool Fixup(void* object, core::arena::ArenaIterator* iterator);
    static void Destruct(void* object);
    // Into `registry`, or the arena module's when null.
    static bool RegisterFixupCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);
    static bool RegisterUnfixCallbacks(core::arena::qv_ArenaTypeRegistry* registry = nullptr);

  protected:
    RasterTexture() = default;
    bool LockRaster();

    // A 32-bit reference, so the texture keeps one layout in memory and in
    // arenas.
    core::ref::Ref32<Raster> mRaster;
    bool mOwnsRaster = false;  // false for a raster that belongs to an arena
    bool mLocked = false;
    LockedRaster mLock;
};

class DeferredRasterTexture : public RasterTexture {
  public:
    static ResourceDescriptor GetResourceDescriptor() { return ResourceDescriptor(sizeof(DeferredRasterTexture), 8); }
    // Sizes that are not powers of two are raised to the next one.
    static DeferredRasterTexture* Create(void* memory, uint32_t width, uint32_t height, uint32_t format);

  private:
    friend struct DeferredTable;
    void EnsureRaster();
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mFormat = 0;
};

class DoubleBufferedTexture : public RasterTextureTables {
  public:
    static ResourceDescriptor GetResourceDescriptor() { return ResourceDescriptor(sizeof(DoubleBufferedTexture), 8); }
    static DoubleBufferedTexture* Create(void* memory, uint32_t width, uint32_t height, uint32_t format);
    static DoubleBufferedTexture* Create(void* memory) { return Create(memory, 0, 0, 0); }
    void CreateRasters(uint32_t width, uint32_t height, uint32_t format);
    static void Release(DoubleBufferedTexture* texture);

    static void BlitThis(ITexture* self, const GlyphImage* image, int32_t destU, int32_t destV);
    static void ClearThis(ITexture* self);
    static void ResetThis(ITexture* self);
    uint32_t GetWriteIndex() const { return mWriteIndex; }
    Raster* GetRasterAt(uint32_t i) const { return mRaster[i]; }

  private:
    friend struct DoubleBufferedTable;
    DoubleBufferedTexture() = default;

    Raster* mRaster[2] = {nullptr, nullptr};
    imageoperate::Image* mImage = nullptr;
    uint32_t mFormat = 0;
    bool mDirty = false;
    bool mReady = true;
    uint32_t mWriteIndex = 0;
    uint32_t mWriteFrame = 0xFFFFFFFFu;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
};

// The glyph cache's page functions: the creation function picks the kind
// (user data is the Direct3D format); the release function destroys the
// texture through the rasterization command queue, on the render thread.
ITexture* CreateRasterTexture(uint32_t format, uint32_t width, uint32_t height);
void ReleaseRasterTexture(ITexture* texture);

// Writes a texture's raster as a TGA file (debugging). False without a
// raster; a file that cannot be written is only reported.
bool WriteRasterTextureToFile(RasterTextureTables* texture, const char* path);

}  // namespace qv::graphics::font
