// Grey: replaces the colour of every A8R8G8B8 pixel by its grey value, in
// place; alpha stays.
#pragma once

#include "engine/imageoperate/about.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

class Grey {
  public:
    static const IFilterAbout& GetAbout();
    int Apply(Image& image) const;
};

}  // namespace qv::graphics::imageoperate
