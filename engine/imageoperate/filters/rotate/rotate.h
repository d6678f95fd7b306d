// Rotate: rotates a whole image by an angle into a second image just large
// enough to hold it; output pixels whose source lies outside the input take
// a background colour (bilinear sampling blends it into the border).
#pragma once

#include <cstdint>

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/movers/colour_types.h"
#include "engine/math/matrix.h"

namespace qv::graphics::imageoperate {

class Rotate {
  public:
    enum SampleMode : int32_t { SAMPLE_NEAREST = 0, SAMPLE_BILINEAR = 1 };

    Rotate();
    Rotate(const Rotate&) = default;
    Rotate& operator=(const Rotate&) = default;
    ~Rotate() = default;

    // Radians; stored as the rotation by minus the angle.
    int SetAngle(float angle);
    // In [0, pi]: the angle and its negative read back alike.
    float GetAngle() const;
    int SetSampleMode(int32_t mode) { return mSampleMode = mode, 0; }
    int SetBackgroundColor(const ARGB8& color) { return mBackground = color, 0; }
    int32_t GetSampleMode() const { return mSampleMode; }
    const ARGB8& GetBackgroundColor() const { return mBackground; }
    const math::Matrix33& GetTransform() const { return mTransform; }

    static const IFilterAbout& GetAbout();
    int GetOutputDescriptor(Image::Descriptor* out, const Image& input) const;
    int Apply(Image& output, const Image& input) const;

  private:
    math::Matrix33 mTransform;
    int32_t mSampleMode = SAMPLE_BILINEAR;
    ARGB8 mBackground;
};

}  // namespace qv::graphics::imageoperate
