// Whole-image movers into the block formats, as the image core's converter
// tables call them: A8R8G8B8 compressed into each target, and the byte swap
// between a block format and its swapped form (safe in place).
#pragma once

#include "engine/imageoperate/converter_factory.h"

namespace qv::graphics::imageoperate {

template <uint32_t kTarget>
int ImageMover_A8R8G8B8_to_DXT(const Resource& resource, Image& out, const Image& in);
template <uint32_t kTarget>
int ImageMover_DXT_to_DXT_SWAPPED(const Resource& resource, Image& out, const Image& in);

}  // namespace qv::graphics::imageoperate
