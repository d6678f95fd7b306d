// Whole-image movers from the block-compressed formats to A8R8G8B8: every
// level, slice and face, only the texels inside each level written. DXT2 and
// DXT4 decode exactly like DXT3 and DXT5 (colours are not divided by alpha).
// The swapped forms hold every 16-bit word byte-swapped.
#pragma once

#include "engine/imageoperate/converter_factory.h"

namespace qv::graphics::imageoperate {

int ImageMover_DXT1_to_A8R8G8B8(const Resource& resource, Image& out, const Image& in);
int ImageMover_DXT1_SWAPPED_to_A8R8G8B8(const Resource& resource, Image& out, const Image& in);
int ImageMover_DXT3_to_A8R8G8B8(const Resource& resource, Image& out, const Image& in);
int ImageMover_DXT3_SWAPPED_to_A8R8G8B8(const Resource& resource, Image& out, const Image& in);
int ImageMover_DXT5_to_A8R8G8B8(const Resource& resource, Image& out, const Image& in);
int ImageMover_DXT5_SWAPPED_to_A8R8G8B8(const Resource& resource, Image& out, const Image& in);
int ImageMover_DXN_to_A8R8G8B8(const Resource& resource, Image& out, const Image& in);

}  // namespace qv::graphics::imageoperate
