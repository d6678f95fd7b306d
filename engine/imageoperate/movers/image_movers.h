// Whole-image movers: palette lookups from INDEX32 and the planar YV12
// conversions. Each checks its images, rewrites the destination's
// descriptor to the format it produces and converts every level and slice.
#pragma once

#include "engine/imageoperate/converter_factory.h"

namespace qv::graphics::imageoperate {

int ImageMover_INDEX32_to_A8R8G8B8(const Resource& resource, Image& out, const Image& in);
int ImageMover_INDEX32_to_A32R32G32B32F(const Resource& resource, Image& out, const Image& in);
int ImageMover_A8R8G8B8_to_YV12_apply(const Resource& resource, Image& out, const Image& in);
int ImageMover_YV12_to_A8R8G8B8(const Resource& resource, Image& out, const Image& in);

}  // namespace qv::graphics::imageoperate
