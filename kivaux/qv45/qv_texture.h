// A bitmap of a UI movie as an engine raster, made from a package asset: an
// engine arena that holds a raster already, or a block in the raw texture
// format (a 128-byte header, then the pixels) copied into a new raster. The
// compiled render state the batch submitter draws with is cloned on first use.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "kivaux/core/movie/frame_converter.h"
#include "kivaux/core/render_interfaces.h"

namespace qv {
class IResourceAllocator;
}
namespace qv::graphics {
class Raster;
class CompiledState;
}  // namespace qv::graphics

namespace Vy::kivaux::runtime {

// The raw format's header, little-endian, no padding.
struct QvRawTextureHeader {
    uint16_t uSourceWidth;
    uint16_t uSourceHeight;
    uint16_t uReducedWidth;
    uint16_t uRasterWidth;
    uint16_t uRasterHeight;
    uint32_t imageFormat;
    uint32_t rasterFormat;
    uint32_t paletteFormat;
    uint32_t uBufSize;
    uint32_t uPalSize;
    uint32_t uPalNumEntries;
};
constexpr uint32_t kRawTexturePixelOffset = 128;
constexpr uint32_t kImageFormatA8R8G8B8 = 0x22008120;
constexpr uint32_t kRasterFormatA8R8G8B8 = 21;

// Reads and checks a raw header; every broken rule is reported. False when
// the data is too short to hold the header or the pixels it announces.
bool ReadRawTextureHeader(const uint8_t* data, uint32_t size, QvRawTextureHeader* header);

class QvTexture final : public ITexture {
  public:
    // Takes the asset over.
    QvTexture(IAsset* asset, qv::IResourceAllocator* allocator);
    QvTexture(uint16_t width, uint16_t height, uint32_t rasterFormat, qv::IResourceAllocator* allocator);
    ~QvTexture() override;
    QvTexture(const QvTexture&) = delete;
    QvTexture& operator=(const QvTexture&) = delete;

    int32_t GetId() const override { return mId; }
    uint32_t GetSize() const override { return mSize; }
    uint16_t GetWidth() const override;
    uint16_t GetHeight() const override;
    float GetScaleU() const override { return mScale; }
    float GetScaleV() const override { return mScale; }
    qv::graphics::Raster* GetRaster() const { return mpRaster; }
    qv::graphics::CompiledState* GetCompiledState(int32_t primitiveType);

  private:
    bool CreateRaster(uint32_t width, uint32_t height, uint32_t format);
    void LoadRaw(IAsset* asset);
    void CopyRawPixels(const QvRawTextureHeader& header, const uint8_t* pixels);
    void LoadArena(IAsset* asset);
    void CreateCompiledState(int32_t primitiveType);

    qv::graphics::Raster* mpRaster = nullptr;
    qv::graphics::CompiledState* mpCompiledState = nullptr;
    qv::Resource mRasterResource;
    qv::Resource mStateResource;
    qv::IResourceAllocator* mpAllocator;
    int32_t mId = 0;
    uint32_t mSize = 0;
    float mScale = 1.0f;
    IAsset* mpAsset = nullptr;
    void* mpArena = nullptr;
};

class QvTextureFactory final : public ITextureFactory {
  public:
    explicit QvTextureFactory(qv::IResourceAllocator* allocator) : mpAllocator(allocator) {}
    ITexture* CreateTexture(IAsset* asset) override;

  private:
    qv::IResourceAllocator* mpAllocator;
};

// Blank textures of one raster format for the movie path, and their locks.
class QvTextureManipulator final : public ITextureManipulator {
  public:
    QvTextureManipulator(qv::IResourceAllocator* allocator, uint32_t rasterFormat, uint32_t lockFlags)
        : mpAllocator(allocator), mRasterFormat(rasterFormat), mLockFlags(lockFlags) {}
    ITexture* Create(uint16_t width, uint16_t height) override;
    uint8_t* Lock(ITexture* texture, uint32_t* pitch, void** record) override;
    void Unlock(ITexture* texture, void* record) override;

  private:
    qv::IResourceAllocator* mpAllocator;
    uint32_t mRasterFormat;
    uint32_t mLockFlags;
};

}  // namespace Vy::kivaux::runtime
