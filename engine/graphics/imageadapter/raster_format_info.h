// The fixed table between the image library's pixel-format codes and the
// device's texture formats, with the image library "about" object that lists
// the image formats a texture raster can take on the current device.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"

namespace qv::graphics {

class RasterFormatInfo {
  public:
    static constexpr int32_t NO_TARGET = -1;
    // Kinds of target for which an image format has a raster format.
    enum : uint32_t { TARGET_KIND_TEXTURE = 2, TARGET_KIND_BOUND_TEXTURE = 3 };

    struct Row {
        uint32_t imageFormat;
        int32_t rasterFormat;     // device format, or NO_TARGET
        int32_t alternateTarget;  // NO_TARGET but for A8R8G8B8
    };

    // The image format of a device format; 0 when no row has it.
    static uint32_t GetImageFormat(int32_t rasterFormat);
    // The device format of an image format for kinds 2 and 3, else NO_TARGET.
    static int32_t GetTargetRasterFormat(uint32_t imageFormat, uint32_t kind);
    // Whether the image format has a device format the device takes as a texture.
    static bool HasTargetRasterFormat(uint32_t imageFormat);

    static int32_t GetAlternateTargetFormat(uint32_t imageFormat);
    static bool HasAlternateTargetFormat(uint32_t imageFormat);
    static uint32_t GetAlternateImageFormat(int32_t alternateTarget);

    static uint32_t GetNumRows();
    static const Row& GetRow(uint32_t index);

  private:
    static const Row* FindImageFormat(uint32_t imageFormat);
};

// The image formats that can be copied into a texture raster of the current
// device, in the image library's order. The count is taken on first use and
// kept.
class RasterCompatibleSupportedFormats : public imageoperate::IAbout {
  public:
    bool IsSupported(const uint32_t& format) const override;
    int GetNumImageTypes() const override;
    uint32_t GetImageType(int index) const override;

  private:
    mutable int m_numImageTypes = -1;
};

const RasterCompatibleSupportedFormats& GetRasterCompatibleSupportedFormats();

}  // namespace qv::graphics
