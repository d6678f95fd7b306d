// One-call conversion of a whole image into another image of the same size
// (any pair of formats the converter can chain), with the conversion's
// working memory taken from `allocator` for the call only.
#pragma once

#include "engine/core/resource/resource_allocator.h"
#include "engine/imageoperate/image.h"

namespace qv::graphics::imageoperate {

// 0, or a negative code when the images are incompatible, no mover chain
// exists or the working memory is refused.
int ConvertImage(const Image& destination, const Image& source, IResourceAllocator& allocator);

}  // namespace qv::graphics::imageoperate
