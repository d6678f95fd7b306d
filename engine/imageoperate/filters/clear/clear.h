// Clear: fills every pixel of every level, slice and face of an A8R8G8B8
// image with one colour, in place.
#pragma once

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"
#include "engine/imageoperate/movers/colour_types.h"

namespace qv::graphics::imageoperate {

class Clear {
  public:
    Clear() : mColor(0, 0, 0, 0) {}
    Clear(const Clear&) = default;
    Clear& operator=(const Clear& rhs) {
        if (this != &rhs) mColor = rhs.mColor;
        return *this;
    }
    ~Clear() = default;

    void SetColor(const ARGB8& color) { mColor = color; }
    void GetColor(ARGB8& outColor) const { outColor = mColor; }

    static const IFilterAbout& GetAbout();
    int Apply(Image& image) const;

  private:
    ARGB8 mColor;
};

}  // namespace qv::graphics::imageoperate
