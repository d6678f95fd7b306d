// Arena callbacks of rasters. The stored record keeps its description and
// names a raw block with every level's pixels, packed rows, face by face
// for cubes and slice by slice for volumes; device handles and the restore
// list link are stored as 0. A load creates the device object and fills
// it from the block.
#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_data_block.h"
#include "engine/arena/core/arena_iterator.h"
#include "engine/core/debug/assert.h"
#include "engine/graphics/raster.h"

namespace qv::graphics {
namespace {

using core::arena::ArenaIterator;
using core::arena::UnfixContextImpl;

uint32_t RasterLevelSlices(uint32_t type, uint32_t level) {
    if (!(type & Raster::TYPE_VOLUME)) return 1;
    const uint32_t depth = (type & Raster::TYPE_D3D_VOLUME_SIZE_MASK) >> Raster::TYPE_D3D_VOLUME_SIZE_SHIFT;
    return depth >> level ? depth >> level : 1;
}

bool RasterHasStoredPixels(const Raster& raster) {
    const uint32_t type = raster.GetType();
    return (type & Raster::TYPE_BASE_TYPE_MASK) == Raster::TYPE_TEXTURE &&
           !(type & (Raster::TYPE_DONTALLOCATE | Raster::TYPE_DYNAMIC));
}

// Whether a loaded record describes a raster this device layer can make,
// with a streamed size that fits 32 bits comfortably.
bool RasterRecordIsSound(const Raster& raster) {
    const uint32_t type = raster.GetType();
    const uint32_t base = type & Raster::TYPE_BASE_TYPE_MASK;
    if (base != Raster::TYPE_TEXTURE && base != Raster::TYPE_ZBUFFER && base != Raster::TYPE_ZTEXTURE) return false;
    if ((type & Raster::TYPE_CUBE) && (type & Raster::TYPE_VOLUME)) return false;
    const uint32_t width = raster.GetWidth(), height = raster.GetHeight();
    if (width == 0 || height == 0 || ((type & Raster::TYPE_CUBE) && width != height)) return false;
    if ((type & Raster::TYPE_VOLUME) && ((type >> Raster::TYPE_D3D_VOLUME_SIZE_SHIFT) == 0)) return false;
    const uint32_t format = raster.GetFormat();
    const bool dxt = format == d3d9::D3DFMT_DXT1 || format == d3d9::D3DFMT_DXT2 || format == d3d9::D3DFMT_DXT3 ||
                     format == d3d9::D3DFMT_DXT4 || format == d3d9::D3DFMT_DXT5;
    if (!dxt && Raster::D3D9GetBitsPerPixel(format) == 0) return false;
    uint32_t maxLevels = 1;
    for (uint32_t largest = width > height ? width : height; largest > 1; largest >>= 1) ++maxLevels;
    const uint32_t levels = raster.GetNumMipLevels();
    if (levels == 0 || levels > maxLevels || (base != Raster::TYPE_TEXTURE && levels != 1)) return false;
    // Twice the first level bounds the whole chain.
    const uint64_t first = uint64_t(Raster::D3D9GetStreamedRowSize(width, height, 0, format)) * (height < 4 ? 4 : height);
    const uint64_t bound = first * RasterLevelSlices(type, 0) * ((type & Raster::TYPE_CUBE) ? 6 : 1) * 2;
    return bound <= 0x40000000u;
}

}  // namespace

UnfixContextImpl* Raster::Unfix(void* object, UnfixContextImpl* context) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(context, "Invalid offset");
    if (object == nullptr || context == nullptr || context->arena == nullptr) return context;
    auto* self = static_cast<Raster*>(object);
    QV_ASSERT_MSG(!(self->m_type & TYPE_CAMERA), "Cannot memory dump a TYPE_CAMERA Raster");
    const uint32_t total = self->D3D9GetStreamedSize();
    uint32_t block = 0;
    uint8_t* data = core::arena::ArenaDataBlockForUnfix(context, self->m_window, total, &block);
    if (data != nullptr && RasterHasStoredPixels(*self) && self->D3D9GetD3DObject() != nullptr) {
        const uint32_t activeFace = self->m_activeFace;
        const uint32_t faces = (self->m_type & TYPE_CUBE) ? 6 : 1;
        uint32_t written = 0;
        for (uint32_t face = 0; face < faces; ++face) {
            if (faces == 6) self->m_activeFace = uint8_t(face);
            for (uint32_t level = 0; level < self->m_numMipLevels; ++level) {
                const uint32_t rowSize = self->D3D9GetStreamedRowSize(level);
                const uint32_t levelSize = self->D3D9GetStreamedMipLevelSize(level);
                const uint32_t slices = RasterLevelSlices(self->m_type, level);
                LockedRaster locked;
                if (self->Lock(QVGRASTERLOCK_READ, level, locked) == nullptr) {
                    QV_FAIL_MSG("Raster lock failed on mip %d", int(level));
                    written += levelSize * slices;
                    continue;
                }
                const uint32_t rows = rowSize ? levelSize / rowSize : 0;
                for (uint32_t slice = 0; slice < slices; ++slice) {
                    const uint8_t* source = static_cast<const uint8_t*>(locked.pixels) + size_t(slice) * locked.slicePitch;
                    if (self->IsCompressed() || rowSize == locked.rowPitch) {
                        std::memcpy(data + written, source, levelSize);
                    } else {
                        for (uint32_t r = 0; r < rows; ++r)
                            std::memcpy(data + written + r * rowSize, source + size_t(r) * locked.rowPitch, rowSize);
                    }
                    written += levelSize;
                }
                self->Unlock(locked);
            }
        }
        self->m_activeFace = uint8_t(activeFace);
        QV_ASSERT_MSG(written == total, "Inconsistent amount of pixel data written (is %d, should be %d)", int(written),
                      int(total));
    }
    self->m_window = block;
    if (context->iterator != nullptr) context->iterator->GetRefixCopyList().SaveCopy(self, sizeof *self);
    self->m_window = context->arena->RefToId(block);
    self->m_d3dObject = d3d9::kNullHandle;
    self->m_swapChain = d3d9::kNullHandle;
    self->m_next = {};
    return context;
}

void Raster::Refix(void* object, uint32_t offset, core::arena::ArenaIterator* iterator) {
    core::arena::ArenaRefixFromCopy(object, offset, iterator);
}

bool Raster::Fixup(void* object, ArenaIterator* iterator) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    QV_ASSERT_MSG(iterator, "Invalid iterator");
    if (object == nullptr || iterator == nullptr) return false;
    auto* self = static_cast<Raster*>(object);
    self->m_d3dObject = d3d9::kNullHandle;
    self->m_swapChain = d3d9::kNullHandle;
    self->m_next = {};
    if (!RasterRecordIsSound(*self)) {
        QV_PRINT(nullptr, "Raster record in the arena is damaged\n");
        self->m_window = 0;
        return false;
    }
    self->m_depth = uint8_t(D3D9GetBitsPerPixel(self->m_format));
    if ((self->m_type & TYPE_CUBE) && self->m_activeFace >= 6) self->m_activeFace = 0;
    const uint32_t total = self->D3D9GetStreamedSize();
    const uint8_t* data = core::arena::ArenaDataBlockForFixup(iterator, self->m_window, total, "pixel");
    if (data == nullptr) return false;
    if (!self->D3D9CreateSurface()) return false;  // reported with the device's code
    if (!RasterHasStoredPixels(*self)) return true;
    const uint32_t activeFace = self->m_activeFace;
    const uint32_t faces = (self->m_type & TYPE_CUBE) ? 6 : 1;
    bool filled = true;
    for (uint32_t face = 0; face < faces && filled; ++face) {
        if (faces == 6) self->m_activeFace = uint8_t(face);
        for (uint32_t level = 0; level < self->m_numMipLevels && filled; ++level) {
            filled = self->Fill(data, level);
            data += size_t(self->D3D9GetStreamedMipLevelSize(level)) * RasterLevelSlices(self->m_type, level);
        }
    }
    self->m_activeFace = uint8_t(activeFace);
    return filled;
}

void Raster::Destruct(void* object) {
    QV_ASSERT_MSG(object, "Invalid object pointer");
    if (object != nullptr) static_cast<Raster*>(object)->Destroy();
}

}  // namespace qv::graphics
