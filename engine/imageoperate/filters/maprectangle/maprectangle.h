// MapRectangle: draws one rectangle of a source image into an A8R8G8B8
// destination through a 3 x 3 transform (row vectors, row 2 the
// translation): each destination pixel inside the transformed rectangle is
// mapped back into the source, sampled (nearest or bilinear), multiplied by
// a modulation colour and written by replacement or by source-over.
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/filters/rectangle/rectangle.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/movers/colour_types.h"
#include "engine/math/matrix.h"

namespace qv::graphics::imageoperate {

class MapRectangle {
  public:
    enum BlendMode : int32_t { BLEND_REPLACE = 0, BLEND_OVER = 1 };
    enum SampleMode : int32_t { SAMPLE_NEAREST = 0, SAMPLE_BILINEAR = 1 };

    MapRectangle();
    MapRectangle(const MapRectangle&) = default;
    MapRectangle& operator=(const MapRectangle&) = default;
    ~MapRectangle() = default;

    // A view of the caller's image; its pixels must live until Apply returns.
    int SetSourceImage(const Image& image) { return mSourceImage = image, 0; }
    // All four edges inclusive.
    int SetSourceRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int SetTransform(const math::Matrix33& transform) { return mTransform = transform, 0; }
    int SetColor(const ARGB8& color) { return mColor = color, 0; }
    int SetBlendMode(const int32_t& mode) { return mBlendMode = mode, 0; }
    int SetSampleMode(const int32_t& mode) { return mSampleMode = mode, 0; }

    const Image& GetSourceImage() const { return mSourceImage; }
    void GetSourceRectangle(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    const math::Matrix33& GetTransform() const { return mTransform; }
    ARGB8 GetColor() const { return mColor; }
    const int32_t& GetBlendMode() const { return mBlendMode; }
    const int32_t& GetSampleMode() const { return mSampleMode; }

    static const IFilterAbout& GetAbout();
    // 0 also when nothing overlaps.
    int Apply(Image& destination) const;

  private:
    math::Matrix33 mTransform;
    Image mSourceImage;
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
    ARGB8 mColor;
    int32_t mBlendMode = BLEND_REPLACE;
    int32_t mSampleMode = SAMPLE_BILINEAR;
};

// Tests and clips with every edge inclusive.
bool PointInRect(int32_t x, int32_t y, const Rectangle& refRect);
void ClipPointToRect(int32_t& x, int32_t& y, const Rectangle& refRect);
// False, rect unchanged, when the two do not overlap.
bool ClipRectToRect(Rectangle& rect, const Rectangle& refRect);

// Source-over of a non-premultiplied colour onto a destination pixel.
void BlendPixelOver(ARGB8& destination, const ARGB8& color);
ARGB8 ModulatePixel(const ARGB8& sample, const ARGB8& color);

}  // namespace qv::graphics::imageoperate
