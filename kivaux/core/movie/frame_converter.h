// Frame converters of the movie players: they turn a decoded frame (up to
// four planes) into textures, locking each destination through a texture
// manipulator. A planar copier copies Y, U and V into three textures, a
// packed copier reorders 32-bit pixels into one, and the YUV converter makes
// 32-bit pixels from three planes through a precomputed table.
#pragma once

#include <cstdint>

#include "kivaux/core/render_interfaces.h"

namespace Vy::kivaux::runtime {

// Makes blank textures and locks their pixels.
class ITextureManipulator {
  public:
    virtual ~ITextureManipulator() = default;
    virtual ITexture* Create(uint16_t width, uint16_t height) = 0;
    // The pixels of mip level 0 and the row pitch in bytes; null for a null
    // texture. `record` is handed back to Unlock.
    virtual uint8_t* Lock(ITexture* texture, uint32_t* pitch, void** record) = 0;
    virtual void Unlock(ITexture* texture, void* record) = 0;
};

struct FrameRecord {
    const uint8_t* planes[4] = {};
    ITexture* textures[4] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t flip = 0;
};

class FrameConverter {
  public:
    virtual ~FrameConverter() = default;
    virtual int32_t GetPlaneCount() const = 0;
    virtual int32_t GetOutputTextureCount() const = 0;
    virtual void Convert(const FrameRecord& frame) = 0;
};

class FrameCopier final : public FrameConverter {
  public:
    // Planar: three planes into three textures.
    FrameCopier(ITextureManipulator* manipulator, bool flip);
    // Packed: 32-bit pixels through byte order `order` (0 to 23), OR-ed
    // with `alphaMask`.
    FrameCopier(ITextureManipulator* manipulator, int32_t order, bool flip, uint32_t alphaMask);
    int32_t GetPlaneCount() const override { return mPacked ? 1 : 3; }
    int32_t GetOutputTextureCount() const override { return mPacked ? 1 : 3; }
    void Convert(const FrameRecord& frame) override;

  private:
    ITextureManipulator* mpManipulator;
    bool mPacked;
    bool mFlip;
    int32_t mOrder = 0;
    uint32_t mAlphaMask = 0;
};

class FrameYuvConverter final : public FrameConverter {
  public:
    // Builds the 2 MiB table for `order` (0 to 3) from allocator 0.
    FrameYuvConverter(ITextureManipulator* manipulator, int32_t order);
    ~FrameYuvConverter() override;
    FrameYuvConverter(const FrameYuvConverter&) = delete;
    FrameYuvConverter& operator=(const FrameYuvConverter&) = delete;
    int32_t GetPlaneCount() const override { return 3; }
    int32_t GetOutputTextureCount() const override { return 1; }
    void Convert(const FrameRecord& frame) override;
    // One pixel through the table.
    uint32_t Lookup(uint8_t y, uint8_t cb, uint8_t cr) const;

  private:
    ITextureManipulator* mpManipulator;
    uint32_t* mpTable = nullptr;
};

}  // namespace Vy::kivaux::runtime
