// Contrast: adjusts contrast and brightness of every pixel in place, on
// A8R8G8B8 (clamped bytes) and A32B32G32R32F (unclamped floats); alpha stays.
#pragma once

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Contrast {
  public:
    Contrast() = default;
    Contrast(const Contrast&) = default;
    Contrast& operator=(const Contrast& rhs) = default;
    ~Contrast() = default;

    // Both stored clamped into [-100, 100].
    void SetContrast(float contrast);
    void SetBrightness(float brightness);
    float GetContrast() const { return mContrast; }
    float GetBrightness() const { return mBrightness; }

    static const IFilterAbout& GetAbout();
    int Apply(Image& image) const;

  private:
    float mContrast = 0.0f;
    float mBrightness = 0.0f;
};

}  // namespace qv::graphics::imageoperate
