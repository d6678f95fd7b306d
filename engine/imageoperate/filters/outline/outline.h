// Outline: draws a solid outline of a colour and thickness around the
// opaque parts of an A8R8G8B8 image: the alpha shape is stamped in the
// outline colour at every offset of a disc of the thickness, and the image
// is composited on top. The output is larger by the thickness on each side.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/movers/colour_types.h"

namespace qv::graphics::imageoperate {

class Outline {
  public:
    Outline() : mColor(255, 255, 255, 255) {}
    Outline(const Outline&) = default;
    Outline& operator=(const Outline&) = default;
    ~Outline() = default;

    // The colour's alpha is not used: each stamp takes the source pixel's.
    void SetColor(const ARGB8& color) { mColor = color; }
    void SetThickness(int32_t thickness) { mThickness = thickness > 0 ? thickness : 0; }
    const ARGB8& GetColor() const { return mColor; }
    int32_t GetThickness() const { return mThickness; }

    static const IFilterAbout& GetAbout();
    int GetOutputDescriptor(Image::Descriptor* out, const Image& source) const;
    int Apply(Image& destination, const Image& source) const;

  private:
    ARGB8 mColor;
    int32_t mThickness = 1;
};

// Integer source-over: alpha 255 - (255 - as)(255 - ad) / 255, colours
// weighted by the source alpha alone.
void BlendPixelOverInt(ARGB8& destination, const ARGB8& source);

}  // namespace qv::graphics::imageoperate
