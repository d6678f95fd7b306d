// Shrink: finds the smallest rectangle outside which every pixel of an
// image is empty (fully transparent, or of the top-left pixel's colour, as
// two switches choose) and keeps it in the filter for the caller to read.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Shrink {
  public:
    Shrink() = default;
    Shrink(const Shrink&) = default;
    Shrink& operator=(const Shrink&) = default;
    ~Shrink() = default;

    void SetTrimTransparent(bool on) { mTrimTransparent = on; }
    void SetTrimCornerColor(bool on) { mTrimCornerColor = on; }
    bool GetTrimTransparent() const { return mTrimTransparent; }
    bool GetTrimCornerColor() const { return mTrimCornerColor; }

    int32_t GetLeft() const { return mLeft; }
    int32_t GetTop() const { return mTop; }
    int32_t GetWidth() const { return mRight - mLeft; }
    int32_t GetHeight() const { return mBottom - mTop; }

    static const IFilterAbout& GetAbout();
    // Without any content the bounds stay the whole image.
    int Apply(const Image& image);

  private:
    bool mTrimTransparent = true;
    bool mTrimCornerColor = false;
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
};

}  // namespace qv::graphics::imageoperate
