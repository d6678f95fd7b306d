// Invert: complements the chosen channels of every A8R8G8B8 pixel in place.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

// Holds nothing but the four channel flags, which Apply reads without changing them, so one
// configured object can process many images. A second Apply with the same flags restores the
// pixels.
class Invert {
  public:
    Invert() = default;
    Invert(const Invert&) = default;
    Invert& operator=(const Invert&) = default;
    ~Invert() = default;

    // Non-zero: the channel is inverted.
    void SetInvertAlpha(uint32_t on) { mAlpha = on; }
    void SetInvertRed(uint32_t on) { mRed = on; }
    void SetInvertGreen(uint32_t on) { mGreen = on; }
    void SetInvertBlue(uint32_t on) { mBlue = on; }
    uint32_t GetInvertAlpha() const { return mAlpha; }
    uint32_t GetInvertRed() const { return mRed; }
    uint32_t GetInvertGreen() const { return mGreen; }
    uint32_t GetInvertBlue() const { return mBlue; }

    static const IFilterAbout& GetAbout();
    int Apply(Image& image) const;

  private:
    // By default the three colours are inverted and alpha is kept, so opacity survives the filter.
    uint32_t mAlpha = 0;
    uint32_t mRed = 1;
    uint32_t mGreen = 1;
    uint32_t mBlue = 1;
};

}  // namespace qv::graphics::imageoperate
