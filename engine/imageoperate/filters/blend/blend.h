// Blend: draws a detail image onto a base image at an integer position,
// clipped to both, with one of seven per-pixel modes or a caller's row
// function. Matching 32-bit or float images blend in place; any other pair
// goes row by row through an intermediate format with the image core's pixel
// movers, in scratch rows the caller supplies (GetMemoryPoolDescriptor).
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

// Changes `count` base pixels in place from the detail row; the result is ignored.
using BlendFunction = int (*)(void* baseRow, const void* detailRow, uint32_t count, uint32_t userData);

class Blend {
  public:
    enum BlendMode : int32_t {
        BLENDMODE_COPY = 0,
        BLENDMODE_ALPHATEST = 1,
        BLENDMODE_COLOR = 2,
        BLENDMODE_ALPHABLEND = 3,
        BLENDMODE_OVER = 4,
        BLENDMODE_NORMALIZE = 5,
        BLENDMODE_MODULATE = 6,
        BLENDMODE_CUSTOM = 7,
        BLENDMODE_INTERNALNUMMODES = 8,
    };

    Blend() = default;
    Blend(const Blend&) = default;
    Blend& operator=(const Blend&) = default;
    ~Blend() = default;

    int SetPositionX(int32_t x) { return mPositionX = x, 0; }
    int SetPositionY(int32_t y) { return mPositionY = y, 0; }
    // A view of the caller's image; its pixels stay the caller's.
    int SetDetailImage(const Image& detail) { return mDetailImage = detail, 0; }
    int SetBlendMode(const int32_t& mode) { return mBlendMode = mode, 0; }
    void SetCustomBlendFormats(uint32_t detailFormat, uint32_t baseFormat) {
        mCustomDetailFormat = detailFormat;
        mCustomBaseFormat = baseFormat;
    }
    void SetCustomBlendFunction(BlendFunction function) { mCustomFunction = function; }
    void SetCustomBlendUserData(uint32_t userData) { mCustomUserData = userData; }

    int32_t GetPositionX() const { return mPositionX; }
    int32_t GetPositionY() const { return mPositionY; }
    const int32_t& GetBlendMode() const { return mBlendMode; }
    const Image& GetDetailImage() const { return mDetailImage; }
    uint32_t GetCustomDetailFormat() const { return mCustomDetailFormat; }
    uint32_t GetCustomBaseFormat() const { return mCustomBaseFormat; }
    BlendFunction GetCustomBlendFunction() const { return mCustomFunction; }
    uint32_t GetCustomBlendUserData() const { return mCustomUserData; }

    static const IFilterAbout& GetAbout();
    // Scratch for one detail row and one base row when rows are converted;
    // size 0, alignment 1 otherwise.
    int GetMemoryPoolDescriptor(ResourceDescriptor* out, const Image& base) const;
    int Apply(Image& base, const Resource& memoryPool) const;

  private:
    bool NeedsConversion(const Image& base) const;
    uint32_t DetailIntermediate(const Image& base) const;
    uint32_t BaseIntermediate(const Image& base) const;

    int32_t mPositionX = 0;
    int32_t mPositionY = 0;
    Image mDetailImage;
    int32_t mBlendMode = BLENDMODE_COPY;
    uint32_t mCustomDetailFormat = Image::FORMAT_A8R8G8B8;
    uint32_t mCustomBaseFormat = Image::FORMAT_A8R8G8B8;
    BlendFunction mCustomFunction = nullptr;
    uint32_t mCustomUserData = 0;
};

}  // namespace qv::graphics::imageoperate
