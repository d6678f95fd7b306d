// A texel-block iterator that walks forward only, as its walk flags say
// (blocks, rows, slices, faces, levels). Locks level 0 of its image when
// built (a failed lock is reported) and unlocks when destroyed; without an
// image its position is null from the start, which makes it an end marker.
#pragma once

#include "engine/imageoperate/texel_iterator.h"

namespace qv::graphics::imageoperate::TexelBlock {

class LinearIterator : public IteratorBase {
  public:
    LinearIterator(Image* image, uint32_t lockFlags, uint32_t walkFlags);
    // Read-only walks over a constant image.
    LinearIterator(const Image* image, uint32_t walkFlags)
        : LinearIterator(const_cast<Image*>(image), Image::LOCK_READ, walkFlags) {}
    ~LinearIterator() override = default;

    LinearIterator& operator++() {
        Advance();
        return *this;
    }
};

}  // namespace qv::graphics::imageoperate::TexelBlock
