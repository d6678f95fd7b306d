// HalfAlpha: halves the alpha of every 32-bit pixel in place; for an indexed
// image it halves the alpha of the palette entries instead.
#pragma once

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class HalfAlpha {
  public:
    static const IFilterAbout& GetAbout();
    int Apply(Image& image) const;
};

}  // namespace qv::graphics::imageoperate
